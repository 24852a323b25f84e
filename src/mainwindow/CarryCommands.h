#pragma once

class CycleEditor;
class frmMainForm;
class ScheduleEditor;

// Wires Carry Forward and Compare Versions of the Cycle tab and Carry to Version of the Schedule
// tab to their dialogs; the lists follow what was carried.
void connectCarryCommands(frmMainForm& main, CycleEditor& cycle, ScheduleEditor& schedule);
