#pragma once

#include "TestRepo.h"

#include <QHash>

// Two versions of one application holding every outcome of a carry, and a process of a third
// version (another application of the environment).
//
// Version 1.0                      Version 2.0
//   *Login (state)                   Login (ordinary)        no longer a state process
//   Order  (layout A)                Order  (layout B)       binding dropped
//   Ship                             SHIP                    matched ignoring case
//   Pay                              PAY, pay                two ignoring case: missing
//   Refund                           -                       missing
//   Check                            *Check (state)          now a state process
//   Invoice (layout A)               Invoice (layout A)      matched, binding kept
//                                    Extra                   only in 2.0
// The cycle "Main" of 1.0 holds them in this order, then "Logon" of the third version; "Small"
// holds Login and Invoice, depends on Main and starts from Login; "Taken" exists in both.
struct CarryFixture {
    TestRepo repo;
    TestRepo::Basics b;
    int layoutA = 0, layoutB = 0;
    QHash<QString, int> v1, v2; // process keys by name
    int logon = 0;              // the third version's process
    int main = 0, small = 0, taken = 0, takenV2 = 0;
    int keyword = 0;

    CarryFixture()
        : b(repo.seedBasics())
    {
        layoutA = repo.insert(
            "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
        layoutB = repo.insert("tRecord", {{"sRecordName", "Orders"}, {"iRecordEnvironmentKey", 1}},
                              "iRecordKey");
        const auto add = [&](QHash<QString, int>& into, int version, const QString& name,
                             bool state, int layout) {
            into.insert(name, repo.addProcess(version, b.planning, name,
                                              {{"iProcessType", state ? 1 : 0},
                                               {"iProcessRecordKey", layout}}));
        };
        add(v1, b.version, "Login", true, 0);
        add(v1, b.version, "Order", false, layoutA);
        add(v1, b.version, "Ship", false, 0);
        add(v1, b.version, "Pay", false, 0);
        add(v1, b.version, "Refund", false, 0);
        add(v1, b.version, "Check", false, 0);
        add(v1, b.version, "Invoice", false, layoutA);
        add(v2, b.version2, "Login", false, 0);
        add(v2, b.version2, "Order", false, layoutB);
        add(v2, b.version2, "SHIP", false, 0);
        add(v2, b.version2, "PAY", false, 0);
        add(v2, b.version2, "pay", false, 0);
        add(v2, b.version2, "Check", true, 0);
        add(v2, b.version2, "Invoice", false, layoutA);
        add(v2, b.version2, "Extra", false, 0);
        logon = repo.addProcess(b.otherAppVersion, b.planning, "Logon");

        main = repo.addCycle(b.version, b.development, "Main");
        const QStringList order{"Login", "Order", "Ship", "Pay", "Refund", "Check", "Invoice"};
        int n = 0;
        for (const QString& name : order) {
            Columns binding;
            if (name == "Order" || name == "Invoice")
                binding = {{"iCycleProcessRecordKey", layoutA},
                           {"sCycleProcessData", name + " \"set\" \\ 1"}};
            repo.addCyclePosition(main, v1.value(name), ++n, binding);
        }
        repo.addCyclePosition(main, logon, ++n);
        small = repo.addCycle(
            b.version, b.development, "Small",
            {{"iCycleDependencyKey", main}, {"iCycleStartStateKey", v1.value("Login")}});
        repo.addCyclePosition(small, v1.value("Login"), 1);
        repo.addCyclePosition(small, v1.value("Invoice"), 2);
        taken = repo.addCycle(b.version, b.planning, "Taken");
        repo.addCyclePosition(taken, v1.value("Login"), 1);
        takenV2 = repo.addCycle(b.version2, b.planning, "Taken");
        repo.addCyclePosition(takenV2, v2.value("Login"), 1);
        keyword = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "smoke"}},
                              "iKeywordKey");
        repo.insert("tKeywordRel",
                    {{"iKeywordRelKeywordKey", keyword}, {"iKeywordRelCycleKey", main}});
    }

    int cycleIn(int version, const QString& name)
    {
        return repo
            .value("SELECT iCycleKey FROM tCycle WHERE iCycleVerKey = ? AND sCycleName = ?",
                   {version, name})
            .toInt();
    }

    // A cycle's positions as "number process-key layout set" lines.
    QStringList positions(int cycleKey)
    {
        QStringList out;
        QSqlQuery q = repo.db().exec(
            "SELECT iProcessSequenceNum, iProcessKey, iCycleProcessRecordKey, sCycleProcessData "
            "FROM tCycleProcess WHERE iCycleKey = ? ORDER BY iProcessSequenceNum, iCycleProcessKey",
            {cycleKey});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toString());
        return out;
    }

    QStringList snapshot()
    {
        return repo.snapshot({{"tCycle", "iCycleKey"},
                              {"tCycleProcess", "iCycleProcessKey"},
                              {"tKeywordRel", "iKeywordRelKey"},
                              {"tSchedule", "iScheduleKey"},
                              {"tScheduleCycles", "iScheduleCycleKey"}});
    }
};
