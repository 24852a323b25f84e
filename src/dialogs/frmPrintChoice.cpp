#include "dialogs/frmPrintChoice.h"

#include "common/AccessibleNames.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "ui_frmPrintChoice.h"

namespace {
// Stored text on a button: an ampersand is no shortcut.
QString literal(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

frmPrintChoice::frmPrintChoice(const ReportChoice::Offer& offer, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmPrintChoice>())
    , ui(*m_form)
    , m_offer(offer)
{
    ui.setupUi(this);
    AccessibleNames::nameControls(this, {{ui.lbPrintRecords, QStringLiteral("Records to print")}});
    setWindowTitle(offer.title);
    if (offer.namedKey != 0)
        ui.optPrintThis->setText(
            QStringLiteral("&This %1: %2").arg(offer.singular, literal(offer.name)));
    else
        ui.optPrintThis->setText(
            QStringLiteral("&This %1 (no stored %1 has this name)").arg(offer.singular));
    ui.optPrintThis->setEnabled(offer.namedKey != 0);
    ui.optPrintAll->setText(QStringLiteral("&All %1 %2 (%3)")
                                .arg(offer.plural, literal(offer.scope))
                                .arg(offer.records.size()));
    ui.optPrintChosen->setText(QStringLiteral("C&hosen %1:").arg(offer.plural));
    const bool any = !offer.records.isEmpty();
    ui.optPrintAll->setEnabled(any);
    ui.optPrintChosen->setEnabled(any);
    ListFill::list(ui.lbPrintRecords, offer.records);
    ui.grpPrintWhat->setVisible(offer.groups);
    if (offer.namedKey != 0)
        ui.optPrintThis->setChecked(true);
    else if (any)
        ui.optPrintAll->setChecked(true);
    scopeChanged();

    for (QRadioButton* b : {ui.optPrintThis, ui.optPrintAll, ui.optPrintChosen})
        connect(b, &QRadioButton::toggled, this, &frmPrintChoice::scopeChanged);
    connect(ui.cmdPrintOK, &QPushButton::clicked, this, &frmPrintChoice::okClicked);
    connect(ui.cmdPrintCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmPrintChoice::~frmPrintChoice() = default;

void frmPrintChoice::scopeChanged()
{
    ui.lbPrintRecords->setEnabled(ui.optPrintChosen->isChecked());
    ui.cmdPrintOK->setEnabled(!m_offer.groups || ui.optPrintThis->isChecked() ||
                              ui.optPrintAll->isChecked() || ui.optPrintChosen->isChecked());
}

ReportChoice::Choice frmPrintChoice::choice() const
{
    ReportChoice::Choice c;
    if (ui.optPrintAll->isChecked() || !m_offer.groups)
        c.scope = ReportChoice::Scope::All;
    else if (ui.optPrintChosen->isChecked())
        c.scope = ReportChoice::Scope::Chosen;
    // Rows in list order, however they were selected.
    for (int row = 0; c.scope == ReportChoice::Scope::Chosen && row < ui.lbPrintRecords->count();
         ++row) {
        if (ui.lbPrintRecords->item(row)->isSelected())
            c.keys << ListFill::listKey(ui.lbPrintRecords, row);
    }
    if (ui.optPrinter->isChecked())
        c.output = ReportPrinter::Output::Printer;
    else if (ui.optPdf->isChecked())
        c.output = ReportPrinter::Output::Pdf;
    return c;
}

void frmPrintChoice::okClicked()
{
    const ReportChoice::Choice c = choice();
    if (c.scope == ReportChoice::Scope::Chosen && c.keys.isEmpty()) {
        Prompt::warning(QStringLiteral("Select at least one %1 to print.").arg(m_offer.singular));
        ui.lbPrintRecords->setFocus();
        return;
    }
    accept();
}
