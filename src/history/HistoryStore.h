#pragma once

#include "history/ChangeLog.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Db;

// Reading the change history back: the lines of one record, or of everything since a date,
// newest first.
namespace HistoryStore {

// One line: a field change, or a change that names no field (a deletion, say).
struct Line {
    int changeKey = 0;
    QDateTime when;
    QString who; // "Unknown User" when the user row is gone
    ChangeLog::Kind kind = ChangeLog::Kind::Process;
    int recordKey = 0;
    QString recordName; // as it was at the change
    int versionKey = 0;
    QString action;
    QString column;             // empty for a change without fields
    QString oldValue, newValue; // as stored; NULL reads as empty
    QString oldShown, newShown; // as a person reads them
};

struct Filter {
    std::optional<ChangeLog::Kind> kind;
    std::optional<int> recordKey;
    std::optional<int> versionKey;
    QDateTime since; // invalid: from the first
};

// The lines the filter lets through, newest change first, a change's fields in their order.
void each(Db& db, const Filter& filter, const std::function<void(const Line&)>& line);
QVector<Line> lines(Db& db, const Filter& filter);

// The keys a name had in the history (as its last logged name), newest first: how a record
// that was renamed or deleted is found by name.
QVector<int> keysNamed(Db& db, ChangeLog::Kind kind, const QString& name,
                       std::optional<int> versionKey);

// The records of that kind with that name now (in the version, when given), and those whose
// last logged name it was (renamed or deleted since), each once: stored ones first.
QVector<int> recordsNamed(Db& db, ChangeLog::Kind kind, const QString& name,
                          std::optional<int> versionKey);

// "Status" for iProcessStatusKey: the column as the editors label it.
QString columnLabel(const QString& column);
// "Changed: Status": what a line shows in the What column.
QString whatText(const Line& line);

// The first line of a record's history page when the record's stored stamp is newer than the
// last change logged for it: "Changed outside Tarsel by <first last> at <date and time>".
// Empty when it is not, or nothing is logged for it (processes, cycles, schedules).
QString outsideChangeLine(Db& db, ChangeLog::Kind kind, int recordKey);

// What the page says where the history is not kept.
QString notKeptText();

// The fields other users changed in a record after `since` (its stamp when the editor opened
// it), oldest change first, a column once with its newest value: what a conflict question
// compares with the user's own values.
struct Theirs {
    QString column;
    QString shown; // their value, as shown
    QString who;
    QDateTime when;
};
QVector<Theirs> changedSince(Db& db, ChangeLog::Kind kind, int recordKey, const QDateTime& since,
                             int exceptUserKey);

// The sentence a conflict question adds when the history holds the other users' changes since
// `opened` (the date of the stamp the editor opened the record with): each field they changed,
// their value, and the user's own where the save that found the conflict meant to write one.
// Empty without such changes.
QString comparison(Db& db, ChangeLog::Kind kind, int recordKey, const QDateTime& opened);

} // namespace HistoryStore
