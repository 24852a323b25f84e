#include "TableData.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstdio>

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
    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int) {
        out = raw.toLongLong();
        return true;
    }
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

// Digits at [at, at + n) of s as a number; -1 when any is no digit.
int digits(QStringView s, qsizetype at, int n)
{
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const QChar c = s[at + k];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// "yyyy-MM-dd", then optionally " HH:mm", ":ss" and a fraction (a "T" may stand for the
// space), read by hand: this runs for every date of a copy.
bool parseDateTime(QStringView s, QDate& date, QTime& time)
{
    s = s.trimmed();
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
        return false;
    date = QDate(y, mo, d);
    time = QTime(0, 0);
    if (s.size() == 10)
        return date.isValid();
    if (s[10] != QLatin1Char(' ') && s[10] != QLatin1Char('T'))
        return false;
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2);
    if (h < 0 || mi < 0 || s[13] != QLatin1Char(':'))
        return false;
    int sec = 0, ms = 0;
    qsizetype at = 16;
    if (at < s.size()) {
        if (s[at] != QLatin1Char(':') || (sec = digits(s, at + 1, 2)) < 0)
            return false;
        at += 3;
        if (at < s.size()) {
            if (s[at] != QLatin1Char('.') || at + 1 >= s.size() || s.size() - at - 1 > 9)
                return false;
            int scale = 100;
            for (qsizetype k = at + 1; k < s.size(); ++k, scale /= 10) {
                const int digit = digits(s, k, 1);
                if (digit < 0)
                    return false;
                ms += digit * scale; // beyond milliseconds the digits add 0
            }
        }
    }
    time = QTime(h, mi, sec, ms);
    return date.isValid() && time.isValid();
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
    } else if (!parseDateTime(raw.toString(), date, time)) {
        return false;
    }
    if (!date.isValid() || !time.isValid() || date.year() < 1000 || date.year() > 9999)
        return false;
    // Years before 1000 or after 9999 do not fit the four digits every reader expects.
    char buffer[24] = "0000-00-00 00:00:00.000";
    const auto put = [&buffer](int at, int value, int width) {
        for (int k = width - 1; k >= 0; --k, value /= 10)
            buffer[at + k] = char('0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    put(20, time.msec(), 3);
    out = QString::fromLatin1(buffer, 23);
    return true;
}

} // namespace

bool canonicalDecimal(const QString& text, QString& out)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    QString whole, fraction;
    bool point = false, anyDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anyDigit = true;
            if (point)
                fraction += c;
            else if (!(whole.isEmpty() && c == QLatin1Char('0')))
                whole += c;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    out = (negative && !zero ? QStringLiteral("-") : QString()) + whole;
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

quint64 Checksum::textsHash(const QVector<QByteArray>& texts)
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
    for (const QByteArray& text : texts) {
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

quint64 Checksum::rowHash(const Table& table, const Row& row)
{
    QVector<QByteArray> texts(row.size());
    for (int i = 0; i < row.size(); ++i)
        texts[i] = canonical(table.columns[i].kind, row[i]);
    return textsHash(texts);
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
