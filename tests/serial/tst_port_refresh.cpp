#include "testkit.h"
#include "serialsim.h"
#include "hidsim.h"

#include "mainwindow.h"
#include "setting/mycombobox.h"
#include "setting/setting.h"
#include "usart_interface/port_list.h"
#include "usart_interface/usart_interface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <memory>

namespace {

// Stands in for the kernel's device directory: each file is one serial
// device, its content the port name; the enumeration reads the directory
// and counts its calls.
class FakeSystem
{
public:
    FakeSystem() { port_list::set_system({[this] { return enumerate(); }, {m_dir.path()}}); }
    ~FakeSystem() { port_list::set_system(port_list::default_system()); }

    void plug(const QString &entry, const QString &port)
    {
        QFile f(m_dir.filePath(entry));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(port.toUtf8());
    }
    void unplug(const QString &entry) { QVERIFY(QFile::remove(m_dir.filePath(entry))); }
    // The devices before a change: ttyS0, and ttyUSB0 unless it is the one
    // to come.
    void set_up_for(const QString &change)
    {
        plug("ttyS0", "ttyS0");
        if (change != "plug")
            plug("ttyUSB0", "ttyUSB0");
    }
    // "plug": ttyUSB0 comes; "unplug": both go; "replace": ttyUSB0 goes as
    // ttyACM0 comes (as many entries as before).
    void make(const QString &change)
    {
        if (change == "plug") {
            plug("ttyUSB0", "ttyUSB0");
        } else if (change == "unplug") {
            unplug("ttyUSB0");
            unplug("ttyS0");
        } else {
            unplug("ttyUSB0");
            plug("ttyACM0", "ttyACM0");
        }
    }
    int enumerations() const { return m_enumerations; }
    // The directory gone: nothing tells whether the devices changed.
    void lose_directory() { QVERIFY(m_dir.remove()); }
    // The directory's modification time, and setting it (as if its last
    // change lay that long ago, or as if a change left it as it was).
    timespec modified() const
    {
        struct stat st;
        return ::stat(QFile::encodeName(m_dir.path()).constData(), &st) == 0 ? st.st_mtim : timespec{};
    }
    void set_modified(const timespec &t) const
    {
        const timespec times[2] = {t, t};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(m_dir.path()).constData(), times, 0), 0);
    }
    void age(int seconds) const
    {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        t.tv_sec -= seconds;
        set_modified(t);
    }

private:
    QStringList enumerate()
    {
        ++m_enumerations;
        QStringList ports;
        for (const QFileInfo &fi : QDir(m_dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadOnly))
                ports << QString::fromUtf8(f.readAll());
        }
        return ports;
    }

    QTemporaryDir m_dir;
    std::atomic<int> m_enumerations{0};
};

// The links' refresh in this suite: ten times a second.
const int REFRESH_MS = 100;

// Five refreshes of every link: a change they would make has shown.
void refreshes()
{
    QTest::qWait(5 * REFRESH_MS);
}

Setting *link_dialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<Setting *>(w))
            return s;
    return nullptr;
}

// What the port list shows when the operator opens it (a left press refills
// it from the link's latest list).
QStringList listed_on_press(Setting *dialog)
{
    auto *combo = dialog->findChild<MyComboBox *>("COMNum");
    QTest::mousePress(combo, Qt::LeftButton);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    combo->hidePopup();
    return items;
}

}

