#include "common/SaveAsCommand.h"

#include "common/NameRule.h"
#include "common/Prompt.h"
#include "common/SaveAs.h"
#include "data/NameLock.h"

#include <QWidget>

namespace SaveAsCommand {

namespace {
QString prefix(const Messages& m, SaveAsStep step)
{
    switch (step) {
    case SaveAsStep::Contents:
        return m.contents;
    case SaveAsStep::Keywords:
        return m.keywords.isEmpty() ? m.save : m.keywords;
    case SaveAsStep::Commit:
        return m.commitIsContents ? m.contents : m.save;
    case SaveAsStep::Header:
        break;
    }
    return m.save;
}
} // namespace

bool run(const Messages& messages, const std::function<bool()>& refused,
         const std::function<void()>& copy)
{
    try {
        if (refused())
            return false;
        copy();
    } catch (const NameTaken& taken) {
        Prompt::warning(NameRule::taken(taken.name()));
        if (messages.nameBox)
            messages.nameBox->setFocus();
        return false;
    } catch (const SaveAsError& e) {
        Prompt::error(prefix(messages, e.step()) + e.message());
        return false;
    } catch (const DbError& e) {
        Prompt::error(messages.save + e.message());
        return false;
    }
    return true;
}

} // namespace SaveAsCommand
