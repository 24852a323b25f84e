#pragma once

class CycleEditor;
class frmMainForm;
class ProcessEditor;
class RequirementsPage;
class ScheduleEditor;

// Wires the editor tabs' Info and Print commands to the record information dialogs and the
// report component, once those tabs are built.
void connectRecordCommands(frmMainForm& main, ProcessEditor& process, CycleEditor& cycle,
                           ScheduleEditor& schedule);
// The Print command of the Requirements tab, there from the start.
void connectRequirementsCommands(frmMainForm& main, RequirementsPage& requirements);
