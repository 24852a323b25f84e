#pragma once

#include "MainWindowHarness.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"

#include <QSqlQuery>
#include <QSqlRecord>

// A repository with the basics, a few processes and layouts, and the real main window on the
// Cycle tab once start() is called (lists are read at load, so rows go in first).
class CyclePage {
public:
    CyclePage()
        : b(repo.seedBasics())
        , m_harness(repo)
    {
        repo.globals().CurrentUserKey = b.user;
        layout = repo.insert(
            "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
        layout2 = repo.insert("tRecord", {{"sRecordName", "Orders"}, {"iRecordEnvironmentKey", 1}},
                              "iRecordKey");
        repo.insertTestData(layout, "Set B");
        repo.insertTestData(layout, "Set A");
        repo.insertTestData(layout2, "Big orders");
    }

    bool start()
    {
        w = m_harness.open(b.version);
        if (!w)
            return false;
        MainWindowForm(w).SSMainTab->setCurrentIndex(2);
        return true;
    }

    // The tab's widgets, found again when the window is another.
    const CycleEditorForm& ui()
    {
        if (!m_ui || m_ui->root != &w->cycleEditor())
            m_ui.emplace(&w->cycleEditor());
        return *m_ui;
    }
    MainState& state() { return w->state(); }

    int process(const QString& name, int version = 0, int recordKey = 0,
                const QString& recordSet = QString(), int type = 0)
    {
        return repo.addProcess(version ? version : b.version, b.planning, name,
                               {{"iProcessType", type},
                                {"iProcessRecordKey", recordKey},
                                {"sProcessData", recordSet.isNull() ? QString("") : recordSet},
                                {"mProcessDesc", QVariant()},
                                {"bProcessIsAutomated", QVariant()},
                                {"bProcessCompiled", QVariant()}});
    }

    // A stored cycle of the version whose positions hold `processes`, numbered 1..n.
    int cycle(const QString& name, const QVector<int>& processes = {}, const Columns& extra = {})
    {
        Columns cols{{"iCycleCreatorKey", b.user}};
        cols += extra;
        const int key = repo.addCycle(b.version, b.planning, name, cols);
        for (int i = 0; i < processes.size(); ++i)
            position(key, processes[i], i + 1);
        return key;
    }

    int position(int cycleKey, int processKey, int number, int recordKey = 0,
                 const QString& recordSet = QString(""))
    {
        return repo.addCyclePosition(
            cycleKey, processKey, number,
            {{"iCycleProcessRecordKey", recordKey}, {"sCycleProcessData", recordSet}});
    }

    int keyword(const QString& name)
    {
        return repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", name}},
                           "iKeywordKey");
    }

    // What a user's click does (or the mouse's or the keyboard's own way there).
    void open(const QString& cycleName, Pick how = Pick::Program)
    {
        const int row = ListIndexByText(ui().lbCycleList, cycleName);
        QVERIFY2(row >= 0, qPrintable("not listed: " + cycleName));
        pickEntry(ui().lbCycleList, row, how);
    }
    void typeName(const QString& text)
    {
        ui().txtCycleName->clear();
        QTest::keyClicks(ui().txtCycleName, text);
    }

    // The stored sequence as "name(number)" in number order, and the keys in that order.
    QStringList stored(int cycleKey)
    {
        QSqlQuery q = repo.db().exec(
            "SELECT p.sProcessName, cp.iProcessSequenceNum FROM tCycleProcess cp "
            "JOIN tProcess p ON p.iProcessKey = cp.iProcessKey WHERE cp.iCycleKey = ? "
            "ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey",
            {cycleKey});
        QStringList out;
        while (q.next())
            out << QString("%1(%2)").arg(q.value(0).toString()).arg(q.value(1).toInt());
        return out;
    }
    QVector<int> storedKeys(int cycleKey)
    {
        QSqlQuery q =
            repo.db().exec("SELECT iCycleProcessKey FROM tCycleProcess WHERE iCycleKey = ? "
                           "ORDER BY iProcessSequenceNum, iCycleProcessKey",
                           {cycleKey});
        QVector<int> out;
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    QVector<int> listKeys()
    {
        QVector<int> out;
        for (int i = 0; i < ListFill::count(ui().lbSelectedProcesses); ++i)
            out << ui().lbSelectedProcesses->model()->index(i, 0).data(Qt::UserRole).toInt();
        return out;
    }
    // Numbers 1..n, and list position i shows the row numbered i + 1.
    void checkInStep(int cycleKey)
    {
        const QStringList rows = stored(cycleKey);
        QStringList names;
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].endsWith(QString("(%1)").arg(i + 1)), qPrintable(rows.join(' ')));
            names << rows[i].section('(', 0, 0);
        }
        QCOMPARE(entries(ui().lbSelectedProcesses), names);
        QCOMPARE(listKeys(), storedKeys(cycleKey));
    }

    // Every row of the tables the cycle editor writes, in key order.
    QStringList snapshot()
    {
        const QVector<std::pair<QString, QString>> tables{{"tCycle", "iCycleKey"},
                                                          {"tCycleProcess", "iCycleProcessKey"},
                                                          {"tKeywordRel", "iKeywordRelKey"}};
        return repo.snapshot(tables);
    }

    TestRepo repo;
    TestRepo::Basics b;
    int layout = 0, layout2 = 0;
    frmMainForm* w = nullptr;

private:
    std::optional<CycleEditorForm> m_ui;
    MainWindowHarness m_harness;
};
