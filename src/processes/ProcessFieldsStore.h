#pragma once

#include "data/EditStamp.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Db;

// Fields set on many processes at once, and the attribute filter of the process list. Every
// statement takes the whole set of processes as one bound value, so the number of statements
// does not grow with the number of processes.
namespace ProcessFieldsStore {

// A selected process as it was when it was chosen: Apply writes it only while it still carries
// that stamp.
struct Selected {
    int key = 0;
    QString name;
    EditStamp stamp;
    int requirementKey = 0; // as read: how many processes name it may change
};
using Selection = QVector<Selected>;

// The processes of these keys as stored now, in the order given; keys of no process are left
// out.
Selection read(Db& db, const QVector<int>& keys);

// The fields to set; an empty one stays as stored.
struct Fields {
    std::optional<int> statusKey;
    std::optional<int> roleKey;        // 0: none
    std::optional<int> ownerKey;       // 0: none
    std::optional<int> requirementKey; // 0: none
    std::optional<bool> automated;
    std::optional<int> addKeyword;    // a keyword key, added where it is missing
    std::optional<int> removeKeyword; // removed where it is assigned
    bool any() const
    {
        return statusKey || roleKey || ownerKey || requirementKey || automated || addKeyword ||
               removeKeyword;
    }
};

// Those of `selection` that another user changed or deleted since it was read, in its order.
Selection changedSince(Db& db, const Selection& selection);

// Sets `f` on every process of `selection`, with `userKey` and `now` as the last modifier and
// date, as a save writes them; nothing else of a row changes. One transaction: when a row no
// longer carries its stamp by then, nothing is written and the rows that moved are returned
// (empty when it was written). A database error rolls everything back and throws.
Selection apply(Db& db, const Selection& selection, const Fields& f, int userKey,
                const QDateTime& now);

// The keys of the version's processes of these names, by name (a name given twice counts once);
// names of no process of the version are left out. One statement.
QHash<QString, int> processesNamed(Db& db, int versionKey, const QStringList& names);

// A reference by the name a list shows (a user by the ID they sign in with), for the command
// line; the first by key when names repeat; nullopt when none has it.
enum class Reference { Status, Role, UserId, Requirement, Keyword };
// `scopeKey`: the version of a requirement, the application of a keyword.
std::optional<int> keyNamed(Db& db, Reference kind, const QString& name, int scopeKey = 0);

// The attribute filter of the process list: each condition left empty lets every process
// through.
struct Filter {
    std::optional<int> statusKey;
    std::optional<int> ownerKey; // 0: none
    std::optional<int> roleKey;  // 0: none
    std::optional<int> keywordKey;
    std::optional<int> requirementKey; // 0: none
    std::optional<bool> automated;
    bool stateOnly = false;     // state processes only
    bool inNoCycle = false;     // in no existing cycle
    bool noRequirement = false; // names no requirement that exists
    bool any() const
    {
        return statusKey || ownerKey || roleKey || keywordKey || requirementKey || automated ||
               stateOnly || inNoCycle || noRequirement;
    }
};
// The keys of the version's processes the filter lets through; one statement.
QVector<int> filtered(Db& db, int versionKey, const Filter& f);

} // namespace ProcessFieldsStore
