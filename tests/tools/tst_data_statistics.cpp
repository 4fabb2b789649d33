/*
 * Tests DATA_STATISTICS, which keeps one record per channel: each test adds channels with
 * add_channel, may set limits, feeds readings through data_update and checks the record's
 * extremes, mean, samples and alarm counts, along with the returned code (0 inside the limits, 1
 * low, 2 high). A testkit::SoundCounter made before the statistics object counts alarm sounds by
 * resource path, so each alarm's playback can be checked. The last test has no counter and runs
 * against the real player. The reset tests start from two_alarmed_records and check which of
 * counts, limits and statistics each reset clears.
 */
#include "testkit.h"
#include "data_process/data_statistics.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Marker in the data tables: as an upper limit it means leave the limits unset, and as an expected
// mean it means expect NaN.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// The value a fresh record holds as its limits (as +65535 and -65535). Typed in through set_limit,
// it still acts as a real limit.
const double no_limit = 65535.0;

// Two records with limits 10 / 0, each holding 20 (high) and -4 (low).
DATA_STATISTICS two_alarmed_records()
{
    // Each record gets one high alarm (20 > 10) and one low alarm (-4 < 0), so its mean is (20 -
    // 4) / 2 = 8, max 20 and min -4. With a SoundCounter in place this plays two sounds per
    // record, four in all.
    DATA_STATISTICS s;
    s.add_channel();
    s.add_channel();
    for (int i = 0; i < 2; ++i) {
        s.set_limit(i, 10, 0);
        s.data_update(i, 20);
        s.data_update(i, -4);
    }
    return s;
}
}

class tst_data_statistics : public QObject
{
    Q_OBJECT
private slots:
    void new_record_has_starting_values();
    void alarm_codes_data();
    void alarm_codes();
    void running_statistics_data();
    void running_statistics();
    void set_limit_keeps_counts_and_statistics();
    void reset_limit_keeps_statistics();
    void reset_all_keeps_limits();
    void reset_channel_touches_one_record();
    void alarm_without_sound_hook_is_harmless();
};

// A fresh record's extremes start inverted (max -65535, min 65535). The running_statistics rows
// show that the first reading replaces both, whatever its size.
void tst_data_statistics::new_record_has_starting_values()
{
    DATA_STATISTICS s;
    QVERIFY(s.items.isEmpty());
    s.add_channel();
    s.add_channel();
    QCOMPARE(s.items.size(), 2);
    const STATISTICS_ITEM &r = s.items[1];
    QCOMPARE(r.max, -65535.0);
    QCOMPARE(r.min, 65535.0);
    QCOMPARE(r.mean, 0.0);
    QVERIFY(r.samples.isEmpty());
    QCOMPARE(r.high_count, 0.0);
    QCOMPARE(r.low_count, 0.0);
    QCOMPARE(r.upper_limit, 65535.0);
    QCOMPARE(r.lower_limit, -65535.0);
}

