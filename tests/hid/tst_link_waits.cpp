// How both HID links wait: a stop ends the reader within a short read, and
// a device handed over wakes a reader that idles for want of one.
#include "usb_help/hid_interdace.h"
#include "usb_help/kq291_hid_interdace.h"
#include "hidsim.h"
#include "testkit.h"

#include <QtTest>

namespace {

// Reads on the path wait on the test's clock while this lives; declared
// after the link, so that the link can still end when a test fails.
struct ReadClockHeld
{
    std::string path;
    explicit ReadClockHeld(const std::string &p) : path(p) { hidsim::hold_read_clock(path, true); }
    ~ReadClockHeld() { hidsim::hold_read_clock(path, false); }
};

hidsim::DeviceSpec plug_model(const std::string &model)
{
    const hidsim::DeviceSpec spec = hidsim::model_device(model);
    hidsim::plug(spec, hidsim::make_model(model));
    return spec;
}

// A window closes while its link waits on a silent instrument: the reader
// sees the stop after a tenth of a second of waiting, not after the
// silence an upload ends on.
template <class Link>
void stop_ends_a_waiting_read(const std::string &model)
{
    const hidsim::DeviceSpec spec = plug_model(model);
    Link link;
    ReadClockHeld held(spec.path);
    link.start();
    link.hid_connect(QString::fromStdString(spec.path));
    QVERIFY(testkit::wait_until([&] { return hidsim::readers(spec.path) > 0; }));
    link.stop();
    hidsim::advance_read_clock(spec.path, 100);
    QVERIFY(testkit::wait_until([&] { return link.isFinished(); }));
}

// The device is handed over directly, or (busy at first) opened by the
// hot-plug pass: the first poll is answered without the idle reader
// having to wake by itself.
template <class Link>
void hand_over_wakes_the_reader(const std::string &model, bool busy)
{
    const hidsim::DeviceSpec spec = plug_model(model);
    Link link;
    testkit::Heard st(&link, &Link::HID_status_update);
    testkit::Heard rt(&link, &Link::HID_get_rt_data);
    link.start();
    const int passes = hidsim::enumerate_count();
    QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() > passes + 1; }));
    hidsim::set_open_fails(spec.path, busy);
    link.hid_connect(QString::fromStdString(spec.path));
    hidsim::set_open_fails(spec.path, false);
    QVERIFY(testkit::wait_until([&] {
        for (int i = 0; i < st.count(); ++i)
            if (st[i][0].toInt() == 0)
                return true;
        return false;
    }));
    link.HID_interface_cmd(1);
    QVERIFY(testkit::wait_until([&] { return rt.count() == 1; }));
}

}

class tst_link_waits : public QObject
{
    Q_OBJECT
private slots:
    void init() { hidsim::reset(); }
    void cleanup()
    {
        const auto misuse = hidsim::misuse();
        hidsim::reset();
        QCOMPARE(QString::fromStdString(misuse.empty() ? std::string() : misuse.front()), QString());
    }

    void stop_ends_a_waiting_read_data()
    {
        QTest::addColumn<bool>("kq291");
        QTest::newRow("general link") << false;
        QTest::newRow("KQ291 link") << true;
    }
    void stop_ends_a_waiting_read()
    {
        QFETCH(bool, kq291);
        if (kq291)
            ::stop_ends_a_waiting_read<KQ291_HID_INTERDACE>("KQ291");
        else
            ::stop_ends_a_waiting_read<HID_INTERDACE>("KQ257");
    }

    void hand_over_wakes_the_reader_data()
    {
        QTest::addColumn<bool>("kq291");
        QTest::addColumn<bool>("busy");
        QTest::newRow("general link, handed over") << false << false;
        QTest::newRow("general link, busy, reopened by the hot-plug pass") << false << true;
        QTest::newRow("KQ291 link, handed over") << true << false;
        QTest::newRow("KQ291 link, busy, reopened by the hot-plug pass") << true << true;
    }
    void hand_over_wakes_the_reader()
    {
        QFETCH(bool, kq291);
        QFETCH(bool, busy);
        if (kq291)
            ::hand_over_wakes_the_reader<KQ291_HID_INTERDACE>("KQ291", busy);
        else
            ::hand_over_wakes_the_reader<HID_INTERDACE>("KQ257", busy);
    }
};

QTEST_MAIN(tst_link_waits)
#include "tst_link_waits.moc"
