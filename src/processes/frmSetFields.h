#pragma once

#include "data/NamedKey.h"
#include "processes/ProcessFieldsStore.h"

#include <QDialog>
#include <memory>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
struct Globals;
namespace Ui {
class frmSetFields;
}

// Set Fields: the fields ticked set on every selected process at once. Apply asks first about the
// processes another user changed or deleted since they were selected, writes in one transaction,
// and closes the dialog (accepted) once written.
class frmSetFields : public QDialog {
    Q_OBJECT
public:
    // What the choosers offer: the editor's own lists (the same models, so the same entries).
    struct Choices {
        QAbstractItemModel* statuses = nullptr;
        QAbstractItemModel* roles = nullptr;
        QAbstractItemModel* owners = nullptr;
        QAbstractItemModel* requirements = nullptr;
        NamedKeys keywords; // the application's
    };
    frmSetFields(Globals& globals, ProcessFieldsStore::Selection selection, const Choices& choices,
                 QWidget* parent);
    ~frmSetFields() override;

    // The processes written by Apply (those another user had changed left out).
    const ProcessFieldsStore::Selection& written() const { return m_written; }
    // The fields Apply set.
    const ProcessFieldsStore::Fields& fields() const { return m_fields; }

    // The question about rows another user changed or deleted; `others` is how many remain.
    static QString changedQuestion(const ProcessFieldsStore::Selection& moved, int others);

private:
    void cmdSetApply_Click();
    // The ticked fields, or nullopt after a message when one of them is incomplete.
    std::optional<ProcessFieldsStore::Fields> ticked();
    void updateApply();

    std::unique_ptr<Ui::frmSetFields> m_form;
    Ui::frmSetFields& ui;
    Globals& m_globals;
    ProcessFieldsStore::Selection m_selection;
    ProcessFieldsStore::Selection m_written;
    ProcessFieldsStore::Fields m_fields;
};
