#pragma once

class frmMainForm;

// Wires the Info and Print buttons of the editor tabs to the record information dialogs and the
// report component, once those tabs are built.
void connectRecordCommands(frmMainForm& main);
// The Print button of the Requirements tab, there from the start.
void connectRequirementsCommands(frmMainForm& main);
