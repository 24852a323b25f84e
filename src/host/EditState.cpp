#include "host/EditState.h"

#include "common/MainState.h"
#include "common/Prompt.h"

bool askToSave(EditState& edit, MainState& state)
{
    if (!edit.isModified())
        return false;
    const SaveRule& rule = edit.saveRule();
    switch (Prompt::yesNoCancel(rule.text)) {
    case Prompt::Answer::Yes: {
        if (rule.quietSave)
            state.bRefreshing = true;
        const bool stored = edit.save();
        if (rule.quietSave)
            state.bRefreshing = false;
        return !stored;
    }
    case Prompt::Answer::No:
        if (rule.noForgets)
            edit.discard();
        return false;
    default:
        return true;
    }
}
