#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder whose file system can be made full. Where the test may mount one (root on a normal
// machine), it is a small tmpfs of its own and full() fills it; elsewhere full() makes every
// write past the files' present sizes fail, through the process's file-size limit (the
// reason is then "File too large"). Either way writes fail inside the system's calls, as on a
// real full disk.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Leaves no room for anything more than `spareBytes`.
    void fill(qint64 spareBytes = 0);
    // Room again.
    void free();
    // The system's text for a write that does not fit.
    QString reason() const;
    bool isTmpfs() const { return m_mounted; }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    bool m_mounted = false;
    bool m_limited = false;
};
