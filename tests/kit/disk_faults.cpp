/*
 * Builds a temporary folder where saves fail, as a disk with no space or as a folder or file that
 * takes no writes, plus two small byte helpers for tests. As root, the constructor tries to mount
 * a 4 MB tmpfs over the folder, because root writes through permission bits. make then fills that
 * mount or remounts it read-only. Without the mount, it lowers the process's file size limit or
 * sets permission bits instead. how, system_reason and leftovers report on the fault make
 * recorded, and make_room or the destructor undo what it changed.
 */
#include "disk_faults.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace testkit {

FaultyFolder::FaultyFolder()
{
    // Without root, the permission and size-limit faults work unaided, so no mount is tried.
    if (::geteuid() != 0)
        return;
    // Root writes through permission bits, so its faults need the mount: a
    // mount that fails once is tried again before the fault is given up.
    for (int attempt = 0; attempt < 5 && !m_mounted; ++attempt) {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=4m") == 0;
        if (!m_mounted) {
            m_mount_error = errno;
            QThread::msleep(20);
        }
    }
}

FaultyFolder::~FaultyFolder()
{
    // The old size limit comes back before the folder goes, so the removal of its files is not
    // bound by the small limit.
    if (m_limited)
        ::setrlimit(RLIMIT_FSIZE, &m_old_limit);
    // Permissions are restored in the body, before the QTemporaryDir member removes the folder; a
    // folder left at mode 0500 would keep its files from being deleted.
    if (!m_mounted)
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void FaultyFolder::add_rows(bool read_only_file)
{
    QTest::addColumn<int>("fault");
    QTest::newRow("full disk") << int(Fault::Full);
    QTest::newRow("read-only folder") << int(Fault::ReadOnlyFolder);
    if (read_only_file)
        QTest::newRow("read-only file") << int(Fault::ReadOnlyFile);
}

bool FaultyFolder::make(Fault fault, const QString &name, const QByteArray &earlier)
{
    m_fault = fault;
    m_name = name;
    // The earlier file is written before any fault is made, so the fault never stops it from being
    // written.
    QFile target(file(name));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(earlier) != earlier.size()
        || !target.flush())
        return false;
    target.close();
    const QByteArray dir = QFile::encodeName(m_dir.path());
    // As root without the mount a read-only fault would be none: the save
    // would succeed.
    if (::geteuid() == 0 && !m_mounted && fault == Fault::ReadOnlyFolder)
        return false;
    switch (fault) {
    case Fault::ReadOnlyFile:
        return target.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    case Fault::ReadOnlyFolder:
        if (m_mounted)
            return ::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        return QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    case Fault::Full:
        break;
    }
    if (m_mounted) {
        // Every block taken: the filler grows until the file system says no.
        QFile filler(file(".filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        // Whole 4096-byte blocks take most of the space; the single-byte loop after it takes the
        // remainder smaller than a block.
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }
    // No file grows past a few kilobytes (the write fails instead of a signal).
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old_limit) != 0)
        return false;
    // Only the soft limit drops, to 8192 bytes, and the hard limit stays, so the old limit can be
    // set again later.
    rlimit small = m_old_limit;
    small.rlim_cur = 8192;
    m_limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    return m_limited;
}

void FaultyFolder::make_room()
{
    QFile::remove(file(".filler"));
    if (m_limited)
        ::setrlimit(RLIMIT_FSIZE, &m_old_limit);
    m_limited = false;
}

QString FaultyFolder::how() const
{
    switch (m_fault) {
    case Fault::ReadOnlyFile: return QStringLiteral("file mode 0444");
    case Fault::ReadOnlyFolder:
        if (::geteuid() == 0 && !m_mounted)
            return QStringLiteral("no tmpfs mount for root: ") + QString::fromLocal8Bit(std::strerror(m_mount_error));
        return m_mounted ? QStringLiteral("tmpfs remounted read-only") : QStringLiteral("folder mode 0500");
    case Fault::Full: break;
    }
    // Reached only for Fault::Full.
    return m_mounted ? QStringLiteral("filled tmpfs") : QStringLiteral("file size limit");
}

QString FaultyFolder::system_reason() const
{
    if (m_fault != Fault::Full)
        return QString();
    // A filled tmpfs reports ENOSPC, while a write past the file size limit reports EFBIG.
    return QString::fromLocal8Bit(std::strerror(m_mounted ? ENOSPC : EFBIG));
}

QStringList FaultyFolder::leftovers() const
{
    // Hidden entries are listed too, so dot-named files a failed save left behind are counted.
    QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(m_name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

QByteArray small_bmp()
{
    // A 4 by 4 solid image keeps the BMP a few dozen bytes long.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}
