#include "AutomationSet.h"

#include "AdminArguments.h"
#include "AutomationSession.h"
#include "data/Values.h"
#include "processes/ProcessFieldsStore.h"

#include <QSet>

namespace AutomationSet {

using AdminCli::UsageError;
using AutomationSession::Refused;
using ProcessFieldsStore::Reference;

const QString kUsage = QStringLiteral(
    "  set process NAME... --version KEY [--status S] [--role R] [--owner ID]\n"
    "       [--requirement NAME|--no-requirement] [--manual|--automated]\n"
    "       [--add-keyword K] [--remove-keyword K]\n"
    "      Tarsel's Set Fields: sets the fields given on every process NAME of the version\n"
    "      (a NAME \"-\" reads more names from standard input, one a line), with the user as\n"
    "      their last modifier, in one transaction; nothing else of them changes. --role and\n"
    "      --owner take \"None\" too. Refused, with nothing written, when a name is no process\n"
    "      of the version.\n");

QStringList valueOptions()
{
    return {QStringLiteral("version"),       QStringLiteral("status"),
            QStringLiteral("role"),          QStringLiteral("owner"),
            QStringLiteral("requirement"),   QStringLiteral("add-keyword"),
            QStringLiteral("remove-keyword")};
}

QStringList flags()
{
    return {QStringLiteral("no-requirement"), QStringLiteral("manual"),
            QStringLiteral("automated")};
}

namespace {

QStringList namesGiven(const AdminCli::Arguments& a, QTextStream& in)
{
    QStringList names;
    const QStringList given = a.positionals().mid(1);
    for (const QString& n : given) {
        if (n != QLatin1String("-")) {
            names << n;
            continue;
        }
        // A name is as it was typed: only the line's end goes.
        QString line;
        while (in.readLineInto(&line)) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                names << line;
        }
    }
    return names;
}

int referenceKey(Db& db, Reference kind, const QString& value, const QString& what, int scope,
                 bool noneAllowed)
{
    if (noneAllowed && value == QLatin1String("None"))
        return 0;
    const auto key = ProcessFieldsStore::keyNamed(db, kind, value, scope);
    if (!key)
        throw Refused{QStringLiteral("No %1 is named \"%2\"; nothing was set.").arg(what, value)};
    return *key;
}

} // namespace

int run(const AdminCli::Arguments& a, QTextStream& in, QTextStream& out)
{
    if (a.positional(0) != QLatin1String("process"))
        throw UsageError{
            QStringLiteral("set sets fields of processes, not '%1'.").arg(a.positional(0))};
    if (!a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("set process needs --version KEY.")};
    if (a.isSet(QStringLiteral("requirement")) && a.isSet(QStringLiteral("no-requirement")))
        throw UsageError{QStringLiteral("Give either --requirement NAME or --no-requirement.")};
    if (a.isSet(QStringLiteral("manual")) && a.isSet(QStringLiteral("automated")))
        throw UsageError{QStringLiteral("Give either --manual or --automated.")};
    bool anyField = a.isSet(QStringLiteral("no-requirement")) ||
                    a.isSet(QStringLiteral("manual")) || a.isSet(QStringLiteral("automated"));
    for (const QString& o : valueOptions().mid(1))
        anyField = anyField || a.isSet(o);
    if (!anyField)
        throw UsageError{QStringLiteral("set process needs a field to set.")};

    const QStringList names = namesGiven(a, in);
    if (names.isEmpty())
        throw UsageError{QStringLiteral("set process needs the names of the processes.")};

    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    Db& db = g->repo();

    const QHash<QString, int> found =
        ProcessFieldsStore::processesNamed(db, g->CurrentVersionKey, names);
    QStringList missing;
    QVector<int> keys;
    QSet<int> seen;
    for (const QString& n : names) {
        const auto it = found.constFind(n);
        if (it == found.constEnd()) {
            if (!missing.contains(n))
                missing << n;
        } else if (!seen.contains(*it)) {
            seen.insert(*it);
            keys << *it;
        }
    }
    if (!missing.isEmpty())
        throw Refused{QStringLiteral("No process of version %1 is named:\n  %2\nNothing was set.")
                          .arg(g->CurrentVersionKey)
                          .arg(missing.join(QStringLiteral("\n  ")))};

    ProcessFieldsStore::Fields f;
    if (a.isSet(QStringLiteral("status")))
        f.statusKey = referenceKey(db, Reference::Status, a.value(QStringLiteral("status")),
                                   QStringLiteral("status"), 0, false);
    if (a.isSet(QStringLiteral("role")))
        f.roleKey = referenceKey(db, Reference::Role, a.value(QStringLiteral("role")),
                                 QStringLiteral("role"), 0, true);
    if (a.isSet(QStringLiteral("owner")))
        f.ownerKey = referenceKey(db, Reference::UserId, a.value(QStringLiteral("owner")),
                                  QStringLiteral("user ID"), 0, true);
    if (a.isSet(QStringLiteral("requirement")))
        f.requirementKey =
            referenceKey(db, Reference::Requirement, a.value(QStringLiteral("requirement")),
                         QStringLiteral("requirement of the version"), g->CurrentVersionKey, false);
    if (a.isSet(QStringLiteral("no-requirement")))
        f.requirementKey = 0;
    if (a.isSet(QStringLiteral("manual")) || a.isSet(QStringLiteral("automated")))
        f.automated = a.isSet(QStringLiteral("automated"));
    if (a.isSet(QStringLiteral("add-keyword")))
        f.addKeyword =
            referenceKey(db, Reference::Keyword, a.value(QStringLiteral("add-keyword")),
                         QStringLiteral("keyword of the application"), g->CurrentAppKey, false);
    if (a.isSet(QStringLiteral("remove-keyword")))
        f.removeKeyword =
            referenceKey(db, Reference::Keyword, a.value(QStringLiteral("remove-keyword")),
                         QStringLiteral("keyword of the application"), g->CurrentAppKey, false);
    if (f.addKeyword && f.removeKeyword && *f.addKeyword == *f.removeKeyword)
        throw Refused{QStringLiteral("A keyword cannot be added and removed at once")};

    const ProcessFieldsStore::Selection selection = ProcessFieldsStore::read(db, keys);
    const ProcessFieldsStore::Selection moved =
        ProcessFieldsStore::apply(db, selection, f, g->CurrentUserKey, Values::now());
    if (!moved.isEmpty() || selection.size() != keys.size()) {
        QStringList changed;
        for (const auto& m : moved)
            changed << m.name;
        throw Refused{QStringLiteral("Another user changed or deleted processes meanwhile: %1. "
                                     "Nothing was set.")
                          .arg(changed.isEmpty() ? QStringLiteral("(deleted)")
                                                 : changed.join(QStringLiteral(", ")))};
    }
    out << "Set the fields on " << selection.size()
        << (selection.size() == 1 ? " process.\n" : " processes.\n");
    return 0;
}

} // namespace AutomationSet
