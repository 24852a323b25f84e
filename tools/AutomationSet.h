#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace AdminCli {
class Arguments;
}

// tarsel-admin set: fields set on many processes at once, as the window's Set Fields sets them.
namespace AutomationSet {

extern const QString kUsage;
// The options and flags the command takes besides the sign-in's.
QStringList valueOptions();
QStringList flags();
// Runs the command on parsed arguments; `in` gives the names when one of them is "-".
int run(const AdminCli::Arguments& a, QTextStream& in, QTextStream& out);

} // namespace AutomationSet
