#include "carry/CarryStore.h"

#include "cycles/CycleStore.h"
#include "data/Db.h"
#include "data/NameLock.h"
#include "data/TextRows.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "keywords/KeywordStore.h"
#include "schedules/ScheduleStore.h"

#include <QHash>

namespace CarryStore {

namespace {

using Values::intOr;
using Values::textOr;

// The target's namesake of each name, exact first, else the only one that differs in case:
// `exact` and `folded` as the statements read them.
struct Found {
    Match match = Match::Missing;
    int key = 0;
    QString name;
};

// Up to this many rows go into one INSERT: the real batch on both drivers.
constexpr int kRowsPerInsert = 500;

// PostgreSQL: the rows as one array literal per column, unnested by the server in one
// statement; psqlODBC would convert and send every bound value on its own.
void insertArrays(Db& db, const QString& head, int columns, const QVector<QVariantList>& rows)
{
    QVector<QByteArray> arrays(columns);
    QStringList casts;
    for (int c = 0; c < columns; ++c) {
        const bool text = rows.first()[c].typeId() == QMetaType::QString;
        casts << (text ? QStringLiteral("CAST(? AS TEXT[])")
                       : QStringLiteral("CAST(? AS INTEGER[])"));
        QByteArray& a = arrays[c];
        for (const QVariantList& row : rows) {
            a += a.isEmpty() ? '{' : ',';
            if (!text) {
                a += QByteArray::number(row[c].toLongLong());
                continue;
            }
            a += '"';
            for (char ch : row[c].toString().toUtf8()) {
                if (ch == '"' || ch == '\\')
                    a += '\\';
                a += ch;
            }
            a += '"';
        }
        a += '}';
    }
    QVariantList values;
    for (const QByteArray& a : arrays)
        values << QString::fromUtf8(a);
    const int stored = db.execAffected(
        head + QStringLiteral(" SELECT * FROM unnest(%1)").arg(casts.join(QStringLiteral(", "))),
        values);
    if (stored >= 0 && stored != rows.size())
        throw DbError(
            QStringLiteral("%1 rows were sent, but %2 were stored").arg(rows.size()).arg(stored));
}

// Inserts the rows (integers, and text where a value is a string), kRowsPerInsert to a
// statement prepared once, every value bound by position straight to the engine.
void insertRows(Db& db, const QString& head, int columns, const QVector<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    if (db.isPostgres()) {
        insertArrays(db, head, columns, rows);
        return;
    }
    const auto statement = [&](qsizetype n) {
        QString one = QStringLiteral("(");
        for (int c = 0; c < columns; ++c)
            one += c ? QStringLiteral(", ?") : QStringLiteral("?");
        one += QLatin1Char(')');
        QString sql = head + QStringLiteral(" VALUES ");
        for (qsizetype i = 0; i < n; ++i)
            sql += i ? QStringLiteral(", ") + one : one;
        return std::make_unique<TextStatement>(db, sql, TextStatement::Runs::Many);
    };
    std::unique_ptr<TextStatement> block;
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerInsert) {
        const qsizetype to = std::min<qsizetype>(from + kRowsPerInsert, rows.size());
        std::unique_ptr<TextStatement> last;
        if (to - from < kRowsPerInsert)
            last = statement(to - from);
        else if (!block)
            block = statement(kRowsPerInsert);
        TextStatement& insert = last ? *last : *block;
        QList<QByteArray> texts;
        texts.reserve((to - from) * columns);
        for (qsizetype i = from; i < to; ++i) {
            for (int c = 0; c < columns; ++c) {
                const QVariant& v = rows[i][c];
                const int at = int(i - from) * columns + c;
                if (v.typeId() == QMetaType::QString) {
                    texts << v.toString().toUtf8();
                    insert.bindText(at, texts.last());
                } else {
                    insert.bindInt(at, v.toLongLong());
                }
            }
        }
        insert.run();
    }
}

// A name of the version by exact name, else by name ignoring case when only one has it.
Found byName(Db& db, const char* table, const char* keyColumn, const char* nameColumn,
             const char* versionColumn, int versionKey, const QString& name)
{
    Found f;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND LOWER(%2) = "
                                         "LOWER(?) ORDER BY %1")
                              .arg(QLatin1String(keyColumn), QLatin1String(nameColumn),
                                   QLatin1String(table), QLatin1String(versionColumn)),
                          {versionKey, name});
    QVector<Found> folded;
    while (q.next()) {
        const QString n = q.value(1).toString();
        if (n == name && f.key == 0)
            return {Match::Exact, q.value(0).toInt(), n};
        folded.push_back({Match::IgnoringCase, q.value(0).toInt(), n});
    }
    if (folded.size() == 1)
        return folded.first();
    f.match = folded.isEmpty() ? Match::Missing : Match::Ambiguous;
    return f;
}

