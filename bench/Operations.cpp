#include "Operations.h"

#include "Context.h"
#include "common/ReferenceStore.h"
#include "cycles/CycleStore.h"
#include "data/Db.h"
#include "data/Values.h"
#include "processes/ProcessStore.h"
#include "schedules/ScheduleStore.h"
#include "sequence/SequenceOwner.h"

#include <QSqlQuery>
#include <optional>

namespace Operations {

namespace {

ProcessStore::Header headerOf(const ProcessStore::Stored& s, const QString& name)
{
    ProcessStore::Header h;
    h.name = name;
    h.description = s.description;
    h.roleKey = s.roleKey.value_or(0);
    h.startStateKey = s.startStateKey.value_or(0);
    h.dependencyKey = s.dependencyKey.value_or(0);
    h.ownerKey = s.ownerKey.value_or(0);
    h.statusKey = s.statusKey.value_or(0);
    h.requirementKey = s.requirementKey.value_or(0);
    h.type = s.type;
    h.automated = s.automated;
    h.recordKey = s.recordKey;
    h.data = s.data;
    return h;
}

int keyByName(Db& db, const QString& sql, const QString& name, int versionKey)
{
    return Values::intOr(db.scalar(sql, {name, versionKey}));
}

} // namespace

ProcessStore::Header shownProcess(Db& db, const Context& c, const QString& name)
{
    return headerOf(ProcessStore::load(db, c.bigProcess), name);
}

int saveProcessAs(Db& db, const Context& c, const ProcessStore::Header& h)
{
    if (ProcessStore::nameUsed(db, h.name))
        throw DbError(h.name + QStringLiteral(" already exists"));
    return ProcessStore::saveAs(db, c.bigProcess, h, c.version, c.user, Values::now());
}

void deleteProcess(Db& db, const Context& c, int processKey)
{
    if (const auto cycle = ProcessStore::cycleUsing(db, processKey))
        throw DbError(QStringLiteral("The process is used in the cycle ") + *cycle);
    if (ProcessStore::isStateProcessOfVersion(db, processKey, c.version))
        throw DbError(QStringLiteral("The process is a state process of the version"));
    ProcessStore::deleteProcess(db, processKey);
}

void deleteCycle(Db& db, int cycleKey)
{
    CycleStore::deleteCycle(db, cycleKey);
}

void insertAndRemoveCyclePosition(Db& db, const Context& c)
{
    CycleStore::Position p;
    {
        Transaction t(db);
        p = CycleStore::insertPosition(db, c.bigCycle, c.cycleInsertProcess, 0);
        CycleStore::markInDevelopment(db, c.bigCycle);
        t.commit();
    }
    Transaction t(db);
    CycleStore::removePosition(db, c.bigCycle, p.key);
    CycleStore::markInDevelopment(db, c.bigCycle);
    t.commit();
}

namespace {

// What the cycle editor does inside each sequence edit's transaction besides the edit: the
// cycle stamped as the user's change, then its status.
// cycle stamped as the user's change, then its status. Returns the status before and after.
StatusChange markEdit(Db& db, const Context& c, EditStamp& opened,
                      std::optional<StatusChange> undone = {})
{
    const StampedEdit stamped =
        CycleStore::stampEdit(db, c.bigCycle, c.user, Values::now(), opened);
    if (stamped.followed)
        opened = stamped.stamp;
    const int before = Values::intOr(stamped.returned);
    if (!undone) {
        CycleStore::markInDevelopment(db, c.bigCycle);
        return {before, ReferenceStore::kDevelopmentStatusKey};
    }
    if (before == undone->after &&
        CycleStore::restoreStatus(db, c.bigCycle, undone->before, before))
        return {before, undone->before};
    return {before, before};
}

} // namespace

QVector<int> cyclePositionKeys(Db& db, const Context& c)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT iCycleProcessKey FROM tCycleProcess WHERE "
                                         "iCycleKey = ? ORDER BY iProcessSequenceNum, "
                                         "iCycleProcessKey"),
                          {c.bigCycle});
    QVector<int> keys;
    while (q.next())
        keys << q.value(0).toInt();
    return keys;
}

EditStamp cycleStamp(Db& db, const Context& c)
{
    EditStamp stamp;
    CycleStore::read(db, c.bigCycle, nullptr, &stamp);
    return stamp;
}

void moveFirstCyclePositionToTheEndAndBack(Db& db, const Context& c, EditStamp& opened)
{
    const QVariant first =
        db.scalar(QStringLiteral("SELECT iCycleProcessKey FROM tCycleProcess "
                                 "WHERE iCycleKey = ? AND iProcessSequenceNum = 1"),
                  {c.bigCycle});
    Sequence::Moved there, back;
    {
        Transaction t(db);
        there = CycleStore::movePositions(db, c.bigCycle, {first.toInt()},
                                          Sequence::Move::toRow(c.bigCyclePositions));
        markEdit(db, c, opened);
        t.commit();
    }
    {
        Transaction t(db);
        back = CycleStore::movePositions(db, c.bigCycle, {first.toInt()}, Sequence::Move::toRow(0));
        markEdit(db, c, opened);
        t.commit();
    }
    if (there.toRows != QVector<int>{c.bigCyclePositions - 1} || back.toRows != QVector<int>{0})
        throw DbError(QStringLiteral("The first position did not go to the end and back."));
}

void removeAllCyclePositionsAndUndo(Db& db, const Context& c, const QVector<int>& keys,
                                    EditStamp& opened)
{
    QVector<CycleStore::RemovedPosition> removed;
    StatusChange status;
    {
        Transaction t(db);
        removed = CycleStore::removePositions(db, c.bigCycle, keys);
        status = markEdit(db, c, opened);
        t.commit();
    }
    {
        Transaction t(db);
        CycleStore::restorePositions(db, c.bigCycle, removed);
        markEdit(db, c, opened, status);
        t.commit();
    }
    if (removed.size() != c.bigCyclePositions ||
        Values::intOr(db.scalar(QStringLiteral("SELECT count(*) FROM tCycleProcess WHERE "
                                               "iCycleKey = ?"),
                                {c.bigCycle})) != c.bigCyclePositions)
        throw DbError(QStringLiteral("The positions removed did not all come back."));
}

void insertAndRemoveSchedulePosition(Db& db, const Context& c)
{
    int key = 0;
    {
        Transaction t(db);
        key = ScheduleStore::insertPosition(db, c.bigSchedule, c.scheduleInsertCycle, c.version, 0);
        ScheduleStore::markInDevelopment(db, c.bigSchedule);
        t.commit();
    }
    Transaction t(db);
    ScheduleStore::removePosition(db, c.bigSchedule, key);
    ScheduleStore::markInDevelopment(db, c.bigSchedule);
    t.commit();
}

int processByName(Db& db, const Context& c, const QString& name)
{
    return keyByName(db,
                     QStringLiteral("SELECT MIN(iProcessKey) FROM tProcess "
                                    "WHERE sProcessName = ? AND iProcessVerKey = ?"),
                     name, c.version);
}

int cycleByName(Db& db, const Context& c, const QString& name)
{
    return keyByName(db,
                     QStringLiteral("SELECT MIN(iCycleKey) FROM tCycle "
                                    "WHERE sCycleName = ? AND iCycleVerKey = ?"),
                     name, c.version);
}

} // namespace Operations
