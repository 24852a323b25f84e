#pragma once

#include <QString>
#include <QTextStream>

class Globals;

// The window's Save As from the command line: a process, cycle or schedule copied under a new
// name, through the editors' own checks and messages and the stores' Save As operations.
namespace AutomationCopy {

enum class Kind { Process, Cycle, Schedule };

// Copies the record `name` of the signed-in version (process, cycle) or environment (schedule)
// as `newName`, as its editor would right after opening it: its stored header under the new
// name, its keywords and what it holds. Writes the new key to `out`. A refusal or failure is
// AutomationSession::Refused with the editor's message.
void copy(Globals& g, Kind kind, const QString& name, const QString& newName, QTextStream& out);

} // namespace AutomationCopy
