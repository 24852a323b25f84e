#include "data/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

AtomicFile::AtomicFile(const QString& path)
    : m_file(path)
{
    m_file.setDirectWriteFallback(false);
}

// Without a commit the temporary file is removed.
AtomicFile::~AtomicFile() = default;

bool AtomicFile::failed(int savedErrno)
{
    // Qt's text is the system's reason where it kept one; some paths leave "Unknown error".
    QString reason = m_file.errorString();
    if ((reason.isEmpty() || reason == QLatin1String("Unknown error")) && savedErrno != 0)
        reason = QString::fromLocal8Bit(std::strerror(savedErrno));
    m_error = reason.isEmpty() ? QStringLiteral("The file could not be written.") : reason;
    m_failed = true;
    m_file.cancelWriting();
    return false;
}

bool AtomicFile::open(Buffering buffering)
{
    errno = 0;
    // Unbuffered: each write reaches the system at once, so its error is the one reported.
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (buffering == Buffering::None)
        mode |= QIODevice::Unbuffered;
    if (!m_file.open(mode))
        return failed(errno);
    return true;
}

bool AtomicFile::write(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    errno = 0;
    if (size > 0 && m_file.write(data, size) != size)
        return failed(errno);
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed)
        return false;
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return failed(errno);
    // QSaveFile syncs too, but takes no notice of a failure there.
    errno = 0;
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const int saved = errno;
        m_error = QString::fromLocal8Bit(std::strerror(saved));
        m_failed = true;
        m_file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        const int saved = errno;
        QString reason = m_file.errorString();
        if ((reason.isEmpty() || reason == QLatin1String("Unknown error")) && saved != 0)
            reason = QString::fromLocal8Bit(std::strerror(saved));
        m_error = reason;
        m_failed = true;
        return false;
    }
    return true;
}