class tst_port_refresh : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { usart_interface::set_refresh_interval(REFRESH_MS); }
    void cleanupTestCase() { usart_interface::set_refresh_interval(0); }
    void init() { hidsim::reset(); }
    void cleanup() { hidsim::reset(); }

    // Two links refresh every second behind the start window; while no
    // device comes or goes the system is asked once, at start-up.
    void start_window_asks_once_while_nothing_changes()
    {
        testkit::ProgramDir dir;
        FakeSystem system;
        system.plug("ttyS0", "ttyS0");
        MainWindow w;
        w.show();
        // While the directory is fresh (read at every refresh), and once it
        // has been quiet for a while.
        refreshes();
        system.age(60);
        refreshes();
        QCOMPARE(system.enumerations(), 1);
        Setting *dialog = link_dialog();
        QVERIFY(dialog);
        dialog->show();
        QCOMPARE(listed_on_press(dialog), QStringList{"ttyS0"});
        dialog->hide();
    }

    // With the link dialog shown, a device plugged in, pulled out, or
    // pulled out as another comes (as many entries as before) shows in the
    // port list within the link's one-second refresh.
    void dialog_follows_devices_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("plugged in") << "plug" << QStringList{"ttyS0", "ttyUSB0"};
        QTest::newRow("pulled out") << "unplug" << QStringList();
        QTest::newRow("replaced") << "replace" << QStringList{"ttyACM0", "ttyS0"};
    }
    void dialog_follows_devices()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        FakeSystem system;
        system.set_up_for(change);
        system.age(60);   // quiet for a minute: trusted once read
        Setting dialog(nullptr);
        dialog.show();
        refreshes();
        const int settled = system.enumerations();
        system.make(change);
        QVERIFY(testkit::wait_until([&] { return listed_on_press(&dialog) == after; }));
        // Asked again for the change, not on every refresh: neither while
        // the directory is fresh nor once it is quiet again.
        refreshes();
        system.age(60);
        refreshes();
        QCOMPARE(system.enumerations(), settled + 1);
    }

    // The open port's watch still hears its device go and come back.
    void open_port_watch_follows_device()
    {
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        FakeSystem system;
        system.plug("ttyUSB0", sim.port_name());
        usart_interface link;
        link.port_name = sim.port_name();
        link.baud_rate = 9600;
        link.data_bits_index = 3;
        QVERIFY(link.port_config(link.serial));
        QVERIFY(link.serial->open(QIODevice::ReadWrite));
        link.is_open = true;
        testkit::Heard status(&link, &usart_interface::usart_connect_status);
        QVERIFY(status.wait());
        QCOMPARE(status.first().at(0).toInt(), 0);
        system.unplug("ttyUSB0");
        QVERIFY(testkit::wait_until([&] { return status[status.count() - 1].at(0).toInt() == -1; }));
        system.plug("ttyUSB0", sim.port_name());
        QVERIFY(testkit::wait_until([&] { return status[status.count() - 1].at(0).toInt() == 0; }));
    }

    // A directory unchanged for a while is not read at every refresh, but a
    // device that comes or goes afterwards is still seen at the next one:
    // also when its change left the directory's time as it was (file times
    // move in coarse steps), provided the directory had changed shortly
    // before it was last read.
    void change_after_a_quiet_directory_is_seen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("time_kept");   // the change leaves the directory's time as it was
        QTest::addColumn<QStringList>("after");
        QTest::newRow("plugged in") << "plug" << false << QStringList{"ttyS0", "ttyUSB0"};
        QTest::newRow("pulled out") << "unplug" << false << QStringList();
        QTest::newRow("replaced") << "replace" << false << QStringList{"ttyACM0", "ttyS0"};
        QTest::newRow("plugged in, same time") << "plug" << true << QStringList{"ttyS0", "ttyUSB0"};
        QTest::newRow("replaced, same time") << "replace" << true << QStringList{"ttyACM0", "ttyS0"};
    }
    void change_after_a_quiet_directory_is_seen()
    {
        QFETCH(QString, change);
        QFETCH(bool, time_kept);
        QFETCH(QStringList, after);
        FakeSystem system;
        system.set_up_for(change);
        if (!time_kept)
            system.age(60);   // quiet for a minute: trusted once read
        const QStringList before = port_list::available();
        QCOMPARE(port_list::available(), before);
        QCOMPARE(system.enumerations(), 1);

        const timespec was = system.modified();
        system.make(change);
        if (time_kept)
            system.set_modified(was);
        QCOMPARE(port_list::available(), after);
        QCOMPARE(system.enumerations(), 2);
    }

    // When the watched directory cannot be read, every refresh asks the
    // system: a list kept without a way to see changes would go stale.
    void unreadable_directory_asks_every_time()
    {
        FakeSystem system;
        port_list::available();
        system.lose_directory();
        port_list::available();
        port_list::available();
        QCOMPARE(system.enumerations(), 3);
    }
};

QTEST_MAIN(tst_port_refresh)
#include "tst_port_refresh.moc"
