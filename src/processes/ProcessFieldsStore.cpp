#include "processes/ProcessFieldsStore.h"

#include "data/Db.h"
#include "data/Values.h"
#include "history/ChangeLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace ProcessFieldsStore {

namespace {

const StampColumns kStamp{"tProcess", "iProcessKey", "iProcessLastModifierKey",
                          "dProcessLastModifyDate"};

// The rows of a JSON array bound as one value, as a derived table: columns k (a key), and with
// `stamps` also u and d (the stamp's user and date text, each possibly null). One value whatever
// the number of rows: one statement, and no engine limit on the number of bound values.
QString rowsOf(const Db& db, bool stamps)
{
    if (db.engine() == Db::Engine::Sqlite) {
        return stamps ? QStringLiteral("(SELECT json_extract(value, '$[0]') AS k, "
                                       "json_extract(value, '$[1]') AS u, "
                                       "json_extract(value, '$[2]') AS d FROM json_each(?))")
                      : QStringLiteral("(SELECT value AS k FROM json_each(?))");
    }
    return stamps ? QStringLiteral("(SELECT CAST(e->>0 AS INTEGER) AS k, "
                                   "CAST(e->>1 AS INTEGER) AS u, e->>2 AS d "
                                   "FROM json_array_elements(CAST(? AS json)) AS e)")
                  : QStringLiteral("(SELECT CAST(e AS TEXT)::INTEGER AS k "
                                   "FROM json_array_elements_text(CAST(? AS json)) AS e)");
}

QString keysJson(const QVector<int>& keys)
{
    QString out;
    out.reserve(keys.size() * 8 + 2);
    out += QLatin1Char('[');
    for (int i = 0; i < keys.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(keys[i]);
    }
    out += QLatin1Char(']');
    return out;
}

QString stampsJson(const Selection& selection)
{
    QJsonArray rows;
    for (const Selected& s : selection) {
        rows.append(QJsonArray{s.key, s.stamp.userKey ? QJsonValue(*s.stamp.userKey) : QJsonValue(),
                               s.stamp.date ? QJsonValue(*s.stamp.date) : QJsonValue()});
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// The selected row p still carries the stamp s read with it.
const QString kSameStamp =
    QStringLiteral("p.iProcessLastModifierKey IS NOT DISTINCT FROM s.u "
                   "AND CAST(p.dProcessLastModifyDate AS TEXT) IS NOT DISTINCT FROM s.d");

// The history's entry for a Set Fields: one change naming what it set, with a field change for
// each selected process whose stored value differs from the one set (a keyword: where it is
// added or taken away). Written before the write, inside its transaction, by the database from
// the rows as stored: nothing goes to and fro per process, and nothing is read where the
// history is not kept. A failure throws and takes the write back with it.
void logFields(Db& db, const Selection& selection, const Fields& f, int userKey,
               const QDateTime& now)
{
    if (!ChangeLog::isKept(db))
        return;
    QVector<ChangeLog::StoredColumn> columns;
    QStringList what;
    QStringList select{QStringLiteral("p.iProcessKey AS k")};
    QVariantList values;
    const auto column = [&](const char* name, const QVariant& value, const char* shown) {
        columns.push_back({QLatin1String(name), value, QString()});
        select << QStringLiteral("p.") + QLatin1String(name);
        what << QLatin1String(shown);
    };
    if (f.statusKey)
        column("iProcessStatusKey", *f.statusKey, "status");
    if (f.roleKey)
        column("iProcessRoleKey", *f.roleKey, "role");
    if (f.ownerKey)
        column("iProcessOwnerKey", *f.ownerKey, "owner");
    if (f.requirementKey)
        column("iProcessRequirementKey", *f.requirementKey, "requirement");
    if (f.automated)
        column("bProcessIsAutomated", *f.automated, *f.automated ? "automated" : "manual");
    // A keyword as the process holds it now: its key where assigned, else none.
    const auto keyword = [&](int key, const char* as, bool added) {
        select << QStringLiteral("CASE WHEN p.iProcessKey IN (SELECT iKeywordRelProcessKey FROM "
                                 "tKeywordRel WHERE iKeywordRelKeywordKey = ?) "
                                 "THEN CAST(? AS INTEGER) END AS ") +
                      QLatin1String(as);
        values << key << key;
        columns.push_back(
            {QStringLiteral("iKeywordKey"), added ? QVariant(key) : QVariant(), QLatin1String(as)});
        what << (added ? QStringLiteral("keyword added") : QStringLiteral("keyword removed"));
    };
    if (f.addKeyword)
        keyword(*f.addKeyword, "kwAdded", true);
    if (f.removeKeyword)
        keyword(*f.removeKeyword, "kwRemoved", false);
    QVector<int> keys;
    keys.reserve(selection.size());
    for (const Selected& s : selection)
        keys << s.key;
    values << keysJson(keys);
    ChangeLog::Change c{ChangeLog::Kind::Process,
                        0,
                        QStringLiteral("Set Fields"),
                        Values::intOr(db.scalar(QStringLiteral("SELECT iProcessVerKey FROM "
                                                               "tProcess WHERE iProcessKey = ?"),
                                                {keys.first()})),
                        QStringLiteral("Set Fields on %1: %2")
                            .arg(ChangeLog::counted(keys.size(), "process", "processes"),
                                 what.join(QStringLiteral(", "))),
                        {}};
    ChangeLog::recordStored(db, userKey, now, c,
                            QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM tProcess p WHERE p.iProcessKey IN "
                                               "(SELECT k FROM ") +
                                rowsOf(db, false) + QStringLiteral(" AS s)"),
                            values, columns);
}

} // namespace

Selection read(Db& db, const QVector<int>& keys)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT p.iProcessKey, p.sProcessName, p.") + QLatin1String(kStamp.user) +
            QStringLiteral(", CAST(p.dProcessLastModifyDate AS TEXT), p.iProcessRequirementKey "
                           "FROM tProcess p WHERE p.iProcessKey IN (SELECT k FROM ") +
            rowsOf(db, false) + QStringLiteral(" AS s)"),
        {keysJson(keys)});
    QHash<int, Selected> found;
    while (q.next()) {
        Selected s;
        s.key = Values::requireInt(q.value(0));
        s.name = Values::textOr(q.value(1));
        s.stamp = stampAt(q.value(2), q.value(3));
        s.requirementKey = Values::intOr(q.value(4));
        found.insert(s.key, s);
    }
    Selection out;
    out.reserve(found.size());
    QSet<int> seen;
    for (const int key : keys) {
        const auto it = found.constFind(key);
        if (it != found.constEnd() && !seen.contains(key)) {
            seen.insert(key);
            out.push_back(*it);
        }
    }
    return out;
}

