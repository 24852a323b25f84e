#pragma once

#include "requirements/RequirementStore.h"
#include "requirements/clsNameDescPair.h"
#include "ui_RequirementsPage.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class frmMainForm;
struct MainState;
class RequirementsGridModel;
class RequirementComboModel;

// The Requirements tab: the grid over the requirements store, its Save, import and export.
class RequirementsPage : public QWidget {
    Q_OBJECT
public:
    explicit RequirementsPage(frmMainForm& main, QWidget* parent = nullptr);
    ~RequirementsPage() override;

    Ui::RequirementsPage ui;

    // Refills the requirements store from the repository, the grid and cbProcessRequirement.
    void RefreshRequirements();
    // The save RequirementsExitCancel runs when the user answers Yes.
    void SaveRequirements();
    void ImportRequirements();
    void ExportRequirements();

    const clsNameDescPair& store() const { return m_store; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Processes saved meanwhile may name other requirements now.
    void showEvent(QShowEvent* event) override;

private:
    bool beforeColUpdate(int row, int column, const QString& text);
    void deleteSelectedRows();
    bool deleteRow(int row); // false when it failed (and said so)
    bool leaveGrid(bool forward);
    void commitPendingEdit();
    void useComboModel();
    void refreshCoverage();
    void sortGrid(int column, Qt::SortOrder order);

    frmMainForm& m_main;
    MainState& m_state;
    clsNameDescPair m_store;
    std::unique_ptr<RequirementsGridModel> m_grid;
    QPointer<RequirementComboModel> m_combo; // owned by cbProcessRequirement
    bool m_coverageShown = false;
    // Each stored row the user edited, as it was loaded: Save writes it only while another
    // user has left it so, or asks.
    RequirementStore::LoadedRows m_loaded;
};
