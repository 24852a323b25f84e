#include "AutomationCopy.h"

#include "AutomationSession.h"
#include "common/NameRule.h"
#include "common/ReferenceStore.h"
#include "cycles/CycleStore.h"
#include "data/Globals.h"
#include "data/NameLock.h"
#include "data/Values.h"
#include "dialogs/ReportStore.h"
#include "keywords/KeywordStore.h"
#include "processes/ProcessStore.h"
#include "schedules/ScheduleStore.h"

namespace AutomationCopy {

namespace {

using AutomationSession::Refused;

// The name boxes of the three editors take at most this many characters.
constexpr int kNameLimit = 32;

const char* word(Kind kind)
{
    switch (kind) {
    case Kind::Process:
        return "process";
    case Kind::Cycle:
        return "cycle";
    case Kind::Schedule:
        break;
    }
    return "schedule";
}

// What the editor refuses before its Save As runs: a name its rule refuses (empty, blanks,
// control characters), with the editor's own message, and more characters (code points) than
// the box lets a user type.
void checkNameAsTyped(Kind kind, const QString& newName, const QString& what)
{
    if (const QString refused = NameRule::refusal(newName, what); !refused.isEmpty())
        throw Refused{refused};
    const qsizetype length = newName.toUcs4().size();
    if (length > kNameLimit)
        throw Refused{QStringLiteral("%1 is too long for a %2 name: it has %3 characters, a name "
                                     "at most %4.")
                          .arg(NameRule::shown(newName), QLatin1String(word(kind)),
                               QString::number(length), QString::number(kNameLimit))};
}

QString alreadyExists(const QString& name)
{
    return NameRule::taken(name);
}

// The editor's status list shows a stored status only when it lists it with a name; otherwise
// its Save As asks for one.
void requireStatusShown(Db& db, int statusKey)
{
    for (const NamedKey& s : ReferenceStore::statuses(db)) {
        if (s.key == statusKey) {
            if (s.name.isEmpty())
                break;
            return;
        }
    }
    throw Refused{QStringLiteral("Status field is required")};
}

// The editor shows a NULL reference of a process as the error of reading it.
int required(const std::optional<int>& key)
{
    if (!key)
        throw DbError(QStringLiteral("Invalid use of Null"));
    return *key;
}

int copyProcess(Globals& g, int source, const QString& newName)
{
    Db& db = g.repo();
    ProcessStore::Header h;
    try {
        const ProcessStore::Stored p = ProcessStore::load(db, source);
        h.description = p.description; // an empty one stays empty, as Save As writes it
        h.roleKey = required(p.roleKey);
        h.statusKey = required(p.statusKey);
        h.dependencyKey = required(p.dependencyKey);
        h.startStateKey = required(p.startStateKey);
        h.ownerKey = required(p.ownerKey);
        h.requirementKey = required(p.requirementKey);
        h.type = p.type;
        h.automated = p.automated;
        h.recordKey = p.recordKey;
        h.data = p.data;
    } catch (const DbError& e) {
        throw Refused{QStringLiteral("Error while opening Process : ") + e.message()};
    }
    h.name = newName;

    const QString saveError = QStringLiteral("Error while saving process As: ");
    checkNameAsTyped(Kind::Process, newName, QStringLiteral("Process"));
    requireStatusShown(db, h.statusKey);
    try {
        // Any process of any version counts, the source included.
        if (ProcessStore::nameUsed(db, newName))
            throw Refused{alreadyExists(newName)};
        return ProcessStore::saveAs(db, source, h, g.CurrentVersionKey, g.CurrentUserKey,
                                    Values::now());
    } catch (const NameTaken& taken) {
        // Another run took it since the check above: the copy's lock found it.
        throw Refused{alreadyExists(taken.name())};
    } catch (const SaveAsError& e) {
        const QString prefix =
            e.step() == SaveAsStep::Contents   ? QStringLiteral("Error while copying steps: ")
            : e.step() == SaveAsStep::Keywords ? QStringLiteral("Error while copying Keywords: ")
                                               : saveError;
        throw Refused{prefix + e.message()};
    } catch (const DbError& e) {
        throw Refused{saveError + e.message()};
    }
}

// The keyword keys the editor lists for a cycle or schedule after opening it.
QVector<int> assignedKeywords(Globals& g, KeywordStore::Owner owner, int key)
{
    QVector<int> keys;
    for (const auto& a : KeywordStore::fill(g.repo(), owner, key, g.CurrentAppKey).selected)
        keys.push_back(a.keywordKey);
    return keys;
}

int copyCycle(Globals& g, int source, const QString& newName)
{
    Db& db = g.repo();
    CycleStore::Cycle c;
    QVector<int> keywords;
    try {
        c = CycleStore::read(db, source);
        keywords = assignedKeywords(g, KeywordStore::Owner::Cycle, source);
        CycleStore::sequence(db, source);
    } catch (const DbError& e) {
        throw Refused{QStringLiteral("Error while opening Cycle : ") + e.message()};
    }
    c.name = newName;

    const QString saveError = QStringLiteral("Error while saving Cycle As: ");
    checkNameAsTyped(Kind::Cycle, newName, QStringLiteral("Cycle"));
    try {
        // Any cycle of the version counts, the source included.
        if (CycleStore::nameTaken(db, newName, g.CurrentVersionKey))
            throw Refused{alreadyExists(newName)};
    } catch (const DbError& e) {
        throw Refused{saveError + e.message()};
    }
    requireStatusShown(db, c.statusKey);
    try {
        return CycleStore::saveAs(db, source, c, keywords, g.CurrentVersionKey, g.CurrentUserKey,
                                  Values::now());
    } catch (const NameTaken& taken) {
        throw Refused{alreadyExists(taken.name())};
    } catch (const SaveAsError& e) {
        const bool copyingProcesses =
            e.step() == SaveAsStep::Contents || e.step() == SaveAsStep::Commit;
        throw Refused{(copyingProcesses ? QStringLiteral("Error while copying Cycle Processes: ")
                                        : saveError) +
                      e.message()};
    }
}

int copySchedule(Globals& g, int source, const QString& newName)
{
    Db& db = g.repo();
    ScheduleStore::Schedule s;
    QVector<int> keywords;
    try {
        s = ScheduleStore::read(db, source);
        keywords = assignedKeywords(g, KeywordStore::Owner::Schedule, source);
        ScheduleStore::sequence(db, source);
    } catch (const DbError& e) {
        throw Refused{QStringLiteral("Error while opening Schedule : ") + e.message()};
    }
    // The editor shows a NULL description as a blank, and copies what it shows.
    s.description = s.description.value_or(QStringLiteral(" "));
    s.name = newName;

    const QString saveError = QStringLiteral("Error while saving Schedule As: ");
    checkNameAsTyped(Kind::Schedule, newName, QStringLiteral("Schedule"));
    requireStatusShown(db, s.statusKey);
    try {
        // Any schedule of the environment counts, the source included.
        if (ScheduleStore::nameTaken(db, newName, g.CurrentEnvironmentKey))
            throw Refused{alreadyExists(newName)};
        return ScheduleStore::saveAs(db, source, s, keywords, g.CurrentEnvironmentKey,
                                     g.CurrentUserKey, Values::now());
    } catch (const NameTaken& taken) {
        throw Refused{alreadyExists(taken.name())};
    } catch (const SaveAsError& e) {
        const bool copyingCycles =
            e.step() == SaveAsStep::Contents || e.step() == SaveAsStep::Commit;
        throw Refused{
            (copyingCycles ? QStringLiteral("Error while copying Schedule Cycles: ") : saveError) +
            e.message()};
    } catch (const DbError& e) {
        throw Refused{saveError + e.message()};
    }
}

} // namespace

void copy(Globals& g, Kind kind, const QString& name, const QString& newName, QTextStream& out)
{
    Db& db = g.repo();
    int source = 0;
    switch (kind) {
    case Kind::Process:
        source = ReportStore::processByName(db, g.CurrentVersionKey, name);
        break;
    case Kind::Cycle:
        source = ReportStore::cycleByName(db, g.CurrentVersionKey, name);
        break;
    case Kind::Schedule:
        source = ReportStore::scheduleByName(db, g.CurrentEnvironmentKey, name);
        break;
    }
    if (source == 0)
        throw Refused{kind == Kind::Schedule
                          ? QStringLiteral("No schedule of environment %1 is named \"%2\".")
                                .arg(g.CurrentEnvironmentKey)
                                .arg(name)
                          : QStringLiteral("No %1 of version %2 is named \"%3\".")
                                .arg(QLatin1String(word(kind)))
                                .arg(g.CurrentVersionKey)
                                .arg(name)};
    int copyKey = 0;
    switch (kind) {
    case Kind::Process:
        copyKey = copyProcess(g, source, newName);
        break;
    case Kind::Cycle:
        copyKey = copyCycle(g, source, newName);
        break;
    case Kind::Schedule:
        copyKey = copySchedule(g, source, newName);
        break;
    }
    out << "Copied the " << word(kind) << " \"" << name << "\" (key " << source << ") as \""
        << newName << "\" (key " << copyKey << ").\n";
}

} // namespace AutomationCopy
