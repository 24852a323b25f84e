#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

// Finds a child widget by object name, as a user's script would. A missing one stops the test
// with a message naming it: a renamed widget is a broken test, never a silent pass.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("No %s named %s under %s", T::staticMetaObject.className(), name,
               qPrintable(parent->objectName()));
    return w;
}

// The widgets the tests drive, by form, each found by its object name under the page or dialog
// that holds it. The pages keep their forms to themselves; these are the names they promise.
#define FORM_WIDGET(Type, name) Type* const name = child<Type>(root, #name)

// The main window.
struct MainWindowForm {
    explicit MainWindowForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QTabWidget, SSMainTab);
    FORM_WIDGET(QWidget, tabCycle);
};

// The Process tab.
struct ProcessEditorForm {
    explicit ProcessEditorForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QTabWidget, SSProcessTab);
    FORM_WIDGET(QComboBox, cbProcessDependency);
    FORM_WIDGET(QComboBox, cbProcessFileInstance);
    FORM_WIDGET(QComboBox, cbProcessFileLayout);
    FORM_WIDGET(QComboBox, cbProcessOwner);
    FORM_WIDGET(QComboBox, cbProcessRequirement);
    FORM_WIDGET(QComboBox, cbProcessRole);
    FORM_WIDGET(QComboBox, cbProcessState);
    FORM_WIDGET(QComboBox, cbProcessStatus);
    FORM_WIDGET(QComboBox, cbUserFilter);
    FORM_WIDGET(QCheckBox, ckProcessManual);
    FORM_WIDGET(QCheckBox, ckProcessState);
    FORM_WIDGET(QPushButton, cmdAddProcessKeyword);
    FORM_WIDGET(QPushButton, cmdDeleteProcessHeader);
    FORM_WIDGET(QPushButton, cmdNewProcessHeader);
    FORM_WIDGET(QPushButton, cmdPrintProcess);
    FORM_WIDGET(QPushButton, cmdProcessInfo);
    FORM_WIDGET(QPushButton, cmdRemoveProcessKeyword);
    FORM_WIDGET(QPushButton, cmdSaveProcessAs);
    FORM_WIDGET(QPushButton, cmdSaveProcessHeader);
    FORM_WIDGET(QGroupBox, grpProcesses);
    FORM_WIDGET(QListWidget, lbProcessAvailableKeywords);
    FORM_WIDGET(QListWidget, lbProcessDependents);
    FORM_WIDGET(QListWidget, lbProcessKeywords);
    FORM_WIDGET(QListView, lbProcessList);
    FORM_WIDGET(QListWidget, lbProcessUsedInCycles);
    FORM_WIDGET(QLabel, lblProcessWhereUsed);
    FORM_WIDGET(QRadioButton, optCreatorFilter);
    FORM_WIDGET(QRadioButton, optOwnerFilter);
    FORM_WIDGET(QWidget, tabProcessWhereUsed);
    FORM_WIDGET(QPlainTextEdit, txtProcessDesc);
    FORM_WIDGET(QLineEdit, txtProcessName);
};

// The Cycle tab.
struct CycleEditorForm {
    explicit CycleEditorForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QTabWidget, SSCycleTab);
    FORM_WIDGET(QComboBox, cbCycleApp);
    FORM_WIDGET(QComboBox, cbCycleDependency);
    FORM_WIDGET(QComboBox, cbCycleFileInstance);
    FORM_WIDGET(QComboBox, cbCycleFileLayout);
    FORM_WIDGET(QComboBox, cbCycleProcessFileInstance);
    FORM_WIDGET(QComboBox, cbCycleProcessFileLayout);
    FORM_WIDGET(QComboBox, cbCycleState);
    FORM_WIDGET(QComboBox, cbCycleStatus);
    FORM_WIDGET(QCheckBox, ckCycleManual);
    FORM_WIDGET(QPushButton, cmdAddCycleKeyword);
    FORM_WIDGET(QPushButton, cmdCheckCycle);
    FORM_WIDGET(QPushButton, cmdCycleInfo);
    FORM_WIDGET(QPushButton, cmdDeleteCycleHeader);
    FORM_WIDGET(QPushButton, cmdInsertCycleProcessAfter);
    FORM_WIDGET(QPushButton, cmdInsertCycleProcessBefore);
    FORM_WIDGET(QPushButton, cmdMoveCycleProcessDown);
    FORM_WIDGET(QPushButton, cmdMoveCycleProcessUp);
    FORM_WIDGET(QPushButton, cmdNewCycleHeader);
    FORM_WIDGET(QPushButton, cmdPrintCycle);
    FORM_WIDGET(QPushButton, cmdRemoveCycleKeyword);
    FORM_WIDGET(QPushButton, cmdRemoveCycleProcess);
    FORM_WIDGET(QPushButton, cmdSaveCycleAs);
    FORM_WIDGET(QPushButton, cmdSaveCycleHeader);
    FORM_WIDGET(QPushButton, cmdSaveCycleProcess);
    FORM_WIDGET(QPushButton, cmdUndoCycleProcess);
    FORM_WIDGET(QGroupBox, grpCycleProcessData);
    FORM_WIDGET(QGroupBox, grpCycles);
    FORM_WIDGET(QListView, lbAvailableProcesses);
    FORM_WIDGET(QListWidget, lbCycleAvailableKeywords);
    FORM_WIDGET(QListWidget, lbCycleFindings);
    FORM_WIDGET(QListWidget, lbCycleKeywords);
    FORM_WIDGET(QListView, lbCycleList);
    FORM_WIDGET(QListView, lbSelectedProcesses);
    FORM_WIDGET(QPlainTextEdit, txtCycleDesc);
    FORM_WIDGET(QLineEdit, txtCycleName);
};

