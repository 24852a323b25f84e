#include "ProcessPageFixture.h"
#include "common/Prompt.h"

namespace {

const QString kAlreadyExists = QStringLiteral(" already exists - please choose another name");

int addWindow(TestRepo& repo, int process, int seq, int windowKey = 10)
{
    return repo.insert("tStepWindow",
                       {{"iStepWindowProcessKey", process},
                        {"iStepWindowSequenceNum", seq},
                        {"iStepWindowWindowKey", windowKey},
                        {"iStepWindowEnvironmentKey", 1},
                        {"iStepWindowVerKey", 3},
                        {"iStepWindowUpdateStatusKey", 4}},
                       "iStepWindowKey");
}

void addStep(TestRepo& repo, int window, int seq, const QString& narrative,
             const QVariant& arguments = QString("args"))
{
    repo.insert("tStep", {{"iStepWindowKey", window},
                          {"iStepSequenceNum", seq},
                          {"iStepObjectKey", 100 + seq},
                          {"iStepActionKey", 200 + seq},
                          {"iStepRecoveryKey", 7},
                          {"iStepUpdateStatusKey", 8},
                          {"sStepNarrative", narrative},
                          {"sStepArguments", arguments}});
}

// The recorded steps of a process in their order, one text per step (a window without steps
// shows alone); NULL arguments show as "<null>".
QStringList steps(TestRepo& repo, int process)
{
    QSqlQuery q = repo.db().exec(
        "SELECT w.iStepWindowSequenceNum, w.iStepWindowWindowKey, w.iStepWindowEnvironmentKey, "
        "w.iStepWindowVerKey, w.iStepWindowUpdateStatusKey, s.iStepSequenceNum, s.iStepObjectKey, "
        "s.iStepActionKey, s.iStepRecoveryKey, s.iStepUpdateStatusKey, s.sStepNarrative, "
        "s.sStepArguments "
        "FROM tStepWindow w LEFT JOIN tStep s ON s.iStepWindowKey = w.iStepWindowKey "
        "WHERE w.iStepWindowProcessKey = ? "
        "ORDER BY w.iStepWindowSequenceNum, w.iStepWindowKey, s.iStepSequenceNum",
        {process});
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 12; ++i)
            row << (q.value(i).isNull() ? QString("<null>") : q.value(i).toString());
        out << row.join(',');
    }
    return out;
}

// Narratives of each step window of a process, one text per window, sorted.
QStringList stepsPerWindow(TestRepo& repo, int process)
{
    QSqlQuery q = repo.db().exec(
        "SELECT w.iStepWindowKey, s.sStepNarrative FROM tStepWindow w "
        "JOIN tStep s ON s.iStepWindowKey = w.iStepWindowKey "
        "WHERE w.iStepWindowProcessKey = ? ORDER BY w.iStepWindowKey, s.iStepSequenceNum",
        {process});
    QMap<int, QStringList> byWindow;
    while (q.next())
        byWindow[q.value(0).toInt()] << q.value(1).toString();
    QStringList out;
    for (const QStringList& n : std::as_const(byWindow))
        out << n.join('+');
    out.sort();
    return out;
}

int processKey(TestRepo& repo, const QString& name)
{
    return repo.value("SELECT iProcessKey FROM tProcess WHERE sProcessName = ?", {name}).toInt();
}

} // namespace

class tst_processcopydelete : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void deleteRemovesStepsAndKeywords();
    void deleteAnsweredNoChangesNothing();
    void deleteRefusedByACycle();
    void deleteRefusedAsStateProcess_data();
    void deleteRefusedAsStateProcess();
    void deleteFailingHalfWayRollsBack_data();
    void deleteFailingHalfWayRollsBack();
    void saveAsCopiesStepsInOrder();
    void saveAsGivesEachWindowItsOwnCopy();
    void saveAsAfterNewCopiesNoSteps();
    void saveAsNameCheck_data();
    void saveAsNameCheck();
    void saveAsFailingHalfWay_data();
    void saveAsFailingHalfWay();
};

