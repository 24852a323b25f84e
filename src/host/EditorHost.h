#pragma once

struct Globals;
struct MainState;

// The edits a host asks about before another record, tab or the exit replaces them.
enum class PendingEdit { Process, Cycle, CyclePosition, Schedule, Requirements };

// The reference lists a host refills after an editor stored what they show.
enum class ReferenceList {
    Processes,
    States,
    Cycles,
    Schedules,
    Requirements,
    ProcessKeywords,
    CycleKeywords,
    ScheduleKeywords
};

// What an editor may ask of the window it lives in. The window knows every tab; an editor knows
// only this, so a refill that other tabs show too keeps them in step without the editor knowing
// them.
class EditorHost {
public:
    virtual Globals& globals() = 0;
    // The form-wide flags and current records every editor reads and sets.
    virtual MainState& state() = 0;
    // The save question for `edit` when it holds unsaved changes: true when the caller must
    // stop (the user cancelled, or the save failed).
    virtual bool saveOrCancel(PendingEdit edit) = 0;
    // Refills `list` in every tab that shows it.
    virtual void refresh(ReferenceList list) = 0;

protected:
    ~EditorHost() = default;
};
