#include "host/EditConflict.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "data/Values.h"
#include "history/HistoryStore.h"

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

ChangeLog::Kind logged(InfoStore::Kind kind)
{
    return kind == InfoStore::Kind::Process ? ChangeLog::Kind::Process
           : kind == InfoStore::Kind::Cycle ? ChangeLog::Kind::Cycle
                                            : ChangeLog::Kind::Schedule;
}

// The question about a change another user made, ending in `question` (Yes goes on over it).
// With the stamp the user opened the record with, the fields the history says they changed.
Choice askAbout(Db& db, InfoStore::Kind kind, int key, const QString& name, const StampedSave& save,
                const QString& question, const EditStamp* opened = nullptr)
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
    QString compared;
    if (opened && opened->date)
        compared = HistoryStore::comparison(db, logged(kind), key, Values::dateTime(*opened->date));
    return asked(name + QStringLiteral(" was changed by ") + info->modifiedBy +
                 QStringLiteral(" at ") + InfoStore::dateText(info->modified) +
                 QStringLiteral(" since you opened it. ") + compared + question);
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
    switch (askAbout(db, kind, key, name, found, QStringLiteral("Delete it anyway?"), &opened)) {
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
    // The stamp the failed write checked against: what the other user changed is what came after.
    EditStamp checked = opened;
    for (; saved.outcome != StampedSave::Outcome::Saved;
         checked = saved.stamp, saved = write(saved.stamp)) {
        switch (askAbout(db, kind, key, name, saved,
                         QStringLiteral("Save your changes over theirs?"), &checked)) {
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
