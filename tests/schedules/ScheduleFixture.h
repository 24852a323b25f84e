#pragma once

#include "MainWindowHarness.h"
#include "common/Prompt.h"
#include "mainwindow/frmMainForm.h"
#include "schedules/ScheduleEditor.h"

#include <QListWidget>
#include <QPushButton>

// A repository with cycles in two versions, keywords and two schedules, and the real main
// window loaded offscreen on version 1.0, showing the Schedule tab.
//
//   cycles of 1.0: A, B, C, X      cycles of 2.0: Y
//   keywords of the application: Alpha, Beta, Gamma
//   "Nightly": A(1), B(2), C(3), keyword Alpha, description NULL
//   "Weekly": no cycles, no keywords
//   "Elsewhere": a schedule of another environment
class ScheduleFixture {
public:
    ScheduleFixture()
        : harness(repo)
    {
        b = repo.seedBasics();
        repo.globals().CurrentUserKey = b.user;
        auto cycle = [&](const char* name, int version) {
            return repo.insert(
                "tCycle",
                {{"sCycleName", name}, {"iCycleVerKey", version}, {"iCycleStatusKey", b.planning}},
                "iCycleKey");
        };
        cycleA = cycle("A", b.version);
        cycleB = cycle("B", b.version);
        cycleC = cycle("C", b.version);
        cycleX = cycle("X", b.version);
        cycleY = cycle("Y", b.version2);
        auto keyword = [&](const char* name) {
            return repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", name}},
                               "iKeywordKey");
        };
        alpha = keyword("Alpha");
        beta = keyword("Beta");
        gamma = keyword("Gamma");
        nightly = schedule("Nightly", b.environment, QVariant());
        weekly = schedule("Weekly", b.environment, "weekly run");
        elsewhere = schedule("Elsewhere", b.otherEnvironment, "other environment");
        int n = 0;
        for (int c : {cycleA, cycleB, cycleC})
            position(nightly, c, ++n);
        repo.insert("tKeywordRel",
                    {{"iKeywordRelKeywordKey", alpha}, {"iKeywordRelScheduleKey", nightly}});
        w = harness.open(b.version);
        if (w)
            MainWindowForm(w).SSMainTab->setCurrentIndex(3);
    }

    int schedule(const char* name, int environment, const QVariant& description)
    {
        return repo.addSchedule(environment, b.planning, name,
                                {{"sScheduleDesc", description},
                                 {"iScheduleCreatorKey", b.user2},
                                 {"iScheduleLastModifierKey", b.user2}});
    }
    int position(int scheduleKey, int cycleKey, int number)
    {
        return repo.addSchedulePosition(scheduleKey, cycleKey, b.version, number);
    }

    ScheduleEditor& e() { return w->scheduleEditor(); }
    // The tab's widgets, found again when the window is another.
    const ScheduleEditorForm& ui()
    {
        if (!m_ui || m_ui->root != &w->scheduleEditor())
            m_ui.emplace(&w->scheduleEditor());
        return *m_ui;
    }
    MainState& state() { return w->state(); }

    // A click on the schedule's entry, as the user makes it (or the mouse's or the keyboard's
    // own way there).
    void open(const QString& name, Pick how = Pick::Program)
    {
        QAbstractItemView* list = ui().lbScheduleList;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            if (list->model()->index(i, 0).data().toString() == name) {
                pickEntry(list, i, how);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("No schedule named ") + name));
    }
    // A click on an entry of a list (-1: the selection removed).
    static void pick(QAbstractItemView* list, int row)
    {
        if (row < 0) {
            setCurrentRow(list, -1);
            list->clearSelection();
        } else {
            setCurrentRow(list, row);
        }
    }
    // Shows the button's page and clicks it as the user does.
    void press(QPushButton* button)
    {
        const bool cyclesPage = ui().tabScheduleCycles->isAncestorOf(button);
        ui().SSScheduleTab->setCurrentIndex(cyclesPage ? 1 : 0);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
    }

    // The stored sequence of a schedule: cycle names in number order.
    QStringList stored(int scheduleKey)
    {
        QStringList out;
        QSqlQuery q = repo.db().exec(
            "SELECT c.sCycleName FROM tScheduleCycles sc JOIN tCycle c ON c.iCycleKey = "
            "sc.iCycleKey WHERE sc.iScheduleKey = ? ORDER BY sc.iCycleSequenceNum",
            {scheduleKey});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Empty when list and table are in step for the schedule shown: n rows numbered 1..n,
    // list entry i keyed by the row numbered i + 1; otherwise what is wrong.
    QString outOfStep()
    {
        const int key = state().iCurrentScheduleKey;
        const QAbstractItemModel* list = ui().lbSelectedCycles->model();
        const int rows = repo.count("tScheduleCycles", "iScheduleKey = ?", {key});
        if (rows != list->rowCount())
            return QStringLiteral("%1 rows, %2 entries").arg(rows).arg(list->rowCount());
        for (int i = 0; i < list->rowCount(); ++i) {
            const QVariant n = repo.value(
                "SELECT iCycleSequenceNum FROM tScheduleCycles WHERE iScheduleCycleKey = ? "
                "AND iScheduleKey = ?",
                {list->index(i, 0).data(Qt::UserRole), key});
            if (n.toInt() != i + 1)
                return QStringLiteral("entry %1 (%2) has number %3")
                    .arg(i)
                    .arg(list->index(i, 0).data().toString(), n.toString());
        }
        return {};
    }

    TestRepo repo;
    MainWindowHarness harness;
    TestRepo::Basics b;
    int cycleA = 0, cycleB = 0, cycleC = 0, cycleX = 0, cycleY = 0;
    int alpha = 0, beta = 0, gamma = 0;
    int nightly = 0, weekly = 0, elsewhere = 0;
    frmMainForm* w = nullptr;

private:
    std::optional<ScheduleEditorForm> m_ui;
};
