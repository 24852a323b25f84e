#pragma once

#include "CommandOutput.h"

#include <QTextStream>

struct Globals;

// The trace view from the command line: the signed-in version's requirements with their paths
// to the schedules, the summary and the gaps.
namespace AutomationTrace {

// Table: the summary, the paths (requirement, process, cycle, position, schedule), the gaps.
// CSV: the paths only, a row each. JSON: the requirements as a tree
// with the summary and the gaps.
void write(Globals& g, int filters, CommandOutput::Format format, QTextStream& out);

} // namespace AutomationTrace
