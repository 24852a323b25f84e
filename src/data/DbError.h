#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. It carries the database's own message, which the
// handlers show after their fixed prefix.
class DbError : public std::runtime_error {
public:
    enum class Kind { Failed, ConnectionLost };

    explicit DbError(const QString& message, Kind kind = Kind::Failed)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_kind(kind)
    {
    }
    const QString& message() const { return m_message; }
    // The server went away or the database file is gone: only reconnecting helps.
    bool connectionLost() const { return m_kind == Kind::ConnectionLost; }

    // This error with a later failure of its error path added (a rollback or commit that
    // failed too): the error that started it stays the one shown first.
    DbError followedBy(const QString& step, const QString& laterMessage) const
    {
        if (laterMessage == m_message)
            return *this; // the same cause, said once
        return DbError(m_message + QStringLiteral(" (then the ") + step +
                           QStringLiteral(" failed too: ") + laterMessage + QLatin1Char(')'),
                       m_kind);
    }

private:
    QString m_message;
    Kind m_kind;
};

// What reading a row that is not there reports: a partner row another user deleted, say.
inline QString noCurrentRecordMessage()
{
    return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                          "Requested operation requires a current record.");
}
