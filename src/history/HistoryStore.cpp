#include "history/HistoryStore.h"

#include "common/InfoStore.h"
#include "data/Db.h"
#include "data/Values.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

using namespace Values;

namespace HistoryStore {

namespace {

Line lineAt(const QSqlQuery& q)
{
    Line l;
    l.changeKey = intOr(q.value(0));
    l.when = dateTime(q.value(1));
    l.who = InfoStore::userName(q.value(2), q.value(3), q.value(4));
    ChangeLog::kindFromName(textOr(q.value(5)), &l.kind);
    l.recordKey = intOr(q.value(6));
    l.recordName = textOr(q.value(7));
    l.versionKey = intOr(q.value(8));
    l.action = textOr(q.value(9));
    l.column = textOr(q.value(10));
    l.oldValue = textOr(q.value(11));
    l.newValue = textOr(q.value(12));
    l.oldShown = textOr(q.value(13));
    l.newShown = textOr(q.value(14));
    return l;
}

} // namespace

void each(Db& db, const Filter& filter, const std::function<void(const Line&)>& line)
{
    if (!ChangeLog::isKept(db))
        return;
    // The change's conditions, other than its record.
    QStringList where;
    QVariantList values;
    if (filter.versionKey) {
        where << QStringLiteral("c.iChangeVerKey = ?");
        values << *filter.versionKey;
    }
    if (filter.since.isValid()) {
        where << QStringLiteral("c.dChangeDate >= ?");
        values << filter.since;
    }
    const QString select = QStringLiteral(
        "SELECT c.iChangeKey AS k, c.dChangeDate, c.iChangeUserKey, u.sUserFirst, u.sUserLast, "
        "%1, c.sChangeRecordName, c.iChangeVerKey, c.mChangeAction, f.sChangeFieldColumn, "
        "f.mChangeFieldOldValue, f.mChangeFieldNewValue, f.mChangeFieldOldShown, "
        "f.mChangeFieldNewShown, f.iChangeFieldKey AS fk ");
    const QString users = QStringLiteral(" LEFT JOIN tUser u ON u.iUserKey = c.iChangeUserKey");
    const auto conditions = [&](QStringList more) {
        more += where;
        return more.isEmpty() ? QString()
                              : QStringLiteral(" WHERE ") + more.join(QStringLiteral(" AND "));
    };
    QString sql;
    QVariantList bound;
    if (filter.recordKey) {
        // The record's own changes that name no field, and every field of it: also those of a
        // change of many records at once.
        const QString kind = filter.kind ? ChangeLog::kindName(*filter.kind) : QString();
        sql = select.arg(QStringLiteral("c.sChangeRecordKind, c.iChangeRecordKey")) +
              QStringLiteral("FROM tChange c LEFT JOIN tChangeField f ON 1 = 0") + users +
              conditions({QStringLiteral("c.sChangeRecordKind = ?"),
                          QStringLiteral("c.iChangeRecordKey = ?"),
                          QStringLiteral("NOT EXISTS (SELECT 1 FROM tChangeField n WHERE "
                                         "n.iChangeFieldChangeKey = c.iChangeKey)")}) +
              QStringLiteral(" UNION ALL ") +
              select.arg(QStringLiteral("f.sChangeFieldRecordKind, f.iChangeFieldRecordKey")) +
              QStringLiteral("FROM tChangeField f JOIN tChange c ON c.iChangeKey = "
                             "f.iChangeFieldChangeKey") +
              users +
              conditions({QStringLiteral("f.sChangeFieldRecordKind = ?"),
                          QStringLiteral("f.iChangeFieldRecordKey = ?")}) +
              QStringLiteral(" ORDER BY k DESC, fk");
        bound << kind << *filter.recordKey << values << kind << *filter.recordKey << values;
    } else {
        QStringList own;
        if (filter.kind) {
            own << QStringLiteral("COALESCE(f.sChangeFieldRecordKind, c.sChangeRecordKind) = ?");
            bound << ChangeLog::kindName(*filter.kind);
        }
        bound << values;
        sql = select.arg(QStringLiteral("COALESCE(f.sChangeFieldRecordKind, c.sChangeRecordKind), "
                                        "COALESCE(f.iChangeFieldRecordKey, c.iChangeRecordKey)")) +
              QStringLiteral("FROM tChange c LEFT JOIN tChangeField f ON "
                             "f.iChangeFieldChangeKey = c.iChangeKey") +
              users + conditions(own) + QStringLiteral(" ORDER BY k DESC, fk");
    }
    QSqlQuery q = db.exec(sql, bound);
    while (q.next())
        line(lineAt(q));
}

QVector<Line> lines(Db& db, const Filter& filter)
{
    QVector<Line> out;
    each(db, filter, [&out](const Line& l) { out.push_back(l); });
    return out;
}

QVector<int> keysNamed(Db& db, ChangeLog::Kind kind, const QString& name,
                       std::optional<int> versionKey)
{
    QVector<int> out;
    if (!ChangeLog::isKept(db))
        return out;
    // Each record's newest entry carries its last name.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT c.iChangeRecordKey FROM tChange c WHERE c.sChangeRecordKind = ? "
                       "AND c.iChangeKey = (SELECT MAX(n.iChangeKey) FROM tChange n WHERE "
                       "n.sChangeRecordKind = c.sChangeRecordKind AND n.iChangeRecordKey = "
                       "c.iChangeRecordKey) AND c.sChangeRecordName = ?%1 "
                       "ORDER BY c.iChangeKey DESC")
            .arg(versionKey ? QStringLiteral(" AND c.iChangeVerKey = ?") : QString()),
        versionKey ? QVariantList{ChangeLog::kindName(kind), name, *versionKey}
                   : QVariantList{ChangeLog::kindName(kind), name});
    while (q.next())
        out << intOr(q.value(0));
    return out;
}

