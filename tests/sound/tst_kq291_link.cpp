#include "testkit.h"
#include "test_clock.h"
#include "hidsim.h"
#include "hid_device.h"
#include "model_kq291.h"
#include "usb_help/kq291_hid_interdace.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

using hidsim::Bytes;
using Block = hidsim::Kq291Instrument::Block;

Q_DECLARE_METATYPE(QQueue<quint16>)
typedef QMap<uint32_t, float> RecordMap;
Q_DECLARE_METATYPE(RecordMap)

namespace {

const std::string PATH = "sim/kq291";

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// What was written, without the report id and the zero padding.
QByteArray command_bytes(const Bytes &report, int len)
{
    return QByteArray(reinterpret_cast<const char *>(report.data()) + 1, len);
}

std::shared_ptr<hidsim::Kq291Instrument> plug_kq291()
{
    auto inst = std::make_shared<hidsim::Kq291Instrument>();
    hidsim::plug(hidsim::model_device("KQ291"), inst);
    return inst;
}

// An instrument that only records what it gets; tests push its answers.
class Mute : public hidsim::Instrument
{
public:
    std::vector<Bytes> on_write(const Bytes &) override { return {}; }
};

// A simulated KQ291 plugged in and a running link connected to it.
struct Rig
{
    std::shared_ptr<hidsim::Kq291Instrument> inst = plug_kq291();
    KQ291_HID_INTERDACE link;
    Rig()
    {
        link.hid_connect(QString::fromStdString(PATH));
        link.start();
    }
};

// The link's waits in this suite: a tenth of the program's.
const double SCALE = 0.1;

// Twice the longest wait of the link: whatever it would still do is done.
int beyond_waits()
{
    return 2 * testkit::real_ms(qMax(KQ291_HID_INTERDACE::COUNT_WAIT_MS, KQ291_HID_INTERDACE::ANSWER_WAIT_MS));
}

// Not UTC under any name: record times and the clock are the instrument's
// UTC+8 wall time moved into the PC's zone.
const char *const PC_ZONE = "Europe/Berlin";

void set_zone(const char *tz)
{
    if (tz)
        qputenv("TZ", tz);
    else
        qunsetenv("TZ");
    tzset();
}

}

