#pragma once

#include <QString>

struct MainState;

// How the window asks about edits not stored yet, before another record, tab or the exit
// replaces them: the editor's own rule.
struct SaveRule {
    QString text;
    // No forgets the edits (what is shown next replaces them); otherwise they stay marked and
    // the next question asks again.
    bool noForgets = true;
    // The save runs with bRefreshing set, so that the lists it refills run no handler.
    bool quietSave = true;
};

// Edits an editor holds until they are stored or dropped, known the way an edit box knows it
// was modified: the editor marks them as the user makes them and clears the mark when it
// stores, reloads or replaces what it shows.
class EditState {
public:
    explicit EditState(SaveRule rule)
        : m_rule(std::move(rule))
    {
    }

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // Stores the edits; true when they were stored. Otherwise the editor said why (or the user
    // cancelled a question it asked), and the edits stay as they were.
    virtual bool save() = 0;
    // Forgets the edits: nothing asks about them again.
    void discard() { m_modified = false; }
    const SaveRule& saveRule() const { return m_rule; }

protected:
    ~EditState() = default;

private:
    SaveRule m_rule;
    bool m_modified = false;
};

// The save question for `edit` when it holds edits: Yes saves, No goes on (forgetting them as
// the editor's rule says), Cancel stops. True when the caller must stop (the user cancelled, or
// the save stored nothing).
bool askToSave(EditState& edit, MainState& state);
