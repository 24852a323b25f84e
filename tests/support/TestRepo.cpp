#include "TestRepo.h"

#include "common/Prompt.h"
#include "data/Schema.h"
#include "history/ChangeLog.h"

#include <QApplication>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
QString g_engine = QStringLiteral("sqlite");
QAtomicInt g_counter;

QString nextName(const QString& stem)
{
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(g_counter.fetchAndAddRelaxed(1));
}

void notePostgresRan()
{
    static bool noted = false;
    if (noted)
        return;
    noted = true;
    const QString file = qEnvironmentVariable("TARSEL_PG_RAN_FILE");
    if (file.isEmpty())
        return;
    QFile f(file);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n');
}

QString literal(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + SqlQuote(v.toString()) + QLatin1Char('\'');
    return v.toString();
}
} // namespace

namespace TestEngine {
QString current()
{
    return g_engine;
}
void setCurrent(const QString& engine)
{
    g_engine = engine;
}
QStringList configured()
{
    QStringList e{QStringLiteral("sqlite")};
    if (!qEnvironmentVariable("TARSEL_TEST_ODBC_DSN").isEmpty() ||
        qEnvironmentVariable("TARSEL_REQUIRE_PG") == QLatin1String("1"))
        e << QStringLiteral("postgres");
    return e;
}
} // namespace TestEngine

TestRepo::TestRepo(const QString& engine)
    : m_engine(engine)
{
    if (!m_dir.isValid())
        throw DbError(QStringLiteral("Could not create a temporary folder"));
    if (m_engine == QLatin1String("postgres")) {
        const QString dsn = qEnvironmentVariable("TARSEL_TEST_ODBC_DSN");
        if (dsn.isEmpty())
            throw DbError(QStringLiteral("PostgreSQL is required (TARSEL_REQUIRE_PG=1) but "
                                         "TARSEL_TEST_ODBC_DSN is not set"));
        // A data source's name, or a whole connection string (a test's private server).
        m_globals.RepositoryConnection =
            Db::openOdbcConnectionString(dsn, nextName(QStringLiteral("repo")));
        if (!db().isPostgres())
            throw DbError(QStringLiteral("TARSEL_TEST_ODBC_DSN does not lead to PostgreSQL"));
        m_pgSchema = nextName(QStringLiteral("t"));
        db().exec(QStringLiteral("CREATE SCHEMA ") + m_pgSchema);
        db().exec(QStringLiteral("SET search_path TO ") + m_pgSchema);
        notePostgresRan();
    } else {
        m_sqlitePath = m_dir.filePath(QStringLiteral("repository.mdb"));
        m_globals.RepositoryConnection =
            Db::createSqliteFile(m_sqlitePath, nextName(QStringLiteral("repo")));
    }
    Schema::createRepository(db());
    // As the program learns it when the user signs in: not counted among a test's statements.
    ChangeLog::isKept(db());
    m_globals.TestDataDatabase = Db::createSqliteFile(
        m_dir.filePath(QStringLiteral("testdata.mdb")), nextName(QStringLiteral("td")));
    Schema::createTestData(testData());
    m_globals.UserDataDatabase = Db::createSqliteFile(
        m_dir.filePath(QStringLiteral("UserData.mdb")), nextName(QStringLiteral("ud")));
}

std::unique_ptr<Db> TestRepo::otherConnection()
{
    if (m_pgSchema.isEmpty())
        return Db::openSqliteFile(m_sqlitePath, nextName(QStringLiteral("other")));
    auto other = Db::openOdbcConnectionString(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"),
                                              nextName(QStringLiteral("other")));
    other->exec(QStringLiteral("SET search_path TO ") + m_pgSchema);
    return other;
}

std::unique_ptr<Globals> TestRepo::otherUser(int userKey)
{
    auto g = std::make_unique<Globals>();
    g->RepositoryConnection = otherConnection();
    g->TestDataDatabase = Db::openSqliteFile(m_dir.filePath(QStringLiteral("testdata.mdb")),
                                             nextName(QStringLiteral("othertd")));
    g->UserDataDatabase = Db::openSqliteFile(m_dir.filePath(QStringLiteral("UserData.mdb")),
                                             nextName(QStringLiteral("otherud")));
    g->CurrentEnvironmentKey = m_globals.CurrentEnvironmentKey;
    g->CurrentUserKey = userKey;
    ChangeLog::setSignedInUser(g->repo(), userKey);
    return g;
}

TestRepo::~TestRepo()
{
    if (!m_pgSchema.isEmpty()) {
        try {
            // The code under test may have closed the connection (Exit does).
            if (!m_globals.RepositoryConnection)
                m_globals.RepositoryConnection = Db::openOdbcConnectionString(
                    qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), nextName(QStringLiteral("drop")));
            db().rollback();
            db().exec(QStringLiteral("SET search_path TO public"));
            db().exec(QStringLiteral("DROP SCHEMA ") + m_pgSchema + QStringLiteral(" CASCADE"));
        } catch (const DbError& e) {
            qWarning() << "Could not drop test schema" << m_pgSchema << e.message();
        }
    }
    m_globals.closeDatabases();
}