void tst_processcopydelete::deleteRemovesStepsAndKeywords()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int kw = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Smoke"}},
                               "iKeywordKey");
    const int p = repo.addProcess(b.version, b.planning, "Login");
    const int q = repo.addProcess(b.version, b.planning, "Logout", {{"iProcessDependencyKey", p}});
    for (int seq : {1, 2}) {
        const int w = addWindow(repo, p, seq);
        for (int s : {1, 2, 3})
            addStep(repo, w, s, "login");
    }
    addStep(repo, addWindow(repo, q, 1), 1, "logout");
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", kw}, {"iKeywordRelProcessKey", p}});
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", kw}, {"iKeywordRelProcessKey", q}});
    const QStringList logoutSteps = steps(repo, q);

    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    page.typeName("Login edited"); // unsaved edits of the process about to go
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Prompt::setNextAnswer(Prompt::Answer::Yes); // Logout depends on it: deleted anyway
    click(ui.cmdDeleteProcessHeader);

    // Only the questions: New does not offer to save the process just deleted.
    QCOMPARE(Prompt::asked(),
             QStringList({"Are you sure you want to delete Login and all its steps?",
                          "Login is the dependency or starting state of: Logout. Delete it "
                          "anyway?"}));
    QCOMPARE(repo.count("tProcess", "iProcessKey = ?", {p}), 0);
    QCOMPARE(repo.count("tStepWindow", "iStepWindowProcessKey = ?", {p}), 0);
    QCOMPARE(repo.count("tStep"), 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {p}), 0);
    QCOMPARE(steps(repo, q), logoutSteps);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {q}), 1);
    QCOMPARE(
        repo.value("SELECT iProcessDependencyKey FROM tProcess WHERE iProcessKey = ?", {q}).toInt(),
        p);

    QCOMPARE(entries(ui.lbProcessList), QStringList({"Logout"}));
    QCOMPARE(ui.txtProcessName->text(), QString());
    QVERIFY(page.state().bNewProcess);
    QVERIFY(!modified(page.w, PendingEdit::Process));
    QCOMPARE(page.state().iCurrentProcessKey, 0);
    QVERIFY(!ui.cmdDeleteProcessHeader->isEnabled());
    QVERIFY(!ui.SSProcessTab->isTabEnabled(1));
}

void tst_processcopydelete::deleteAnsweredNoChangesNothing()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addStep(repo, addWindow(repo, repo.addProcess(b.version, b.planning, "Login"), 1), 1, "x");
    ProcessPage page(repo, b);
    const QStringList before = snapshot(repo);
    page.open("Login");
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(page.ui().cmdDeleteProcessHeader);
    QCOMPARE(snapshot(repo), before);
    QCOMPARE(page.ui().txtProcessName->text(), QString("Login"));
    QCOMPARE(entries(page.ui().lbProcessList), QStringList({"Login"}));
}

void tst_processcopydelete::deleteRefusedByACycle()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int p = repo.addProcess(b.version, b.planning, "Login");
    auto cycle = [&](const char* name) {
        const int c =
            repo.insert("tCycle", {{"sCycleName", name}, {"iCycleVerKey", b.version}}, "iCycleKey");
        repo.insert("tCycleProcess",
                    {{"iCycleKey", c}, {"iProcessKey", p}, {"iProcessSequenceNum", 1}});
        return c;
    };
    const int nightly = cycle("Nightly");
    const int weekly = cycle("Weekly");
    // A second position in the same cycle names it once.
    repo.insert("tCycleProcess",
                {{"iCycleKey", nightly}, {"iProcessKey", p}, {"iProcessSequenceNum", 2}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    auto tryDelete = [&] {
        page.open("Login");
        Prompt::reset();
        Prompt::setNextAnswer(Prompt::Answer::Yes);
        click(ui.cmdDeleteProcessHeader);
    };
    const QString refusal = "This process is used in atleast one cycle (%1) - you must remove it "
                            "or delete the cycle(s) first";
    const QString question = "Are you sure you want to delete Login and all its steps?";

    // Every cycle that holds it, in the order it was put in them.
    tryDelete();
    QCOMPARE(Prompt::asked(), QStringList({question, refusal.arg("Nightly, Weekly")}));
    QCOMPARE(repo.count("tProcess"), 1);
    QCOMPARE(ui.txtProcessName->text(), QString("Login")); // still shown

    // The first position's cycle is gone, another cycle still holds the process.
    repo.db().exec("DELETE FROM tCycle WHERE iCycleKey = ?", {nightly});
    tryDelete();
    QCOMPARE(Prompt::asked(), QStringList({question, refusal.arg("Weekly")}));
    QCOMPARE(repo.count("tProcess"), 1);

    // Positions whose cycles are gone block nothing, and stay.
    repo.db().exec("DELETE FROM tCycle WHERE iCycleKey = ?", {weekly});
    tryDelete();
    QCOMPARE(Prompt::asked(), QStringList({question}));
    QCOMPARE(repo.count("tProcess"), 0);
    QCOMPARE(repo.count("tCycleProcess"), 3);
}

void tst_processcopydelete::deleteRefusedAsStateProcess_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("currentVersion");
    for (const char* c : {"iVersionLoadProcess", "iVersionLoginProcess", "iVersionLogoutProcess",
                          "iVersionTerminateProcess", "iVersionRecoverProcess"}) {
        QTest::addRow("%s, this version", c) << QString(c) << true;
        QTest::addRow("%s, other version", c) << QString(c) << false;
    }
}