QVector<int> recordsNamed(Db& db, ChangeLog::Kind kind, const QString& name,
                          std::optional<int> versionKey)
{
    struct Table {
        const char* sql;
        const char* version;
    };
    static const Table tables[] = {
        {"SELECT iProcessKey FROM tProcess WHERE sProcessName = ?", " AND iProcessVerKey = ?"},
        {"SELECT iCycleKey FROM tCycle WHERE sCycleName = ?", " AND iCycleVerKey = ?"},
        {"SELECT iScheduleKey FROM tSchedule WHERE sScheduleName = ?", ""},
        {"SELECT iRequirementKey FROM tRequirement WHERE sRequirementName = ?",
         " AND iRequirementAppVerKey = ?"}};
    const Table& t = tables[int(kind)];
    const bool byVersion = versionKey && *t.version;
    QSqlQuery q = db.exec(QString::fromLatin1(t.sql) + QLatin1String(byVersion ? t.version : "") +
                              QStringLiteral(" ORDER BY 1"),
                          byVersion ? QVariantList{name, *versionKey} : QVariantList{name});
    QVector<int> out;
    while (q.next())
        out << intOr(q.value(0));
    q.finish();
    for (const int key : keysNamed(db, kind, name, byVersion ? versionKey : std::nullopt))
        if (!out.contains(key))
            out << key;
    return out;
}

QString columnLabel(const QString& column)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("sProcessName"), QStringLiteral("Name")},
        {QStringLiteral("mProcessDesc"), QStringLiteral("Description")},
        {QStringLiteral("iProcessRoleKey"), QStringLiteral("Role")},
        {QStringLiteral("iProcessStartStateKey"), QStringLiteral("Starting state")},
        {QStringLiteral("iProcessDependencyKey"), QStringLiteral("Dependency")},
        {QStringLiteral("iProcessOwnerKey"), QStringLiteral("Owner")},
        {QStringLiteral("iProcessStatusKey"), QStringLiteral("Status")},
        {QStringLiteral("iProcessRequirementKey"), QStringLiteral("Requirement")},
        {QStringLiteral("iProcessType"), QStringLiteral("Type")},
        {QStringLiteral("bProcessIsAutomated"), QStringLiteral("Automated")},
        {QStringLiteral("iProcessRecordKey"), QStringLiteral("Record layout")},
        {QStringLiteral("sProcessData"), QStringLiteral("Record set")},
        {QStringLiteral("iProcessVerKey"), QStringLiteral("Version")},
        {QStringLiteral("sCycleName"), QStringLiteral("Name")},
        {QStringLiteral("mCycleDesc"), QStringLiteral("Description")},
        {QStringLiteral("iCycleVerKey"), QStringLiteral("Version")},
        {QStringLiteral("iCycleStatusKey"), QStringLiteral("Status")},
        {QStringLiteral("iCycleDependencyKey"), QStringLiteral("Dependency")},
        {QStringLiteral("iCycleStartStateKey"), QStringLiteral("Starting state")},
        {QStringLiteral("bCycleIsAutomated"), QStringLiteral("Automated")},
        {QStringLiteral("iCycleRecordKey"), QStringLiteral("Record layout")},
        {QStringLiteral("sCycleData"), QStringLiteral("Record set")},
        {QStringLiteral("sScheduleName"), QStringLiteral("Name")},
        {QStringLiteral("sScheduleDesc"), QStringLiteral("Description")},
        {QStringLiteral("iScheduleStatus"), QStringLiteral("Status")},
        {QStringLiteral("sRequirementName"), QStringLiteral("Name")},
        {QStringLiteral("sRequirementDesc"), QStringLiteral("Description")},
        {QStringLiteral("iKeywordKey"), QStringLiteral("Keyword")},
        {QStringLiteral("iProcessKey"), QStringLiteral("Process")},
        {QStringLiteral("iCycleKey"), QStringLiteral("Cycle")},
        {QStringLiteral("iCycleProcessKey"), QStringLiteral("Position")},
        {QStringLiteral("iScheduleCycleKey"), QStringLiteral("Position")},
        {QStringLiteral("iProcessSequenceNum"), QStringLiteral("Position")},
        {QStringLiteral("iCycleSequenceNum"), QStringLiteral("Position")},
        {QStringLiteral("iCycleProcessRecordKey"), QStringLiteral("Record layout")},
        {QStringLiteral("sCycleProcessData"), QStringLiteral("Record set")},
    };
    return labels.value(column, column);
}

