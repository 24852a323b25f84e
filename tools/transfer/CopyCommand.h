#pragma once

#include <QStringList>
#include <QTextStream>

// tarsel-admin copy-repository: its arguments, the run with progress and Ctrl+C, and the
// verification table it prints.
namespace CopyCommand {

int run(const QStringList& args, QTextStream& out, QTextStream& err);
QString usage();

} // namespace CopyCommand
