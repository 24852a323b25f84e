#include "carry/VersionCompare.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QMap>
#include <QStringList>

namespace VersionCompare {

namespace {

using Values::intOr;
using Values::textOr;

// What the comparison looks at of a process, as text.
struct ProcessFacts {
    QVector<QPair<QString, QString>> attributes;
};

const char* const kAttributes[] = {"status",         "role",           "owner",  "dependency",
                                   "starting state", "requirement",    "manual", "state process",
                                   "record layout",  "number of steps"};

QString userText(const QVariant& id, const QVariant& first, const QVariant& last)
{
    if (id.isNull())
        return QString();
    const QString name = (textOr(first) + QLatin1Char(' ') + textOr(last)).trimmed();
    return name.isEmpty() ? textOr(id) : name;
}

// Every process of a version by name, with its attributes as names: one statement.
QMap<QString, ProcessFacts> processes(Db& db, int versionKey)
{
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT p.sProcessName, s.sStatusName, r.sRoleName, u.sUserID, u.sUserFirst, "
                    "u.sUserLast, d.sProcessName, st.sProcessName, rq.sRequirementName, "
                    "p.bProcessIsAutomated, p.iProcessType, rc.sRecordName, p.iProcessRecordKey, "
                    "(SELECT COUNT(*) FROM tStepWindow w JOIN tStep t ON t.iStepWindowKey = "
                    "w.iStepWindowKey WHERE w.iStepWindowProcessKey = p.iProcessKey) "
                    "FROM tProcess p "
                    "LEFT JOIN tStatus s ON s.iStatusKey = p.iProcessStatusKey "
                    "LEFT JOIN tRole r ON r.iRoleKey = p.iProcessRoleKey "
                    "LEFT JOIN tUser u ON u.iUserKey = p.iProcessOwnerKey "
                    "LEFT JOIN tProcess d ON d.iProcessKey = p.iProcessDependencyKey "
                    "LEFT JOIN tProcess st ON st.iProcessKey = p.iProcessStartStateKey "
                    "LEFT JOIN tRequirement rq ON rq.iRequirementKey = p.iProcessRequirementKey "
                    "LEFT JOIN tRecord rc ON rc.iRecordKey = p.iProcessRecordKey "
                    "WHERE p.iProcessVerKey = ? ORDER BY p.sProcessName, p.iProcessKey"),
                {versionKey});
    QMap<QString, ProcessFacts> out;
    while (q.next()) {
        const QString name = textOr(q.value(0));
        if (out.contains(name))
            continue; // a repeated name: the first one stands for it
        const int layout = intOr(q.value(12));
        const QString layoutText =
            layout == 0 ? QString()
                        : (q.value(11).isNull() ? QStringLiteral("key %1").arg(layout)
                                                : textOr(q.value(11)));
        const QStringList values{
            textOr(q.value(1)),
            textOr(q.value(2)),
            userText(q.value(3), q.value(4), q.value(5)),
            textOr(q.value(6)),
            textOr(q.value(7)),
            textOr(q.value(8)),
            Values::flag(q.value(9), true) ? QStringLiteral("no") : QStringLiteral("yes"),
            intOr(q.value(10)) == 1 ? QStringLiteral("yes") : QStringLiteral("no"),
            layoutText,
            QString::number(intOr(q.value(13)))};
        ProcessFacts f;
        for (int i = 0; i < values.size(); ++i)
            f.attributes.push_back({QLatin1String(kAttributes[i]), values[i]});
        out.insert(name, f);
    }
    return out;
}

