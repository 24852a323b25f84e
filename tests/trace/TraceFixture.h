#pragma once

#include "TestRepo.h"

// A version holding every kind of trace and gap:
//   Alpha  <- Login (Jane Doe)  in Nightly (positions 1, 3) and Old (of version 2.0, position 1);
//             Nightly and Old in Weekend (positions 2 and 1)
//   Beta   <- Order             in Smoke, which only a schedule of another environment holds
//   Gamma  <- Invoice           in no cycle
//   Delta                       named by no process
//   Eps    <- Audit             whose only position's cycle is gone
// and the gaps: Ship (requirement 0) and Pay (NULL) name none, Refund names one that is gone,
// Pay, Invoice and Audit are in no cycle, Smoke and Empty in no schedule of the environment,
// Broken holds a cycle that is gone. The state process Sign On, in no cycle and naming none, is
// no gap. A process of version 2.0 naming Alpha counts for nothing.
struct TraceFixture {
    explicit TraceFixture(TestRepo& r)
        : repo(r)
        , b(r.seedBasics())
    {
        alpha = requirement("Alpha");
        beta = requirement("Beta");
        gamma = requirement("Gamma");
        delta = requirement("Delta");
        eps = requirement("Eps");
        requirement("Alpha", b.version2);

        login = process("Login", alpha, b.user);
        order = process("Order", beta);
        invoice = process("Invoice", gamma);
        ship = process("Ship", 0);
        pay = process("Pay", QVariant());
        refund = process("Refund", 9999);
        audit = process("Audit", eps);
        process("Elsewhere", alpha, 0, b.version2);
        const int state = process("Sign On", 0);
        repo.db().exec("UPDATE tProcess SET iProcessType = 1 WHERE iProcessKey = ?", {state});

        nightly = cycle("Nightly");
        smoke = cycle("Smoke");
        empty = cycle("Empty");
        old = cycle("Old", b.version2);
        position(nightly, login, 1);
        position(nightly, ship, 2);
        position(nightly, login, 3);
        position(nightly, refund, 4);
        position(smoke, order, 1);
        position(old, login, 1);
        position(8888, audit, 1); // its cycle is gone

        weekend = schedule("Weekend", b.environment);
        quiet = schedule("Quiet", b.environment);
        broken = schedule("Broken", b.environment);
        far = schedule("Far", b.otherEnvironment);
        schedulePosition(weekend, old, b.version2, 1);
        schedulePosition(weekend, nightly, b.version, 2);
        schedulePosition(broken, 7777, b.version, 1); // its cycle is gone
        schedulePosition(far, smoke, b.version, 1);
        schedulePosition(far, nightly, b.version, 2);
    }

    int requirement(const QString& name, int version = 0)
    {
        return repo.insert("tRequirement",
                           {{"iRequirementAppVerKey", version ? version : b.version},
                            {"sRequirementName", name},
                            {"sRequirementDesc", "about " + name}},
                           "iRequirementKey");
    }
    int process(const QString& name, const QVariant& requirementKey, int owner = 0,
                int version = 0)
    {
        return repo.addProcess(
            version ? version : b.version, b.planning, name,
            {{"iProcessOwnerKey", owner}, {"iProcessRequirementKey", requirementKey}});
    }
    int cycle(const QString& name, int version = 0)
    {
        return repo.addCycle(version ? version : b.version, b.planning, name,
                             {{"iCycleCreatorKey", b.user}});
    }
    void position(int cycleKey, int processKey, int number)
    {
        repo.addCyclePosition(cycleKey, processKey, number);
    }
    int schedule(const QString& name, int environment)
    {
        return repo.addSchedule(environment, b.planning, name, {{"iScheduleCreatorKey", b.user}});
    }
    void schedulePosition(int scheduleKey, int cycleKey, int cycleVersion, int number)
    {
        repo.addSchedulePosition(scheduleKey, cycleKey, cycleVersion, number);
    }

    TestRepo& repo;
    TestRepo::Basics b;
    int alpha, beta, gamma, delta, eps;
    int login, order, invoice, ship, pay, refund, audit;
    int nightly, smoke, empty, old;
    int weekend, quiet, broken, far;
};
