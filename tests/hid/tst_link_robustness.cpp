// The two HID links (the general protocol's and the KQ291's) meet the same
// device faults the same way: one test each, a row per link.
#include "usb_help/hid_interdace.h"
#include "usb_help/kq291_hid_interdace.h"
#include "general_instrument.h"
#include "hidsim.h"
#include "model_kq291.h"
#include "testkit.h"
#include "hid_device.h"

#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QQueue<quint16>)

namespace {

// What differs between the links: the device, its instrument, the order a
// window hands the path over in, and the words of the failure log line.
template <class L>
struct LinkKind;

template <>
struct LinkKind<HID_INTERDACE>
{
    static std::string path() { return "sim/link"; }
    static void plug()
    {
        auto inst = std::make_shared<hidsim::GeneralInstrument>(
            [](int n) { return hidsim::Words{uint16_t(0x1000 + n), 0x6553, 0x09E2, 0x1194}; },
            [](int i) { return hidsim::Words{uint16_t(0x2000 + 2 * i), uint16_t(0x2001 + 2 * i)}; }, 0);
        testkit::plug({path(), L"KQ257 温湿度计"}, inst);
    }
    static void open(HID_INTERDACE &link)
    {
        link.start();
        link.hid_connect(QString::fromStdString(path()));
    }
    static const char *write_failure() { return "hid write failed"; }
};

template <>
struct LinkKind<KQ291_HID_INTERDACE>
{
    static std::string path() { return "sim/kq291"; }
    static void plug() { hidsim::plug(hidsim::model_device("KQ291"), std::make_shared<hidsim::Kq291Instrument>()); }
    static void open(KQ291_HID_INTERDACE &link)
    {
        link.start();
        link.hid_connect(QString::fromStdString(path()));
    }
    static const char *write_failure() { return "hid write failed"; }
};

// A link on its plugged instrument, its states and real-time answers heard
// from this thread from before the path is handed over.
template <class L>
struct Rig
{
    using Kind = LinkKind<L>;
    const std::string path = Kind::path();
    L link;
    testkit::Heard state{&link, &L::HID_status_update};
    testkit::Heard rt{&link, &L::HID_get_rt_data};