QString cycleNameOf(Db& db, int cycleKey)
{
    return textOr(
        db.scalar(QStringLiteral("SELECT sCycleName FROM tCycle WHERE iCycleKey = ?"), {cycleKey}));
}

QString processNameOf(Db& db, int processKey)
{
    return textOr(db.scalar(
        QStringLiteral("SELECT sProcessName FROM tProcess WHERE iProcessKey = ?"), {processKey}));
}

QString matchText(Match m, const QStringList& candidates)
{
    switch (m) {
    case Match::Exact:
        return QStringLiteral("matched");
    case Match::IgnoringCase:
        return QStringLiteral("matched ignoring case");
    case Match::Ambiguous:
        return QStringLiteral("missing (matches %1 ignoring case: %2)")
            .arg(candidates.size())
            .arg(candidates.join(QStringLiteral(", ")));
    case Match::Missing:
        return QStringLiteral("missing");
    case Match::Kept:
        return QStringLiteral("kept (another version)");
    case Match::Gone:
        return QStringLiteral("missing (the process is gone)");
    }
    return QString();
}

// The positions of a cycle with their exact namesakes in the target version: one join by name,
// through the (version, name) index. A name the version holds twice (other modules do not keep
// names unique) gives a position twice, the rows side by side: the lower key stands. The order
// is that of the cycle's (cycle, sequence) index, so SQLite sorts nothing. The last two columns
// are the dependency and starting state of the process the position would point at (the
// namesake's, else its own), for the check of the carried cycle.
const QString kCycleMapping = QStringLiteral(
    "SELECT cp.iCycleProcessKey, cp.iProcessSequenceNum, cp.iProcessKey, "
    "cp.iCycleProcessRecordKey, cp.sCycleProcessData, sp.iProcessKey, sp.sProcessName, "
    "sp.iProcessVerKey, sp.iProcessType, sp.iProcessRecordKey, ex.iProcessKey, "
    "ex.iProcessType, ex.iProcessRecordKey, "
    "CASE WHEN ex.iProcessKey IS NULL THEN LOWER(sp.sProcessName) END, "
    "CASE WHEN ex.iProcessKey IS NULL THEN sp.iProcessDependencyKey "
    "ELSE ex.iProcessDependencyKey END, "
    "CASE WHEN ex.iProcessKey IS NULL THEN sp.iProcessStartStateKey "
    "ELSE ex.iProcessStartStateKey END "
    "FROM tCycleProcess cp LEFT JOIN tProcess sp ON sp.iProcessKey = cp.iProcessKey "
    "LEFT JOIN tProcess ex ON sp.iProcessVerKey = ? AND ex.iProcessVerKey = ? AND "
    "ex.sProcessName = sp.sProcessName "
    "WHERE cp.iCycleKey = ? ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey");

// A process of the target version, as the mapping reads it.
struct Candidate {
    int key = 0;
    QString name;
    bool state = false;
    int layout = 0;
    int dependency = 0;
    int startState = 0;
};

// SQLite: whether an index leads with the process names folded as NOCASE (the one add-indexes
// adds, or another module's). Repositories made before it, or by other modules, may lack it.
bool foldedNamesIndexed(Db& db)
{
    return intOr(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_index_list('tProcess') l "
                                          "JOIN pragma_index_xinfo(l.name) i WHERE l.partial = 0 "
                                          "AND i.seqno = 0 AND UPPER(i.name) = 'SPROCESSNAME' "
                                          "AND UPPER(i.coll) = 'NOCASE'"))) > 0;
}

