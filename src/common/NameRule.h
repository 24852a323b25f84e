#pragma once

#include <QString>

// What a name of a process, cycle, schedule or requirement may be, in every editor, the
// requirements grid and tarsel-admin alike. Empty, or blanks alone, it shows as an empty entry
// nobody can tell from another; a line break, TAB or other control character cannot stand on
// one line of a list, nor in the requirements file.
namespace NameRule {

// Why `name` cannot be stored, in the words shown to the user, or an empty text when it can.
// `what` names the kind of record as the messages do ("Process", "Requirement"): an empty name
// or one of blanks alone gives "<what> name cannot be blank".
QString refusal(const QString& name, const QString& what);

// The refusal of a name another record of its scope holds: "<name> already exists - please
// choose another name".
QString taken(const QString& name);

// How a message quotes a name it refuses: at most its first 40 characters, then "...", with
// control characters shown as visible symbols so the message keeps to one line.
QString shown(const QString& name);

} // namespace NameRule