    Rig()
    {
        Kind::plug();
        Kind::open(link);
    }
    QList<int> states(int from = 0) const
    {
        QList<int> out;
        for (int i = from; i < state.count(); ++i)
            out << state[i][0].toInt();
        return out;
    }
};

enum Fault { OneFailedRead, Blip, ReadsKeepFailing };

template <class L>
void dead_handle_is_reopened(Fault fault)
{
    Rig<L> rig;
    const std::string &path = rig.path;
    QVERIFY(testkit::wait_until([&] { return rig.states().contains(0); }));
    const int mark = rig.state.count();
    const int reads = hidsim::read_count(path);
    if (fault == OneFailedRead) {
        hidsim::fail_next_reads(path, 1);
        // The failed read, and one after it on the same handle.
        QVERIFY(testkit::wait_until([&] { return hidsim::read_count(path) > reads + 1; }));
    } else {
        if (fault == Blip)
            hidsim::blip(path);
        else
            hidsim::set_read_fails(path, true);
        QVERIFY(testkit::wait_until([&] { return rig.states(mark).contains(1); }));
        if (fault == ReadsKeepFailing) {
            // Reopened twice, and reads fail on each new handle too: no
            // state claims otherwise.
            const int opens = hidsim::open_count(path);
            QVERIFY(testkit::wait_until([&] { return hidsim::open_count(path) >= opens + 2; }));
            QCoreApplication::processEvents();
            QCOMPARE(rig.states(mark).last(), 1);
            QVERIFY(!rig.states(mark).contains(0));
            hidsim::set_read_fails(path, false);
        }
        QVERIFY(testkit::wait_until([&] { return rig.states(mark).endsWith(0); }));
        QVERIFY(hidsim::open_count(path) >= 2);
    }
    rig.link.HID_interface_cmd(1);
    QVERIFY(testkit::wait_until([&] { return rig.rt.count() == 1; }));
    if (fault == OneFailedRead) {
        // No loss shown, no reopen: the answer came on the first handle, and
        // a state the failure caused would have come before it.
        QCOMPARE(rig.states(mark), QList<int>());
        QCOMPARE(hidsim::open_count(path), 1);
    }
    // Every handle given up is closed; the one in use stays open.
    QVERIFY(testkit::wait_until([&] { return hidsim::open_handles(path) == 1; }));
}

template <class L>
void lasting_failure_is_spaced_and_logged_once(bool writes)
{
    Rig<L> rig;
    const std::string &path = rig.path;
    QVERIFY(testkit::wait_until([&] { return rig.states().contains(0); }));
    testkit::LogLines log(QStringLiteral("usb_help/"));
    const int opens = hidsim::open_count(path);
    const int mark = rig.state.count();
    if (writes)
        hidsim::set_write_fails(path, true);
    else
        hidsim::set_read_fails(path, true);
    // Five seconds of the links' clock, polled as a window does (faster,
    // to fail sooner).
    link_clock::Stopwatch spell;
    spell.start();
    while (!spell.hasExpired(5000)) {
        rig.link.HID_interface_cmd(1);
        QTest::qWait(testkit::real_ms(200));
    }
    const int reopens = hidsim::open_count(path) - opens;
    // A reopen every pass would be ~50.
    QVERIFY2(reopens >= 1 && reopens <= 10, qPrintable(QString::number(reopens)));
    QVERIFY(!rig.states(mark).isEmpty());
    QCOMPARE(rig.states(mark).last(), 1);
    QVERIFY(!rig.states(mark).contains(0));
    QVERIFY2(log.lines().size() == 1, qPrintable(log.lines().join(" | ")));
    QVERIFY2(log.lines().first().startsWith(writes ? LinkKind<L>::write_failure() : "hid read failed"),
             qPrintable(log.lines().first()));

    hidsim::set_write_fails(path, false);
    hidsim::set_read_fails(path, false);
    link_clock::Stopwatch back;
    back.start();
    bool again = false;
    while (!again && !back.hasExpired(8000)) {
        rig.link.HID_interface_cmd(1);
        again = testkit::wait_until([&] { return rig.states().last() == 0 && rig.rt.count() > 0; },
                                    testkit::real_ms(200));
    }
    QVERIFY(again);
    QVERIFY(testkit::wait_until([&] { return hidsim::open_handles(path) == 1; }));
}

// A state decided before the path was handed over never follows the
// "connected" that the hand-over reports.
template <class L>
void stale_states_never_follow_connected()
{
    using Kind = LinkKind<L>;
    Kind::plug();
    L link;
    testkit::Heard state(&link, &L::HID_status_update);
    link.start();
    // Hot-plug passes report 1 while this thread is busy: their notices
    // wait in its queue when the path arrives.
    QThread::msleep(450);
    link.hid_connect(QString::fromStdString(Kind::path()));
    QTest::qWait(600);
    QList<int> s;
    for (const QVariantList &args : state)
        s << args[0].toInt();
    QVERIFY(s.contains(0));
    QCOMPARE(s.mid(s.indexOf(0)), QList<int>{0});
}

// Ended before its thread has got going, or while the hot-plug pass is
// inside an enumeration, with or without a path: nothing is left running.
template <class L>
void destructor_right_after_start()
{
    using Kind = LinkKind<L>;
    Kind::plug();
    for (int i = 0; i < 30; ++i) {
        hidsim::set_enumerate_delay(i % 2 ? 30 : 0);
        const int enumerations = hidsim::enumerate_count();
        auto link = std::make_unique<L>();
        link->start();
        if (i % 3 == 0)
            link->hid_connect(QString::fromStdString(Kind::path()));
        if (i % 2)
            QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() > enumerations; }));
        link.reset();
    }
    hidsim::set_enumerate_delay(0);
    const int enumerations = hidsim::enumerate_count(), inits = hidsim::init_count();
    QTest::qWait(300);
    QCOMPARE(hidsim::enumerate_count(), enumerations);
    QCOMPARE(hidsim::init_count(), inits);
    QCOMPARE(hidsim::open_handles(Kind::path()), 0);
}

template <class L>
void stop_ends_a_waiting_read()
{
    using Kind = LinkKind<L>;
    Kind::plug();
    L link;
    testkit::ClockStopped held;
    Kind::open(link);
    QVERIFY(testkit::wait_until([] { return hidsim::readers(Kind::path()) > 0; }));
    link.stop();
    held.advance(100);
    QVERIFY(testkit::wait_until([&] { return link.isFinished(); }));
}

template <class L>
void hand_over_wakes_the_reader(bool busy)
{
    using Kind = LinkKind<L>;
    Kind::plug();
    L link;
    testkit::Heard state(&link, &L::HID_status_update);
    testkit::Heard rt(&link, &L::HID_get_rt_data);
    link.start();
    const int passes = hidsim::enumerate_count();
    QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() > passes + 1; }));
    hidsim::set_open_fails(Kind::path(), busy);
    link.hid_connect(QString::fromStdString(Kind::path()));
    hidsim::set_open_fails(Kind::path(), false);
    QVERIFY(testkit::wait_until([&] {
        for (const QVariantList &args : state)
            if (args[0].toInt() == 0)
                return true;
        return false;
    }));
    link.HID_interface_cmd(1);
    QVERIFY(testkit::wait_until([&] { return rt.count() == 1; }));
}