// The target's processes whose names, folded by the engine, are among `folded`: for the names
// without an exact namesake only. By folded name, in name order. Without an index on the folded
// names each statement reads the whole version, so SQLite and PostgreSQL, which take many more
// bound values than other engines may, get them all in one (SQLite at least 32766, PostgreSQL
// 65535).
QHash<QString, QVector<Candidate>> foldedNamesakes(Db& db, int versionKey,
                                                   const QStringList& folded)
{
    QHash<QString, QVector<Candidate>> out;
    const int kPerStatement = db.engine() == Db::Engine::OtherOdbc ? 500 : 10000;
    // With the folded names' index SQLite finds each name through it; without statistics its
    // planner would still take the (version, name) index and read the whole version, so the
    // version is then compared beside the index ("+"), not looked up.
    const bool indexed = db.engine() == Db::Engine::Sqlite && foldedNamesIndexed(db);
    for (qsizetype from = 0; from < folded.size(); from += kPerStatement) {
        const QStringList part = folded.mid(from, kPerStatement);
        QString marks;
        QVariantList values{versionKey};
        for (const QString& f : part) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            values << f;
        }
        // SQLite's NOCASE folds as its LOWER does (ASCII), without making a string a row.
        const QString folding = db.engine() == Db::Engine::Sqlite
                                    ? QStringLiteral("sProcessName COLLATE NOCASE")
                                    : QStringLiteral("LOWER(sProcessName)");
        TextRows::select(
            db,
            QStringLiteral("SELECT iProcessKey, sProcessName, iProcessType, iProcessRecordKey, "
                           "LOWER(sProcessName), iProcessDependencyKey, iProcessStartStateKey "
                           "FROM tProcess WHERE %3iProcessVerKey = ? AND "
                           "%1 IN (%2) ORDER BY sProcessName, iProcessKey")
                .arg(folding, marks, indexed ? QStringLiteral("+") : QString()),
            values, [&](const TextRow& r) {
                out[r.string(4)].push_back(
                    {r.requireInt(0), r.string(1), !r.isNull(2) && r.requireInt(2) == 1,
                     r.isNull(3) ? 0 : r.requireInt(3), r.isNull(5) ? 0 : r.requireInt(5),
                     r.isNull(6) ? 0 : r.requireInt(6)});
            });
    }
    return out;
}

int intOf(const TextRow& r, int column)
{
    return r.isNull(column) ? 0 : r.requireInt(column);
}

} // namespace

QString outcomeText(const PositionRow& row)
{
    QStringList parts{matchText(row.match, row.candidates)};
    if (row.state == StateChange::NowState)
        parts << QStringLiteral("now a state process");
    else if (row.state == StateChange::NoLongerState)
        parts << QStringLiteral("no longer a state process");
    if (row.bindingDropped)
        parts << QStringLiteral("binding dropped");
    return parts.join(QStringLiteral("; "));
}

QString CyclePlan::refusal(const Options& options) const
{
    if (nameTaken)
        return QStringLiteral("name taken");
    if (options.stopOnMissing && missing > 0)
        return QStringLiteral("%1 %2 missing")
            .arg(missing)
            .arg(missing == 1 ? QStringLiteral("process") : QStringLiteral("processes"));
    return QString();
}

int planningStatus(Db& db)
{
    return intOr(db.scalar(QStringLiteral("SELECT MIN(iStatusKey) FROM tStatus WHERE "
                                          "sStatusName = ?"),
                           {QStringLiteral("Planning")}));
}

namespace {

// A matched position's state change and binding: kept where the layouts agree.
void mapBinding(PositionRow& r, const Binding& binding, const Options& options, bool sourceState,
                int sourceLayout, bool targetState, int targetLayout)
{
    if (sourceState != targetState)
        r.state = targetState ? StateChange::NowState : StateChange::NoLongerState;
    const bool hasBinding = binding.recordKey != 0 || !binding.recordSet.isEmpty();
    if (options.bindings && sourceLayout == targetLayout)
        r.binding = binding;
    else if (options.bindings && hasBinding)
        r.bindingDropped = true;
}

} // namespace