int TestRepo::insert(const QString& table, const Columns& cols, const QString& keyColumn)
{
    QStringList names, marks;
    QVariantList values;
    for (const auto& [name, v] : cols) {
        names << name;
        marks << QStringLiteral("?");
        values << v;
    }
    QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (keyColumn.isEmpty()) {
        db().exec(sql, values);
        return 0;
    }
    return db().insertReturningKey(sql + QStringLiteral(" RETURNING ") + keyColumn, values);
}

void TestRepo::insertTestData(int recordKey, const QString& name)
{
    testData().exec(
        QStringLiteral(
            "INSERT INTO tFileInstance (iFileInstanceRecordKey, sFileInstanceName) VALUES (?, ?)"),
        {recordKey, name});
}

int TestRepo::count(const QString& table, const QString& where, const QVariantList& values)
{
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db().scalar(sql, values).toInt();
}

QVariant TestRepo::value(const QString& sql, const QVariantList& values)
{
    return db().scalar(sql, values);
}

QStringList TestRepo::snapshot(const QVector<std::pair<QString, QString>>& tables)
{
    QStringList out;
    for (const auto& [table, key] : tables) {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
        while (q.next()) {
            QStringList row{table};
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

void TestRepo::failInsertsInto(const QString& table, const QString& whenColumn,
                               const QVariant& equals)
{
    failStatements(QStringLiteral("INSERT"), table, whenColumn, equals);
}

void TestRepo::failUpdatesOf(const QString& table, const QString& whenColumn,
                             const QVariant& equals)
{
    failStatements(QStringLiteral("UPDATE"), table, whenColumn, equals);
}

void TestRepo::failDeletesFrom(const QString& table)
{
    failStatements(QStringLiteral("DELETE"), table, QString(), QVariant());
}

void TestRepo::failStatements(const QString& event, const QString& table, const QString& whenColumn,
                              const QVariant& equals)
{
    const QString name = QStringLiteral("fail_") + table + QString::number(m_triggers.size());
    // A deleted row has no NEW; returning OLD lets the statement go on where nothing fails.
    const QString row =
        event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    if (isPostgres()) {
        QString body =
            whenColumn.isEmpty()
                ? QStringLiteral("RAISE EXCEPTION 'Injected failure';")
                : QStringLiteral("IF NEW.%1 = %2 THEN RAISE EXCEPTION 'Injected failure'; END IF;")
                      .arg(whenColumn.toLower(), literal(equals));
        db().exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN %2 RETURN %3; "
                                 "END $$ LANGUAGE plpgsql")
                      .arg(name, body, row));
        db().exec(
            QStringLiteral("CREATE TRIGGER %1 BEFORE %3 ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(name, table, event));
    } else {
        QString when = whenColumn.isEmpty()
                           ? QString()
                           : QStringLiteral(" WHEN NEW.%1 = %2").arg(whenColumn, literal(equals));
        db().exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %4 ON %2 FOR EACH ROW%3 BEGIN SELECT "
                                 "RAISE(ABORT, 'Injected failure'); END")
                      .arg(name, table, when, event));
    }
    m_triggers << name + QLatin1Char('|') + table;
}

void TestRepo::clearFailures()
{
    for (const QString& t : std::as_const(m_triggers)) {
        const QString name = t.section(QLatin1Char('|'), 0, 0);
        const QString table = t.section(QLatin1Char('|'), 1, 1);
        if (isPostgres()) {
            db().exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
            db().exec(QStringLiteral("DROP FUNCTION %1()").arg(name));
        } else {
            db().exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        }
    }
    m_triggers.clear();
}

namespace {
Columns withOverrides(Columns cols, const Columns& overrides)
{
    for (const auto& [column, value] : overrides) {
        auto it = std::find_if(cols.begin(), cols.end(),
                               [&](const auto& c) { return c.first == column; });
        if (it != cols.end())
            it->second = value;
        else
            cols.push_back({column, value});
    }
    // Left out rather than bound, so the column is NULL whatever type the driver would give.
    cols.erase(
        std::remove_if(cols.begin(), cols.end(), [](const auto& c) { return !c.second.isValid(); }),
        cols.end());
    return cols;
}
} // namespace

int TestRepo::addProcess(int versionKey, int statusKey, const QString& name,
                         const Columns& overrides)
{
    Columns cols{{"sProcessName", name},           {"mProcessDesc", "recorded"},
                 {"iProcessVerKey", versionKey},   {"iProcessType", 0},
                 {"iProcessStatusKey", statusKey}, {"iProcessRoleKey", 0},
                 {"iProcessStartStateKey", 0},     {"iProcessDependencyKey", 0},
                 {"iProcessOwnerKey", 0},          {"iProcessRequirementKey", 0},
                 {"bProcessIsAutomated", true},    {"bProcessCompiled", true},
                 {"iProcessRecordKey", 0},         {"sProcessData", ""}};
    return insert("tProcess", withOverrides(cols, overrides), "iProcessKey");
}

int TestRepo::addCycle(int versionKey, int statusKey, const QString& name, const Columns& overrides)
{
    Columns cols{{"sCycleName", name},
                 {"mCycleDesc", "about " + name},
                 {"iCycleVerKey", versionKey},
                 {"iCycleStatusKey", statusKey},
                 {"iCycleDependencyKey", 0},
                 {"iCycleStartStateKey", 0},
                 {"bCycleIsAutomated", true},
                 {"iCycleRecordKey", 0},
                 {"sCycleData", ""}};
    return insert("tCycle", withOverrides(cols, overrides), "iCycleKey");
}

int TestRepo::addCyclePosition(int cycleKey, int processKey, int number, const Columns& overrides)
{
    Columns cols{{"iCycleKey", cycleKey},
                 {"iProcessKey", processKey},
                 {"iProcessSequenceNum", number},
                 {"iCycleProcessRecordKey", 0},
                 {"sCycleProcessData", ""}};
    return insert("tCycleProcess", withOverrides(cols, overrides), "iCycleProcessKey");
}

int TestRepo::addSchedule(int environmentKey, int statusKey, const QString& name,
                          const Columns& overrides)
{
    Columns cols{{"sScheduleName", name},
                 {"sScheduleDesc", "about " + name},
                 {"iScheduleStatus", statusKey},
                 {"iScheduleEnvironKey", environmentKey}};
    return insert("tSchedule", withOverrides(cols, overrides), "iScheduleKey");
}

int TestRepo::addSchedulePosition(int scheduleKey, int cycleKey, int cycleVersionKey, int number,
                                  const Columns& overrides)
{
    Columns cols{{"iScheduleKey", scheduleKey},
                 {"iCycleKey", cycleKey},
                 {"iCycleVerKey", cycleVersionKey},
                 {"iCycleSequenceNum", number}};
    return insert("tScheduleCycles", withOverrides(cols, overrides), "iScheduleCycleKey");
}

TestRepo::Basics TestRepo::seedBasics()
{
    Basics b;
    b.app = insert(QStringLiteral("tApp"), {{"sAppName", "Order Entry"}}, "iAppKey");
    b.otherApp = insert(QStringLiteral("tApp"), {{"sAppName", "Banking"}}, "iAppKey");
    b.version =
        insert("tVersion", {{"iVersionAppKey", b.app}, {"sVersionID", "1.0"}}, "iVersionKey");
    b.version2 =
        insert("tVersion", {{"iVersionAppKey", b.app}, {"sVersionID", "2.0"}}, "iVersionKey");
    b.otherAppVersion =
        insert("tVersion", {{"iVersionAppKey", b.otherApp}, {"sVersionID", "5.1"}}, "iVersionKey");
    for (int v : {b.version, b.version2, b.otherAppVersion})
        insert("tEnvironmentDetail", {{"iEnvironKey", b.environment}, {"iEnvironVerKey", v}});
    insert("tEnvironmentDetail",
           {{"iEnvironKey", b.otherEnvironment}, {"iEnvironVerKey", b.version}});
    b.user = insert("tUser", {{"sUserID", "jdoe"}, {"sUserFirst", "Jane"}, {"sUserLast", "Doe"}},
                    "iUserKey");
    b.user2 = insert("tUser", {{"sUserID", "rroe"}, {"sUserFirst", "Rick"}, {"sUserLast", "Roe"}},
                     "iUserKey");
    // Keys 1..6 in this order, so key 6 is "Development"; display order differs from key order.
    const QVector<std::pair<QString, int>> statuses{{"Approved", 40},  {"Planning", 10},
                                                    {"Ready", 30},     {"Retired", 60},
                                                    {"In Review", 20}, {"Development", 50}};
    QVector<int> keys;
    for (const auto& [name, order] : statuses)
        keys << insert("tStatus", {{"sStatusName", name}, {"iStatusOrder", order}}, "iStatusKey");
    b.planning = keys[1];
    b.development = keys[5];
    b.statuses = {keys[1], keys[4], keys[2], keys[0], keys[5], keys[3]};
    return b;
}

TestScreen::TestScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    QFile f(m_dir.filePath(QStringLiteral("screens.json")));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("Cannot write %s", qPrintable(f.fileName()));
    f.write(R"({"windowFrameMargins": true, "screens": [{"name": "test", "x": 0, "y": 0, )"
            R"("width": 1600, "height": 1000, "logicalDpi": 96}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + f.fileName().toUtf8());
}

int runOnEngines(QObject* test, int argc, char** argv)
{
    int rc = 0;
    for (const QString& engine : TestEngine::configured()) {
        if (engine == QLatin1String("postgres")) {
            // An unreachable server fails the run at once and plainly; thrown from inside a
            // test function it would end the program through the test library's crash path.
            try {
                TestRepo probe(engine);
            } catch (const DbError& e) {
                qCritical().noquote() << "FAIL: PostgreSQL tests cannot run:" << e.message();
                rc |= 1;
                continue;
            }
        }
        TestEngine::setCurrent(engine);
        Prompt::setScripted(true);
        Prompt::reset();
        qInfo().noquote() << "=== engine:" << engine << "===";
        rc |= QTest::qExec(test, argc, argv);
    }
    return rc;
}