// The Schedule tab.
struct ScheduleEditorForm {
    explicit ScheduleEditorForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QTabWidget, SSScheduleTab);
    FORM_WIDGET(QComboBox, cbScheduleApp);
    FORM_WIDGET(QComboBox, cbScheduleStatus);
    FORM_WIDGET(QPushButton, cmdAddScheduleKeyword);
    FORM_WIDGET(QPushButton, cmdCheckSchedule);
    FORM_WIDGET(QPushButton, cmdDeleteSchedule);
    FORM_WIDGET(QPushButton, cmdInsertCycleAfter);
    FORM_WIDGET(QPushButton, cmdInsertCycleBefore);
    FORM_WIDGET(QPushButton, cmdMoveScheduleCycleDown);
    FORM_WIDGET(QPushButton, cmdMoveScheduleCycleUp);
    FORM_WIDGET(QPushButton, cmdNewSchedule);
    FORM_WIDGET(QPushButton, cmdPrintSchedule);
    FORM_WIDGET(QPushButton, cmdRemoveCycle);
    FORM_WIDGET(QPushButton, cmdRemoveScheduleKeyword);
    FORM_WIDGET(QPushButton, cmdSaveSchedule);
    FORM_WIDGET(QPushButton, cmdSaveScheduleAs);
    FORM_WIDGET(QPushButton, cmdScheduleInfo);
    FORM_WIDGET(QPushButton, cmdUndoScheduleCycle);
    FORM_WIDGET(QListView, lbAvailableCycles);
    FORM_WIDGET(QListWidget, lbScheduleAvailableKeywords);
    FORM_WIDGET(QListWidget, lbScheduleFindings);
    FORM_WIDGET(QListWidget, lbScheduleKeywords);
    FORM_WIDGET(QListView, lbScheduleList);
    FORM_WIDGET(QListView, lbSelectedCycles);
    FORM_WIDGET(QWidget, tabScheduleCycles);
    FORM_WIDGET(QLineEdit, txtScheduleDesc);
    FORM_WIDGET(QLineEdit, txtScheduleName);
};

// The Requirements tab.
struct RequirementsPageForm {
    explicit RequirementsPageForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QTableView, TDBGridRequirements);
    FORM_WIDGET(QPushButton, cmdPrintRequirement);
    FORM_WIDGET(QPushButton, cmdSaveRequirements);
};

// The version dialog.
struct AppVerForm {
    explicit AppVerForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QComboBox, cbApps);
    FORM_WIDGET(QPushButton, cmdAppVerCancel);
    FORM_WIDGET(QPushButton, cmdAppVerOK);
};

// The record information dialog.
struct RecordInfoForm {
    explicit RecordInfoForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QPushButton, cmdOK);
    FORM_WIDGET(QLabel, lblCreatedBy);
    FORM_WIDGET(QLabel, lblCreatedByCaption);
    FORM_WIDGET(QLabel, lblDateCreated);
    FORM_WIDGET(QLabel, lblDateCreatedCaption);
    FORM_WIDGET(QLabel, lblDateModified);
    FORM_WIDGET(QLabel, lblDateModifiedCaption);
    FORM_WIDGET(QLabel, lblDescCaption);
    FORM_WIDGET(QLabel, lblModifiedBy);
    FORM_WIDGET(QLabel, lblModifiedByCaption);
    FORM_WIDGET(QLabel, lblNameCaption);
};

// The print choice dialog.
struct PrintChoiceForm {
    explicit PrintChoiceForm(QObject* page)
        : root(page)
    {
    }
    QPointer<QObject> root;
    FORM_WIDGET(QPushButton, cmdPrintOK);
    FORM_WIDGET(QGroupBox, grpPrintWhat);
    FORM_WIDGET(QListWidget, lbPrintRecords);
    FORM_WIDGET(QRadioButton, optPdf);
    FORM_WIDGET(QRadioButton, optPrintAll);
    FORM_WIDGET(QRadioButton, optPrintChosen);
    FORM_WIDGET(QRadioButton, optPrintThis);
};

#undef FORM_WIDGET