void add_link_rows(const std::function<void(QTestData &)> &more = nullptr, const char *what = nullptr)
{
    for (const char *link : {"general", "KQ291"}) {
        QTestData &row = what ? QTest::addRow("%s, %s", link, what) : QTest::newRow(link);
        row << QString(link);
        if (more)
            more(row);
    }
}

bool general_link()
{
    QFETCH(QString, link);
    return link == QLatin1String("general");
}

}

class tst_link_robustness : public QObject
{
    Q_OBJECT
    // The links' clock ten times faster; a case may stop it.
    testkit::TestClock m_clock{0.1};

private slots:
    void initTestCase() { qRegisterMetaType<QQueue<quint16>>("QQueue<quint16>"); }
    void init() { hidsim::reset(); }
    void cleanup() { QCOMPARE(testkit::take_misuse(), QString()); }

    // A handle that only fails while its path stays listed: replugged faster
    // than a hot-plug pass, or a device gone wrong. The link shows it
    // unplugged, shows no "connected" while reads still fail, and reopens
    // the path and reads again once it answers. One failed read is no loss.
    void dead_handle_is_reopened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("fault");
        const QPair<const char *, Fault> faults[] = {
            {"one failed read", OneFailedRead}, {"replugged within a pass", Blip},
            {"reads keep failing", ReadsKeepFailing}};
        for (const auto &f : faults)
            add_link_rows([&](QTestData &row) { row << int(f.second); }, f.first);
    }
    void dead_handle_is_reopened()
    {
        QFETCH(int, fault);
        if (general_link())
            ::dead_handle_is_reopened<HID_INTERDACE>(Fault(fault));
        else
            ::dead_handle_is_reopened<KQ291_HID_INTERDACE>(Fault(fault));
    }

    // Reads or writes that keep failing while the device stays listed: the
    // link shows "not connected" throughout, reopens less and less often
    // instead of every pass, logs the spell once, and comes back once the
    // device works again.
    void lasting_failure_is_spaced_and_logged_once_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("writes");
        add_link_rows([](QTestData &row) { row << false; }, "reads fail");
        add_link_rows([](QTestData &row) { row << true; }, "writes fail");
    }
    void lasting_failure_is_spaced_and_logged_once()
    {
        QFETCH(bool, writes);
        if (general_link())
            ::lasting_failure_is_spaced_and_logged_once<HID_INTERDACE>(writes);
        else
            ::lasting_failure_is_spaced_and_logged_once<KQ291_HID_INTERDACE>(writes);
    }

    void stale_states_never_follow_connected_data()
    {
        QTest::addColumn<QString>("link");
        add_link_rows();
    }
    void stale_states_never_follow_connected()
    {
        if (general_link())
            ::stale_states_never_follow_connected<HID_INTERDACE>();
        else
            ::stale_states_never_follow_connected<KQ291_HID_INTERDACE>();
    }

    // A window closes while its link waits on a silent instrument: the
    // reader sees the stop after a tenth of a second of waiting, not after
    // the silence an upload ends on.
    void stop_ends_a_waiting_read_data()
    {
        QTest::addColumn<QString>("link");
        add_link_rows();
    }
    void stop_ends_a_waiting_read()
    {
        if (general_link())
            ::stop_ends_a_waiting_read<HID_INTERDACE>();
        else
            ::stop_ends_a_waiting_read<KQ291_HID_INTERDACE>();
    }

    // The reader idles for want of a device until it is handed one,
    // directly or (busy at first) by the hot-plug pass: the first poll is
    // then answered without the reader having to wake by itself.
    void hand_over_wakes_the_reader_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("busy");
        add_link_rows([](QTestData &row) { row << false; }, "handed over");
        add_link_rows([](QTestData &row) { row << true; }, "busy, reopened by the hot-plug pass");
    }
    void hand_over_wakes_the_reader()
    {
        QFETCH(bool, busy);
        if (general_link())
            ::hand_over_wakes_the_reader<HID_INTERDACE>(busy);
        else
            ::hand_over_wakes_the_reader<KQ291_HID_INTERDACE>(busy);
    }

    void destructor_right_after_start_data()
    {
        QTest::addColumn<QString>("link");
        add_link_rows();
    }
    void destructor_right_after_start()
    {
        if (general_link())
            ::destructor_right_after_start<HID_INTERDACE>();
        else
            ::destructor_right_after_start<KQ291_HID_INTERDACE>();
    }
};

QTEST_MAIN(tst_link_robustness)
#include "tst_link_robustness.moc"
