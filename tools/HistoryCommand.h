#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// tarsel-admin history: the change history of one record, or of everything since a date.
namespace HistoryCommand {

QString usage();
// `help` is the command's whole help text, printed for --help.
int run(const QStringList& args, QTextStream& out, const QString& help);

} // namespace HistoryCommand
