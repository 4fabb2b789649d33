#include "port_list.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSerialPortInfo>
#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

namespace {
QMutex g_mutex;
std::function<QStringList()> g_override;

// One watched directory as last read: its entries (see watched_entries)
// and what tells that they are still the same without reading them again.
struct Watched
{
    bool trusted = false;   // unchanged while its identity and time stay
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::string names;
};

// The system's list as last enumerated, with the watched entries seen just
// before; g_system_mutex guards it and lets one caller enumerate at a time.
struct Kept
{
    port_list::System system = port_list::default_system();
    bool valid = false;
    std::string entries;   // each directory's sorted
    std::string as_read;   // the same as the directories gave them
    std::vector<Watched> dirs;
    QStringList names;
};
QMutex g_system_mutex;

Kept &kept()
{
    static Kept k;
    return k;
}

// Whether a directory's modification time tells every entry that comes or
// goes: so on the file systems that device nodes and test directories live
// on. The kernel's own trees (sysfs, proc) do not keep it; they are read at
// every refresh.
bool keeps_modification_time(const char *path)
{
    struct statfs fs;
    if (statfs(path, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994:   // tmpfs, and devtmpfs behind /dev
    case 0x858458f6:   // ramfs
    case 0xEF53:       // ext2, ext3, ext4
    case 0x9123683E:   // btrfs
    case 0x58465342:   // xfs
        return true;
    default:
        return false;
    }
}

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry names of each watched directory in the order read, each name
// and each directory ended by a NUL (an unreadable one holds no names; a
// readable one holds at least "." and ".."); empty when no directory can be
// read, and then nothing tells a change. An unchanged directory reads in the
// same order, so sorting (most of a refresh's cost) is needed only when the
// order read differs from the last.
// A directory is read again only when its modification time (or the
// directory itself) changed since it was last read. File times move in
// coarse steps (a few milliseconds), so an entry that came in the same step
// as the last read would leave the time as it was: a directory changed less
// than a second before it was read is read again at the next refresh too.
std::string watched_entries(const QStringList &dirs, std::vector<Watched> &kept)
{
    kept.resize(size_t(dirs.size()));
    std::string all;
    bool any = false;
    for (int i = 0; i < dirs.size(); ++i) {
        Watched &w = kept[size_t(i)];
        const QByteArray path = QFile::encodeName(dirs.at(i));
        struct stat st;
        const bool found = ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (found && w.trusted && st.st_dev == w.device && st.st_ino == w.inode && same_time(st.st_mtim, w.modified)) {
            any = true;
            all += w.names;
            continue;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::string names;
        bool readable = false;
        if (DIR *d = opendir(path.constData())) {
            readable = true;
            while (const dirent *e = readdir(d))
                names.append(e->d_name).append(1, '\0');
            closedir(d);
        }
        names.append(1, '\0');
        // Only a directory found has a time to measure an age from.
        const long long age = found ? (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec)
                                    : 0;
        w.trusted = found && readable && age >= 1000000000LL && keeps_modification_time(path.constData());
        w.device = found ? st.st_dev : 0;
        w.inode = found ? st.st_ino : 0;
        w.modified = found ? st.st_mtim : timespec{};
        w.names = names;
        any = any || readable;
        all += names;
    }
    return any ? all : std::string();
}

// The same entries with each directory's names sorted.
std::string sorted_entries(const std::string &as_read)
{
    std::string all;
    std::vector<std::string> names;
    size_t at = 0;
    while (at < as_read.size()) {
        const size_t end = as_read.find('\0', at);
        if (end == at) {   // a directory ends
            std::sort(names.begin(), names.end());
            for (const std::string &name : names)
                all.append(name).append(1, '\0');
            all.append(1, '\0');
            names.clear();
        } else {
            names.emplace_back(as_read, at, end - at);
        }
        at = end + 1;
    }
    return all;
}

}

namespace port_list {

QStringList available()
{
    std::function<QStringList()> source;
    {
        QMutexLocker lock(&g_mutex);
        source = g_override;
    }
    if (source)
        return source();
    QMutexLocker lock(&g_system_mutex);
    Kept &k = kept();
    // Read before enumerating: a device that comes meanwhile changes the
    // entries again, and the next call enumerates anew.
    std::string as_read = watched_entries(k.system.watched, k.dirs);
    if (k.valid && !as_read.empty() && as_read == k.as_read)
        return k.names;
    std::string entries = sorted_entries(as_read);
    k.as_read = std::move(as_read);
    if (k.valid && !entries.empty() && entries == k.entries)
        return k.names;
    k.names = k.system.enumerate ? k.system.enumerate() : QStringList();
    k.entries = std::move(entries);
    k.valid = true;
    return k.names;
}

System default_system()
{
    System system;
    system.enumerate = [] {
        QStringList names;
        const auto ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : ports)
            names << info.portName();
        return names;
    };
    // The kernel's tty devices, and the device nodes: the enumeration opens
    // some of them, and scans them when the kernel lists nothing.
    system.watched = QStringList{QStringLiteral("/sys/class/tty"), QStringLiteral("/dev")};
    return system;
}

void set_system(System system)
{
    QMutexLocker lock(&g_system_mutex);
    Kept &k = kept();
    k.system = std::move(system);
    k.valid = false;
    k.entries.clear();
    k.as_read.clear();
    k.dirs.clear();
    k.names.clear();
}

void set_override(std::function<QStringList()> source)
{
    QMutexLocker lock(&g_mutex);
    g_override = std::move(source);
}

QVector<SystemDevice> system_devices(const QString &tty_class_dir)
{
    QVector<SystemDevice> found;
    QDir dir(tty_class_dir);
    if (!dir.exists() || !dir.isReadable()) {
        qDebug() << "cannot read the serial device list" << tty_class_dir;
        return found;
    }
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : entries) {
        // Virtual terminals and pseudo-terminals have no device behind them.
        const QFileInfo device(dir.filePath(name + QStringLiteral("/device")));
        if (!device.exists())
            continue;
        const QFileInfo driver(dir.filePath(name + QStringLiteral("/device/driver")));
        const QString driver_name = driver.exists() ? QFileInfo(driver.symLinkTarget()).fileName() : QString();
        found.push_back({name, driver_name.isEmpty() ? name : driver_name});
    }
    std::sort(found.begin(), found.end(), [](const SystemDevice &a, const SystemDevice &b) {
        return a.port_name < b.port_name;
    });
    return found;
}

}
