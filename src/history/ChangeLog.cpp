#include "history/ChangeLog.h"

#include "data/Db.h"
#include "data/Sequence.h"
#include "data/TextRows.h"
#include "data/Values.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace ChangeLog {

namespace {

// The name behind a reference column, for the shown text.
struct Lookup {
    const char* table;
    const char* key;
    const char* name;
};

const Lookup* lookupOf(const QString& column)
{
    static const Lookup status{"tStatus", "iStatusKey", "sStatusName"};
    static const Lookup role{"tRole", "iRoleKey", "sRoleName"};
    static const Lookup process{"tProcess", "iProcessKey", "sProcessName"};
    static const Lookup cycle{"tCycle", "iCycleKey", "sCycleName"};
    static const Lookup user{"tUser", "iUserKey",
                             "COALESCE(sUserFirst, '') || ' ' || COALESCE(sUserLast, '')"};
    static const Lookup requirement{"tRequirement", "iRequirementKey", "sRequirementName"};
    static const Lookup record{"tRecord", "iRecordKey", "sRecordName"};
    static const Lookup keyword{"tKeyword", "iKeywordKey", "sKeywordName"};
    static const QHash<QString, const Lookup*> columns{
        {QStringLiteral("iProcessStatusKey"), &status},
        {QStringLiteral("iCycleStatusKey"), &status},
        {QStringLiteral("iScheduleStatus"), &status},
        {QStringLiteral("iProcessRoleKey"), &role},
        {QStringLiteral("iProcessStartStateKey"), &process},
        {QStringLiteral("iProcessDependencyKey"), &process},
        {QStringLiteral("iCycleStartStateKey"), &process},
        {QStringLiteral("iProcessKey"), &process},
        {QStringLiteral("iCycleDependencyKey"), &cycle},
        {QStringLiteral("iCycleKey"), &cycle},
        {QStringLiteral("iProcessOwnerKey"), &user},
        {QStringLiteral("iProcessRequirementKey"), &requirement},
        {QStringLiteral("iProcessRecordKey"), &record},
        {QStringLiteral("iCycleRecordKey"), &record},
        {QStringLiteral("iCycleProcessRecordKey"), &record},
        {QStringLiteral("iKeywordKey"), &keyword},
    };
    return columns.value(column, nullptr);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const QVariant x = storedText(a);
    const QVariant y = storedText(b);
    if (x.isNull() || y.isNull())
        return x.isNull() == y.isNull();
    return x.toString() == y.toString();
}

QString joined(const QVector<int>& keys)
{
    QStringList parts;
    parts.reserve(keys.size());
    for (const int k : keys)
        parts << QString::number(k);
    return parts.join(QLatin1Char(','));
}

// Names a key list shows; the rest are counted. The stored value keeps every key.
constexpr qsizetype kNamesShown = 50;

QVector<int> keysOf(const QVariant& list)
{
    QVector<int> out;
    if (Values::isNull(list))
        return out;
    const QStringList parts = list.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    out.reserve(parts.size());
    for (const QString& p : parts)
        out << p.toInt();
    return out;
}

// Reference keys and flags read as a person would: names for keys (one statement for every
// key the change names, read straight from the engine), "Yes"/"No" for flags, "None" for an
// empty reference; a key list as its names joined.
QVector<Field> withShownTexts(Db& db, const QVector<Field>& fields)
{
    QVector<Field> out = fields;
    // The keys to look up, per table, each once.
    struct Wanted {
        const Lookup* lookup = nullptr;
        QVector<int> keys;
        QHash<int, QString> names;
    };
    QHash<QString, Wanted> wanted;
    const auto want = [&](const Lookup* lookup, int key) {
        Wanted& w = wanted[QLatin1String(lookup->table)];
        w.lookup = lookup;
        if (!w.names.contains(key)) {
            w.names.insert(key, QString());
            w.keys << key;
        }
    };
    for (const Field& f : std::as_const(out)) {
        const Lookup* lookup = lookupOf(f.column);
        if (!lookup)
            continue;
        for (const QVariant& v : {f.oldValue, f.newValue}) {
            if (f.keyList) {
                for (const int k : keysOf(v).mid(0, kNamesShown))
                    want(lookup, k);
            } else if (!Values::isNull(v) && Values::intOr(v) != 0) {
                want(lookup, Values::intOr(v));
            }
        }
    }
    if (!wanted.isEmpty()) {
        qsizetype keys = 0;
        for (const Wanted& w : std::as_const(wanted))
            keys += w.keys.size();
        QStringList parts;
        QVariantList values;
        // Keys are the program's own integers: bound while few, written out beyond that.
        Sequence::IntArgs arg(values, keys);
        QVector<Wanted*> tables;
        for (Wanted& w : wanted) {
            parts << QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 IN (%5)")
                         .arg(tables.size())
                         .arg(QLatin1String(w.lookup->key), QLatin1String(w.lookup->name),
                              QLatin1String(w.lookup->table), arg.list(w.keys));
            tables << &w;
        }
        TextRows::select(db, parts.join(QStringLiteral(" UNION ALL ")), values,
                         [&](const TextRow& r) {
                             const int t = r.requireInt(0);
                             if (t >= 0 && t < tables.size() && !r.isNull(1))
                                 tables[t]->names.insert(r.requireInt(1), r.string(2));
                         });
    }
    const auto nameOf = [&](const Lookup* lookup, int key) {
        const QString name = wanted.value(QLatin1String(lookup->table)).names.value(key);
        return name.isEmpty() ? QString::number(key) : name; // gone since: its key
    };
    for (Field& f : out) {
        const Lookup* lookup = lookupOf(f.column);
        const bool isFlag = f.column.startsWith(QLatin1Char('b'));
        const auto describe = [&](const QVariant& v, QString& shown) {
            if (!shown.isEmpty() || Values::isNull(v))
                return;
            if (f.keyList) {
                const QVector<int> keys = keysOf(v);
                QStringList names;
                for (const int k : keys.mid(0, kNamesShown))
                    names << (lookup ? nameOf(lookup, k) : QString::number(k));
                shown = names.join(QStringLiteral(", "));
                if (keys.size() > kNamesShown)
                    shown += QStringLiteral(" and %1 more").arg(keys.size() - kNamesShown);
            } else if (isFlag) {
                shown = Values::flag(v) ? QStringLiteral("Yes") : QStringLiteral("No");
            } else if (lookup) {
                const int key = Values::intOr(v);
                shown = key == 0 ? QStringLiteral("None") : nameOf(lookup, key);
            }
        };
        describe(f.oldValue, f.oldShown);
        describe(f.newValue, f.newShown);
    }
    return out;
}

struct Pending {
    quint64 transaction = 0;
    QVector<Change> changes;
};

// The change recordNoted wrote last, for the fields the same edit changes after it.
struct Recorded {
    quint64 transaction = 0;
    Change change; // its kind, record and action; no fields
    int key = 0;
};

QHash<QString, Recorded>& recorded()
{
    static QHash<QString, Recorded> last;
    return last;
}

QHash<QString, Pending>& pending()
{
    static QHash<QString, Pending> notes;
    return notes;
}

constexpr int kFieldsPerStatement = 200;

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Process:
        return QStringLiteral("Process");
    case Kind::Cycle:
        return QStringLiteral("Cycle");
    case Kind::Schedule:
        return QStringLiteral("Schedule");
    case Kind::Requirement:
        return QStringLiteral("Requirement");
    }
    return QString();
}