CyclePlan planCycle(Db& db, int cycleKey, int fromVersionKey, int toVersionKey,
                    const Options& options)
{

    CyclePlan plan;
    plan.sourceKey = cycleKey;
    const CycleStore::Cycle source = CycleStore::read(db, cycleKey);
    plan.name = source.name;
    plan.nameTaken = CycleStore::nameTaken(db, source.name, toVersionKey);

    // What the join leaves for the names ignoring case: the rows and their folded names.
    struct Unmatched {
        int row;
        QString folded;
        Binding binding;
        bool state;
        int layout;
    };
    QVector<Unmatched> unmatched;
    QStringList folded;
    TextStatement mapping(db, kCycleMapping);
    mapping.bind(0, fromVersionKey);
    mapping.bind(1, toVersionKey);
    mapping.bind(2, cycleKey);
    mapping.run([&](const TextRow& q) {
        PositionRow r;
        r.positionKey = q.requireInt(0);
        const bool again = !plan.rows.isEmpty() && plan.rows.last().positionKey == r.positionKey;
        if (again && (q.isNull(10) || q.requireInt(10) > plan.rows.last().targetKey))
            return;
        r.sequence = intOf(q, 1);
        r.sourceKey = intOf(q, 2);
        const Binding binding{intOf(q, 3), q.string(4)};
        const bool found = !q.isNull(5);
        r.sourceName = q.string(6);
        const int sourceVersion = intOf(q, 7);
        const bool sourceState = intOf(q, 8) == 1;
        const int sourceLayout = intOf(q, 9);
        if (!found) {
            r.match = Match::Gone;
            r.sourceName = CycleStore::goneProcessName(r.sourceKey);
        } else if (sourceVersion != fromVersionKey) {
            r.match = Match::Kept;
            r.targetKey = r.sourceKey;
            r.targetName = r.sourceName;
            r.binding = binding; // kept as it is
            plan.targets.insert(
                r.targetKey, {r.targetKey, intOf(q, 14), intOf(q, 15), intOf(q, 8), r.targetName});
        } else if (!q.isNull(10)) {
            r.match = Match::Exact;
            r.targetKey = q.requireInt(10);
            r.targetName = r.sourceName; // the same bytes, by the join
            mapBinding(r, binding, options, sourceState, sourceLayout, intOf(q, 11) == 1,
                       intOf(q, 12));
            plan.targets.insert(
                r.targetKey, {r.targetKey, intOf(q, 14), intOf(q, 15), intOf(q, 11), r.targetName});
            if (again) {
                plan.rows.last() = std::move(r); // the lower key of a name held twice
                return;
            }
        } else {
            r.match = Match::Missing;
            if (!q.isNull(13)) {
                unmatched.push_back(
                    {int(plan.rows.size()), q.string(13), binding, sourceState, sourceLayout});
                folded << unmatched.last().folded;
            }
        }
        plan.rows.push_back(std::move(r));
    });
    if (!unmatched.isEmpty()) {
        folded.removeDuplicates();
        const auto namesakes = foldedNamesakes(db, toVersionKey, folded);
        for (const Unmatched& u : unmatched) {
            PositionRow& r = plan.rows[u.row];
            const QVector<Candidate> found = namesakes.value(u.folded);
            if (found.size() == 1) {
                r.match = Match::IgnoringCase;
                r.targetKey = found[0].key;
                r.targetName = found[0].name;
                mapBinding(r, u.binding, options, u.state, u.layout, found[0].state,
                           found[0].layout);
                plan.targets.insert(r.targetKey,
                                    {r.targetKey, found[0].dependency, found[0].startState,
                                     found[0].state ? 1 : 0, r.targetName});
            } else if (found.size() > 1) {
                r.match = Match::Ambiguous;
                for (const Candidate& c : found)
                    r.candidates << c.name;
            }
        }
    }
    int number = 0;
    for (PositionRow& r : plan.rows) {
        if (r.missing())
            ++plan.missing;
        else
            r.number = ++number;
        if (r.match == Match::Kept)
            ++plan.kept;
    }

    // The cycle's own links, by name into the target version.
    if (source.dependencyKey != 0) {
        const QString name = cycleNameOf(db, source.dependencyKey);
        const Found f = name.isEmpty() ? Found{}
                                       : byName(db, "tCycle", "iCycleKey", "sCycleName",
                                                "iCycleVerKey", toVersionKey, name);
        if (f.match == Match::Exact || f.match == Match::IgnoringCase)
            plan.dependencyKey = f.key;
        else
            plan.notes << QStringLiteral("dependency %1 is not in the target version: none kept")
                              .arg(name.isEmpty()
                                       ? QStringLiteral("key %1").arg(source.dependencyKey)
                                       : name);
    }
    if (source.startStateKey != 0) {
        const QString name = processNameOf(db, source.startStateKey);
        const Found f = name.isEmpty() ? Found{}
                                       : byName(db, "tProcess", "iProcessKey", "sProcessName",
                                                "iProcessVerKey", toVersionKey, name);
        if (f.match == Match::Exact || f.match == Match::IgnoringCase)
            plan.startStateKey = f.key;
        else
            plan.notes << QStringLiteral(
                              "starting state %1 is not in the target version: none kept")
                              .arg(name.isEmpty()
                                       ? QStringLiteral("key %1").arg(source.startStateKey)
                                       : name);
    }
    return plan;
}

