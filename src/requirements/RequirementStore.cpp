#include "requirements/RequirementStore.h"

#include "data/Db.h"
#include "data/NameLock.h"
#include "data/TextRows.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "requirements/clsNameDescPair.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <optional>

namespace RequirementStore {

namespace {
const QString InsertOne = QStringLiteral(
    "INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, sRequirementDesc) "
    "VALUES (?, ?, ?)");

// Names bound in one statement of the check below: well within what every engine binds.
constexpr int NamesPerCheck = 500;

// The first of `names` (in their order) that more than one stored row of the version holds.
std::optional<QString> firstDuplicate(Db& db, int versionKey, const QStringList& names)
{
    QSet<QString> twice;
    for (qsizetype from = 0; from < names.size(); from += NamesPerCheck) {
        const QStringList chunk = names.mid(from, NamesPerCheck);
        QString marks = QStringLiteral("?");
        marks += QStringLiteral(",?").repeated(chunk.size() - 1);
        QVariantList values{versionKey};
        for (const QString& n : chunk)
            values << n;
        QSqlQuery q = db.exec(QStringLiteral("SELECT sRequirementName FROM tRequirement "
                                             "WHERE iRequirementAppVerKey = ? AND "
                                             "sRequirementName IN (%1) GROUP BY sRequirementName "
                                             "HAVING COUNT(*) > 1")
                                  .arg(marks),
                              values);
        while (q.next())
            twice.insert(q.value(0).toString());
    }
    for (const QString& n : names)
        if (twice.contains(n))
            return n;
    return std::nullopt;
}

QString multiRowInsert(int rows)
{
    QString sql = QStringLiteral("INSERT INTO tRequirement (iRequirementAppVerKey, "
                                 "sRequirementName, sRequirementDesc) VALUES ");
    sql.reserve(sql.size() + rows * 10);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QLatin1String("(?,?,?)") : QLatin1String(",(?,?,?)");
    return sql;
}
} // namespace

void load(Db& db, int versionKey, clsNameDescPair& store)
{
    TextRows::selectAll(db,
                        QStringLiteral("SELECT iRequirementKey, sRequirementName, "
                                       "sRequirementDesc FROM tRequirement "
                                       "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName"),
                        {versionKey}, [&store](const TextRow& row) {
                            // An empty text stays apart from a NULL one.
                            const auto text = [](QByteArrayView t) {
                                return t.isNull() ? QByteArrayView("", 0) : t;
                            };
                            const QByteArrayView name = text(row.requireText(1));
                            store.AddUtf8(name,
                                          row.isNull(2) ? QByteArrayView() : text(row.text(2)),
                                          row.requireInt(0), false);
                        });
}

QList<Conflict> save(Db& db, int versionKey, const clsNameDescPair& store, const LoadedRows& loaded,
                     const QHash<int, Resolution>& resolved)
{
    const QString update = QStringLiteral("UPDATE tRequirement SET sRequirementName = ?, "
                                          "sRequirementDesc = ? WHERE iRequirementKey = ?");
    // A NULL description loads as empty text, so it compares as one.
    const QString updateUnchanged =
        update + QStringLiteral(" AND sRequirementName = ? AND COALESCE(sRequirementDesc, '') = ?");
    QList<Conflict> conflicts;
    // Each row written is a change of its own, logged once the save is sure to go ahead.
    const bool logged = ChangeLog::isKept(db);
    QVector<ChangeLog::Change> changes;
    const auto logRow = [&](int key, const QString& action, const QVariant& oldName,
                            const QVariant& oldDesc, const QString& name, const QString& desc) {
        if (!logged)
            return;
        ChangeLog::Change c{ChangeLog::Kind::Requirement, key, name, versionKey, action, {}};
        ChangeLog::addField(c, QStringLiteral("sRequirementName"), oldName, name);
        ChangeLog::addField(c, QStringLiteral("sRequirementDesc"), oldDesc, desc);
        changes << c;
    };
    const QVariant none(QMetaType::fromType<QString>());
    const auto insertRow = [&](const QString& name, const QString& desc) {
        if (!logged) {
            db.execCached(InsertOne, {versionKey, name, desc});
            return;
        }
        const int key = db.insertReturningKey(
            InsertOne + QStringLiteral(" RETURNING iRequirementKey"), {versionKey, name, desc});
        logRow(key, QStringLiteral("Created"), none, none, name, desc);
    };
    Transaction t(db);
    // Before anything is written, so the names are checked against every row stored by then.
    NameLock::version(db, versionKey);
    QStringList given; // names this save gives rows, to be checked once they are written
    const int n = store.Count();
    for (int i = 0; i < n; ++i) {
        const QString name = store.GetValue(i, clsNameDescPair::FieldID);
        const QString desc = store.GetValue(i, clsNameDescPair::FieldDesc);
        if (store.IsNew(i)) {
            insertRow(name, desc);
            given << name;
            continue;
        }
        if (!store.IsDirty(i))
            continue;
        const int key = store.KeyOf(i);
        const auto decided = resolved.constFind(key);
        const auto asLoaded = loaded.constFind(key);
        if (decided != resolved.cend()) {
            if (*decided == Resolution::KeepTheirs)
                continue;
            // Written over what another user made of the row: its name is given anew.
            given << name;
            if (db.execCached(update, {name, desc, key}).numRowsAffected() < 1)
                insertRow(name, desc);
            else
                logRow(key, QStringLiteral("Changed"), none, none, name, desc);
            continue;
        }
        // A row keeping its name gives none: rows doubled already (an import adds every line)
        // do not stop an edit of a description.
        if (asLoaded == loaded.cend() || asLoaded->name != name)
            given << name;
        if (asLoaded != loaded.cend()) {
            if (db.execCached(updateUnchanged,
                              {name, desc, key, asLoaded->name, asLoaded->description})
                    .numRowsAffected() < 1)
                conflicts.push_back({key, asLoaded->name, false});
            else
                logRow(key, QStringLiteral("Changed"), asLoaded->name, asLoaded->description, name,
                       desc);
        } else {
            db.execOneRow(update, {name, desc, key});
            logRow(key, QStringLiteral("Changed"), none, none, name, desc);
        }
    }
    if (!conflicts.isEmpty()) {
        // Rolled back: nothing is written until the user has answered.
        for (Conflict& c : conflicts)
            c.deleted = !db.exists(
                QStringLiteral("SELECT 1 FROM tRequirement WHERE iRequirementKey = ?"), {c.key});
        return conflicts;
    }
    // Written first, checked after: a row renamed away from a name frees it for another.
    if (const auto taken = firstDuplicate(db, versionKey, given))
        throw NameTaken(*taken);
    for (const ChangeLog::Change& c : std::as_const(changes))
        ChangeLog::recordAsSignedIn(db, c);
    t.commit();
    return conflicts;
}

void remove(Db& db, int requirementKey)
{
    if (!ChangeLog::isKept(db)) {
        db.execOneRow(QStringLiteral("DELETE FROM tRequirement WHERE iRequirementKey = ?"),
                      {requirementKey});
        return;
    }
    // The deletion and its entry, one transaction; the entry keeps what the row held.
    std::optional<Transaction> t;
    if (!db.inTransaction())
        t.emplace(db);
    QSqlQuery q = db.exec(QStringLiteral("DELETE FROM tRequirement WHERE iRequirementKey = ? "
                                         "RETURNING sRequirementName, sRequirementDesc, "
                                         "iRequirementAppVerKey"),
                          {requirementKey});
    if (!q.next())
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
    ChangeLog::Change c{ChangeLog::Kind::Requirement, requirementKey,
                        Values::textOr(q.value(0)),   Values::intOr(q.value(2)),
                        QStringLiteral("Deleted"),    {}};
    ChangeLog::addField(c, QStringLiteral("sRequirementName"), q.value(0), QVariant());
    ChangeLog::addField(c, QStringLiteral("sRequirementDesc"), q.value(1), QVariant());
    q.finish();
    ChangeLog::recordAsSignedIn(db, c);
    if (t)
        t->commit();
}

Inserter::Inserter(Db& db, int versionKey)
    : m_db(db)
    , m_versionKey(versionKey)
{
}

Inserter::~Inserter() = default;

std::unique_ptr<TextStatement> Inserter::prepare(int rows, TextStatement::Runs runs)
{
    auto statement =
        std::make_unique<TextStatement>(m_db, rows == 1 ? InsertOne : multiRowInsert(rows), runs);
    // Bound values stay bound from run to run: only the texts change.
    for (int i = 0; i < rows; ++i)
        statement->bindInt(3 * i, m_versionKey);
    return statement;
}

void Inserter::insert(const NameDesc* rows, int count)
{
    while (count > 0) {
        const int chunk = qMin(count, RowsPerInsert);
        std::unique_ptr<TextStatement> tail; // the last rows of an import, once
        TextStatement* statement = nullptr;
        if (chunk == RowsPerInsert) {
            if (!m_full)
                m_full = prepare(RowsPerInsert, TextStatement::Runs::Many);
            statement = m_full.get();
        } else if (chunk == 1) {
            if (!m_one)
                m_one = prepare(1, TextStatement::Runs::Many);
            statement = m_one.get();
        } else {
            tail = prepare(chunk, TextStatement::Runs::Once);
            statement = tail.get();
        }
        for (int i = 0; i < chunk; ++i) {
            statement->bindText(3 * i + 1, rows[i].name);
            statement->bindText(3 * i + 2, rows[i].description);
        }
        statement->run();
        rows += chunk;
        count -= chunk;
    }
}

Updater::Updater(Db& db, int versionKey)
    : m_db(db)
    , m_versionKey(versionKey)
{
}

Updater::~Updater() = default;

void Updater::update(const NameDesc* rows, int count)
{
    // The rows as a table of values joined to the stored ones: one statement for many rows. A
    // VALUES list names its columns column1, column2 on both engines.
    const auto statementFor = [this](int n, TextStatement::Runs runs) {
        QString sql = QStringLiteral("UPDATE tRequirement SET sRequirementDesc = v.column2 FROM "
                                     "(VALUES ");
        for (int i = 0; i < n; ++i)
            sql += i == 0 ? QLatin1String("(?,?)") : QLatin1String(",(?,?)");
        sql += QStringLiteral(") AS v WHERE tRequirement.iRequirementAppVerKey = ? AND "
                              "tRequirement.sRequirementName = v.column1");
        auto statement = std::make_unique<TextStatement>(m_db, sql, runs);
        statement->bindInt(2 * n, m_versionKey);
        return statement;
    };
    while (count > 0) {
        int chunk = qMin(count, RowsPerInsert);
        // Within one statement a name twice would leave the stored row to either value: the
        // later row is the one that counts.
        QHash<QByteArrayView, int> last;
        for (int i = 0; i < chunk; ++i)
            last.insert(rows[i].name, i);
        std::unique_ptr<TextStatement> tail;
        TextStatement* statement = nullptr;
        const int distinct = int(last.size());
        if (distinct == RowsPerInsert) {
            if (!m_full)
                m_full = statementFor(RowsPerInsert, TextStatement::Runs::Many);
            statement = m_full.get();
        } else {
            tail = statementFor(distinct, TextStatement::Runs::Once);
            statement = tail.get();
        }
        int at = 0;
        for (int i = 0; i < chunk; ++i) {
            if (last.value(rows[i].name) != i)
                continue;
            statement->bindText(2 * at, rows[i].name);
            statement->bindText(2 * at + 1, rows[i].description);
            ++at;
        }
        statement->run();
        rows += chunk;
        count -= chunk;
    }
}

void forEachName(Db& db, int versionKey, const std::function<void(QByteArrayView name)>& name)
{
    TextRows::selectAll(
        db,
        QStringLiteral("SELECT DISTINCT sRequirementName FROM tRequirement WHERE "
                       "iRequirementAppVerKey = ? AND sRequirementName IS NOT NULL"),
        {versionKey}, [&name](const TextRow& row) { name(row.text(0)); });
}

void forEachLine(Db& db, int versionKey, const std::function<void(QByteArrayView line)>& line)
{
    // The line is made by the database: one text a row is far cheaper to fetch than two,
    // through ODBC above all. The TAB is bound as any other value.
    TextRows::selectAll(db,
                        QStringLiteral("SELECT COALESCE(sRequirementName, '') || ? || "
                                       "COALESCE(sRequirementDesc, '') FROM tRequirement "
                                       "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName"),
                        {QStringLiteral("\t"), versionKey},
                        [&line](const TextRow& row) { line(row.text(0)); });
}

void forEachRequirement(Db& db, int versionKey,
                        const std::function<void(QByteArrayView name, QByteArrayView desc)>& row)
{
    TextRows::selectAll(db,
                        QStringLiteral("SELECT COALESCE(sRequirementName, ''), "
                                       "COALESCE(sRequirementDesc, '') FROM tRequirement "
                                       "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName"),
                        {versionKey}, [&row](const TextRow& r) { row(r.text(0), r.text(1)); });
}

} // namespace RequirementStore
