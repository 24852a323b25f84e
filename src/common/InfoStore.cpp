#include "common/InfoStore.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QLocale>
#include <QSqlQuery>

using namespace Values;

namespace {

struct Columns {
    const char* table;
    const char* key;
    const char* name;
    const char* description;
    const char* creator;
    const char* created;
    const char* modifier;
    const char* modified;
};

const Columns& columns(InfoStore::Kind kind)
{
    static const Columns process{"tProcess",
                                 "iProcessKey",
                                 "sProcessName",
                                 "mProcessDesc",
                                 "iProcessCreatorKey",
                                 "dProcessCreateDate",
                                 "iProcessLastModifierKey",
                                 "dProcessLastModifyDate"};
    static const Columns cycle{"tCycle",
                               "iCycleKey",
                               "sCycleName",
                               "mCycleDesc",
                               "iCycleCreatorKey",
                               "dCycleCreateDate",
                               "iCycleLastModifierKey",
                               "dCycleLastModifiedDate"};
    static const Columns schedule{"tSchedule",
                                  "iScheduleKey",
                                  "sScheduleName",
                                  "sScheduleDesc",
                                  "iScheduleCreatorKey",
                                  "dScheduleCreateDate",
                                  "iScheduleLastModifierKey",
                                  "dScheduleLastModifiedDate"};
    switch (kind) {
    case InfoStore::Kind::Process:
        return process;
    case InfoStore::Kind::Cycle:
        return cycle;
    default:
        return schedule;
    }
}

} // namespace

namespace InfoStore {

RecordInfo read(Db& db, Kind kind, int key)
{
    const Columns& c = columns(kind);
    // Left joins: a creator or modifier that matches no user still gives the row.
    const QString sql =
        QStringLiteral("SELECT r.%3, r.%4, cu.iUserKey, cu.sUserFirst, cu.sUserLast, r.%6, "
                       "mu.iUserKey, mu.sUserFirst, mu.sUserLast, r.%8 FROM %1 r "
                       "LEFT JOIN tUser cu ON cu.iUserKey = r.%5 "
                       "LEFT JOIN tUser mu ON mu.iUserKey = r.%7 WHERE r.%2 = ?")
            .arg(QLatin1String(c.table), QLatin1String(c.key), QLatin1String(c.name),
                 QLatin1String(c.description), QLatin1String(c.creator), QLatin1String(c.created),
                 QLatin1String(c.modifier), QLatin1String(c.modified));
    QSqlQuery q = db.exec(sql, {key});
    if (!q.next())
        throw DbError(noCurrentRecordMessage());
    RecordInfo info;
    info.name = textOr(q.value(0));
    info.description = textOr(q.value(1));
    info.createdBy = userName(q.value(2), q.value(3), q.value(4));
    info.created = dateTime(q.value(5));
    info.modifiedBy = userName(q.value(6), q.value(7), q.value(8));
    info.modified = dateTime(q.value(9));
    return info;
}

QString userName(const QVariant& userKey, const QVariant& first, const QVariant& last)
{
    if (isNull(userKey))
        return QStringLiteral("Unknown User");
    return textOr(first) + QLatin1Char(' ') + textOr(last);
}

QString dateText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    return QLocale().toString(value, QLocale::ShortFormat);
}

} // namespace InfoStore