namespace {

// "12,15": a key list as the history keeps it; NULL when empty.
QVariant keyList(const QVector<int>& keys)
{
    if (keys.isEmpty())
        return QVariant();
    QStringList parts;
    parts.reserve(keys.size());
    for (const int k : keys)
        parts << QString::number(k);
    return parts.join(QLatin1Char(','));
}

// The history's fields of a carry besides the header's: the keywords copied (read only where
// the history is kept) and the positions written, each as one list of keys.
QVector<ChangeLog::Field> carriedFields(Db& db, KeywordStore::Owner owner, int sourceKey,
                                        bool keywords, const char* positionColumn,
                                        const QVector<int>& positions)
{
    QVector<ChangeLog::Field> out;
    if (!ChangeLog::isKept(db))
        return out;
    if (keywords) {
        const QString column = owner == KeywordStore::Owner::Cycle
                                   ? QStringLiteral("iKeywordRelCycleKey")
                                   : QStringLiteral("iKeywordRelScheduleKey");
        QVector<int> keys;
        QSqlQuery q = db.exec(QStringLiteral("SELECT iKeywordRelKeywordKey FROM tKeywordRel "
                                             "WHERE %1 = ? ORDER BY iKeywordRelKey")
                                  .arg(column),
                              {sourceKey});
        while (q.next())
            keys << intOr(q.value(0));
        if (!keys.isEmpty())
            out.push_back({QStringLiteral("iKeywordKey"), QVariant(), keyList(keys), QString(),
                           QString(), true});
    }
    if (!positions.isEmpty())
        out.push_back({QLatin1String(positionColumn), QVariant(), keyList(positions), QString(),
                       QString(), true});
    return out;
}

// "Carried forward from Nightly of version 3.1": the action naming the cycle a carry came from.
QString carriedFrom(Db& db, const QString& sourceName, int sourceKey)
{
    if (!ChangeLog::isKept(db))
        return QString();
    const QString version =
        textOr(db.scalar(QStringLiteral("SELECT v.sVersionID FROM tCycle c JOIN tVersion v ON "
                                        "v.iVersionKey = c.iCycleVerKey WHERE c.iCycleKey = ?"),
                         {sourceKey}));
    return QStringLiteral("Carried forward from %1 of version %2").arg(sourceName, version);
}

// Writes the carried cycle: its header, keywords and positions, and its one entry in the
// history. The one place a cycle's carry is stored, inside the caller's transaction.
int writeCycle(Db& db, const CyclePlan& plan, const CycleStore::Cycle& source, int toVersionKey,
               const Options& options, int userKey, const QDateTime& now)
{
    CycleStore::Cycle header = source;
    if (const int planning = planningStatus(db))
        header.statusKey = planning;
    header.dependencyKey = plan.dependencyKey;
    header.startStateKey = plan.startStateKey;
    CycleStore::requireNameFree(db, header.name, toVersionKey);
    QVector<QVariantList> rows;
    QVector<int> processes;
    rows.reserve(plan.rows.size());
    processes.reserve(plan.rows.size());
    for (const PositionRow& r : plan.rows) {
        if (r.number == 0)
            continue;
        processes << r.targetKey;
    }
    const int key = CycleStore::insert(db, header, toVersionKey, userKey, now,
                                       carriedFrom(db, source.name, plan.sourceKey),
                                       carriedFields(db, KeywordStore::Owner::Cycle, plan.sourceKey,
                                                     options.keywords, "iProcessKey", processes));
    if (options.keywords)
        KeywordStore::copyAll(db, KeywordStore::Owner::Cycle, plan.sourceKey, key);
    for (const PositionRow& r : plan.rows) {
        if (r.number == 0)
            continue;
        rows.push_back({key, r.targetKey, r.number, r.binding.recordKey, r.binding.recordSet});
    }
    insertRows(db,
               QStringLiteral("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, "
                              "iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData)"),
               5, rows);
    return key;
}

// Gives findings made from the plan the keys of the positions they stand at, found by the
// numbers the carry gave them: one statement, none when nothing was found.
void keyFindings(Db& db, int cycleKey, ChainCheck::Findings& findings)
{
    if (findings.isEmpty())
        return;
    QHash<int, int> keyOf; // by sequence number
    QVector<int> numbers;
    for (const ChainCheck::Finding& f : std::as_const(findings))
        if (numbers.isEmpty() || numbers.last() != f.sequence)
            numbers << f.sequence; // a position's findings stand together
    for (qsizetype from = 0; from < numbers.size(); from += kRowsPerInsert) {
        const QVector<int> part = numbers.mid(from, kRowsPerInsert);
        QVariantList values{cycleKey};
        for (int n : part)
            values << n;
        TextRows::select(
            db,
            QStringLiteral("SELECT iProcessSequenceNum, iCycleProcessKey FROM "
                           "tCycleProcess WHERE iCycleKey = ? AND "
                           "iProcessSequenceNum IN (%1)")
                .arg(QStringLiteral("?, ").repeated(part.size() - 1) + QStringLiteral("?")),
            values, [&](const TextRow& r) { keyOf.insert(r.requireInt(0), r.requireInt(1)); });
    }
    for (ChainCheck::Finding& f : findings)
        f.positionKey = keyOf.value(f.sequence);
}

} // namespace

