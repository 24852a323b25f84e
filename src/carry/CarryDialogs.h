#pragma once

#include "carry/CarryMapModel.h"
#include "carry/CarryStore.h"
#include "common/ReferenceStore.h"

#include <QDialog>
#include <functional>
#include <memory>

struct Globals;
class FindBox;
namespace Ui {
class frmCarryForward;
class frmCarrySchedule;
class frmCompareVersions;
} // namespace Ui

// The versions a dialog offers: those of the environment, of the current application only when
// `sameApp`, the current version left out when `others`.
QVector<ReferenceStore::EnvironmentVersion> carryVersions(const Globals& g, bool sameApp,
                                                          bool others);

// Carries cycles of another version of the application into the current version: the cycles
// chosen, previewed position by position, carried each on its own by OK, with a summary.
class frmCarryForward : public QDialog {
    Q_OBJECT
public:
    explicit frmCarryForward(Globals& globals, QWidget* parent = nullptr);
    ~frmCarryForward() override;

    // Fills the versions and the first one's cycles; false (reported) when it cannot.
    bool load();
    // The results of the last OK; empty before one.
    const QVector<CarryStore::CycleResult>& results() const { return m_results; }
    CarryStore::Options options() const;
    void cmdCarryOK_Click();

private:
    void fromVersionChosen();
    void preview();

    std::unique_ptr<Ui::frmCarryForward> m_form;
    Ui::frmCarryForward& ui;
    Globals& m_globals;
    CarryMapModel m_map;
    FindBox* m_find = nullptr;
    QVector<CarryStore::CycleResult> m_results;
};

// A copy of the open schedule whose positions point at the cycles of the same names in the
// version chosen.
class frmCarrySchedule : public QDialog {
    Q_OBJECT
public:
    frmCarrySchedule(Globals& globals, int scheduleKey, QWidget* parent = nullptr);
    ~frmCarrySchedule() override;

    bool load();
    const CarryStore::ScheduleResult& outcome() const { return m_result; }
    void cmdCarryOK_Click();

private:
    void preview();

    std::unique_ptr<Ui::frmCarrySchedule> m_form;
    Ui::frmCarrySchedule& ui;
    Globals& m_globals;
    int m_scheduleKey;
    CarryMapModel m_map;
    CarryStore::ScheduleResult m_result;
};

// The current version against another, as the printed report shows it; Print hands the
// comparison to the report component through `print` (the other version's key).
class frmCompareVersions : public QDialog {
    Q_OBJECT
public:
    frmCompareVersions(Globals& globals, std::function<void(int)> print, QWidget* parent = nullptr);
    ~frmCompareVersions() override;

    bool load();
    QString shownHtml() const;

private:
    void compare();

    std::unique_ptr<Ui::frmCompareVersions> m_form;
    Ui::frmCompareVersions& ui;
    Globals& m_globals;
    std::function<void(int)> m_print;
    QString m_html;
};
