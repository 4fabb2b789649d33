/*
 * Tests USB_HELPER against devices simulated by hidsim: which listed device gets opened, the exact
 * bytes each command writes, how input reports become real-time and stored word lists, how an
 * upload ends by over-time, how a lost device is reported and reopened, and how deletion ends the
 * link's threads. Each test starts from a reset simulator, plugs devices with plug_answering,
 * starts a Rig that waits for the link's first status signal, then writes commands or pushes raw
 * reports and checks the signals, the drained lists and the simulator's counters. The link's
 * periods run at a tenth of the program's through m_clock, and cleanup fails any test the
 * simulator saw misused.
 */
#include "usb_help/answer_match.h"
#include "test_clock.h"
#include "usb_help/usb_helper_link.h"
#include "general_instrument.h"
#include "hidsim.h"
#include "testkit.h"
#include "hid_device.h"

#include <QtTest>
#include <memory>

namespace {

// Two id pairs, A and B; the data rows show that pair A devices take framed commands while pair B
// devices take single bytes for polls.
const uint16_t VA = 0x6E72, PA = 0x5721, VB = 0x0483, PB = 0x5750;

using testkit::Dev;

// Copies a simulator byte vector so that written reports can be compared as hex text.
QByteArray bytes(const hidsim::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// The reverse of bytes(), used to push hand-built frames into the simulator as input reports.
hidsim::Bytes from(const QByteArray &a)
{
    return hidsim::Bytes(a.begin(), a.end());
}

// What the link writes for a frame: report id 0, the frame, zeros to 65 bytes.
QByteArray padded_report(const QByteArray &frame)
{
    // Index 0 is the report id and the frame starts at index 1, so AA55010303 becomes 00 AA 55 01
    // 03 03 followed by 59 zeros.
    QByteArray r(65, '\0');
    r.replace(1, frame.size(), frame);
    return r;
}

// 55 AA cmd L payload sum, with L taken from the payload; a wrong sum on request.
QByteArray answer(uint8_t cmd, const QByteArray &payload, bool good_sum = true)
{
    // The length byte counts the payload plus 3, so a four-byte payload gives L = 7; the sum is
    // taken over every byte before it, and good_sum false adds 1 so that the link's check rejects
    // the frame.
    QByteArray f = QByteArray::fromHex("55AA");
    f.append(char(cmd));
    f.append(char(payload.size() + 3));
    f.append(payload);
    f.append(char(hidsim::frame_sum(from(f)) + (good_sum ? 0 : 1)));
    return f;
}

QByteArray word_payload(const QVector<quint16> &words)
{
    QByteArray p;
    for (quint16 w : words)
        p.append(char(w & 0xFF)).append(char(w >> 8));
    return p;
}

QVector<quint16> counting_words(int n, quint16 first)
{
    // For example counting_words(28, 0x100) gives 0x100 to 0x11B; 28 words are 56 payload bytes,
    // so the frame's length byte is 59.
    QVector<quint16> w;
    for (int i = 0; i < n; ++i)
        w << quint16(first + i);
    return w;
}

QVector<quint16> vec(const QQueue<quint16> &q)
{
    return QVector<quint16>(q.begin(), q.end());
}

QList<int> states(const testkit::Heard &spy, int from = 0)
{
    // Takes the first argument of each status signal from index `from` on, so a test can check
    // only the states that arrived after a mark.
    QList<int> out;
    for (int i = from; i < spy.count(); ++i)
        out << spy[i][0].toInt();
    return out;
}

// Plugged with an instrument answering counting words.
std::shared_ptr<hidsim::GeneralInstrument> plug_answering(const Dev &d, int stored_frames = 0)
{
    // The n-th real-time answer is {0x1000 + n, 0x6553}, and stored frame i is the single word
    // 0x2000 + i; with stored_frames left at 0 an upload request gets nothing back.
    auto inst = std::make_shared<hidsim::GeneralInstrument>(
        [](int n) { return hidsim::Words{uint16_t(0x1000 + n), 0x6553}; },
        [](int i) { return hidsim::Words{uint16_t(0x2000 + i)}; }, stored_frames);
    testkit::plug(d, inst);
    return inst;
}

// The same product name under both id pairs, so that only the pair decides the command format.
const Dev KQ285_A{VA, PA, "sim/a1", L"KQ285 噪音计", false};
const Dev KQ285_B{VB, PB, "sim/b1", L"KQ285 噪音计", false};

// The links' periods in this suite: a tenth of the program's.
const double SCALE = 0.1;

// Longer than the over-time period and two hot-plug passes: what would
// come of either has come.
int beyond_periods()
{
    // real_ms turns the link's period into wall milliseconds at the suite's scale; twice the
    // longer of the two periods leaves time for any late over-time signal or hot-plug pass to have
    // shown up.
    return 2 * testkit::real_ms(qMax(USB_HELPER::overtime_ms, USB_HELPER::plug_interval_ms));
}

// A started link that has reported its first state.
struct Rig
{
    USB_HELPER link;
    // Members are built in declaration order, so each spy attaches to a link that already exists.
    testkit::Heard status{&link, &USB_HELPER::HID_connect_status};
    testkit::Heard rt{&link, &USB_HELPER::HID_get_rt_data};
    testkit::Heard saved{&link, &USB_HELPER::HID_get_save_data};

    bool start()
    {
        link.start();
        // Returns false if no status signal arrives, which means the first hot-plug pass never
        // reported.
        return testkit::wait_until([&] { return status.count() > 0; });
    }
};

}

// Named aliases so that Q_DECLARE_METATYPE and QFETCH can use these vectors as data column types.
typedef QVector<Dev> Devs;
typedef QVector<QByteArray> Reports;
Q_DECLARE_METATYPE(Devs)
Q_DECLARE_METATYPE(Reports)

class tst_usb_helper_link : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{SCALE};
private slots:
    void init() { hidsim::reset(); }
    // Fails the test if the simulator recorded any misuse by the link while it ran.
    void cleanup() { QCOMPARE(testkit::take_misuse(), QString()); }

