#pragma once

#include <QSaveFile>
#include <QString>

// A file replaced whole or not at all: written to a temporary file beside it and renamed over
// it by commit(). A failure leaves the old file exactly as it was and keeps the system's
// reason ("No space left on device"). QSaveFile alone can report a commit as done when its
// last flush failed, so every step is checked here before the rename.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Unbuffered suits a writer that hands over large blocks; Buffered one that writes many
    // small pieces through device() (the PDF writer). Either way commit() finds every failure.
    enum class Buffering { None, Buffered };
    bool open(Buffering buffering = Buffering::None);
    // For a writer that takes a device; its failures are kept by the device and reported by
    // commit().
    QIODevice* device() { return &m_file; }
    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes, has the system store the data (a delayed "No space left on device" shows there)
    // and renames the written file over the target; false (and the target untouched) on
    // failure.
    bool commit();
    // A write through device() failed already (commit() then says why).
    bool writeFailed() const { return m_failed || m_file.error() != QFileDevice::NoError; }
    // Why the last step failed.
    QString errorString() const { return m_error; }

private:
    bool failed(int savedErrno);

    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};
