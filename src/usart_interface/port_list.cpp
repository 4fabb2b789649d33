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

namespace {
QMutex g_mutex;
std::function<QStringList()> g_override;

// The system's list as last enumerated, with the watched entries seen just
// before; g_system_mutex guards it and lets one caller enumerate at a time.
struct Kept
{
    port_list::System system = port_list::default_system();
    bool valid = false;
    std::string entries;   // each directory's sorted
    std::string as_read;   // the same as the directories gave them
    QStringList names;
};
QMutex g_system_mutex;

Kept &kept()
{
    static Kept k;
    return k;
}

// The entry names of each watched directory in the order read, each name
// and each directory ended by a NUL (an unreadable one holds no names; a
// readable one holds at least "." and ".."); empty when no directory can be
// read, and then nothing tells a change. An unchanged directory reads in the
// same order, so sorting (most of a refresh's cost) is needed only when the
// order read differs from the last.
std::string watched_entries(const QStringList &dirs)
{
    std::string all;
    bool any = false;
    for (const QString &dir : dirs) {
        if (DIR *d = opendir(QFile::encodeName(dir).constData())) {
            any = true;
            while (const dirent *e = readdir(d))
                all.append(e->d_name).append(1, '\0');
            closedir(d);
        }
        all.append(1, '\0');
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
    std::string as_read = watched_entries(k.system.watched);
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