bool kindFromName(const QString& name, Kind* kind)
{
    for (const Kind k : {Kind::Process, Kind::Cycle, Kind::Schedule, Kind::Requirement})
        if (name.compare(kindName(k), Qt::CaseInsensitive) == 0) {
            *kind = k;
            return true;
        }
    return false;
}

QVariant storedText(const QVariant& value)
{
    if (Values::isNull(value))
        return QVariant(); // bound as NULL
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

void addField(Change& change, const QString& column, const QVariant& oldValue,
              const QVariant& newValue, const QString& oldShown, const QString& newShown,
              int recordKey, std::optional<Kind> recordKind)
{
    if (sameValue(oldValue, newValue) && oldShown == newShown)
        return;
    change.fields.push_back(
        {column, oldValue, newValue, oldShown, newShown, false, recordKey, recordKind});
}

void addFields(Change& change, const QStringList& columns, const QVariantList& oldValues,
               const QVariantList& newValues)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        addField(change, columns[i], oldValues.value(i), newValues.value(i));
}

bool isKept(Db& db)
{
    return db.hasTable(QStringLiteral("tChange")) && db.hasTable(QStringLiteral("tChangeField"));
}

QVariantList storedBefore(Db& db, const QString& table, const QString& keyColumn,
                          const QStringList& columns, int key)
{
    if (!isKept(db))
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(columns.join(QStringLiteral(", ")), table, keyColumn),
                          {key});
    QVariantList out;
    if (q.next())
        for (int i = 0; i < columns.size(); ++i)
            out << q.value(i);
    return out;
}