// Each row sets upper and lower on record 1, gives one reading x and names the expected code,
// which also fixes which count and which sound must rise by one.
void tst_data_statistics::alarm_codes_data()
{
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("code");

    QTest::newRow("inside") << 10.0 << 0.0 << 5.0 << 0;
    QTest::newRow("equal to lower") << 10.0 << 0.0 << 0.0 << 0;
    QTest::newRow("equal to upper") << 10.0 << 0.0 << 10.0 << 0;
    QTest::newRow("below lower") << 10.0 << 0.0 << -0.5 << 1;
    QTest::newRow("above upper") << 10.0 << 0.0 << 10.5 << 2;
    // A reading below the lower limit is low even when it is also above the upper one, as 15 is
    // here with upper 10 and lower 20.
    QTest::newRow("inverted, between") << 10.0 << 20.0 << 15.0 << 1;
    QTest::newRow("inverted, above both") << 10.0 << 20.0 << 25.0 << 2;
    QTest::newRow("inverted, below both") << 10.0 << 20.0 << 5.0 << 1;
    // +-65535 typed are limits like any other: the box's ends.
    QTest::newRow("65535 typed, 65535") << no_limit << -no_limit << 65535.0 << 0;
    QTest::newRow("65535 typed, 65536") << no_limit << -no_limit << 65536.0 << 2;
    QTest::newRow("65535 typed, 70000") << no_limit << -no_limit << 70000.0 << 2;
    QTest::newRow("-65535 typed, -65536") << no_limit << -no_limit << -65536.0 << 1;
    QTest::newRow("upper 65535, lower 0, 70000") << no_limit << 0.0 << 70000.0 << 2;
    QTest::newRow("upper 100, lower -65535, -70000") << 100.0 << -no_limit << -70000.0 << 1;
    // Compared as the row (two decimals here) and the box show them: a
    // reading equal to a limit at those decimals raises no alarm.
    QTest::newRow("20.00 at 20.00 as single precision") << 30.0 << double(20.0f) << double(float(20.0)) << 0;
    // double(25.3f) differs from 25.3 in its later digits, yet the two are equal at two decimals,
    // so no alarm is raised.
    QTest::newRow("25.30 at 25.30, single precision reading") << 25.3 << 20.1 << double(25.3f) << 0;
    QTest::newRow("20.10 at 20.10, single precision reading") << 25.3 << 20.1 << double(20.1f) << 0;
    QTest::newRow("25.30 at a float limit 25.3") << double(25.3f) << double(20.1f) << 25.3 << 0;
    QTest::newRow("20.10 at a float limit 20.1") << double(25.3f) << double(20.1f) << 20.1 << 0;
    QTest::newRow("25.31 above 25.30") << 25.3 << 20.1 << 25.31 << 2;
    QTest::newRow("20.09 below 20.10") << 25.3 << 20.1 << 20.09 << 1;
    // A limit past 65535 is compared like any other.
    QTest::newRow("199999.99 at its limit") << 199999.99 << -65535.0 << 199999.99 << 0;
    QTest::newRow("200000.00 above 199999.99") << 199999.99 << -65535.0 << 200000.0 << 2;
    QTest::newRow("+inf above") << 10.0 << 0.0 << std::numeric_limits<double>::infinity() << 2;
    QTest::newRow("NaN") << 10.0 << 0.0 << NaN << 0;
    // Never set (nor typed): no limit, whatever the reading.
    QTest::newRow("never set, 70000") << NaN << NaN << 70000.0 << 0;
    QTest::newRow("never set, -70000") << NaN << NaN << -70000.0 << 0;
}

void tst_data_statistics::alarm_codes()
{
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(double, x);
    QFETCH(int, code);

    // Made before the statistics object so every sound of this test is counted.
    testkit::SoundCounter sounds;
    DATA_STATISTICS s;
    s.add_channel();
    s.add_channel();
    if (!std::isnan(upper))
        s.set_limit(1, upper, lower);

    // The returned code is compared as an int.
    QCOMPARE(int(s.data_update(1, x)), code);
    const STATISTICS_ITEM &r = s.items[1];
    QCOMPARE(r.low_count, code == 1 ? 1.0 : 0.0);
    QCOMPARE(r.high_count, code == 2 ? 1.0 : 0.0);
    QCOMPARE(sounds.count(":/res/sound/lowalarm.WAV"), code == 1 ? 1 : 0);
    QCOMPARE(sounds.count(":/res/sound/highalarm.WAV"), code == 2 ? 1 : 0);
    QCOMPARE(sounds.total(), code == 0 ? 0 : 1);
    // The other record is untouched.
    QVERIFY(s.items[0].samples.isEmpty());

    // Every alarm starts its own playback.
    s.data_update(1, x);
    QCOMPARE(sounds.total(), code == 0 ? 0 : 2);
}

