#include "sequence/SequenceOwner.h"

#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "data/DbError.h"

StatusChange statusAfterEdit(SequenceOwner::Status status, StatusChange undone, int before,
                             const std::function<bool()>& toDevelopment,
                             const std::function<bool(int to, int from)>& restore,
                             const std::function<void(int statusKey)>& show,
                             const QString& errorPrefix)
{
    StatusChange change{before, before};
    switch (status) {
    case SequenceOwner::Status::Development:
        if (toDevelopment())
            change.after = ReferenceStore::kDevelopmentStatusKey;
        break;
    case SequenceOwner::Status::GiveBack:
        // Back to what it was before the edit, unless someone set another since.
        if (before != undone.after || undone.before == before)
            break;
        try {
            if (restore(undone.before, before)) {
                change.after = undone.before;
                show(undone.before);
            }
        } catch (const DbError& e) {
            Prompt::error(errorPrefix + e.message());
        }
        break;
    case SequenceOwner::Status::Keep:
        break;
    }
    return change;
}
