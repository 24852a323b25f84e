#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {
constexpr qint64 kSize = 2 * 1024 * 1024;
const char* kFiller = "filler";

rlimit g_saved{};
} // namespace

FullDisk::FullDisk()
{
    if (!m_dir.isValid())
        return;
    m_valid = true;
    const int rc = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                      QStringLiteral("-o"), QStringLiteral("size=%1").arg(kSize),
                                      QStringLiteral("tarsel-full"), m_dir.path()});
    m_mounted = rc == 0;
}

FullDisk::~FullDisk()
{
    free();
    if (m_mounted) {
        QDir(m_dir.path()).removeRecursively();
        QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
}

void FullDisk::fill(qint64 spareBytes)
{
    if (m_mounted) {
        QFile filler(filePath(QLatin1String(kFiller)));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        const QByteArray byte(1, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(byte) == 1) {
        }
        filler.close();
        if (spareBytes > 0)
            filler.resize(qMax<qint64>(0, filler.size() - spareBytes));
        return;
    }
    // No mount here: cap the size of any file written at the largest there is now.
    qint64 largest = 0;
    for (const QFileInfo& f : QDir(m_dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
        largest = qMax(largest, f.size());
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &g_saved);
    rlimit capped = g_saved;
    capped.rlim_cur = rlim_t(largest + spareBytes);
    setrlimit(RLIMIT_FSIZE, &capped);
    m_limited = true;
}

void FullDisk::free()
{
    if (m_mounted)
        QFile::remove(filePath(QLatin1String(kFiller)));
    if (m_limited) {
        setrlimit(RLIMIT_FSIZE, &g_saved);
        m_limited = false;
    }
}

QString FullDisk::reason() const
{
    return QString::fromLocal8Bit(std::strerror(m_mounted ? ENOSPC : EFBIG));
}