int record(Db& db, int userKey, const QDateTime& when, const Change& change)
{
    if (!isKept(db))
        return 0;
    // A name not given is the record's as it stands in this transaction (before a deletion).
    // So is a version not given.
    static const char* const names[] = {
        "(SELECT sProcessName FROM tProcess WHERE iProcessKey = ?)",
        "(SELECT sCycleName FROM tCycle WHERE iCycleKey = ?)",
        "(SELECT sScheduleName FROM tSchedule WHERE iScheduleKey = ?)",
        "(SELECT sRequirementName FROM tRequirement WHERE iRequirementKey = ?)"};
    static const char* const versions[] = {
        "(SELECT iProcessVerKey FROM tProcess WHERE iProcessKey = ?)",
        "(SELECT iCycleVerKey FROM tCycle WHERE iCycleKey = ?)", "(SELECT 0 WHERE 0 = ?)",
        "(SELECT iRequirementAppVerKey FROM tRequirement WHERE iRequirementKey = ?)"};
    const int changeKey = db.insertReturningKey(
        QStringLiteral("INSERT INTO tChange (iChangeUserKey, dChangeDate, sChangeRecordKind, "
                       "iChangeRecordKey, iChangeVerKey, sChangeRecordName, mChangeAction) "
                       "VALUES (?, ?, ?, ?, COALESCE(NULLIF(CAST(? AS INTEGER), 0), %2, 0), "
                       "COALESCE(CAST(? AS VARCHAR(255)), %1), ?) RETURNING iChangeKey")
            .arg(QLatin1String(names[int(change.kind)]), QLatin1String(versions[int(change.kind)])),
        {userKey, when, kindName(change.kind), change.recordKey, change.versionKey,
         change.recordKey, change.recordName.isEmpty() ? QVariant() : QVariant(change.recordName),
         change.recordKey, change.action});
    if (change.fields.isEmpty())
        return changeKey;
    const QVector<Field> fields = withShownTexts(db, change.fields);
    for (qsizetype from = 0; from < fields.size(); from += kFieldsPerStatement) {
        const qsizetype count = qMin<qsizetype>(kFieldsPerStatement, fields.size() - from);
        QStringList rows;
        QVariantList values;
        for (qsizetype i = from; i < from + count; ++i) {
            const Field& f = fields[i];
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
            values << changeKey << kindName(f.recordKind.value_or(change.kind))
                   << (f.recordKey != 0 ? f.recordKey : change.recordKey) << f.column
                   << storedText(f.oldValue) << storedText(f.newValue)
                   << (f.oldShown.isEmpty() ? storedText(f.oldValue) : QVariant(f.oldShown))
                   << (f.newShown.isEmpty() ? storedText(f.newValue) : QVariant(f.newShown));
        }
        db.execCached(QStringLiteral("INSERT INTO tChangeField (iChangeFieldChangeKey, "
                                     "sChangeFieldRecordKind, iChangeFieldRecordKey, "
                                     "sChangeFieldColumn, mChangeFieldOldValue, "
                                     "mChangeFieldNewValue, mChangeFieldOldShown, "
                                     "mChangeFieldNewShown) VALUES ") +
                          rows.join(QStringLiteral(", ")),
                      values);
    }
    return changeKey;
}

