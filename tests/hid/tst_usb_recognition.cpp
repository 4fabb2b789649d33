/*
 * Tests USB_AUTO_RECOGNITION and USB_OPERATE against the hidsim HID simulator, with no real
 * hardware. Each test plugs simulated devices, starts a recogniser and counts its recognition_HID
 * signals with testkit::Heard. Passes are counted through hidsim::init_count, so the "nothing
 * reported" cases wait for a number of passes rather than a fixed time. init resets the simulator
 * before each test, and cleanup fails the test if testkit recorded any misuse of the library.
 */
#include "usb_help/answer_match.h"
#include "test_clock.h"
#include "usb_help/usb_helper.h"
#include "usb_help/usb_operate.h"
#include "hidsim.h"
#include "testkit.h"
#include "hid_device.h"

#include <QtTest>

namespace {

using testkit::Dev;

void plug_all(const QVector<Dev> &devs)
{
    for (const Dev &d : devs)
        testkit::plug(d);
}

// Every pass starts with one hid_init: once n passes have started, n - 1
// have ended.
bool wait_passes(int n)
{
    // Gives back wait_until's result, which callers pass to QVERIFY, so a pass count that is never
    // reached fails the test.
    return testkit::wait_until([&] { return hidsim::init_count() >= n; });
}

// Long enough for several passes, had the search gone on.
int several_passes()
{
    // The pass interval goes through testkit::real_ms before it is tripled, so the wait follows
    // the test clock.
    return 3 * testkit::real_ms(USB_AUTO_RECOGNITION::pass_interval_ms);
}

const uint16_t VA = 0x6E72, PA = 0x5721, VB = 0x0483, PB = 0x5750;

// The using-declaration makes handle public, so the test can hand USB_OPERATE a device it opened
// itself.
struct Writer : USB_OPERATE
{
    using USB_OPERATE::handle;
};

}

typedef QVector<Dev> Devs;
// Registering the typedef lets addColumn and QFETCH carry a device list per row.
Q_DECLARE_METATYPE(Devs)

