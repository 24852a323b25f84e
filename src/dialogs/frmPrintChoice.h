#pragma once

#include "dialogs/ReportChoice.h"

#include <QDialog>
#include <memory>
namespace Ui {
class frmPrintChoice;
}

// The report component's own dialog: which records, and preview, printer or PDF file.
class frmPrintChoice : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintChoice(const ReportChoice::Offer& offer, QWidget* parent = nullptr);
    ~frmPrintChoice() override;

    ReportChoice::Choice choice() const;
    // OK: refuses an empty chosen set, else accepts.
    void okClicked();

private:
    std::unique_ptr<Ui::frmPrintChoice> m_form;
    Ui::frmPrintChoice& ui; // the form, by the name the handlers use

    void scopeChanged();

    ReportChoice::Offer m_offer;
};