int recordStored(Db& db, int userKey, const QDateTime& when, const Change& change,
                 const QString& rows, const QVariantList& rowValues,
                 const QVector<StoredColumn>& columns)
{
    if (!isKept(db))
        return 0;
    const int changeKey = record(db, userKey, when, change);
    if (columns.isEmpty())
        return changeKey;
    // The new values' shown texts, read as record() reads them (one statement for them all).
    QVector<Field> fresh;
    for (const StoredColumn& c : columns)
        fresh.push_back({c.column, QVariant(), c.newValue, QString(), QString(), false});
    fresh = withShownTexts(db, fresh);
    QStringList parts;
    QVariantList values = rowValues;
    values << changeKey << kindName(change.kind);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const StoredColumn& c = columns[i];
        const QString value = QStringLiteral("s.") + (c.source.isEmpty() ? c.column : c.source);
        // As storedText() and the shown texts of record() make them, in SQL.
        const bool isFlag = c.column.startsWith(QLatin1Char('b'));
        const QString stored =
            isFlag ? QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 THEN '1' ELSE '0' END")
                         .arg(value)
                   : QStringLiteral("CAST(%1 AS TEXT)").arg(value);
        QString shown = stored;
        QString join;
        if (isFlag) {
            shown =
                QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 THEN 'Yes' ELSE 'No' END")
                    .arg(value);
        } else if (const Lookup* l = lookupOf(c.column)) {
            // Joined, not looked up row by row: the names of a small table, read once.
            join =
                QStringLiteral(" LEFT JOIN (SELECT %1 AS lk, %2 AS ln FROM %3) l%4 ON l%4.lk = %5")
                    .arg(QLatin1String(l->key), QLatin1String(l->name), QLatin1String(l->table))
                    .arg(i)
                    .arg(value);
            shown = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 = 0 THEN 'None' ELSE "
                                   "COALESCE(NULLIF(l%2.ln, ''), CAST(%1 AS TEXT)) END")
                        .arg(value)
                        .arg(i);
        }
        const QVariant newStored = storedText(c.newValue);
        parts << QStringLiteral(
                     "SELECT %1 AS o, s.k AS k, CAST(? AS VARCHAR(64)) AS col, %2 AS ov, "
                     "CAST(? AS TEXT) AS nv, %3 AS os, CAST(? AS TEXT) AS ns FROM s%4 "
                     "WHERE %2 IS DISTINCT FROM CAST(? AS TEXT)")
                     .arg(i)
                     .arg(stored, shown, join);
        values << c.column << newStored
               << (fresh[i].newShown.isEmpty() ? newStored : QVariant(fresh[i].newShown))
               << newStored;
    }
    // The rows are read once for every column.
    db.exec(
        QStringLiteral("WITH s AS (") + rows +
            QStringLiteral(") INSERT INTO tChangeField (iChangeFieldChangeKey, "
                           "sChangeFieldRecordKind, iChangeFieldRecordKey, sChangeFieldColumn, "
                           "mChangeFieldOldValue, mChangeFieldNewValue, mChangeFieldOldShown, "
                           "mChangeFieldNewShown) SELECT CAST(? AS INTEGER), "
                           "CAST(? AS VARCHAR(32)), u.k, u.col, u.ov, u.nv, u.os, u.ns FROM (") +
            parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") u ORDER BY u.o, u.k"),
        values);
    return changeKey;
}

QHash<QString, int>& signedIn()
{
    static QHash<QString, int> users;
    return users;
}

void setSignedInUser(Db& db, int userKey)
{
    signedIn().insert(db.connectionName(), userKey);
    // Whether the history is kept is learnt here, with the sign-in, not at the first save.
    isKept(db);
}

int signedInUser(Db& db)
{
    return signedIn().value(db.connectionName());
}

namespace {
QHash<QString, Change>& attempts()
{
    static QHash<QString, Change> all;
    return all;
}
} // namespace