class tst_usb_recognition : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    void init() { hidsim::reset(); }
    void cleanup() { QCOMPARE(testkit::take_misuse(), QString()); }

    void recognition_data()
    {
        QTest::addColumn<Devs>("devices");
        QTest::addColumn<QString>("name");   // empty: nothing recognised
        QTest::addColumn<QString>("path");

        const std::wstring kq257 = L"KQ257 温湿度计", kq285 = L"KQ285 噪音计";
        // Dev fields are vendor id, product id, path, reported name and whether opening fails.
        QTest::newRow("one KQ257") << Devs{{VA, PA, "a1", kq257, false}} << "KQ257 温湿度计" << "a1";
        QTest::newRow("two supported: the first in enumeration order")
            << Devs{{VA, PA, "a1", kq285, false}, {VA, PA, "a2", kq257, false}} << "KQ285 噪音计" << "a1";
        QTest::newRow("the first does not open: the next one")
            << Devs{{VA, PA, "a1", kq285, true}, {VA, PA, "a2", kq257, false}} << "KQ257 温湿度计" << "a2";
        // Nothing is reported even though b1 alone would be recognised, as the next row shows.
        QTest::newRow("pair A unsupported device hides pair B")
            << Devs{{VA, PA, "a1", L"Keyboard", false}, {VB, PB, "b1", kq257, false}} << "" << "";
        QTest::newRow("pair B alone") << Devs{{VB, PB, "b1", kq285, false}} << "KQ285 噪音计" << "b1";
        QTest::newRow("case differs") << Devs{{VA, PA, "a1", L"kq257 温湿度计", false}} << "" << "";
        // The name must match exactly, so a trailing blank rejects the device.
        QTest::newRow("trailing blank") << Devs{{VA, PA, "a1", L"KQ240 ", false}} << "" << "";
        QTest::newRow("KQ240 over HID") << Devs{{VA, PA, "a1", L"KQ240", false}} << "KQ240" << "a1";
        QTest::newRow("other ids") << Devs{{0x1234, PA, "x1", kq257, false}} << "" << "";
        QTest::newRow("only device busy") << Devs{{VA, PA, "a1", kq257, true}} << "" << "";
    }

    void recognition()
    {
        QFETCH(Devs, devices);
        QFETCH(QString, name);
        QFETCH(QString, path);
        plug_all(devices);
        USB_AUTO_RECOGNITION r;
        testkit::Heard spy(&r, &USB_AUTO_RECOGNITION::recognition_HID);
        r.start();
        if (name.isEmpty()) {
            // With two devices, four passes have started and three have ended, and none of them
            // reported. processEvents then delivers any queued signal before the count is checked.
            QVERIFY(wait_passes(2 + devices.size()));
            QCoreApplication::processEvents();
            QCOMPARE(spy.count(), 0);
        } else {
            QVERIFY(spy.wait(10000));
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy[0][0].toString(), name);
            QCOMPARE(spy[0][1].toString(), path);
            // The test open is closed again before the report.
            QCOMPARE(hidsim::open_handles(path.toStdString()), 0);
            QCOMPARE(hidsim::open_count(path.toStdString()), 1);
            QCOMPARE(hidsim::close_count(path.toStdString()), 1);
        }
    }

    void busy_device_reported_once_free()
    {
        plug_all({{VA, PA, "a1", L"KQ263 照度计", true}});
        USB_AUTO_RECOGNITION r;
        testkit::Heard spy(&r, &USB_AUTO_RECOGNITION::recognition_HID);
        r.start();
        // Three started passes means two whole passes found the device busy and reported nothing.
        QVERIFY(wait_passes(3));
        QCOMPARE(spy.count(), 0);
        hidsim::set_open_fails("a1", false);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy[0][0].toString(), QString("KQ263 照度计"));

        // No pass after the report, whatever happens to the device.
        const int inits = hidsim::init_count();
        hidsim::unplug("a1");
        hidsim::replug("a1");
        QTest::qWait(several_passes());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(hidsim::init_count(), inits);
        // A single open shows that the replugged device was never tried again.
        QCOMPARE(hidsim::open_count("a1"), 1);
    }

    void destructor_ends_the_search()
    {
        const int exits = hidsim::exit_count();
        {
            USB_AUTO_RECOGNITION r;
            r.start();
            QVERIFY(wait_passes(2));
        }
        // Leaving the scope destroys r, which calls hid_exit exactly once.
        QCOMPARE(hidsim::exit_count(), exits + 1);
        // Nothing runs on: no more passes.
        const int inits = hidsim::init_count();
        QTest::qWait(several_passes());
        QCOMPARE(hidsim::init_count(), inits);
    }

    // Ended in the middle of a pass: the library is released only after the
    // thread has finished with it.
    void destructor_waits_for_the_pass()
    {
        plug_all({{VA, PA, "a1", L"Keyboard", false}});
        // The enumeration delay makes the destructor run while a pass is still enumerating.
        hidsim::set_enumerate_delay(300);
        {
            USB_AUTO_RECOGNITION r;
            r.start();
            QVERIFY(testkit::wait_until([] { return hidsim::enumerate_count() >= 1; }));
        }
        QCOMPARE(hidsim::exit_count(), 1);
        // An empty first misuse shows that no library call came after hid_exit.
        QCOMPARE(testkit::first_misuse(), QString());
    }

    void write_pads_to_the_report()
    {
        hidsim::DeviceSpec spec;
        spec.path = "w1";
        hidsim::plug(spec, nullptr);
        Writer w;
        const char frame[] = {char(0xAA), 0x55, 0x01, 0x03, 0x03};
        // The handle is still null here, so hidsim records no write.
        w.usb_write(frame, 5);   // no handle: nothing
        hid_device *dev = hid_open_path("w1");
        QVERIFY(dev);
        w.handle = dev;
        w.usb_write(frame, 5);
        hid_close(dev);
        const auto writes = hidsim::writes("w1");
        QCOMPARE(writes.size(), size_t(1));
        // The expected report is 65 bytes: a zero first byte, the five frame bytes at indices 1 to
        // 5, and zeros from 6 to 64.
        hidsim::Bytes expected(65, 0);
        std::copy(frame, frame + 5, expected.begin() + 1);
        QVERIFY(writes[0] == expected);
    }
};

QTEST_MAIN(tst_usb_recognition)
#include "tst_usb_recognition.moc"