    // The product table decides what is opened; the id pair decides what a
    // poll looks like on the wire.
    void finds_and_opens_by_product_table_data()
    {
        QTest::addColumn<Devs>("devices");
        QTest::addColumn<QString>("path");   // empty: nothing opened
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("poll");

        // Pair A polls with a five-byte frame, pair B with the single byte B3.
        const QByteArray frame_poll = QByteArray::fromHex("AA55010303"), byte_poll = QByteArray::fromHex("B3");
        QTest::newRow("pair A: frames") << Devs{KQ285_A} << "sim/a1" << "KQ285 噪音计" << frame_poll;
        // The true in the first device makes its open fail, so the link moves on to the next
        // listed device of the same pair.
        QTest::newRow("the first does not open: the next one")
            << Devs{{VA, PA, "sim/a1", L"KQ285 噪音计", true}, {VA, PA, "sim/a2", L"KQ257 温湿度计", false}}
            << "sim/a2" << "KQ257 温湿度计" << frame_poll;
        QTest::newRow("pair B: single bytes") << Devs{KQ285_B} << "sim/b1" << "KQ285 噪音计" << byte_poll;
        // A product name with a trailing space is not matched, so nothing is opened.
        QTest::newRow("trailing blank") << Devs{{VA, PA, "sim/a1", L"KQ240 ", false}} << "" << "" << QByteArray();
        // A pair A device missing from the product table keeps the supported pair B device from
        // being opened.
        QTest::newRow("unsupported pair A device hides pair B")
            << Devs{{VA, PA, "sim/a1", L"Keyboard", false}, KQ285_B} << "" << "" << QByteArray();
    }