void tst_processcopydelete::deleteRefusedAsStateProcess()
{
    QFETCH(QString, column);
    QFETCH(bool, currentVersion);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int p = repo.addProcess(b.version, b.planning, "Login");
    repo.db().exec("UPDATE tVersion SET " + column + " = ? WHERE iVersionKey = ?",
                   {p, currentVersion ? b.version : b.version2});
    ProcessPage page(repo, b);
    page.open("Login");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(page.ui().cmdDeleteProcessHeader);
    if (currentVersion) {
        QCOMPARE(Prompt::asked().last(),
                 QString("This process is used as one of the state processes "
                         "defined for this Version and cannot be deleted"));
        QCOMPARE(repo.count("tProcess"), 1);
    } else {
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(repo.count("tProcess"), 0);
    }
}

void tst_processcopydelete::deleteFailingHalfWayRollsBack_data()
{
    QTest::addColumn<bool>("rowGone");
    // The steps and step windows are gone when the keyword rows refuse to go.
    QTest::newRow("keyword rows refused") << false;
    // Another user removed the process row: everything before its own delete comes back.
    QTest::newRow("process row gone") << true;
}

void tst_processcopydelete::deleteFailingHalfWayRollsBack()
{
    QFETCH(bool, rowGone);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int kw = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Smoke"}},
                               "iKeywordKey");
    const int p = repo.addProcess(b.version, b.planning, "Login");
    addStep(repo, addWindow(repo, p, 1), 1, "x");
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", kw}, {"iKeywordRelProcessKey", p}});
    ProcessPage page(repo, b);
    page.open("Login");
    if (rowGone)
        repo.db().exec("DELETE FROM tProcess WHERE iProcessKey = ?", {p});
    else
        repo.failDeletesFrom("tKeywordRel");
    const QStringList before = snapshot(repo);
    if (rowGone) {
        // Found before anything is asked or deleted: told, and gone from the list as after a
        // delete; the other user's delete left its steps, and they stay.
        click(page.ui().cmdDeleteProcessHeader);
        QCOMPARE(Prompt::asked(), QStringList({"Login was deleted by another user."}));
        QCOMPARE(snapshot(repo), before);
        QCOMPARE(page.ui().txtProcessName->text(), QString());
        QCOMPARE(entries(page.ui().lbProcessList), QStringList());
        return;
    }
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(page.ui().cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked()[1].startsWith("Error while deleting process: "),
             qPrintable(Prompt::asked()[1]));
    QCOMPARE(snapshot(repo), before);
    QCOMPARE(repo.count("tStep"), 1);
    QCOMPARE(page.ui().txtProcessName->text(), QString("Login"));
    QCOMPARE(entries(page.ui().lbProcessList), QStringList({"Login"}));
}

