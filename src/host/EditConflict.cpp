#include "host/EditConflict.h"

#include "common/Prompt.h"
#include "data/DbError.h"

#include <QWidget>

namespace EditConflict {

namespace {

// Yes goes on over the other user's change, No shows theirs; Enter loses nothing of the other
// user's work, nor of the user's edits.
Choice asked(const QString& question)
{
    switch (Prompt::yesNoCancel(question, Prompt::Answer::Cancel)) {
    case Prompt::Answer::Yes:
        return Choice::Overwrite;
    case Prompt::Answer::No:
        return Choice::Reload;
    default:
        return Choice::KeepEditing;
    }
}

// The question about a change another user made, ending in `question` (Yes goes on over it).
Choice askAbout(Db& db, InfoStore::Kind kind, int key, const QString& name, const StampedSave& save,
                const QString& question)
{
    std::optional<InfoStore::RecordInfo> info;
    if (save.outcome == StampedSave::Outcome::Changed) {
        try {
            info = InfoStore::read(db, kind, key);
        } catch (const DbError& e) {
            // Deleted since the save looked: told as a deletion. Any other failure is the save's.
            if (e.message() != noCurrentRecordMessage())
                throw;
        }
    }
    if (!info) {
        Prompt::warning(name + QStringLiteral(" was deleted by another user."));
        return Choice::KeepEditing;
    }
    return asked(name + QStringLiteral(" was changed by ") + info->modifiedBy +
                 QStringLiteral(" at ") + InfoStore::dateText(info->modified) +
                 QStringLiteral(" since you opened it. ") + question);
}

} // namespace

Choice ask(Db& db, InfoStore::Kind kind, int key, const QString& name, const StampedSave& save)
{
    return askAbout(db, kind, key, name, save, QStringLiteral("Save your changes over theirs?"));
}

Choice askPosition(const QString& processName)
{
    // Positions carry no stamp of their own: who changed it is not known.
    return asked(processName + QStringLiteral(" was changed by another user since you opened it. "
                                              "Save your changes over theirs?"));
}

BeforeDelete deleteAnyway(Db& db, InfoStore::Kind kind, int key, const QString& name,
                          EditStamp& opened, const StampedSave& found,
                          const std::function<void()>& reload)
{
    switch (found.outcome) {
    case StampedSave::Outcome::Saved:
        return BeforeDelete::Delete;
    case StampedSave::Outcome::Deleted:
        Prompt::warning(name + QStringLiteral(" was deleted by another user."));
        return BeforeDelete::Gone;
    case StampedSave::Outcome::Changed:
        break;
    }
    switch (askAbout(db, kind, key, name, found, QStringLiteral("Delete it anyway?"))) {
    case Choice::Overwrite:
        opened = found.stamp;
        return BeforeDelete::Delete;
    case Choice::Reload:
        reload();
        return BeforeDelete::Stop;
    case Choice::KeepEditing:
        break;
    }
    return BeforeDelete::Stop;
}

std::optional<EditStamp> saveAsking(Db& db, InfoStore::Kind kind, const int& key,
                                    const QString& name, const EditStamp& opened,
                                    const std::function<StampedSave(const EditStamp&)>& write,
                                    const std::function<void()>& reload, QWidget* saveAs)
{
    StampedSave saved = write(opened);
    for (; saved.outcome != StampedSave::Outcome::Saved; saved = write(saved.stamp)) {
        switch (ask(db, kind, key, name, saved)) {
        case Choice::Overwrite:
            continue;
        case Choice::Reload:
            reload();
            return std::nullopt;
        case Choice::KeepEditing:
            // A deleted record lives on only through Save As.
            if (saved.outcome == StampedSave::Outcome::Deleted)
                saveAs->setEnabled(true);
            return std::nullopt;
        }
    }
    return saved.stamp;
}

} // namespace EditConflict
