#include "dialogs/RecordCommands.h"

#include "mainwindow/frmMainForm.h"

void connectRecordCommands(frmMainForm& main) { Q_UNUSED(main); }
