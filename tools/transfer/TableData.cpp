#include "TableData.h"

#include <QDateTime>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace Transfer {

int Table::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

template <typename F> QString shortest(F value)
{
    // The shortest text that reads back as the same binary value.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

bool flagValue(const QVariant& raw, bool& out)
{
    switch (raw.typeId()) {
    case QMetaType::Bool:
        out = raw.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        out = raw.toDouble() != 0.0;
        return true;
    default:
        break;
    }
    const QString s = raw.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("t") || s == QLatin1String("true") ||
        s == QLatin1String("yes") || s == QLatin1String("y") || s == QLatin1String("-1")) {
        out = true;
        return true;
    }
    if (s == QLatin1String("0") || s == QLatin1String("f") || s == QLatin1String("false") ||
        s == QLatin1String("no") || s == QLatin1String("n")) {
        out = false;
        return true;
    }
    return false;
}

bool integerValue(const QVariant& raw, qlonglong& out)
{
    bool ok = false;
    if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float) {
        const double d = raw.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            out = qlonglong(d);
            return true;
        }
        return false;
    }
    if (raw.typeId() == QMetaType::Bool) {
        out = raw.toBool() ? 1 : 0;
        return true;
    }
    out = raw.toString().trimmed().toLongLong(&ok);
    if (ok)
        return true;
    // "12.0" from a driver that hands numbers over as text
    QString decimal;
    if (canonicalDecimal(raw.toString(), decimal) && !decimal.contains(QLatin1Char('.'))) {
        out = decimal.toLongLong(&ok);
        return ok;
    }
    return false;
}

bool dateTimeValue(const QVariant& raw, QString& out)
{
    // Date and time are read apart, never as one local QDateTime: a clock reading inside a
    // daylight-saving gap would move.
    QDate date;
    QTime time(0, 0);
    if (raw.typeId() == QMetaType::QDateTime) {
        date = raw.toDateTime().date();
        time = raw.toDateTime().time();
    } else if (raw.typeId() == QMetaType::QDate) {
        date = raw.toDate();
    } else {
        static const QRegularExpression pattern(QStringLiteral(
            R"(^\s*(\d{4}-\d\d-\d\d)(?:[T ](\d\d:\d\d(?::\d\d)?)(?:\.(\d{1,9}))?)?\s*$)"));
        const QRegularExpressionMatch m = pattern.match(raw.toString());
        if (!m.hasMatch())
            return false;
        date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (!m.captured(2).isEmpty()) {
            const QString clock = m.captured(2);
            time = QTime::fromString(clock, clock.size() == 5 ? QStringLiteral("HH:mm")
                                                              : QStringLiteral("HH:mm:ss"));
            const QString fraction = (m.captured(3) + QStringLiteral("000")).left(3);
            if (time.isValid())
                time = time.addMSecs(fraction.toInt());
        }
    }
    if (!date.isValid() || !time.isValid())
        return false;
    out = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
          time.toString(QStringLiteral("HH:mm:ss.zzz"));
    // Years before 1000 or after 9999 do not fit the four digits every reader expects.
    return out.size() == 23;
}

} // namespace

bool canonicalDecimal(const QString& text, QString& out)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?)0*(\d*)(?:\.(\d*))?\s*$)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch() ||
        (m.captured(2).isEmpty() && m.captured(3).isEmpty() && !text.contains(QLatin1Char('0'))))
        return false;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    out = (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return true;
}

