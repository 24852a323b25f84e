#include "schedules/ScheduleCyclesPage.h"

#include "common/MainState.h"
#include "common/ReferenceStore.h"
#include "host/EditorHost.h"
#include "schedules/ScheduleStore.h"

namespace {

SequenceCaptions captions()
{
    return {
        {"grpSourceVersion", "grpScheduleApp"},
        {"cbSourceVersion", "cbScheduleApp"},
        {"grpAvailable", "grpAvailableCycles", QStringLiteral("Available Cycles")},
        {"lbAvailable", "lbAvailableCycles"},
        {"cmdInsertBefore", "cmdInsertCycleBefore"},
        {"cmdInsertAfter", "cmdInsertCycleAfter"},
        {"cmdRemove", "cmdRemoveCycle"},
        {"cmdMoveUp",
         "cmdMoveScheduleCycleUp",
         {},
         QStringLiteral("Move the selected cycles on the right one place earlier in the schedule")},
        {"cmdMoveDown",
         "cmdMoveScheduleCycleDown",
         {},
         QStringLiteral("Move the selected cycles on the right one place later in the schedule")},
        {"cmdUndo",
         "cmdUndoScheduleCycle",
         {},
         QStringLiteral("Undo the last insert, remove or move in this schedule's cycles (Ctrl+Z)")},
        {"grpSequence", "grpSelectedCycles", QStringLiteral("Selected Cycles")},
        {"lbSequence", "lbSelectedCycles", {}, {}, QStringLiteral("Schedule sequence")},
        {"grpFindings", "grpScheduleFindings"},
        {"lbFindings",
         "lbScheduleFindings",
         {},
         QStringLiteral("What runs too early or names a process or cycle that is gone - click "
                        "one to select its cycle"),
         QStringLiteral("Findings of the schedule sequence")},
        {"cmdCheck",
         "cmdCheckSchedule",
         {},
         QStringLiteral("Check that every dependency runs earlier in this schedule, across its "
                        "cycles")},
    };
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

ScheduleCyclesPage::ScheduleCyclesPage(EditorHost& main, QWidget* tab, QComboBox* status,
                                       SequenceOwner owner)
    : SequencePage(main, tab, captions(), texts(), std::move(owner), ScheduleStore::positionStore(),
                   KeyedRow::Plain, main.state().iCurrentScheduleKey,
                   main.state().iScheduleSourceVerKey, status)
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
