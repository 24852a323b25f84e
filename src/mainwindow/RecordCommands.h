#pragma once

class frmMainForm;

// Wires the Info and Print buttons of every tab to the record information dialogs and the
// report component.
void connectRecordCommands(frmMainForm& main);
