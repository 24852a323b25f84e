#pragma once

// The main window's form-wide state: which editor holds a new record, the editors' current
// records, and the guard that keeps handlers quiet while lists are filled or selections
// restored. Whether an editor holds changes not stored yet is the editor's own (EditState).
struct MainState {
    bool bCancel = false;
    bool bNewProcess = false;
    bool bNewCycle = false;
    bool bNewSchedule = false;
    bool bRefreshing = false;

    int iCycleSourceVerKey = 0;
    int iScheduleSourceVerKey = 0;

    // The editors' current records.
    int iCurrentProcessKey = 0;
    int iCurrentCycleKey = 0;
    int iCurrentScheduleKey = 0;
    int iProcessListIndex = -1;
    int iCycleListIndex = -1;
    int iScheduleListIndex = -1;
    int iCycleProcessListIndex = -1;
};

// Sets bRefreshing for a scope and clears it again on every way out, errors included.
class RefreshingGuard {
public:
    explicit RefreshingGuard(MainState& s)
        : m_s(s)
    {
        m_s.bRefreshing = true;
    }
    ~RefreshingGuard() { m_s.bRefreshing = false; }
    RefreshingGuard(const RefreshingGuard&) = delete;
    RefreshingGuard& operator=(const RefreshingGuard&) = delete;

private:
    MainState& m_s;
};