// The NaN rows show that a NaN makes the mean NaN but is passed over for max and min. With {NaN,
// 70000}, both extremes are 70000, so the NaN does not take the first-value place.
void tst_data_statistics::running_statistics_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");

    QTest::newRow("1 2 3 4") << QVector<double>{1, 2, 3, 4} << 2.5 << 4.0 << 1.0;
    QTest::newRow("first value is the mean") << QVector<double>{7.25} << 7.25 << 7.25 << 7.25;
    QTest::newRow("negative values") << QVector<double>{-3, -1, -2} << -2.0 << -1.0 << -3.0;
    // The first value is max and min whatever its size.
    QTest::newRow("below -65535") << QVector<double>{-70000} << -70000.0 << -70000.0 << -70000.0;
    QTest::newRow("-65535 exactly") << QVector<double>{-65535} << -65535.0 << -65535.0 << -65535.0;
    QTest::newRow("above 65535") << QVector<double>{70000} << 70000.0 << 70000.0 << 70000.0;
    QTest::newRow("all above 65535") << QVector<double>{70000, 80000, 75000} << 75000.0 << 80000.0 << 70000.0;
    QTest::newRow("NaN first") << QVector<double>{NaN, 1} << NaN << 1.0 << 1.0;
    QTest::newRow("NaN, then above 65535") << QVector<double>{NaN, 70000} << NaN << 70000.0 << 70000.0;
    QTest::newRow("NaN last") << QVector<double>{2, 4, NaN} << NaN << 4.0 << 2.0;
}

void tst_data_statistics::running_statistics()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, mean);
    QFETCH(double, max);
    QFETCH(double, min);

    testkit::SoundCounter sounds;
    DATA_STATISTICS s;
    s.add_channel();
    for (double v : values)
        s.data_update(0, v);
    const STATISTICS_ITEM &r = s.items[0];
    // samples keeps every reading given, NaN included.
    QCOMPARE(r.samples.size(), values.size());   // NaN counts in n too
    // A NaN never compares equal, so QCOMPARE cannot check it and isnan is used.
    if (std::isnan(mean))
        QVERIFY(std::isnan(r.mean));
    else
        QCOMPARE(r.mean, mean);
    QCOMPARE(r.max, max);
    QCOMPARE(r.min, min);
    // No limit is set: nothing counts or sounds.
    QCOMPARE(r.low_count + r.high_count, 0.0);
    QCOMPARE(sounds.total(), 0);
}

// set_limit replaces only the limits: the earlier high and low counts and both samples stay, and
// 20 then falls inside -100..100 for code 0.
void tst_data_statistics::set_limit_keeps_counts_and_statistics()
{
    testkit::SoundCounter sounds;
    DATA_STATISTICS s;
    s.add_channel();
    s.set_limit(0, 10, 0);
    s.data_update(0, 20);
    s.data_update(0, -20);
    s.set_limit(0, 100, -100);
    const STATISTICS_ITEM &r = s.items[0];
    QCOMPARE(r.high_count, 1.0);
    QCOMPARE(r.low_count, 1.0);
    QCOMPARE(r.samples.size(), 2);
    QCOMPARE(r.upper_limit, 100.0);
    QCOMPARE(r.lower_limit, -100.0);
    QCOMPARE(int(s.data_update(0, 20)), 0);
}

// reset_limit zeroes the counts and returns the limits to the starting +-65535 while keeping max,
// min, mean and samples. Afterwards even +-70000 raise nothing, as in the never-set rows.
void tst_data_statistics::reset_limit_keeps_statistics()
{
    testkit::SoundCounter sounds;
    DATA_STATISTICS s = two_alarmed_records();
    s.reset_limit();
    for (int i = 0; i < 2; ++i) {
        const STATISTICS_ITEM &r = s.items[i];
        QCOMPARE(r.high_count, 0.0);
        QCOMPARE(r.low_count, 0.0);
        QCOMPARE(r.upper_limit, 65535.0);
        QCOMPARE(r.lower_limit, -65535.0);
        QCOMPARE(r.max, 20.0);
        QCOMPARE(r.min, -4.0);
        QCOMPARE(r.mean, 8.0);
        QCOMPARE(r.samples.size(), 2);
    }
    QCOMPARE(int(s.data_update(0, 20)), 0);
    QCOMPARE(int(s.data_update(0, 70000)), 0);
    QCOMPARE(int(s.data_update(0, -70000)), 0);
    // 4 is two records times two alarms from two_alarmed_records.
    QCOMPARE(sounds.total(), 4);   // only the two alarms before the reset
}

