#pragma once

#include <QStringList>
#include <QTextStream>

// The companion command's command line: parses the arguments (without the program name),
// runs the command and returns the exit status: 0 done, 1 the work failed or was refused,
// 2 bad arguments. Messages go to err, reports to out.
namespace AdminCli {

int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
QString usage();
// Whether the command named first in the arguments needs a QApplication (offscreen).
bool needsGui(const QStringList& arguments);

} // namespace AdminCli