CycleResult carryCycle(Db& db, int cycleKey, int fromVersionKey, int toVersionKey,
                       const Options& options, int userKey, const QDateTime& now)
{
    CycleResult result;
    result.plan.sourceKey = cycleKey;
    try {
        Transaction t(db);
        // The target's names stay as planned until the commit: saves of its names wait.
        NameLock::version(db, toVersionKey);
        result.plan = planCycle(db, cycleKey, fromVersionKey, toVersionKey, options);
        const QString refusal = result.plan.refusal(options);
        if (!refusal.isEmpty()) {
            result.status = CycleResult::Status::Refused;
            result.reason = refusal;
            return result;
        }
        const CycleStore::Cycle source = CycleStore::read(db, cycleKey);
        result.newKey = writeCycle(db, result.plan, source, toVersionKey, options, userKey, now);
        t.commit();
    } catch (const NameTaken&) {
        result.status = CycleResult::Status::Refused;
        result.reason = QStringLiteral("name taken");
        return result;
    } catch (const DbError& e) {
        result.status = CycleResult::Status::Failed;
        result.reason = e.message();
        result.newKey = 0;
        return result;
    }
    result.status = CycleResult::Status::Carried;
    for (const PositionRow& r : result.plan.rows)
        (r.number ? result.carried : result.skipped)++;
    // The new cycle is the positions just written, of the processes the mapping read: the
    // check reads only what those name beyond them, then the keys of the positions it found
    // anything at.
    try {
        QVector<ChainCheck::HeldPosition> carried;
        carried.reserve(result.carried);
        for (const PositionRow& r : result.plan.rows)
            if (r.number)
                carried.push_back({0, r.number, r.targetKey});
        result.findings = ChainCheck::checkHeldCycle(db, carried, result.plan.targets);
        keyFindings(db, result.newKey, result.findings);
    } catch (const DbError& e) {
        result.plan.notes << QStringLiteral("the check could not run: ") + e.message();
    }
    return result;
}

QVector<CycleResult> carryCycles(Db& db, const QVector<int>& cycleKeys, int fromVersionKey,
                                 int toVersionKey, const Options& options, int userKey,
                                 const QDateTime& now)
{
    QVector<CycleResult> out;
    for (int key : cycleKeys)
        out.push_back(carryCycle(db, key, fromVersionKey, toVersionKey, options, userKey, now));
    return out;
}