// reset_all clears the statistics and counts but keeps each record's limits at 10 / 0.
void tst_data_statistics::reset_all_keeps_limits()
{
    testkit::SoundCounter sounds;
    DATA_STATISTICS s = two_alarmed_records();
    s.reset_all();
    for (int i = 0; i < 2; ++i) {
        const STATISTICS_ITEM &r = s.items[i];
        QCOMPARE(r.max, -65535.0);
        QCOMPARE(r.min, 65535.0);
        QCOMPARE(r.mean, 0.0);
        QVERIFY(r.samples.isEmpty());
        QCOMPARE(r.high_count, 0.0);
        QCOMPARE(r.low_count, 0.0);
        QCOMPARE(r.upper_limit, 10.0);
        QCOMPARE(r.lower_limit, 0.0);
    }
    // Drops the four sounds of two_alarmed_records, so only alarms after the reset are counted.
    sounds.clear();
    // 11 is above the kept upper limit of 10, and as the only sample since the reset it is also
    // the mean.
    QCOMPARE(int(s.data_update(1, 11)), 2);
    QCOMPARE(s.items[1].mean, 11.0);
    // The first value after the reset is both extremes, whatever its size.
    s.data_update(0, -70000);
    QCOMPARE(s.items[0].max, -70000.0);
    QCOMPARE(s.items[0].min, -70000.0);
    // The one high sound comes from the reading 11; -70000 is below 0 and played the low sound.
    QCOMPARE(sounds.count(":/res/sound/highalarm.WAV"), 1);
}

// reset_channel(1) empties record 1's samples, count and extremes but keeps its upper limit of 10.
// Record 0 keeps its sample and its high count.
void tst_data_statistics::reset_channel_touches_one_record()
{
    testkit::SoundCounter sounds;
    DATA_STATISTICS s;
    s.add_channel();
    s.add_channel();
    s.set_limit(0, 10, 0);
    s.set_limit(1, 10, 0);
    s.data_update(0, 30);
    s.data_update(1, 30);
    s.reset_channel(1);
    QCOMPARE(s.items[0].samples.size(), 1);
    QCOMPARE(s.items[0].high_count, 1.0);
    QCOMPARE(s.items[1].samples.size(), 0);
    QCOMPARE(s.items[1].high_count, 0.0);
    QCOMPARE(s.items[1].max, -65535.0);
    QCOMPARE(s.items[1].upper_limit, 10.0);
}

void tst_data_statistics::alarm_without_sound_hook_is_harmless()
{
    // The real player: no audio device here, and the program goes on.
    DATA_STATISTICS s;
    s.add_channel();
    s.set_limit(0, 1, 0);
    QCOMPARE(int(s.data_update(0, 2)), 2);
    QCOMPARE(int(s.data_update(0, -1)), 1);
    // Lets the event loop run whatever the two alarms started before the record is checked again.
    QTest::qWait(50);
    QCOMPARE(s.items[0].samples.size(), 2);
    // Alarm after alarm: nothing piles up beside the application.
    const int children = QCoreApplication::instance()->children().size();
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(int(s.data_update(0, 2)), 2);
        QCOMPARE(int(s.data_update(0, -1)), 1);
    }
    QTest::qWait(50);
    QCOMPARE(QCoreApplication::instance()->children().size(), children);
}

// QTEST_MAIN makes the application whose event loop qWait and sound playback use.
QTEST_MAIN(tst_data_statistics)
#include "tst_data_statistics.moc"