void noteAttempt(Db& db, const Change& attempt)
{
    attempts().insert(db.connectionName(), attempt);
}

std::optional<Change> attempt(Db& db, Kind kind, int recordKey)
{
    const auto it = attempts().constFind(db.connectionName());
    if (it == attempts().cend() || it->kind != kind || it->recordKey != recordKey)
        return std::nullopt;
    return *it;
}

QVector<Field> described(Db& db, const QVector<Field>& fields)
{
    return withShownTexts(db, fields);
}

void recordAsSignedIn(Db& db, const Change& change)
{
    record(db, signedIn().value(db.connectionName()), Values::now(), change);
}

void note(Db& db, const Change& change, bool append)
{
    if (!isKept(db))
        return;
    Pending& p = pending()[db.connectionName()];
    if (p.transaction != db.transactionSerial() || !append)
        p.changes.clear();
    p.transaction = db.transactionSerial();
    p.changes.push_back(change);
}

void notePositions(Db& db, Kind kind, int recordKey, const QString& action, const QString& column,
                   const QVector<int>& oldValues, const QVector<int>& newValues)
{
    if (!isKept(db))
        return;
    Change c{kind, recordKey, QString(), 0, action, {}};
    Field f{column,
            oldValues.isEmpty() ? QVariant() : QVariant(joined(oldValues)),
            newValues.isEmpty() ? QVariant() : QVariant(joined(newValues)),
            QString(),
            QString(),
            true};
    c.fields.push_back(f);
    note(db, c);
}

QString counted(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString movedAction(Db& db, const QVector<int>& positionKeys, const QString& nameOfPosition)
{
    if (positionKeys.size() == 1 && isKept(db)) {
        QSqlQuery& q = db.execCached(nameOfPosition, {positionKeys.first()});
        const QString name = q.next() ? q.value(0).toString() : QString();
        q.finish();
        if (!name.isEmpty())
            return QStringLiteral("Moved ") + name;
    }
    return QStringLiteral("Moved ") + counted(positionKeys.size(), "position", "positions");
}

QVector<int> positionsOf(QVector<int> rows)
{
    for (int& r : rows)
        ++r;
    return rows;
}

void recordNoted(Db& db, Kind kind, int recordKey, int userKey, const QDateTime& when)
{
    auto it = pending().find(db.connectionName());
    if (it == pending().end())
        return;
    const Pending p = *it;
    pending().erase(it);
    if (p.transaction != db.transactionSerial() || !db.inTransaction())
        return;
    for (Change c : p.changes)
        if (c.kind == kind && (c.recordKey == recordKey || c.recordKey == 0)) {
            c.recordKey = recordKey;
            const int key = record(db, userKey, when, c);
            c.fields.clear();
            recorded().insert(db.connectionName(), {db.transactionSerial(), c, key});
        }
}

bool recordedFor(Db& db, Kind kind, int recordKey)
{
    const auto it = recorded().constFind(db.connectionName());
    return it != recorded().cend() && it->transaction == db.transactionSerial() &&
           db.inTransaction() && it->change.kind == kind && it->change.recordKey == recordKey &&
           it->key != 0;
}

void addToRecorded(Db& db, Kind kind, int recordKey, const Field& field)
{
    if (!recordedFor(db, kind, recordKey))
        return;
    const Recorded r = recorded().value(db.connectionName());
    const Field f = withShownTexts(db, {field}).first();
    db.execCached(QStringLiteral("INSERT INTO tChangeField (iChangeFieldChangeKey, "
                                 "sChangeFieldRecordKind, iChangeFieldRecordKey, "
                                 "sChangeFieldColumn, mChangeFieldOldValue, mChangeFieldNewValue, "
                                 "mChangeFieldOldShown, mChangeFieldNewShown) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {r.key, kindName(kind), recordKey, f.column, storedText(f.oldValue),
                   storedText(f.newValue),
                   f.oldShown.isEmpty() ? storedText(f.oldValue) : QVariant(f.oldShown),
                   f.newShown.isEmpty() ? storedText(f.newValue) : QVariant(f.newShown)});
}

} // namespace ChangeLog
