#pragma once

#include "dialogs/ReportChoice.h"
#include "ui_frmPrintChoice.h"

#include <QDialog>

// The report component's own dialog: which records, and preview, printer or PDF file.
class frmPrintChoice : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintChoice(const ReportChoice::Offer& offer, QWidget* parent = nullptr);

    Ui::frmPrintChoice ui;

    ReportChoice::Choice choice() const;
    // OK: refuses an empty chosen set, else accepts.
    void okClicked();

private:
    void scopeChanged();

    ReportChoice::Offer m_offer;
};