Selection changedSince(Db& db, const Selection& selection)
{
    if (selection.isEmpty())
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.k FROM ") + rowsOf(db, true) +
                              QStringLiteral(" AS s LEFT JOIN tProcess p ON p.iProcessKey = s.k "
                                             "WHERE p.iProcessKey IS NULL OR NOT (") +
                              kSameStamp + QStringLiteral(")"),
                          {stampsJson(selection)});
    QSet<int> moved;
    while (q.next())
        moved.insert(Values::requireInt(q.value(0)));
    Selection out;
    for (const Selected& s : selection)
        if (moved.contains(s.key))
            out.push_back(s);
    return out;
}

Selection apply(Db& db, const Selection& selection, const Fields& f, int userKey,
                const QDateTime& now)
{
    if (selection.isEmpty())
        return {};
    QStringList set{QStringLiteral("iProcessLastModifierKey = ?"),
                    QStringLiteral("dProcessLastModifyDate = ?")};
    QVariantList values{userKey, now};
    const auto assign = [&](const char* column, const QVariant& value) {
        set << QLatin1String(column) + QStringLiteral(" = ?");
        values << value;
    };
    if (f.statusKey)
        assign("iProcessStatusKey", *f.statusKey);
    if (f.roleKey)
        assign("iProcessRoleKey", *f.roleKey);
    if (f.ownerKey)
        assign("iProcessOwnerKey", *f.ownerKey);
    if (f.requirementKey)
        assign("iProcessRequirementKey", *f.requirementKey);
    if (f.automated)
        assign("bProcessIsAutomated", *f.automated);
    const QString stamps = stampsJson(selection);
    values << stamps;

    {
        // Every write of the command is here, in this one transaction.
        Transaction t(db);
        logFields(db, selection, f, userKey, now);
        // The stamps are checked in the statement that writes: a row another user saved or
        // deleted since it was read is not touched, and then nothing of the command is kept.
        const int written = db.execAffected(
            QStringLiteral("UPDATE tProcess SET ") + set.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + rowsOf(db, true) +
                QStringLiteral(" AS s WHERE tProcess.iProcessKey = s.k AND ") +
                QString(kSameStamp).replace(QStringLiteral("p."), QStringLiteral("tProcess.")),
            values);
        if (written == selection.size()) {
            const QString rows = rowsOf(db, true);
            if (f.addKeyword) {
                // Only where it is missing: a process holds each keyword once.
                db.exec(QStringLiteral("INSERT INTO tKeywordRel (iKeywordRelKeywordKey, "
                                       "iKeywordRelProcessKey) SELECT ?, s.k FROM ") +
                            rows +
                            QStringLiteral(" AS s WHERE s.k NOT IN (SELECT iKeywordRelProcessKey "
                                           "FROM tKeywordRel WHERE iKeywordRelKeywordKey = ? "
                                           "AND iKeywordRelProcessKey IS NOT NULL)"),
                        {*f.addKeyword, stamps, *f.addKeyword});
            }
            if (f.removeKeyword) {
                db.exec(QStringLiteral("DELETE FROM tKeywordRel WHERE iKeywordRelKeywordKey = ? "
                                       "AND iKeywordRelProcessKey IN (SELECT s.k FROM ") +
                            rows + QStringLiteral(" AS s)"),
                        {*f.removeKeyword, stamps});
            }
            t.commit();
            return {};
        }
    }
    // Rolled back: the rows that moved are told against what is stored.
    return changedSince(db, selection);
}