// Every cycle of a version by name with its sequence of process names: one statement.
QMap<QString, QStringList> cycles(Db& db, int versionKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT c.sCycleName, c.iCycleKey, cp.iCycleProcessKey, p.sProcessName, "
                       "cp.iProcessKey FROM tCycle c "
                       "LEFT JOIN tCycleProcess cp ON cp.iCycleKey = c.iCycleKey "
                       "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
                       "WHERE c.iCycleVerKey = ? "
                       "ORDER BY c.sCycleName, c.iCycleKey, cp.iProcessSequenceNum, "
                       "cp.iCycleProcessKey"),
        {versionKey});
    QMap<QString, QStringList> out;
    QMap<QString, int> keyOf;
    while (q.next()) {
        const QString name = textOr(q.value(0));
        const int key = q.value(1).toInt();
        if (keyOf.contains(name) && keyOf.value(name) != key)
            continue;
        keyOf.insert(name, key);
        QStringList& seq = out[name];
        if (q.value(2).isNull())
            continue;
        seq << (q.value(3).isNull() ? QStringLiteral("key %1").arg(intOr(q.value(4)))
                                    : textOr(q.value(3)));
    }
    return out;
}

QString positionText(const QStringList& seq, int i)
{
    return i < seq.size() ? QStringLiteral("%1: %2").arg(i + 1).arg(seq[i])
                          : QStringLiteral("%1 positions").arg(seq.size());
}

template <typename T>
void onlyIn(QVector<Difference>& out, const QString& kind, const QMap<QString, T>& in,
            const QMap<QString, T>& other, bool first)
{
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        if (!other.contains(it.key()))
            out.push_back(
                {kind, it.key(),
                 first ? QStringLiteral("only in the first") : QStringLiteral("only in the second"),
                 first ? QStringLiteral("yes") : QString(),
                 first ? QString() : QStringLiteral("yes")});
}

} // namespace

QVector<Difference> compare(Db& db, int firstVersionKey, int secondVersionKey)
{
    QVector<Difference> out;
    const auto p1 = processes(db, firstVersionKey);
    const auto p2 = processes(db, secondVersionKey);
    const QString process = QStringLiteral("process");
    onlyIn(out, process, p1, p2, true);
    onlyIn(out, process, p2, p1, false);
    for (auto it = p1.cbegin(); it != p1.cend(); ++it) {
        const auto other = p2.constFind(it.key());
        if (other == p2.cend())
            continue;
        for (int i = 0; i < it->attributes.size(); ++i)
            if (it->attributes[i].second != other->attributes[i].second)
                out.push_back({process, it.key(), it->attributes[i].first, it->attributes[i].second,
                               other->attributes[i].second});
    }
    const auto c1 = cycles(db, firstVersionKey);
    const auto c2 = cycles(db, secondVersionKey);
    const QString cycle = QStringLiteral("cycle");
    onlyIn(out, cycle, c1, c2, true);
    onlyIn(out, cycle, c2, c1, false);
    for (auto it = c1.cbegin(); it != c1.cend(); ++it) {
        const auto other = c2.constFind(it.key());
        if (other == c2.cend() || *it == *other)
            continue;
        // The first position where they part, or the length when one is the other's start.
        int i = 0;
        while (i < it->size() && i < other->size() && it->at(i) == other->at(i))
            ++i;
        out.push_back({cycle, it.key(), QStringLiteral("sequence"), positionText(*it, i),
                       positionText(*other, i)});
    }
    return out;
}

QString reportHtml(const QVector<Difference>& differences, const QString& firstText,
                   const QString& secondText)
{
    QString html = QStringLiteral("<h2>Version Comparison</h2><p>First: %1<br>Second: %2</p>")
                       .arg(firstText.toHtmlEscaped(), secondText.toHtmlEscaped());
    if (differences.isEmpty())
        return html + QStringLiteral("<p>The versions hold the same processes and cycles.</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                           "<tr><th>Kind</th><th>Name</th><th>Difference</th><th>First</th>"
                           "<th>Second</th></tr>");
    for (const Difference& d : differences)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(d.kind.toHtmlEscaped(), d.name.toHtmlEscaped(), d.what.toHtmlEscaped(),
                         d.inFirst.toHtmlEscaped(), d.inSecond.toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

} // namespace VersionCompare