bool normalize(const Column& column, const QVariant& raw, QVariant& out, QString& error)
{
    if (raw.isNull() || !raw.isValid()) {
        out = QVariant();
        return true;
    }
    switch (column.kind) {
    case Kind::Boolean: {
        bool b = false;
        if (!flagValue(raw, b))
            break;
        out = b;
        return true;
    }
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt: {
        qlonglong v = 0;
        if (!integerValue(raw, v))
            break;
        const qlonglong limit = column.kind == Kind::SmallInt  ? 32767
                                : column.kind == Kind::Integer ? 2147483647LL
                                                               : 0;
        // Jet's byte is 0..255 and fits a 16-bit column as well.
        if (limit != 0 && (v > limit || v < -limit - 1)) {
            error = QStringLiteral("%1 does not fit a %2 column").arg(v).arg(kindName(column));
            return false;
        }
        out = v;
        return true;
    }
    case Kind::Single: {
        bool ok = false;
        const float f =
            raw.typeId() == QMetaType::Float ? raw.toFloat() : float(raw.toString().toDouble(&ok));
        if (raw.typeId() != QMetaType::Float && raw.typeId() != QMetaType::Double && !ok)
            break;
        out = raw.typeId() == QMetaType::Double ? float(raw.toDouble()) : f;
        return true;
    }
    case Kind::Double: {
        bool ok = true;
        const double d = raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float
                             ? raw.toDouble()
                             : raw.toString().toDouble(&ok);
        if (!ok)
            break;
        out = d;
        return true;
    }
    case Kind::Decimal: {
        QString text;
        if (raw.typeId() == QMetaType::Double)
            text = shortest(raw.toDouble());
        else
            text = raw.toString();
        QString canon;
        if (!canonicalDecimal(text, canon))
            break;
        out = canon;
        return true;
    }
    case Kind::Text:
    case Kind::Memo:
        out = raw.typeId() == QMetaType::QByteArray ? QString::fromUtf8(raw.toByteArray())
                                                    : raw.toString();
        return true;
    case Kind::DateTime: {
        QString text;
        if (!dateTimeValue(raw, text))
            break;
        out = text;
        return true;
    }
    case Kind::Binary:
        out = raw.toByteArray();
        return true;
    }
    QString shown = raw.toString();
    if (shown.size() > 60)
        shown = shown.left(57) + QStringLiteral("...");
    error = QStringLiteral("'%1' is no %2 value").arg(shown, kindName(column));
    return false;
}

QByteArray canonical(Kind kind, const QVariant& value)
{
    if (!value.isValid())
        return QByteArrayLiteral("\x01N");
    switch (kind) {
    case Kind::Boolean:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt:
        return QByteArray::number(value.toLongLong());
    case Kind::Single:
        return shortest(value.toFloat()).toLatin1();
    case Kind::Double:
        return shortest(value.toDouble()).toLatin1();
    case Kind::Binary:
        return value.toByteArray().toHex();
    case Kind::Decimal:
    case Kind::Text:
    case Kind::Memo:
    case Kind::DateTime:
        return value.toString().toUtf8();
    }
    return {};
}

QString display(Kind kind, const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    QString text = QString::fromUtf8(canonical(kind, value));
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    if (kind == Kind::Text || kind == Kind::Memo || kind == Kind::DateTime)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

quint64 Checksum::rowHash(const Table& table, const Row& row)
{
    // FNV-1a over each value's text with its length in front (so values cannot run into one
    // another), then a final mix so that the sum over rows spreads well.
    quint64 h = 1469598103934665603ULL;
    const auto feed = [&h](const char* p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            h ^= quint8(p[i]);
            h *= 1099511628211ULL;
        }
    };
    for (int i = 0; i < row.size(); ++i) {
        const QByteArray text = canonical(table.columns[i].kind, row[i]);
        const quint32 n = quint32(text.size());
        feed(reinterpret_cast<const char*>(&n), sizeof n);
        feed(text.constData(), text.size());
    }
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

void Checksum::add(const Table& table, const Row& row)
{
    ++m_rows;
    m_sum += rowHash(table, row);
}

QString Checksum::text() const
{
    return QStringLiteral("%1").arg(m_sum, 16, 16, QLatin1Char('0'));
}

QString kindName(const Column& column)
{
    switch (column.kind) {
    case Kind::Boolean:
        return QStringLiteral("yes/no");
    case Kind::SmallInt:
        return QStringLiteral("16-bit integer");
    case Kind::Integer:
        return QStringLiteral("32-bit integer");
    case Kind::BigInt:
        return QStringLiteral("64-bit integer");
    case Kind::Single:
        return QStringLiteral("single");
    case Kind::Double:
        return QStringLiteral("double");
    case Kind::Decimal:
        return QStringLiteral("decimal(%1,%2)").arg(column.precision).arg(column.scale);
    case Kind::Text:
        return column.length > 0 ? QStringLiteral("text(%1)").arg(column.length)
                                 : QStringLiteral("text");
    case Kind::Memo:
        return QStringLiteral("memo");
    case Kind::DateTime:
        return QStringLiteral("date/time");
    case Kind::Binary:
        return QStringLiteral("binary");
    }
    return {};
}

} // namespace Transfer