QHash<QString, int> processesNamed(Db& db, int versionKey, const QStringList& names)
{
    QJsonArray list;
    for (const QString& n : names)
        list.append(n);
    const QString rows =
        db.engine() == Db::Engine::Sqlite
            ? QStringLiteral("(SELECT value AS n FROM json_each(?))")
            : QStringLiteral("(SELECT e AS n FROM json_array_elements_text(CAST(? AS json)) AS e)");
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT p.iProcessKey, p.sProcessName FROM tProcess p "
                       "WHERE p.iProcessVerKey = ? AND p.sProcessName IN "
                       "(SELECT n FROM ") +
            rows + QStringLiteral(" AS s) ORDER BY p.iProcessKey"),
        {versionKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
    QHash<QString, int> out;
    while (q.next()) {
        const QString name = Values::textOr(q.value(1));
        if (!out.contains(name))
            out.insert(name, Values::requireInt(q.value(0)));
    }
    return out;
}

std::optional<int> keyNamed(Db& db, Reference kind, const QString& name, int scopeKey)
{
    QString sql;
    QVariantList values{name};
    switch (kind) {
    case Reference::Status:
        sql = QStringLiteral("SELECT MIN(iStatusKey) FROM tStatus WHERE sStatusName = ?");
        break;
    case Reference::Role:
        sql = QStringLiteral("SELECT MIN(iRoleKey) FROM tRole WHERE sRoleName = ?");
        break;
    case Reference::UserId:
        sql = QStringLiteral("SELECT MIN(iUserKey) FROM tUser WHERE sUserID = ?");
        break;
    case Reference::Requirement:
        sql = QStringLiteral("SELECT MIN(iRequirementKey) FROM tRequirement "
                             "WHERE sRequirementName = ? AND iRequirementAppVerKey = ?");
        values << scopeKey;
        break;
    case Reference::Keyword:
        sql = QStringLiteral("SELECT MIN(iKeywordKey) FROM tKeyword "
                             "WHERE sKeywordName = ? AND iKeywordAppKey = ?");
        values << scopeKey;
        break;
    }
    const QVariant key = db.scalar(sql, values);
    if (Values::isNull(key))
        return std::nullopt;
    return Values::requireInt(key);
}

QVector<int> filtered(Db& db, int versionKey, const Filter& f)
{
    QString sql = QStringLiteral("SELECT p.iProcessKey FROM tProcess p WHERE p.iProcessVerKey = ?");
    QVariantList values{versionKey};
    // A key column where none is 0 or NULL.
    const auto keyIs = [&](const char* column, int key) {
        if (key == 0) {
            sql += QStringLiteral(" AND COALESCE(p.%1, 0) = 0").arg(QLatin1String(column));
        } else {
            sql += QStringLiteral(" AND p.%1 = ?").arg(QLatin1String(column));
            values << key;
        }
    };
    if (f.statusKey) {
        sql += QStringLiteral(" AND p.iProcessStatusKey = ?");
        values << *f.statusKey;
    }
    if (f.ownerKey)
        keyIs("iProcessOwnerKey", *f.ownerKey);
    if (f.roleKey)
        keyIs("iProcessRoleKey", *f.roleKey);
    if (f.requirementKey)
        keyIs("iProcessRequirementKey", *f.requirementKey);
    if (f.keywordKey) {
        sql += QStringLiteral(" AND p.iProcessKey IN (SELECT iKeywordRelProcessKey FROM "
                              "tKeywordRel WHERE iKeywordRelKeywordKey = ?)");
        values << *f.keywordKey;
    }
    if (f.automated) {
        // A NULL flag counts as manual, as the editor shows it.
        sql += *f.automated ? QStringLiteral(" AND p.bProcessIsAutomated = ?")
                            : QStringLiteral(" AND (p.bProcessIsAutomated IS NULL OR "
                                             "p.bProcessIsAutomated = ?)");
        values << *f.automated;
    }
    if (f.stateOnly)
        sql += QStringLiteral(" AND p.iProcessType = 1");
    if (f.inNoCycle) {
        // Positions whose cycle is gone hold nothing, as for a deletion.
        sql += QStringLiteral(" AND p.iProcessKey NOT IN (SELECT cp.iProcessKey FROM "
                              "tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
                              "WHERE cp.iProcessKey IS NOT NULL)");
    }
    if (f.noRequirement) {
        sql += QStringLiteral(" AND (COALESCE(p.iProcessRequirementKey, 0) = 0 OR "
                              "p.iProcessRequirementKey NOT IN (SELECT iRequirementKey FROM "
                              "tRequirement))");
    }
    QSqlQuery q = db.exec(sql, values);
    QVector<int> out;
    while (q.next())
        out.push_back(Values::requireInt(q.value(0)));
    return out;
}

} // namespace ProcessFieldsStore