void tst_processcopydelete::saveAsCopiesStepsInOrder()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int role = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
    const int smoke = repo.insert(
        "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Smoke"}}, "iKeywordKey");
    const int nightly = repo.insert(
        "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Nightly"}}, "iKeywordKey");
    const int src = repo.addProcess(b.version, b.planning, "Login", {{"iProcessRoleKey", role}});
    // Windows 7, 1, 3 and steps with gaps, stored out of order.
    const int w7 = addWindow(repo, src, 7, 70);
    const int w1 = addWindow(repo, src, 1, 10);
    const int w3 = addWindow(repo, src, 3, 30);
    addStep(repo, w7, 9, "seventh late");
    addStep(repo, w7, 2, "seventh early", QVariant());
    addStep(repo, w1, 5, "first");
    addStep(repo, w3, 4, "third", QStringLiteral(""));
    addStep(repo, addWindow(repo, repo.addProcess(b.version, b.planning, "Other"), 1), 1, "other");
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", nightly}, {"iKeywordRelProcessKey", src}});
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", smoke}, {"iKeywordRelProcessKey", src}});
    const QStringList sourceSteps = steps(repo, src);
    const QStringList sourceRow =
        snapshot(repo).filter(QRegularExpression("^tProcess\\|" + QString::number(src) + "\\|"));

    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    page.typeName("Login copy");
    QVERIFY(ui.cmdSaveProcessAs->isEnabled());
    ui.txtProcessDesc->clear();
    page.tick(ui.ckProcessState);
    click(ui.cmdSaveProcessAs);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));

    const int copy = processKey(repo, "Login copy");
    QVERIFY(copy != 0 && copy != src);
    QStringList expected = sourceSteps;
    expected.replaceInStrings(",<null>", ",");
    QCOMPARE(steps(repo, copy), expected);
    QCOMPARE(repo.count("tStep", "sStepArguments IS NULL"), 1); // the source's own stays NULL
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {copy}), 2);
    QCOMPARE(
        repo.value("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = ?", {copy}).toString(),
        QString(""));
    QVERIFY(
        !repo.value("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = ?", {copy}).isNull());
    QCOMPARE(
        repo.value("SELECT iProcessRoleKey FROM tProcess WHERE iProcessKey = ?", {copy}).toInt(),
        role);
    QCOMPARE(repo.value("SELECT iProcessType FROM tProcess WHERE iProcessKey = ?", {copy}).toInt(),
             1);
    QCOMPARE(
        repo.value("SELECT iProcessCreatorKey FROM tProcess WHERE iProcessKey = ?", {copy}).toInt(),
        b.user);
    QCOMPARE(
        repo.value("SELECT iProcessVerKey FROM tProcess WHERE iProcessKey = ?", {copy}).toInt(),
        b.version);
    // The source is untouched.
    QCOMPARE(steps(repo, src), sourceSteps);
    QCOMPARE(
        snapshot(repo).filter(QRegularExpression("^tProcess\\|" + QString::number(src) + "\\|")),
        sourceRow);

    // The editor is empty, the copy listed, the starting-state list not refreshed.
    QCOMPARE(ui.txtProcessName->text(), QString());
    QCOMPARE(page.state().iCurrentProcessKey, 0);
    QCOMPARE(entries(ui.lbProcessList), QStringList({"Login", "Login copy", "Other"}));
    QCOMPARE(currentRow(ui.lbProcessList), -1);
    QCOMPARE(entries(ui.cbProcessState), QStringList({"None"}));
    QVERIFY(!ui.cmdSaveProcessAs->isEnabled());

    // The copy opens with the copied keywords.
    page.open("Login copy");
    QCOMPARE(entries(ui.lbProcessKeywords), QStringList({"Nightly", "Smoke"}));
}

void tst_processcopydelete::saveAsGivesEachWindowItsOwnCopy()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int src = repo.addProcess(b.version, b.planning, "Login");
    // Two windows alike in every copied value, even the sequence number, and a third that
    // differs only in its window.
    const int a = addWindow(repo, src, 2);
    const int c = addWindow(repo, src, 2);
    const int d = addWindow(repo, src, 2, 11);
    addStep(repo, a, 1, "a1");
    addStep(repo, a, 2, "a2");
    addStep(repo, c, 1, "c1");
    addStep(repo, c, 2, "c2");
    addStep(repo, c, 3, "c3");
    addStep(repo, d, 1, "d1");
    addWindow(repo, src, 5); // no steps
    ProcessPage page(repo, b);
    page.open("Login");
    page.typeName("Copy");
    click(page.ui().cmdSaveProcessAs);
    const int copy = processKey(repo, "Copy");
    QCOMPARE(repo.count("tStepWindow", "iStepWindowProcessKey = ?", {copy}), 4);
    QCOMPARE(stepsPerWindow(repo, copy), QStringList({"a1+a2", "c1+c2+c3", "d1"}));
    QCOMPARE(steps(repo, copy).size(), 7);
    QCOMPARE(repo.count("tStep"), 12);
}

