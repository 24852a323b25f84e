#pragma once

#include "data/DbError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// Reading columns the way every engine may have stored them: a flag as 0/1, true/false or
// "1"/"0"; a date as a timestamp or ISO text. Where a value is required, NULL is the error
// the original runtime raised.
namespace Values {

// Index of a column by name, ignoring case (PostgreSQL answers in lower case). Throws when the
// column is missing, naming it.
int column(const QSqlQuery& q, const char* name);

// Required values: NULL throws DbError("Invalid use of Null").
int requireInt(const QVariant& v);
QString requireText(const QVariant& v);

// Optional values: NULL gives the fallback.
int intOr(const QVariant& v, int fallback = 0);
QString textOr(const QVariant& v, const QString& fallback = QString());
bool flag(const QVariant& v, bool nullValue = false);
bool isNull(const QVariant& v);
QDateTime dateTime(const QVariant& v); // invalid when NULL or unreadable

// The client's local time, to the second, as every editor stores it.
QDateTime now();

} // namespace Values
