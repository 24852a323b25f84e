#pragma once

#include "host/RecordEditor.h"
#include "requirements/RequirementStore.h"
#include "requirements/clsNameDescPair.h"

#include <memory>

class EditorHost;
struct MainState;
class RequirementsGridModel;
class RequirementComboModel;
class RequirementsFindFilter;
class QAbstractItemModel;
namespace Ui {
class RequirementsPage;
}

// The Requirements tab: the grid over the requirements store, its Save, import and export. Its
// pending edits are the grid's; it shows no single record, so it has no name and no Info (its
// Print is the requirements report).
class RequirementsPage : public RecordEditor {
    Q_OBJECT
public:
    explicit RequirementsPage(EditorHost& main, QWidget* parent = nullptr);
    ~RequirementsPage() override;

    // Refills the requirements store from the repository, the grid and cbProcessRequirement.
    void RefreshRequirements();
    // The save (Save); true when it stored the grid's edits. The host's save question runs it
    // (save()) when the user answers Yes.
    bool SaveRequirements();
    bool save() override { return SaveRequirements(); }
    QString nameShown() const override { return QString(); }
    void ImportRequirements();
    void ExportRequirements();

    const clsNameDescPair& store() const { return m_store; }
    // A process saved or deleted here changed how many processes name these requirements: their
    // counts are read again. Other users' changes show at the grid's next reload.
    void recountCoverage(const QList<int>& requirementKeys);
    // The requirements a process may name, kept in step with the repository by this page.
    QAbstractItemModel* requirementChoices() const;

signals:
    // Around every change of requirementChoices(): a list showing them keeps its selection by
    // key, unless that requirement was removed (`removedKey`, 0 for none).
    void requirementChoicesAboutToChange();
    void requirementChoicesChanged(int removedKey);
    // Trace...: the window shows where the requirements are tested.
    void traceRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::RequirementsPage> m_form;
    Ui::RequirementsPage& ui; // the form, by the name the handlers use

    bool beforeColUpdate(int row, int column, const QString& text);
    // Makes the new or edited row of that name the current cell, so the user sees which one.
    void showRowNamed(const QString& name);
    void deleteSelectedRows();
    // cmdRequirementHistory: the history of the requirement in the current row.
    void showRequirementHistory();
    bool deleteRow(int row); // false when it failed (and said so)
    bool leaveGrid(bool forward);
    void commitPendingEdit();
    void refreshCoverage();
    void sortGrid(int column, Qt::SortOrder order);

    EditorHost& m_main;
    MainState& m_state;
    clsNameDescPair m_store;
    std::unique_ptr<RequirementsGridModel> m_grid;
    RequirementsFindFilter* m_shown = nullptr; // the grid's rows a typed text lets through
    std::unique_ptr<RequirementComboModel> m_combo;
    // Each stored row the user edited, as it was loaded: Save writes it only while another
    // user has left it so, or asks.
    RequirementStore::LoadedRows m_loaded;
};