QString summaryText(const QVector<CycleResult>& results)
{
    QStringList lines;
    int carried = 0;
    for (const CycleResult& r : results)
        carried += r.status == CycleResult::Status::Carried;
    lines << QStringLiteral("%1 of %2 cycles carried.").arg(carried).arg(results.size());
    for (const CycleResult& r : results) {
        const QString name = r.plan.name.isEmpty()
                                 ? QStringLiteral("cycle key %1").arg(r.plan.sourceKey)
                                 : r.plan.name;
        switch (r.status) {
        case CycleResult::Status::Carried: {
            QString line = QStringLiteral("%1: carried, %2 positions").arg(name).arg(r.carried);
            if (r.skipped)
                line += QStringLiteral(", %1 skipped (missing)").arg(r.skipped);
            if (r.plan.kept)
                line += QStringLiteral(", %1 kept from another version").arg(r.plan.kept);
            lines << line + QLatin1Char('.');
            for (const PositionRow& p : r.plan.rows) {
                if (p.match == Match::Exact && p.state == StateChange::None && !p.bindingDropped)
                    continue;
                lines << QStringLiteral("  position %1 %2: %3")
                             .arg(p.sequence)
                             .arg(p.sourceName, outcomeText(p));
            }
            for (const QString& n : r.plan.notes)
                lines << QStringLiteral("  ") + n;
            for (const ChainCheck::Finding& f : r.findings)
                lines << QStringLiteral("  check: ") + f.text;
            break;
        }
        case CycleResult::Status::Refused:
            lines << QStringLiteral("%1: not carried (%2).").arg(name, r.reason);
            break;
        case CycleResult::Status::Failed:
            lines << QStringLiteral("%1: failed, nothing of it was stored: %2").arg(name, r.reason);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- schedules ----

namespace {

const QString kScheduleMapping = QStringLiteral(
    "SELECT m.iScheduleCycleKey, m.iCycleSequenceNum, m.iCycleKey, m.found, m.sCycleName, "
    "m.iCycleVerKey, ex.iCycleKey, ex.sCycleName, ci.n, ic.iCycleKey, ic.sCycleName "
    "FROM (SELECT sc.iScheduleCycleKey, sc.iCycleSequenceNum, sc.iCycleKey, sp.iCycleKey AS found, "
    "sp.sCycleName, sp.iCycleVerKey, "
    "(SELECT MIN(x.iCycleKey) FROM tCycle x WHERE x.iCycleVerKey = ? AND "
    "x.sCycleName = sp.sCycleName) AS exact "
    "FROM tScheduleCycles sc LEFT JOIN tCycle sp ON sp.iCycleKey = sc.iCycleKey "
    "WHERE sc.iScheduleKey = ?) m "
    "LEFT JOIN tCycle ex ON ex.iCycleKey = m.exact "
    "LEFT JOIN (SELECT LOWER(sCycleName) AS lname, COUNT(*) AS n, MIN(iCycleKey) AS k "
    "FROM tCycle WHERE iCycleVerKey = ? GROUP BY LOWER(sCycleName)) ci "
    "ON m.exact IS NULL AND ci.lname = LOWER(m.sCycleName) "
    "LEFT JOIN tCycle ic ON ic.iCycleKey = ci.k AND ci.n = 1 "
    "ORDER BY m.iCycleSequenceNum, m.iScheduleCycleKey");

} // namespace

QString outcomeText(const SchedulePositionRow& row)
{
    switch (row.match) {
    case Match::Exact:
        return QStringLiteral("matched");
    case Match::IgnoringCase:
        return QStringLiteral("matched ignoring case");
    case Match::Ambiguous:
        return QStringLiteral("no namesake (matches %1 ignoring case: %2): cycle kept")
            .arg(row.candidates.size())
            .arg(row.candidates.join(QStringLiteral(", ")));
    case Match::Missing:
        return QStringLiteral("no namesake: cycle kept");
    case Match::Kept:
        return QStringLiteral("kept (already in the version)");
    case Match::Gone:
        return QStringLiteral("cycle gone: kept");
    }
    return QString();
}

SchedulePlan planSchedule(Db& db, int scheduleKey, int toVersionKey, const QString& newName,
                          int environmentKey)
{
    SchedulePlan plan;
    plan.sourceKey = scheduleKey;
    plan.sourceName = ScheduleStore::read(db, scheduleKey).name;
    plan.newName = newName;
    plan.nameTaken = ScheduleStore::nameTaken(db, newName, environmentKey);
    QSqlQuery q = db.exec(kScheduleMapping, {toVersionKey, scheduleKey, toVersionKey});
    int number = 0;
    while (q.next()) {
        SchedulePositionRow r;
        r.positionKey = q.value(0).toInt();
        r.sequence = intOr(q.value(1));
        r.sourceKey = intOr(q.value(2));
        r.number = ++number;
        const bool found = !q.value(3).isNull();
        r.sourceName = found ? textOr(q.value(4)) : ScheduleStore::goneCycleName(r.sourceKey);
        r.sourceVersionKey = intOr(q.value(5));
        r.targetKey = r.sourceKey;
        r.targetName = r.sourceName;
        r.targetVersionKey = r.sourceVersionKey;
        if (!found) {
            r.match = Match::Gone;
        } else if (r.sourceVersionKey == toVersionKey) {
            r.match = Match::Kept;
        } else if (!q.value(6).isNull()) {
            r.match = Match::Exact;
            r.targetKey = q.value(6).toInt();
            r.targetName = textOr(q.value(7));
            r.targetVersionKey = toVersionKey;
        } else if (!q.value(9).isNull()) {
            r.match = Match::IgnoringCase;
            r.targetKey = q.value(9).toInt();
            r.targetName = textOr(q.value(10));
            r.targetVersionKey = toVersionKey;
        } else {
            r.match = intOr(q.value(8)) > 1 ? Match::Ambiguous : Match::Missing;
        }
        if (r.match == Match::Missing || r.match == Match::Ambiguous || r.match == Match::Gone)
            ++plan.unmapped;
        plan.rows.push_back(r);
    }
    for (SchedulePositionRow& r : plan.rows) {
        if (r.match != Match::Ambiguous)
            continue;
        QSqlQuery c =
            db.exec(QStringLiteral("SELECT sCycleName FROM tCycle WHERE iCycleVerKey = ? "
                                   "AND LOWER(sCycleName) = LOWER(?) ORDER BY sCycleName"),
                    {toVersionKey, r.sourceName});
        while (c.next())
            r.candidates << c.value(0).toString();
    }
    return plan;
}

ScheduleResult carrySchedule(Db& db, int scheduleKey, int toVersionKey, const QString& newName,
                             int environmentKey, int userKey, const QDateTime& now)
{
    ScheduleResult result;
    result.plan.sourceKey = scheduleKey;
    result.plan.newName = newName;
    try {
        Transaction t(db);
        NameLock::version(db, toVersionKey);
        result.plan = planSchedule(db, scheduleKey, toVersionKey, newName, environmentKey);
        if (result.plan.nameTaken) {
            result.reason =
                newName + QStringLiteral(" already exists - please choose another name");
            return result;
        }
        // The one place a schedule's carry is stored.
        ScheduleStore::Schedule header = ScheduleStore::read(db, scheduleKey);
        header.name = newName;
        if (const int planning = planningStatus(db))
            header.statusKey = planning;
        ScheduleStore::requireNameFree(db, newName, environmentKey);
        QVector<int> cycles;
        cycles.reserve(result.plan.rows.size());
        for (const SchedulePositionRow& r : result.plan.rows)
            cycles << r.targetKey;
        result.newKey = ScheduleStore::insert(
            db, header, environmentKey, userKey, now,
            ChangeLog::isKept(db)
                ? QStringLiteral("Carried to version %1 from %2")
                      .arg(textOr(db.scalar(QStringLiteral("SELECT sVersionID FROM tVersion "
                                                           "WHERE iVersionKey = ?"),
                                            {toVersionKey})),
                           result.plan.sourceName)
                : QString(),
            carriedFields(db, KeywordStore::Owner::Schedule, scheduleKey, true, "iCycleKey",
                          cycles));
        KeywordStore::copyAll(db, KeywordStore::Owner::Schedule, scheduleKey, result.newKey);
        QVector<QVariantList> rows;
        rows.reserve(result.plan.rows.size());
        for (const SchedulePositionRow& r : result.plan.rows)
            rows.push_back({result.newKey, r.targetKey, r.targetVersionKey, r.number});
        insertRows(db,
                   QStringLiteral("INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, "
                                  "iCycleVerKey, iCycleSequenceNum)"),
                   4, rows);
        t.commit();
    } catch (const NameTaken&) {
        result.newKey = 0;
        result.reason = newName + QStringLiteral(" already exists - please choose another name");
        return result;
    } catch (const DbError& e) {
        result.newKey = 0;
        result.reason = e.message();
        return result;
    }
    result.carried = true;
    try {
        result.findings = ChainCheck::checkSchedule(db, result.newKey);
    } catch (const DbError&) {
    }
    return result;
}

QString summaryText(const ScheduleResult& r)
{
    QStringList lines;
    if (!r.carried) {
        lines << QStringLiteral("%1: not carried (%2).").arg(r.plan.newName, r.reason);
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("%1 carried as %2: %3 positions, %4 keep their cycle.")
                 .arg(r.plan.sourceName, r.plan.newName)
                 .arg(r.plan.rows.size())
                 .arg(r.plan.unmapped);
    for (const SchedulePositionRow& p : r.plan.rows)
        if (p.match != Match::Exact)
            lines << QStringLiteral("  position %1 %2: %3")
                         .arg(p.sequence)
                         .arg(p.sourceName, outcomeText(p));
    for (const ChainCheck::Finding& f : r.findings)
        lines << QStringLiteral("  check: ") + f.text;
    return lines.join(QLatin1Char('\n'));
}

} // namespace CarryStore
