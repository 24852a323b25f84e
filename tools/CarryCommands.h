#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The window's Carry Forward, Carry to Version and Compare Versions from the command line:
// `carry cycle|schedule ...` and `compare-versions ...`, with the window's rules and texts.
namespace CarryCommands {

// Arguments after the command's name; the exit status (0 done, 1 refused or failed, 2 bad
// arguments). Throws AdminCli::UsageError and AutomationSession::Refused as the other
// automation commands do.
int carry(const QStringList& args, QTextStream& out);
int compareVersions(const QStringList& args, QTextStream& out);

extern const QString kCarryUsage;
extern const QString kCompareUsage;

} // namespace CarryCommands
