#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. It carries the database's own message, which the
// handlers show after their fixed prefix.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// What reading a row that is not there reports: a partner row another user deleted, say.
inline QString noCurrentRecordMessage()
{
    return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                          "Requested operation requires a current record.");
}