void tst_processcopydelete::saveAsAfterNewCopiesNoSteps()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addStep(repo, addWindow(repo, repo.addProcess(b.version, b.planning, "Login"), 1), 1, "x");
    ProcessPage page(repo, b);
    page.typeName("Fresh");
    click(page.ui().cmdSaveProcessAs);
    QVERIFY(Prompt::asked().isEmpty());
    const int fresh = processKey(repo, "Fresh");
    QVERIFY(fresh != 0);
    QCOMPARE(repo.count("tStepWindow", "iStepWindowProcessKey = ?", {fresh}), 0);
    QCOMPARE(repo.count("tStep"), 1);
}

void tst_processcopydelete::saveAsNameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("source's own name") << "Login" << true;
    QTest::newRow("name of another version") << "Elsewhere" << true;
    QTest::newRow("apostrophe, other version") << "Bob's" << true;
    QTest::newRow("new name") << "Login 2" << false;
}

void tst_processcopydelete::saveAsNameCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.addProcess(b.version, b.planning, "Login");
    repo.addProcess(b.version2, b.planning, "Elsewhere");
    repo.addProcess(b.otherAppVersion, b.planning, "Bob's");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    page.typeName(name);
    const QStringList before = snapshot(repo);
    click(ui.cmdSaveProcessAs);
    if (refused) {
        QCOMPARE(Prompt::asked(), QStringList({name + kAlreadyExists}));
        QCOMPARE(snapshot(repo), before);
        QCOMPARE(ui.txtProcessName->text(), name);
        QCOMPARE(page.focus(), ui.txtProcessName);
    } else {
        QVERIFY(Prompt::asked().isEmpty());
        QCOMPARE(repo.count("tProcess"), 4);
    }
}

void tst_processcopydelete::saveAsFailingHalfWay_data()
{
    QTest::addColumn<QString>("failingTable"); // empty: a NULL narrative fails the copy
    QTest::addColumn<QString>("prefix");
    QTest::newRow("process row") << "tProcess"
                                 << "Error while saving process As: ";
    QTest::newRow("step windows") << "tStepWindow"
                                  << "Error while copying steps: ";
    QTest::newRow("steps") << "tStep"
                           << "Error while copying steps: ";
    QTest::newRow("null narrative") << ""
                                    << "Error while copying steps: ";
    QTest::newRow("keywords") << "tKeywordRel"
                              << "Error while copying Keywords: ";
}

void tst_processcopydelete::saveAsFailingHalfWay()
{
    QFETCH(QString, failingTable);
    QFETCH(QString, prefix);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int kw = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Smoke"}},
                               "iKeywordKey");
    const int kw2 = repo.insert(
        "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "Nightly"}}, "iKeywordKey");
    const int src = repo.addProcess(b.version, b.planning, "Login");
    for (int seq : {1, 2}) {
        const int w = addWindow(repo, src, seq);
        addStep(repo, w, 1, "one");
        addStep(repo, w, 2, "two");
    }
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", kw}, {"iKeywordRelProcessKey", src}});
    if (failingTable.isEmpty())
        repo.db().exec("UPDATE tStep SET sStepNarrative = NULL WHERE iStepSequenceNum = 2");
    else if (failingTable == "tStep")
        repo.failInsertsInto("tStep", "iStepSequenceNum", 2); // fails part way through the steps
    else
        repo.failInsertsInto(failingTable);
    const QStringList before = snapshot(repo);

    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    page.typeName("Copy");
    click(ui.cmdSaveProcessAs);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith(prefix), qPrintable(Prompt::asked()[0]));
    QCOMPARE(snapshot(repo), before);
    QVERIFY(!page.state().bRefreshing);
    // The editor keeps the input and its key is the source's again.
    QCOMPARE(ui.txtProcessName->text(), QString("Copy"));
    QCOMPARE(page.state().iCurrentProcessKey, src);

    // Nothing later uses the key of the rolled-back copy.
    repo.clearFailures();
    ui.SSProcessTab->setCurrentIndex(1);
    ui.lbProcessAvailableKeywords->setCurrentRow(
        ListIndexByText(ui.lbProcessAvailableKeywords, "Nightly"));
    click(ui.cmdAddProcessKeyword);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKeywordKey = ? AND iKeywordRelProcessKey = ?",
                        {kw2, src}),
             1);
    QCOMPARE(repo.count("tKeywordRel"), 2);
}

TARSEL_TEST_MAIN(tst_processcopydelete)
#include "tst_processcopydelete.moc"
