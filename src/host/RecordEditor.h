#pragma once

#include "host/EditState.h"

#include <QWidget>

// A tab's editor of records: it knows whether it holds edits not stored yet and stores them
// on request (EditState), shows a record's name, and asks the window for its commands by
// signals rather than by the names of its buttons.
class RecordEditor : public QWidget, public EditState {
    Q_OBJECT
public:
    RecordEditor(SaveRule rule, QWidget* parent)
        : QWidget(parent)
        , EditState(std::move(rule))
    {
    }

    // The name as its box shows it, saved or not; empty for an editor of no single record.
    virtual QString nameShown() const = 0;

signals:
    // The window's commands from the editor's buttons: the information on the record shown,
    // its report, and the module's exit.
    void infoRequested();
    void printRequested();
    void exitRequested();
};
