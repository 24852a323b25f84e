#include "schedules/ScheduleCyclesPage.h"

#include "common/MainState.h"
#include "common/ReferenceStore.h"
#include "host/EditorHost.h"
#include "schedules/ScheduleStore.h"
#include "ui_ScheduleEditor.h"

namespace {

SequenceWidgets widgetsOf(Ui::ScheduleEditor& ui)
{
    SequenceWidgets w;
    w.page = ui.tabScheduleCycles;
    w.sequence = ui.lbSelectedCycles;
    w.available = ui.lbAvailableCycles;
    w.sourceVersion = ui.cbScheduleApp;
    w.insertBefore = ui.cmdInsertCycleBefore;
    w.insertAfter = ui.cmdInsertCycleAfter;
    w.remove = ui.cmdRemoveCycle;
    w.moveUp = ui.cmdMoveScheduleCycleUp;
    w.moveDown = ui.cmdMoveScheduleCycleDown;
    w.undo = ui.cmdUndoScheduleCycle;
    w.check = ui.cmdCheckSchedule;
    w.findings = ui.lbScheduleFindings;
    w.status = ui.cbScheduleStatus;
    return w;
}

SequenceTexts texts()
{
    return {QStringLiteral("application/x-tarsel-schedule-positions"),
            QStringLiteral("Error while inserting Schedule Cycle: "),
            QStringLiteral("Error while appending Schedule Cycle: "),
            QStringLiteral("Error while removing schedule cycle: "),
            QStringLiteral("Error while moving Schedule Cycle: "),
            QStringLiteral("Error while undoing Schedule Cycle: "),
            QStringLiteral("Error while changing applications for schedule "),
            QStringLiteral("Error while checking schedule: ")};
}

} // namespace

ScheduleCyclesPage::ScheduleCyclesPage(EditorHost& main, Ui::ScheduleEditor& ui,
                                       SequenceOwner owner)
    : SequencePage(main, widgetsOf(ui), texts(), std::move(owner), ScheduleStore::positionStore(),
                   KeyedRow::Plain, main.state().iCurrentScheduleKey,
                   main.state().iScheduleSourceVerKey)
{
}

KeyedRowList ScheduleCyclesPage::availableIn(Db& db, int versionKey) const
{
    KeyedRowList rows;
    for (const NamedKey& c : ReferenceStore::cycles(db, versionKey))
        rows.push_back({c.name, c.key, KeyedRow::Plain});
    return rows;
}

QVector<int> ScheduleCyclesPage::insertPositions(Db& db, int scheduleKey,
                                                 const QVector<int>& cycleKeys, int row,
                                                 std::optional<QVector<int>>& /*before*/)
{
    QVector<ScheduleStore::CycleAt> cycles;
    cycles.reserve(cycleKeys.size());
    for (const int key : cycleKeys)
        cycles.push_back({key, m_state.iScheduleSourceVerKey});
    return ScheduleStore::insertPositions(db, scheduleKey, cycles, row);
}

std::unique_ptr<PositionStore::Removed>
ScheduleCyclesPage::removePositions(Db& db, int scheduleKey, const QVector<int>& keys,
                                    std::optional<QVector<int>>& /*before*/,
                                    QVector<int>& cycleKeys)
{
    auto removed = std::make_unique<ScheduleStore::RemovedPositions>(
        ScheduleStore::removePositions(db, scheduleKey, keys));
    for (const ScheduleStore::RemovedPosition& r : removed->positions())
        cycleKeys << r.cycle.cycleKey;
    return removed;
}

std::optional<NamedKeys> ScheduleCyclesPage::storedIfOther(Db& db, int scheduleKey,
                                                           const QVector<int>& expected)
{
    return Sequence::ifOther(expected, ScheduleStore::sequence(db, scheduleKey));
}

NamedKeys ScheduleCyclesPage::readSequence(Db& db, int scheduleKey, NamedKeys* partial)
{
    return ScheduleStore::sequence(db, scheduleKey, partial);
}

ChainCheck::Findings ScheduleCyclesPage::check(Db& db, int scheduleKey)
{
    return ChainCheck::checkSchedule(db, scheduleKey);
}
