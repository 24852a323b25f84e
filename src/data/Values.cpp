#include "data/Values.h"

#include <QMetaType>

namespace Values {

int column(const QSqlQuery& q, const char* name)
{
    const int i = q.record().indexOf(QLatin1String(name));
    if (i < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to "
                                     "the requested name or ordinal: %1")
                          .arg(QLatin1String(name)));
    return i;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

int requireInt(const QVariant& v)
{
    if (isNull(v))
        throw DbError(QStringLiteral("Invalid use of Null"));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok) {
        // Some drivers hand integers over as text or as doubles.
        const double d = v.toDouble(&ok);
        if (ok)
            return static_cast<int>(d);
        throw DbError(QStringLiteral("Type mismatch"));
    }
    return n;
}

QString requireText(const QVariant& v)
{
    if (isNull(v))
        throw DbError(QStringLiteral("Invalid use of Null"));
    return v.toString();
}

int intOr(const QVariant& v, int fallback)
{
    return isNull(v) ? fallback : requireInt(v);
}

QString textOr(const QVariant& v, const QString& fallback)
{
    return isNull(v) ? fallback : v.toString();
}

bool flag(const QVariant& v, bool nullValue)
{
    if (isNull(v))
        return nullValue;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("yes") ||
            s == QLatin1String("y"))
            return true;
        if (s == QLatin1String("f") || s == QLatin1String("false") || s == QLatin1String("no") ||
            s == QLatin1String("n") || s.isEmpty())
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    return v.toBool();
}

QDateTime dateTime(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        s.replace(QLatin1Char(' '), QLatin1Char('T'));
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
    }
    return dt;
}

QDateTime now()
{
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

} // namespace Values