class tst_kq291_link : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{SCALE};
private slots:
    void initTestCase()
    {
        qRegisterMetaType<QQueue<quint16>>("QQueue<quint16>");
        qRegisterMetaType<QVector<QString>>("QVector<QString>");
        qRegisterMetaType<RecordMap>("QMap<uint32_t,float>");
    }
    void init() { set_zone(PC_ZONE); hidsim::reset(); }
    void cleanup() { set_zone(PC_ZONE); hidsim::reset(); }

    void date_index_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("two dates") << hex("240305240306000000") << QStringList{"24-03-05", "24-03-06"};
        QTest::newRow("month 13 is an empty entry") << hex("241305240306") << QStringList{"", "24-03-06"};
        // A block stamped before the clock was set keeps its place.
        QTest::newRow("a zero byte before a date: an entry without a date")
            << hex("240005000000240306") << QStringList{"", "", "24-03-06"};
        QTest::newRow("partial triple at the end counts as zero") << hex("2403052403") << QStringList{"24-03-05"};
        // 22 entries in two 64-byte reports: the 22nd spans the boundary.
        QByteArray two_reports;
        QStringList many;
        for (int i = 1; i <= 22; ++i) {
            const int d = i % 28 + 1;
            two_reports.append(char(0x24)).append(char(0x03)).append(char((d / 10) << 4 | d % 10));
            many << QString("24-03-%1").arg(d, 2, 10, QChar('0'));
        }
        two_reports.append(QByteArray(128 - two_reports.size(), '\0'));
        QTest::newRow("entry across reports") << two_reports << many;
        QTest::newRow("nothing") << QByteArray(64, '\0') << QStringList{};
    }
    void date_index()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, dates);
        QCOMPARE(QStringList(KQ291_HID_INTERDACE::decode_date_index(raw).toList()), dates);
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first_utc");
        QTest::addColumn<float>("first_value");
        QTest::addColumn<QString>("last_utc");
        QTest::addColumn<float>("last_value");

        const auto block = [](const Block &b, bool short_block) {
            const Bytes bytes = hidsim::Kq291Instrument::block_bytes(b, short_block);
            return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
        };
        QTest::newRow("two samples") << block({24, 3, 5, 14, 7, 9, {500, 501}}, false)
                                     << 2 << "2024-03-05T06:07:09Z" << 50.0f << "2024-03-05T06:07:11Z" << 50.1f;
        std::vector<uint16_t> sixty(60, 0);
        for (int i = 0; i < 60; ++i)
            sixty[size_t(i)] = uint16_t(300 + i);
        QTest::newRow("full block") << block({24, 3, 5, 14, 7, 9, sixty}, false)
                                    << 60 << "2024-03-05T06:07:09Z" << 30.0f << "2024-03-05T06:09:07Z" << 35.9f;
        // 192 bytes: a full block and a short one of 64 bytes (28 samples at most).
        QByteArray two = block({24, 3, 5, 14, 7, 9, {500}}, false) + block({24, 3, 6, 0, 0, 0, sixty}, true);
        QTest::newRow("short last block") << two << 29 << "2024-03-05T06:07:09Z" << 50.0f
                                          << "2024-03-05T16:00:54Z" << 32.7f;
        QByteArray bad = block({24, 13, 5, 14, 7, 9, {500}}, false) + block({24, 3, 5, 14, 7, 9, {400}}, false);
        // Its sample is kept at time 0, with no time made up for it.
        QTest::newRow("block without valid time keeps its sample at 0") << bad << 2 << "1970-01-01T00:00:00Z" << 50.0f
                                                                        << "2024-03-05T06:07:09Z" << 40.0f;
        QByteArray same = block({24, 3, 5, 14, 7, 9, {500}}, false) + block({24, 3, 5, 14, 7, 9, {600}}, false);
        // Two records, in the order they came.
        QTest::newRow("equal time: both kept") << same << 2 << "2024-03-05T06:07:09Z" << 50.0f
                                               << "2024-03-05T06:07:09Z" << 60.0f;
        QTest::newRow("no sample") << block({24, 3, 5, 14, 7, 9, {}}, false) << 0 << "" << 0.0f << "" << 0.0f;
    }
    void records()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, count);
        const RecordMap map = KQ291_HID_INTERDACE::decode_records(raw, 8 * 3600);
        QCOMPARE(map.size(), count);
        if (!count)
            return;
        QFETCH(QString, first_utc);
        QFETCH(float, first_value);
        QFETCH(QString, last_utc);
        QFETCH(float, last_value);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(map.firstKey(), Qt::UTC).toString(Qt::ISODate), first_utc);
        QCOMPARE(map.first(), first_value);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(map.lastKey(), Qt::UTC).toString(Qt::ISODate), last_utc);
        QCOMPARE(map.last(), last_value);
    }

    // What of the reports collected is the answer, without a copy sent
    // after it; real answers that only look like one keep every byte.
    void answer_without_its_copy_data()
    {
        QTest::addColumn<bool>("index");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("blocks_asked");
        QTest::addColumn<int>("kept");

        const auto block = [](int day, int minute, int samples, uint16_t level, bool short_block = false) {
            std::vector<uint16_t> s(size_t(samples), level);
            const Bytes b = hidsim::Kq291Instrument::block_bytes({24, 3, day, 9, minute, 0, s}, short_block);
            return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
        };
        const QByteArray two = block(5, 0, 60, 500) + block(5, 2, 40, 510);
        QTest::newRow("range and its copy") << false << two + two << 2 << 256;
        const QByteArray short_end = block(5, 0, 60, 500) + block(5, 2, 28, 510, true);
        QTest::newRow("range ending short and full, and its copy") << false << short_end + short_end << 2 << 192;
        QTest::newRow("one short full block and its copy") << false << block(5, 0, 28, 510, true).repeated(2) << 1 << 64;
        QTest::newRow("one whole block") << false << block(5, 0, 60, 510) << 1 << 128;
        const QByteArray back = block(5, 4, 60, 500) + block(5, 0, 60, 500);
        QTest::newRow("a clock set back, no copy") << false << back << 2 << 256;
        QTest::newRow("identical blocks, each asked for") << false << block(5, 0, 60, 444).repeated(3) << 3 << 384;
        QTest::newRow("past the instrument's last block, and its copy") << false << short_end + short_end << 4 << 192;
        QTest::newRow("nothing asked for") << false << two << 0 << 0;

        const auto dates = [](int n, int first_day, int change_at) {
            QByteArray out;
            for (int i = 0; i < n; ++i)
                out.append(hex(i < change_at ? "2403" : "2404")).append(char(first_day + (i % 5)));
            return out;
        };
        const QByteArray index64 = dates(64, 1, 64);
        QTest::newRow("index of three whole reports and its copy") << true << index64 + index64 << 0 << 192;
        QTest::newRow("index of one date, 128 entries") << true << hex("240305").repeated(128) << 0 << 384;
        QTest::newRow("index of 128 entries going on") << true << index64 + dates(64, 1, 0) << 0 << 384;
        const auto padded = [](QByteArray index) { return index.append(QByteArray(63 - (index.size() + 63) % 64, '\0')); };
        const QByteArray five = padded(dates(5, 1, 5));
        QTest::newRow("padded index and its copy") << true << five + five << 0 << 64;
        // The 22nd entry, stamped zero, ends the first report.
        const QByteArray zero_at_end = padded(dates(21, 1, 21) + QByteArray(3, '\0') + dates(3, 1, 0));
        QTest::newRow("a report ending in a block stamped zero, going on") << true << zero_at_end << 0 << 128;
        QTest::newRow("... and its copy") << true << zero_at_end + zero_at_end << 0 << 128;
    }
    void answer_without_its_copy()
    {
        QFETCH(bool, index);
        QFETCH(QByteArray, raw);
        QFETCH(int, blocks_asked);
        QFETCH(int, kept);
        const QByteArray out = index ? KQ291_HID_INTERDACE::index_answer(raw)
                                     : KQ291_HID_INTERDACE::range_answer(raw, blocks_asked);
        QCOMPARE(out, raw.left(kept));
    }

    // A range that ends when the instrument goes is cut short unless every
    // block asked for came.
    void range_whole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("whole");
        const auto block = [](int samples, bool short_block) {
            const Bytes b = hidsim::Kq291Instrument::block_bytes({24, 3, 5, 9, 0, 0, std::vector<uint16_t>(size_t(samples), 500)}, short_block);
            return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
        };
        QTest::newRow("every block") << block(60, false) + block(60, false) << true;
        QTest::newRow("last block short, its samples ending in it") << block(60, false) + block(27, true) << true;
        // A full first half: the short kind, or a whole block's first report.
        QTest::newRow("last block short and full") << block(60, false) + block(28, true) << false;
        QTest::newRow("a block missing") << block(60, false) << false;
    }
    void range_whole()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, whole);
        QCOMPARE(KQ291_HID_INTERDACE::range_whole(answer, 2), whole);
    }

    // The instrument keeps UTC+8 wall time whatever the PC's zone and its
    // daylight-saving state; only a PC zone named "UTC" sends its clock unchanged.
    void clock_zone_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("winter_bcd");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << 8 * 3600 << QByteArray("00 00 20 10 01 24");
        QTest::newRow("New York") << QByteArray("America/New_York") << 8 * 3600 << QByteArray("00 00 20 10 01 24");
        QTest::newRow("UTC") << QByteArray("UTC") << 0 << QByteArray("00 00 12 10 01 24");
        QTest::newRow("Etc/UTC") << QByteArray("Etc/UTC") << 0 << QByteArray("00 00 12 10 01 24");
        QTest::newRow("London (GMT)") << QByteArray("Europe/London") << 8 * 3600 << QByteArray("00 00 20 10 01 24");
    }
    void clock_zone()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, offset);
        set_zone(tz.constData());
        QCOMPARE(KQ291_HID_INTERDACE::instrument_clock_offset(), offset);
        // Clock sent in winter, record made in summer: the record still
        // reads as the instant the instrument's clock meant.
        const QDateTime winter = QDateTime(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC).toLocalTime();
        QFETCH(QByteArray, winter_bcd);
        QCOMPARE(KQ291_HID_INTERDACE::clock_bcd(winter).toHex(' '), winter_bcd);
        Block summer{24, 7, 15, 20, 30, 0, {555}};
        const Bytes b = hidsim::Kq291Instrument::block_bytes(summer, false);
        const RecordMap map = KQ291_HID_INTERDACE::decode_records(
            QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())),
            KQ291_HID_INTERDACE::instrument_clock_offset());
        QCOMPARE(map.firstKey(),
                 uint32_t(QDateTime(QDate(2024, 7, 15), QTime(20, 30), Qt::UTC).toSecsSinceEpoch() - offset));
    }

    void clock_bytes()
    {
        set_zone("Asia/Shanghai");
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone("Asia/Shanghai"));
        QCOMPARE(KQ291_HID_INTERDACE::clock_bcd(t).toHex(' '), QByteArray("09 07 14 05 03 24"));
        set_zone("Europe/London");
        QCOMPARE(KQ291_HID_INTERDACE::clock_bcd(t.toLocalTime()).toHex(' '), QByteArray("09 07 14 05 03 24"));
    }

    void commands_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("data2");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("real time") << 1 << -1 << -1 << hex("b3");
        QTest::newRow("count") << 2 << -1 << -1 << hex("b5");
        QTest::newRow("index") << 3 << -1 << -1 << hex("b4");
        QTest::newRow("clear") << 6 << -1 << -1 << hex("8f");
        QTest::newRow("range 1 to 3") << 5 << 1 << 3 << hex("c40000000100000003");
        QTest::newRow("range 300 to 70000") << 5 << 300 << 70000 << hex("c40000012c00011170");
        QTest::newRow("unknown") << 7 << -1 << -1 << QByteArray();
        QTest::newRow("range code in one-argument slot") << 5 << -1 << -1 << QByteArray();
        QTest::newRow("other code in three-argument slot") << 4 << 1 << 2 << QByteArray();
    }
    void commands()
    {
        QFETCH(int, cmd);
        QFETCH(int, data);
        QFETCH(int, data2);
        QFETCH(QByteArray, bytes);
        hidsim::plug(hidsim::model_device("KQ291"), std::make_shared<Mute>());
        KQ291_HID_INTERDACE link;
        link.hid_connect(QString::fromStdString(PATH));
        QVERIFY(link.is_connected());
        if (data < 0)
            link.HID_interface_cmd(cmd);
        else
            link.HID_interface_cmd(cmd, data, data2);
        const auto w = hidsim::writes(PATH);
        if (bytes.isEmpty()) {
            QVERIFY(w.empty());
            return;
        }
        QCOMPARE(int(w.size()), 1);
        QCOMPARE(int(w[0][0]), 0);
        QCOMPARE(command_bytes(w[0], bytes.size()).toHex(' '), bytes.toHex(' '));
        QVERIFY(int(w[0].size()) >= bytes.size() + 1);
    }

    void clock_command()
    {
        set_zone("Asia/Shanghai");
        testkit::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone("Asia/Shanghai")));
        auto inst = plug_kq291();
        KQ291_HID_INTERDACE link;
        QSignalSpy done(&link, &KQ291_HID_INTERDACE::clock_sync_done);
        link.HID_interface_cmd(4);   // not connected: nothing written, nothing reported
        QVERIFY(hidsim::writes(PATH).empty());
        QCOMPARE(done.count(), 0);

        link.hid_connect(QString::fromStdString(PATH));
        link.HID_interface_cmd(4);
        QCOMPARE(command_bytes(hidsim::writes(PATH).at(0), 8).toHex(' '), QByteArray("7c 09 07 14 05 03 24 00"));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);

        // The cable is pulled before the hot-plug check notices: the write fails.
        hidsim::unplug(PATH);
        link.HID_interface_cmd(4);
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toBool(), false);
    }

    void realtime_word()
    {
        hidsim::plug(hidsim::model_device("KQ291"), std::make_shared<Mute>());
        KQ291_HID_INTERDACE link;
        testkit::Heard rt(&link, &KQ291_HID_INTERDACE::HID_get_rt_data);
        link.hid_connect(QString::fromStdString(PATH));
        link.start();
        const quint32 read_at = 1709647200u;   // the PC's second when the answer is read
        testkit::FixedClock clock{QDateTime::fromSecsSinceEpoch(read_at)};
        link.HID_interface_cmd(1);
        hidsim::push_report(PATH, {0x01, 0xF4, 0x99});
        QVERIFY(rt.wait(10000));
        // The word, then the second it was read in (low, high).
        const auto q = rt[0][0].value<QQueue<quint16>>();
        QCOMPARE(q, (QQueue<quint16>() << 500 << quint16(read_at & 0xFFFF) << quint16(read_at >> 16)));
        // Once answered, a stray report is no reading.
        hidsim::push_report(PATH, {0x02, 0x00});
        QVERIFY(testkit::read_out(PATH));
        QCOMPARE(rt.count(), 1);
    }

    // Count, then the date index, then one range of records.
    void upload_in_two_stages()
    {
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        QSignalSpy count(&link, &KQ291_HID_INTERDACE::HID_get_save_data_cnt);
        QSignalSpy index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        QSignalSpy records(&link, &KQ291_HID_INTERDACE::get_save_data);
        QSignalSpy none(&link, &KQ291_HID_INTERDACE::not_get_any_data);

        link.HID_interface_cmd(2);
        QVERIFY(index.wait(10000));
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.at(0).at(0).toInt(), 10 * 60 + 12 * 60 + 2 * 60 + 20);
        const auto w = hidsim::writes(PATH);
        QCOMPARE(int(w.size()), 2);
        QCOMPARE(int(w[1][1]), 0xB4);
        QStringList dates = QStringList(index.at(0).at(0).value<QVector<QString>>().toList());
        QCOMPARE(dates.size(), 25);
        QCOMPARE(dates.count("24-03-05"), 10);
        QCOMPARE(dates.count("24-03-06"), 12);
        QCOMPARE(dates.count("24-03-07"), 3);

        // The last date: two full blocks and the instrument's short last block.
        link.HID_interface_cmd(5, 23, 25);
        QVERIFY(records.wait(10000));
        const RecordMap map = records.at(0).at(0).value<RecordMap>();
        QCOMPARE(map.size(), 60 + 60 + 20);
        const auto first = QDateTime(QDate(2024, 3, 7), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
        QCOMPARE(map.firstKey(), uint32_t(first.toSecsSinceEpoch()));
        QCOMPARE(map.first(), 60.0f);
        QCOMPARE(map.lastKey(), uint32_t(first.toSecsSinceEpoch() + 4 * 60 + 19 * 2));
        QCOMPARE(none.count(), 0);
    }

    // A poll asked for while the records come is not sent: its two-byte
    // answer could not be told from them, and they would be lost.
    void poll_during_an_upload_waits()
    {
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        QSignalSpy index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        QSignalSpy records(&link, &KQ291_HID_INTERDACE::get_save_data);
        QSignalSpy none(&link, &KQ291_HID_INTERDACE::not_get_any_data);
        link.HID_interface_cmd(2);
        QVERIFY(index.wait(10000));
        hidsim::delay_answers(PATH, 300);
        link.HID_interface_cmd(5, 23, 25);
        link.HID_interface_cmd(1);
        QVERIFY(records.wait(10000));
        QCOMPARE(records.at(0).at(0).value<RecordMap>().size(), 60 + 60 + 20);
        QCOMPARE(none.count(), 0);
        int polls = 0;
        for (const auto &w : hidsim::writes(PATH))
            polls += w.size() > 1 && w[1] == 0xB3;
        QCOMPARE(polls, 0);
    }

    void upload_without_answer_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("bad_answers");
        QTest::addColumn<int>("requests");
        QTest::newRow("no answer") << true << 0 << 1;
        QTest::newRow("answers that are no count") << false << 100 << KQ291_HID_INTERDACE::MAX_COUNT_REQUESTS;
    }
    void upload_without_answer()
    {
        QFETCH(bool, silent);
        QFETCH(int, bad_answers);
        QFETCH(int, requests);
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        rig.inst->set_count_silent(silent);
        rig.inst->set_bad_count_answers(bad_answers);
        QSignalSpy none(&link, &KQ291_HID_INTERDACE::not_get_any_data);
        QSignalSpy index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        link.HID_interface_cmd(2);
        // A silent instrument is waited for a while: a count may come late.
        QVERIFY(none.wait(KQ291_HID_INTERDACE::COUNT_WAIT_MS + 5000));
        QTest::qWait(beyond_waits());
        QCOMPARE(none.count(), 1);
        QCOMPARE(index.count(), 0);
        QCOMPARE(int(hidsim::writes(PATH).size()), requests);
    }

    // The count comes after more than a read time-out of silence: it is
    // still taken, and the upload goes on to the date index.
    void a_count_answer_after_a_silence_is_taken()
    {
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        testkit::Heard count(&link, &KQ291_HID_INTERDACE::HID_get_save_data_cnt);
        testkit::Heard index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        testkit::Heard none(&link, &KQ291_HID_INTERDACE::not_get_any_data);
        // Between the read time-out and the count's own longer wait.
        const int delay = 3 * testkit::real_ms(KQ291_HID_INTERDACE::READ_TIMEOUT_MS);
        QVERIFY(delay < testkit::real_ms(KQ291_HID_INTERDACE::COUNT_WAIT_MS));
        hidsim::delay_answers(PATH, delay);
        link.HID_interface_cmd(2);
        QVERIFY(index.wait(10000));
        QCOMPARE(count.count(), 1);
        QCOMPARE(count[0][0].toInt(), 10 * 60 + 12 * 60 + 2 * 60 + 20);
        QCOMPARE(index[0][0].value<QVector<QString>>().size(), 25);
        QCOMPARE(none.count(), 0);
        QStringList codes;
        for (const Bytes &w : hidsim::writes(PATH))
            codes << QString::fromLatin1(command_bytes(w, 1).toHex());
        QCOMPARE(codes, (QStringList{"b5", "b4"}));
    }

    // Unplugged while the count is awaited: the wait ends at once, not
    // after the silence a connected instrument is given.
    void unplugged_while_the_count_is_awaited()
    {
        // The silence given a connected instrument far longer than the
        // test waits: only the unplug can end the wait.
        testkit::LinkTimeScale slow(100.0, SCALE);
        QVERIFY(testkit::real_ms(KQ291_HID_INTERDACE::COUNT_WAIT_MS) > 60000);
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        rig.inst->set_count_silent(true);
        testkit::Heard none(&link, &KQ291_HID_INTERDACE::not_get_any_data);
        link.HID_interface_cmd(2);
        QVERIFY(testkit::read_out(PATH));
        QCOMPARE(none.count(), 0);
        hidsim::unplug(PATH);
        QVERIFY(none.wait(30000));
        QTest::qWait(500);   // five hot-plug passes
        QCOMPARE(none.count(), 1);
    }

    void a_late_count_answer_still_counts()
    {
        // Two answers that are no count, then the count: the repeats get it.
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        rig.inst->set_bad_count_answers(2);
        QSignalSpy index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        link.HID_interface_cmd(2);
        QVERIFY(index.wait(10000));
        QCOMPARE(int(hidsim::writes(PATH).size()), 4);   // B5 three times, then B4
    }

    void empty_index_and_empty_range()
    {
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        rig.inst->set_blocks({});
        QSignalSpy none(&link, &KQ291_HID_INTERDACE::not_get_any_data);
        link.HID_interface_cmd(2);
        QVERIFY(none.wait(KQ291_HID_INTERDACE::ANSWER_WAIT_MS + 5000));
        link.HID_interface_cmd(5, 1, 3);
        QVERIFY(none.wait(KQ291_HID_INTERDACE::ANSWER_WAIT_MS + 5000));
        QCOMPARE(none.count(), 2);
    }

    // Polls from the GUI thread while the reader writes its follow-up
    // requests: every report stays whole and the upload still completes.
    void commands_from_two_threads()
    {
        Rig rig;
        KQ291_HID_INTERDACE &link = rig.link;
        QSignalSpy index(&link, &KQ291_HID_INTERDACE::get_save_data_index);
        for (int round = 0; round < 20; ++round) {
            link.HID_interface_cmd(2);
            for (int i = 0; i < 5; ++i)
                link.HID_interface_cmd(3);
            QTest::qWait(5);
        }
        link.HID_interface_cmd(2);
        QVERIFY(index.wait(10000));
        for (const Bytes &w : hidsim::writes(PATH)) {
            QCOMPARE(int(w[0]), 0);
            QVERIFY(w[1] == 0xB5 || w[1] == 0xB4);
            QCOMPARE(int(w[2]), 0);
        }
    }

    void hot_plug_and_close_once()
    {
        hidsim::plug(hidsim::model_device("KQ291"), std::make_shared<Mute>());
        {
            KQ291_HID_INTERDACE link;
            QSignalSpy state(&link, &KQ291_HID_INTERDACE::HID_status_update);
            link.hid_connect(QString::fromStdString(PATH));
            QCOMPARE(state.count(), 1);
            QCOMPARE(state.at(0).at(0).toInt(), 0);
            link.start();
            hidsim::unplug(PATH);
            QVERIFY(testkit::wait_until([&] { return !link.is_connected(); }));
            QVERIFY(testkit::wait_until([&] { return state.last().at(0).toInt() == 1; }));
            hidsim::replug(PATH);
            QVERIFY(testkit::wait_until([&] { return link.is_connected(); }));
            QVERIFY(testkit::wait_until([&] { return state.last().at(0).toInt() == 0; }));
        }
        QCOMPARE(hidsim::open_handles(PATH), 0);
    }

    // Each reconnect replaces the handle: the old one is closed once no
    // read can use it, not kept to the end.
    void reconnects_release_their_handles()
    {
        hidsim::plug(hidsim::model_device("KQ291"), std::make_shared<Mute>());
        KQ291_HID_INTERDACE link;
        testkit::Heard state(&link, &KQ291_HID_INTERDACE::HID_status_update);
        link.hid_connect(QString::fromStdString(PATH));
        link.start();
        for (int i = 0; i < 100; ++i) {
            hidsim::unplug(PATH);
            QVERIFY(testkit::wait_until([&] { return state.count() && state[state.count() - 1][0].toInt() == 1; }));
            hidsim::replug(PATH);
            QVERIFY(testkit::wait_until([&] { return state[state.count() - 1][0].toInt() == 0; }));
        }
        QCOMPARE(hidsim::open_count(PATH), 101);
        QVERIFY2(testkit::wait_until([&] { return hidsim::open_handles(PATH) == 1; }),
                 qPrintable(QString::number(hidsim::open_handles(PATH))));
        QCOMPARE(testkit::first_misuse(), QString());
    }

    // A range request that cannot be written ends as an unanswered upload
    // does, once the caller's waiting box runs.
    void range_request_while_unplugged()
    {
        Rig rig;
        testkit::Heard state(&rig.link, &KQ291_HID_INTERDACE::HID_status_update);
        testkit::Heard none(&rig.link, &KQ291_HID_INTERDACE::not_get_any_data);
        hidsim::unplug(PATH);
        QVERIFY(testkit::wait_until([&] { return !rig.link.is_connected(); }));
        hidsim::clear_writes(PATH);
        rig.link.HID_interface_cmd(5, 1, 3);
        QCOMPARE(none.count(), 0);
        QVERIFY(none.wait());
        QTest::qWait(beyond_waits());
        QCOMPARE(none.count(), 1);
        QVERIFY(hidsim::writes(PATH).empty());
    }
};

QTEST_MAIN(tst_kq291_link)
#include "tst_kq291_link.moc"