QString whatText(const Line& line)
{
    if (line.column.isEmpty())
        return line.action;
    return line.action + QStringLiteral(": ") + columnLabel(line.column);
}

QString outsideChangeLine(Db& db, ChangeLog::Kind kind, int recordKey)
{
    if (kind == ChangeLog::Kind::Requirement || recordKey == 0 || !ChangeLog::isKept(db))
        return QString();
    const QVariant last =
        db.scalar(QStringLiteral("SELECT MAX(dChangeDate) FROM tChange WHERE "
                                 "sChangeRecordKind = ? AND iChangeRecordKey = ?"),
                  {ChangeLog::kindName(kind), recordKey});
    const QDateTime logged = dateTime(last);
    if (!logged.isValid())
        return QString();
    const InfoStore::Kind info = kind == ChangeLog::Kind::Process ? InfoStore::Kind::Process
                                 : kind == ChangeLog::Kind::Cycle ? InfoStore::Kind::Cycle
                                                                  : InfoStore::Kind::Schedule;
    InfoStore::RecordInfo record;
    try {
        record = InfoStore::read(db, info, recordKey);
    } catch (const DbError&) {
        return QString(); // deleted: its history says so
    }
    if (!record.modified.isValid() || record.modified <= logged)
        return QString();
    return QStringLiteral("Changed outside Tarsel by %1 at %2")
        .arg(record.modifiedBy, InfoStore::dateText(record.modified));
}

QString notKeptText()
{
    return QStringLiteral("This repository keeps no history of changes. An administrator turns it "
                          "on with: tarsel-admin add-history (--sqlite FILE | --dsn NAME)");
}

QVector<Theirs> changedSince(Db& db, ChangeLog::Kind kind, int recordKey, const QDateTime& since,
                             int exceptUserKey)
{
    QVector<Theirs> out;
    if (!ChangeLog::isKept(db) || !since.isValid())
        return out;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT f.sChangeFieldColumn, f.mChangeFieldNewShown, c.iChangeUserKey, "
                       "u.sUserFirst, u.sUserLast, c.dChangeDate FROM tChange c "
                       "JOIN tChangeField f ON f.iChangeFieldChangeKey = c.iChangeKey "
                       "LEFT JOIN tUser u ON u.iUserKey = c.iChangeUserKey "
                       "WHERE f.sChangeFieldRecordKind = ? AND f.iChangeFieldRecordKey = ? AND "
                       "c.dChangeDate > ? AND c.iChangeUserKey <> ? "
                       "ORDER BY c.iChangeKey, f.iChangeFieldKey"),
        {ChangeLog::kindName(kind), recordKey, since, exceptUserKey});
    QHash<QString, qsizetype> at;
    while (q.next()) {
        const Theirs t{textOr(q.value(0)), textOr(q.value(1)),
                       InfoStore::userName(q.value(2), q.value(3), q.value(4)),
                       dateTime(q.value(5))};
        const auto it = at.constFind(t.column);
        if (it == at.cend()) {
            at.insert(t.column, out.size());
            out.push_back(t);
        } else {
            out[*it] = t;
        }
    }
    return out;
}

QString comparison(Db& db, ChangeLog::Kind kind, int recordKey, const QDateTime& opened)
{
    const QVector<Theirs> theirs =
        changedSince(db, kind, recordKey, opened, ChangeLog::signedInUser(db));
    if (theirs.isEmpty())
        return QString();
    QHash<QString, QString> yours;
    if (const auto attempt = ChangeLog::attempt(db, kind, recordKey)) {
        QVector<ChangeLog::Field> wanted;
        for (const ChangeLog::Field& f : attempt->fields)
            for (const Theirs& t : theirs)
                if (t.column == f.column)
                    wanted << f;
        for (const ChangeLog::Field& f : ChangeLog::described(db, wanted))
            yours.insert(f.column, f.newShown.isEmpty()
                                       ? ChangeLog::storedText(f.newValue).toString()
                                       : f.newShown);
    }
    QStringList parts;
    for (const Theirs& t : theirs) {
        QString part = QStringLiteral("%1 to \"%2\"").arg(columnLabel(t.column), t.shown);
        if (const auto it = yours.constFind(t.column); it != yours.cend())
            part += QStringLiteral(" (yours: \"%1\")").arg(*it);
        parts << part;
    }
    return QStringLiteral("They changed ") + parts.join(QStringLiteral(", ")) +
           QStringLiteral(". ");
}

} // namespace HistoryStore