    void finds_and_opens_by_product_table()
    {
        QFETCH(Devs, devices);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QByteArray, poll);
        for (const Dev &d : devices)
            plug_answering(d);
        Rig rig;
        QVERIFY(rig.start());
        // The first state is 0 when a device was opened and -1 when none was.
        QCOMPARE(rig.status.first()[0].toInt(), path.isEmpty() ? -1 : 0);
        // Exactly one handle on the expected path, and none on any other listed device.
        for (const Dev &d : devices)
            QCOMPARE(hidsim::open_handles(d.path), d.path == path.toStdString() ? 1 : 0);
        if (path.isEmpty())
            return;
        QCOMPARE(rig.link.production(), name);
        rig.link.HID_wirte(1);
        const auto w = hidsim::writes(path.toStdString());
        QCOMPARE(w.size(), size_t(1));
        QCOMPARE(bytes(w[0]).toHex(' '), padded_report(poll).toHex(' '));
    }

    void command_bytes_data()
    {
        QTest::addColumn<bool>("pair_b");
        QTest::addColumn<bool>("three_args");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("data1");
        QTest::addColumn<int>("data2");
        QTest::addColumn<QByteArray>("frame");   // empty: nothing written

        // Only command 4 takes the three-argument form, and only 1 and 4 write anything under pair
        // B; every other combination leaves the device untouched.
        QTest::newRow("0") << false << false << 0 << 0 << 0 << QByteArray::fromHex("AA55000302");
        QTest::newRow("1") << false << false << 1 << 0 << 0 << QByteArray::fromHex("AA55010303");
        QTest::newRow("2") << false << false << 2 << 0 << 0 << QByteArray::fromHex("AA55020304");
        QTest::newRow("4 unit 2") << false << true << 4 << 2 << 0 << QByteArray::fromHex("AA55040502000A");
        // Only the low byte of each argument goes out: 0x1FF becomes FF and 0x203 becomes 03.
        QTest::newRow("4 low bytes") << false << true << 4 << 0x1FF << 0x203 << QByteArray::fromHex("AA550405FF030A");
        QTest::newRow("4 one argument") << false << false << 4 << 0 << 0 << QByteArray();
        QTest::newRow("6 not known here") << false << false << 6 << 0 << 0 << QByteArray();
        QTest::newRow("-1") << false << false << -1 << 0 << 0 << QByteArray();
        QTest::newRow("1 three arguments") << false << true << 1 << 0 << 0 << QByteArray();
        QTest::newRow("single 0") << true << false << 0 << 0 << 0 << QByteArray();
        QTest::newRow("single 1") << true << false << 1 << 0 << 0 << QByteArray::fromHex("B3");
        QTest::newRow("single 2") << true << false << 2 << 0 << 0 << QByteArray();
        QTest::newRow("single 3") << true << false << 3 << 0 << 0 << QByteArray();
        QTest::newRow("single 4") << true << true << 4 << 2 << 0 << QByteArray::fromHex("AA55040502000A");
    }

    void command_bytes()
    {
        QFETCH(bool, pair_b);
        QFETCH(bool, three_args);
        QFETCH(int, cmd);
        QFETCH(int, data1);
        QFETCH(int, data2);
        QFETCH(QByteArray, frame);
        const Dev dev = pair_b ? KQ285_B : KQ285_A;
        plug_answering(dev);
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.status.first()[0].toInt(), 0);
        if (three_args)
            rig.link.HID_wirte(cmd, data1, data2);
        else
            rig.link.HID_wirte(cmd);
        const auto w = hidsim::writes(dev.path);
        if (frame.isEmpty()) {
            QCOMPARE(w.size(), size_t(0));
        } else {
            QCOMPARE(w.size(), size_t(1));
            QCOMPARE(bytes(w[0]).toHex(' '), padded_report(frame).toHex(' '));
        }
    }

    // UTC+8 wall time from the PC zone's own offset: a PC zone called "UTC"
    // gets no exception here.
    void clock_frame_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("frame");
        // The first two rows are the same instant seen from different PC zones, so they expect the
        // same frame; the UTC row is a different instant and expects different bytes.
        const QByteArray at_14 = QByteArray::fromHex("AA55030A090714020503245E");
        QTest::newRow("PC in UTC+8") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(8 * 3600)) << at_14;
        QTest::newRow("PC in UTC+1") << QDateTime(QDate(2024, 3, 5), QTime(7, 7, 9), QTimeZone(3600)) << at_14;
        QTest::newRow("PC zone UTC") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)
                                     << QByteArray::fromHex("AA55030A090722020503246C");
    }

    void clock_frame()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, frame);
        // Pins the time the link reads when it builds the clock frame for command 3.
        testkit::FixedClock clock(now);
        plug_answering(KQ285_A);
        Rig rig;
        QVERIFY(rig.start());
        rig.link.HID_wirte(3);
        const auto w = hidsim::writes(KQ285_A.path);
        QCOMPARE(w.size(), size_t(1));
        QCOMPARE(bytes(w[0]).toHex(' '), padded_report(frame).toHex(' '));
    }

    void not_connected_writes_nothing()
    {
        // The true makes every open fail, so the device is listed but never connected.
        plug_answering({VA, PA, "sim/a1", L"KQ285 噪音计", true});
        Rig rig;
        rig.link.start();
        // Three passes (each lists pair A only).
        QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() >= 3; }));
        // Delivers any queued status signal before the count is checked.
        QCoreApplication::processEvents();
        // Listed but it does not open: no state at all.
        QCOMPARE(rig.status.count(), 0);
        rig.link.HID_wirte(1);
        // Neither command form writes while the link is not connected.
        rig.link.HID_wirte(4, 1, 0);
        QCOMPARE(hidsim::writes(KQ285_A.path).size(), size_t(0));
    }

    // Input reports into the two word lists, one signal per checked frame.
    void receive_path_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<int>("rt_signals");
        QTest::addColumn<QVector<quint16>>("rt_words");
        QTest::addColumn<int>("save_signals");
        QTest::addColumn<QVector<quint16>>("read_words");

        using W = QVector<quint16>;
        const QByteArray rt_a = answer(1, word_payload({0x0102, 0x0304}));
        const QByteArray rt_b = answer(1, word_payload({0x0506}));
        QTest::newRow("one real-time frame") << Reports{rt_a} << 1 << W{0x0102, 0x0304} << 0 << W{};
        QTest::newRow("two in one report: two signals") << Reports{rt_a + rt_b} << 2 << W{0x0102, 0x0304, 0x0506} << 0 << W{};
        // Sixty zero bytes plus the frame's first four bytes fill the 64-byte report, and the rest
        // comes in the next report, so the parser has to carry a partial frame across reads.
        QTest::newRow("straddling two reports")
            << Reports{QByteArray(60, '\0') + rt_a.left(4), rt_a.mid(4)} << 1 << W{0x0102, 0x0304} << 0 << W{};
        // A one-byte payload holds no whole word, yet a real-time signal still comes.
        QTest::newRow("no words: signal all the same") << Reports{answer(1, QByteArray::fromHex("07"))} << 1 << W{} << 0 << W{};
        // The bad frame is skipped, and the good frame after it in the same report is still found.
        QTest::newRow("wrong sum: dropped") << Reports{answer(1, word_payload({0x0102}), false) + rt_b} << 1 << W{0x0506} << 0 << W{};
        // 55 AA 01 3F: a frame longer than a report would overrun the
        // buffer; it is dropped and the search goes on right after it.
        QTest::newRow("length 63: dropped") << Reports{QByteArray::fromHex("55AA013F") + rt_b} << 1 << W{0x0506} << 0 << W{};
        QTest::newRow("last stored frame") << Reports{answer(2, word_payload({0x2001, 0x2002}))} << 0 << W{} << 1
                                           << W{0x2001, 0x2002};
        // Length 62 fills a whole report; the odd last byte is no word.
        QByteArray longest;
        for (int i = 1; i <= 59; ++i)
            longest.append(char(i));
        W longest_words;
        for (int i = 0; i < 29; ++i)
            longest_words << quint16((2 * i + 1) | ((2 * i + 2) << 8));
        // The full-length frame alone brings no signal; the shorter frame after it brings one
        // stored signal carrying both frames' words.
        QTest::newRow("length 62, then the last frame")
            << Reports{answer(2, longest), answer(2, word_payload({0xBEEF}))} << 0 << W{} << 1
            << (longest_words + W{0xBEEF});
        QTest::newRow("stored and real-time in one report")
            << Reports{answer(2, word_payload({0x2001})) + rt_b} << 1 << W{0x0506} << 1 << W{0x2001};
    }

    void receive_path()
    {
        QFETCH(Reports, reports);
        QFETCH(int, rt_signals);
        QFETCH(QVector<quint16>, rt_words);
        QFETCH(int, save_signals);
        QFETCH(QVector<quint16>, read_words);
        plug_answering(KQ285_A);
        Rig rig;
        QVERIFY(rig.start());
        for (const QByteArray &r : reports)
            hidsim::push_report(KQ285_A.path, from(r));
        QVERIFY(testkit::wait_until([&] { return rig.rt.count() >= rt_signals && rig.saved.count() >= save_signals; }));
        // Confirms the simulator has no reports left unread, so the counts below are final.
        QVERIFY(testkit::read_out(KQ285_A.path));   // nothing further
        if (save_signals)
            QTest::qWait(beyond_periods());   // no over-time signal either
        QCOMPARE(rig.rt.count(), rt_signals);
        QCOMPARE(rig.saved.count(), save_signals);
        QCOMPARE(vec(rig.link.take_rt_list()), rt_words);
        QCOMPARE(vec(rig.link.take_read_list()), read_words);
        // take_rt_list drains the list, so a second call returns nothing.
        QCOMPARE(vec(rig.link.take_rt_list()), QVector<quint16>());
    }

    void poll_answered_by_the_instrument()
    {
        plug_answering(KQ285_A);
        Rig rig;
        QVERIFY(rig.start());
        rig.link.HID_wirte(1);
        QVERIFY(rig.rt.wait());
        QCOMPARE(vec(rig.link.take_rt_list()), (QVector<quint16>{0x1000, 0x6553}));
    }

    void single_byte_mode_parses_nothing()
    {
        plug_answering(KQ285_B);
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.status.first()[0].toInt(), 0);
        // Well-formed frames of both kinds are ignored by a pair B link.
        hidsim::push_report(KQ285_B.path, from(answer(1, word_payload({0x0102}))));
        hidsim::push_report(KQ285_B.path, from(answer(2, word_payload({0x0102}))));
        QVERIFY(testkit::read_out(KQ285_B.path));
        QCOMPARE(rig.rt.count() + rig.saved.count(), 0);
        QCOMPARE(vec(rig.link.take_rt_list()), QVector<quint16>());
    }

    // Stored frames that say more follow: the upload ends an over-time
    // period after the last of them, once; a later upload ends the same way.
    void over_time_ends_an_upload()
    {
        plug_answering(KQ285_A);   // answers command 2 with nothing
        Rig rig;
        QVERIFY(rig.start());
        rig.link.HID_wirte(2);
        // With no stored frame received, no over-time period starts, so no stored signal comes
        // even after a long wait.
        QTest::qWait(beyond_periods());
        QCOMPARE(rig.saved.count(), 0);   // no stored frame, no over-time period

        for (quint16 first : {0x100, 0x700}) {
            // Frames of length 59 bring no signal by themselves; the signal comes only when the
            // over-time period runs out after the last one.
            const QVector<quint16> w = counting_words(28, first);   // length 59
            hidsim::push_report(KQ285_A.path, from(answer(2, word_payload(w))));
            const int before = rig.saved.count();
            QVERIFY(rig.saved.wait());
            QCOMPARE(vec(rig.link.take_read_list()), w);
            QTest::qWait(beyond_periods());
            // Exactly one signal per upload, and the list was drained between uploads.
            QCOMPARE(rig.saved.count(), before + 1);
        }
    }

    // Frames each well inside the over-time period of the one before keep
    // the upload going for longer than a period: it counts from the last.
    void over_time_counts_from_the_last_frame()
    {
        // The program's own period, so that a busy machine cannot stretch
        // a gap between two frames past it.
        testkit::LinkTimeScale own(1.0, SCALE);
        // The link runs at the program's own period in this scope, and real_ms gives that period
        // in wall milliseconds.
        const int period = testkit::real_ms(USB_HELPER::overtime_ms);
        plug_answering(KQ285_A);
        Rig rig;
        QVERIFY(rig.start());
        rig.link.HID_wirte(2);
        QVector<quint16> expected;
        QElapsedTimer since_first;
        since_first.start();
        // A frame every tenth of a period for one and a half periods: each arrives before the
        // previous frame's period runs out, so no signal may come inside the loop.
        for (quint16 i = 1; since_first.elapsed() < period * 3 / 2; ++i) {
            const QVector<quint16> w = counting_words(28, quint16(0x100 * i));   // length 59
            hidsim::push_report(KQ285_A.path, from(answer(2, word_payload(w))));
            expected += w;
            QVERIFY(testkit::wait_until([&] { return hidsim::unread(KQ285_A.path) == 0; }));
            QCoreApplication::processEvents();
            QCOMPARE(rig.saved.count(), 0);   // still collecting
            QThread::msleep(period / 10);
        }
        // The signal comes one period after the last frame and carries every frame's words in
        // order.
        QVERIFY(rig.saved.wait());
        QCOMPARE(vec(rig.link.take_read_list()), expected);
    }

    void lost_device_reports_minus_one_and_reopens()
    {
        plug_answering(KQ285_A);
        // The simulator's exit-call counter before the link starts; losing the device has to raise
        // it.
        const int exits = hidsim::exit_count();
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(states(rig.status), QList<int>{0});
        // Present: 0 again on the next pass.
        QVERIFY(testkit::wait_until([&] { return rig.status.count() >= 2; }));
        QCOMPARE(states(rig.status), (QList<int>{0, 0}));

        int mark = rig.status.count();
        hidsim::unplug(KQ285_A.path);
        QVERIFY(testkit::wait_until([&] { return states(rig.status, mark).contains(-1); }));
        // No 0 after the unplug, and the dead handle was closed exactly once.
        QVERIFY(!states(rig.status, mark).contains(0));
        QCOMPARE(hidsim::close_count(KQ285_A.path), 1);
        QCOMPARE(hidsim::open_handles(KQ285_A.path), 0);
        QVERIFY(hidsim::exit_count() > exits);
        rig.link.HID_wirte(1);
        QCOMPARE(hidsim::writes(KQ285_A.path).size(), size_t(0));
        // Not connected and nothing there: -1 on every pass.
        mark = rig.status.count();
        QVERIFY(testkit::wait_until([&] { return rig.status.count() > mark; }));
        // Exactly one new status after the mark, and it is -1.
        QCOMPARE(states(rig.status, mark), QList<int>{-1});

        hidsim::replug(KQ285_A.path);
        mark = rig.status.count();
        QVERIFY(testkit::wait_until([&] { return states(rig.status, mark).contains(0); }));
        // The replugged device was opened a second time and answers polls again.
        QCOMPARE(hidsim::open_count(KQ285_A.path), 2);
        rig.link.HID_wirte(1);
        QVERIFY(rig.rt.wait());
    }

    void vanished_path_with_another_device()
    {
        const Dev second{VA, PA, "sim/a2", L"KQ257 温湿度计", false};
        plug_answering(KQ285_A);
        plug_answering(second);
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(hidsim::open_handles(KQ285_A.path), 1);
        const int mark = rig.status.count();
        hidsim::unplug(KQ285_A.path);
        QVERIFY(testkit::wait_until([&] { return states(rig.status, mark).contains(0); }));
        // After the unplug the link reports 1, then 0 once it has moved to the second device.
        QCOMPARE(states(rig.status, mark).mid(0, 2), (QList<int>{1, 0}));
        QCOMPARE(hidsim::close_count(KQ285_A.path), 1);
        QCOMPARE(hidsim::open_handles(second.path), 1);
        QCOMPARE(rig.link.production(), QString("KQ257 温湿度计"));
        rig.link.HID_wirte(1);
        QCOMPARE(hidsim::writes(second.path).size(), size_t(1));
    }

    // Deleted mid-upload, with the receive, hot-plug and over-time threads
    // all running: each ends first, then the device is closed once.
    void destructor_ends_threads_and_closes_once()
    {
        plug_answering(KQ285_A);
        const int exits = hidsim::exit_count();
        auto rig = std::make_unique<Rig>();
        QVERIFY(rig->start());
        hidsim::push_report(KQ285_A.path, from(answer(2, word_payload(counting_words(28, 1)))));
        // The stored frame has been read, so the over-time thread is running when the link is
        // deleted.
        QVERIFY(testkit::read_out(KQ285_A.path));   // the over-time thread runs
        rig.reset();
        QCOMPARE(hidsim::open_count(KQ285_A.path), 1);
        QCOMPARE(hidsim::close_count(KQ285_A.path), 1);
        QCOMPARE(hidsim::open_handles(KQ285_A.path), 0);
        QCOMPARE(hidsim::exit_count(), exits + 1);
        const int reads = hidsim::read_count(KQ285_A.path), inits = hidsim::init_count();
        QTest::qWait(beyond_periods());
        // No reads or init calls after deletion, so no thread outlived the link.
        QCOMPARE(hidsim::read_count(KQ285_A.path), reads);
        QCOMPARE(hidsim::init_count(), inits);
    }

    // Deleted before its thread got going, or while a hot-plug pass is
    // inside an enumeration: nothing is left running and nothing left open.
    void destructor_right_after_start()
    {
        plug_answering(KQ285_A);
        for (int i = 0; i < 30; ++i) {
            // Odd rounds slow each enumeration by 30 ms and delete the link while a pass is inside
            // one; rounds 0, 6, 12 and so on wait for the open first; the rest delete at once.
            hidsim::set_enumerate_delay(i % 2 ? 30 : 0);
            const int enumerations = hidsim::enumerate_count();
            auto link = std::make_unique<USB_HELPER>();
            link->start();
            if (i % 2)
                QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() > enumerations; }));
            else if (i % 3 == 0)
                QVERIFY(testkit::wait_until([&] { return hidsim::open_handles(KQ285_A.path) == 1; }));
            link.reset();
            QCOMPARE(hidsim::open_handles(KQ285_A.path), 0);
        }
        const int enumerations = hidsim::enumerate_count();
        QTest::qWait(beyond_periods());
        // No enumeration starts after the last link is gone.
        QCOMPARE(hidsim::enumerate_count(), enumerations);
    }

    void never_started()
    {
        const int exits = hidsim::exit_count();
        {
            USB_HELPER link;
        }
        // A link that was never started still makes one exit call when it is destroyed.
        QCOMPARE(hidsim::exit_count(), exits + 1);
    }
};

QTEST_MAIN(tst_usb_helper_link)
#include "tst_usb_helper_link.moc"
