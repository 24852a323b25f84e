#include "Operations.h"

#include "Context.h"
#include "cycles/CycleStore.h"
#include "data/Db.h"
#include "data/Values.h"
#include "processes/ProcessStore.h"
#include "schedules/ScheduleStore.h"

#include <QSqlQuery>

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

void moveFirstCyclePositionToTheEndAndBack(Db& db, const Context& c)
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
        CycleStore::markInDevelopment(db, c.bigCycle);
        t.commit();
    }
    {
        Transaction t(db);
        back = CycleStore::movePositions(db, c.bigCycle, {first.toInt()}, Sequence::Move::toRow(0));
        CycleStore::markInDevelopment(db, c.bigCycle);
        t.commit();
    }
    if (there.toRows != QVector<int>{c.bigCyclePositions - 1} || back.toRows != QVector<int>{0})
        throw DbError(QStringLiteral("The first position did not go to the end and back."));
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
