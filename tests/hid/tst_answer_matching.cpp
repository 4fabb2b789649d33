// Answers are taken for the request they answer, through the real windows
// of both HID links, on instruments made up by a seeded generator: answers
// late by 0 to 3.5 s each, sent twice, a stale report before an answer,
// stored records that repeat (one time, time 0, one value), one or two
// frames a report or a stream, a cable pulled during an upload, reads
// failing for a while, writes the bus holds up. After each run the rows
// must be exactly what the simulated instrument logged it sent for the
// requests made, in order, none lost or doubled, or the operator was told
// what was lost.
//
// The links' waits run ten times faster here (and so does the PC clock the
// windows read). A fixed set of seeds runs by default; SENSAVO_SEEDS=N runs
// N more, SENSAVO_SEED=S only seed S. A failing run prints its seed.

#include "sound_rig.h"

#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "common/app_env.h"
#include "general_instrument.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"
#include "usb_help/answer_match.h"
#include "usb_help/kq291_hid_interdace.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <thread>

using hidsim::Bytes;
using Block = hidsim::Kq291Instrument::Block;

namespace {

// Program milliseconds run this much faster in the links, the simulated
// instruments' delays and the PC clock.
constexpr double time_scale = 0.1;
int real_ms(int program_ms)
{
    return int(program_ms * time_scale);
}
constexpr int poll_interval_ms = 1000;   // the program polls once a second
constexpr int max_delay_ms = 3500;

const quint32 RT_TIME = 1700000000u;   // the general meter's clock at its first answer

QString shown_time(quint32 t)
{
    return QDateTime::fromSecsSinceEpoch(t).toLocalTime().toString("hh:mm:ss yyyy-MM-dd");
}

struct Row
{
    QString time, value;
    bool operator==(const Row &o) const { return time == o.time && value == o.value; }
};

QString rows_text(const QVector<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.time + " " + r.value;
    return out.join(" | ");
}

// ---- the instruments' behaviour

enum class Repeat { Distinct, OneTime, TimeZero, OneValue };

struct Behaviour
{
    bool kq291 = false;
    std::vector<int> delays{0};   // program ms, for write n: delays[n % size]
    bool twice = false;
    enum { NoStale, StaleQueued, StaleAcrossReopen } stale = NoStale;
    int polls = 4;
    int read_fail_ms = 0;         // reads fail this long (real ms) while polling
    Repeat repeat = Repeat::Distinct;
    int records = 6;              // general: stored records
    int records_per_frame = 2;    // general
    int frames_per_report = 2;    // general: 0 runs the frames on as a stream
    std::vector<int> block_samples{5, 5, 5};   // KQ291: samples of each block
    std::vector<int> block_days{5, 6, 6};      // KQ291: the day of each block, 0: stamped all zero
    int choose = 1;               // KQ291: which offered date is uploaded
    int cut_after_reports = 0;    // the cable goes after this many upload reports (0: never)
    int write_held_ms = 0;        // each write reaches the instrument this late

    QString describe() const
    {
        QStringList d;
        QStringList ds;
        for (int v : delays)
            ds << QString::number(v);
        d << (kq291 ? "KQ291" : "general") << "delays " + ds.join('/');
        if (twice)
            d << "twice";
        if (stale)
            d << (stale == StaleQueued ? "stale queued" : "stale across a reopen");
        if (read_fail_ms)
            d << QString("reads fail %1 ms").arg(read_fail_ms);
        d << QString("repeat %1").arg(int(repeat));
        if (kq291) {
            QStringList b;
            for (size_t i = 0; i < block_samples.size(); ++i)
                b << QString("%1@%2").arg(block_samples[i]).arg(block_days[i]);
            d << "blocks " + b.join(',') << QString("date %1").arg(choose);
        } else {
            d << QString("%1 records, %2 a frame, %3 frames a report")
                     .arg(records).arg(records_per_frame).arg(frames_per_report);
        }
        if (cut_after_reports)
            d << QString("cut after %1 reports").arg(cut_after_reports);
        if (write_held_ms)
            d << QString("writes held %1 ms").arg(write_held_ms);
        return d.join(", ");
    }
};

Behaviour generate(quint32 seed)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Behaviour b;
    b.kq291 = pick(0, 1);
    if (pick(0, 2)) {
        b.delays.clear();
        for (int i = 0, n = pick(1, 7); i < n; ++i)
            b.delays.push_back(pick(0, 7) * max_delay_ms / 7);
    }
    b.twice = pick(0, 2) == 0;
    b.stale = pick(0, 3) == 0 ? (pick(0, 1) ? Behaviour::StaleQueued : Behaviour::StaleAcrossReopen)
                              : Behaviour::NoStale;
    b.polls = pick(3, 6);
    b.read_fail_ms = pick(0, 9) == 0 ? 1500 : 0;
    b.repeat = Repeat(pick(0, 3));
    b.records = pick(1, 15);
    b.records_per_frame = pick(1, 2);
    b.frames_per_report = pick(0, 2);
    b.block_samples.clear();
    b.block_days.clear();
    for (int i = 0, n = pick(1, 5); i < n; ++i) {
        b.block_samples.push_back(pick(0, 3) ? pick(1, 60) : 60);
        b.block_days.push_back(pick(5, 7));
    }
    std::sort(b.block_days.begin(), b.block_days.end());
    b.choose = pick(0, 2);
    b.cut_after_reports = pick(0, 3) == 0 ? pick(1, 3) : 0;
    b.write_held_ms = pick(0, 4) == 0 ? pick(1, 3) * 1000 : 0;

    // Drawn apart, so that what is drawn above stays each seed's own.
    std::mt19937 apart(seed ^ 0x5bd1e995u);
    auto also = [&apart](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(apart); };
    // Now and then 64 blocks: an index of three whole reports, no padding.
    if (also(0, 5) == 0) {
        b.block_samples.clear();
        b.block_days.clear();
        for (int i = 0; i < 64; ++i) {
            b.block_samples.push_back(also(1, 4));
            b.block_days.push_back(also(5, 7));
        }
        std::sort(b.block_days.begin(), b.block_days.end());
    }
    // The last block full in its short kind (28 samples).
    if (also(0, 5) == 0)
        b.block_samples.back() = 28;
    // A block stamped before the clock was set, or after it was lost.
    if (also(0, 4) == 0)
        b.block_days[size_t(also(0, int(b.block_days.size()) - 1))] = 0;
    return b;
}

// General meter (KQ285 words): answer n reads 50.0 + n dB at RT_TIME + n.
hidsim::Words general_realtime(int n)
{
    const quint32 t = RT_TIME + quint32(n);
    return {quint16(t & 0xFFFF), quint16(t >> 16), quint16(5000 + 100 * n), 0, 2450};
}

QVector<Row> general_readings(int answers)
{
    QVector<Row> out;
    for (int n = 0; n < answers; ++n)
        out << Row{shown_time(RT_TIME + quint32(n)), QString::number(50.0 + n, 'f', 2)};
    return out;
}

quint32 stored_time(Repeat r, int k)
{
    switch (r) {
    case Repeat::OneTime: return 1690000000u;
    case Repeat::TimeZero: return 0;
    default: return 1690000000u + quint32(10 * k);
    }
}

int stored_level(Repeat r, int k)
{
    return r == Repeat::Distinct ? 300 + k : 300;   // tenths of a dB
}

// A KQ291 whose answer n to a poll reads (500 + n) tenths.
class CountingKq291 : public hidsim::Kq291Instrument
{
public:
    std::vector<Bytes> on_write(const Bytes &report) override
    {
        if (report.size() >= 2 && report[1] == 0xB3)
            set_level(quint16(500 + answers++));
        return Kq291Instrument::on_write(report);
    }
    std::atomic<int> answers{0};
};

std::vector<Block> kq291_blocks(const Behaviour &b)
{
    std::vector<Block> blocks;
    for (size_t i = 0; i < b.block_samples.size(); ++i) {
        Block k{24, 3, b.block_days[i], 9 + int(i) / 30, 2 * (int(i) % 30), 0, {}};
        if (b.repeat == Repeat::OneTime)
            k.hour = 9, k.minute = 0;
        if (b.repeat == Repeat::TimeZero || !b.block_days[i])
            k = Block{0, 0, 0, 0, 0, 0, {}};
        for (int j = 0; j < b.block_samples[i]; ++j)
            k.samples.push_back(uint16_t(b.repeat == Repeat::Distinct ? 400 + 61 * int(i) + j : 444));
        blocks.push_back(k);
    }
    return blocks;
}

// Every answer owed has come and been read, and the link has gone on to
// another read, so what it read has been posted to the window: waited for
// as it happens, however loaded the machine.
void wait_all_read(const std::string &path)
{
    // Unplugged (a cut upload): nothing more comes.
    QVERIFY(testkit::wait_until([&] { return hidsim::unread(path) <= 0; }, 30000));
    if (hidsim::unread(path) == 0)
        QVERIFY(testkit::read_out(path, 30000));
}

// ---- what the instrument sent, read back the test's own way

// Stored words of every whole 55 AA 02 frame in a byte stream.
QVector<quint16> stored_words(const Bytes &stream)
{
    QVector<quint16> words;
    size_t i = 0;
    while (i + 4 < stream.size()) {
        const size_t len = stream[i + 3];
        if (stream[i] != 0x55 || stream[i + 1] != 0xAA || len < 3 || i + 2 + len > stream.size()) {
            ++i;
            continue;
        }
        uint8_t sum = 0;
        for (size_t k = i; k < i + 1 + len; ++k)
            sum = uint8_t(sum + stream[k]);
        if (sum != stream[i + 1 + len]) {
            ++i;
            continue;
        }
        if (stream[i + 2] == 0x02)
            for (size_t k = i + 4; k + 1 < i + 1 + len; k += 2)
                words << quint16(stream[k] | stream[k + 1] << 8);
        i += 2 + len;
    }
    return words;
}

int from_bcd(uint8_t x)
{
    return (x >> 4) * 10 + (x & 0x0F);
}

// KQ291 record samples in the order they came: (time, tenths).
QVector<QPair<quint32, int>> kq291_samples(const Bytes &stream)
{
    QVector<QPair<quint32, int>> out;
    for (size_t at = 0; at + 10 <= stream.size(); at += 128) {
        const size_t end = std::min(stream.size(), at + 128);
        const QDateTime start(QDate(2000 + from_bcd(stream[at + 2]), from_bcd(stream[at + 3]), from_bcd(stream[at + 4])),
                              QTime(from_bcd(stream[at + 5]), from_bcd(stream[at + 6]), from_bcd(stream[at + 7])),
                              Qt::OffsetFromUTC, 8 * 3600);
        for (int j = 0; j < 60 && at + 9 + 2 * size_t(j) < end; ++j) {
            const int w = stream[at + 8 + 2 * j] | stream[at + 9 + 2 * j] << 8;
            if (!w)
                break;
            out << qMakePair(start.isValid() ? quint32(start.toSecsSinceEpoch()) + 2 * quint32(j) : 0u, w);
        }
    }
    return out;
}

// The reports sent in answer to the last write whose command byte is `cmd`,
// each once (an answer sent twice is there twice).
std::vector<Bytes> answer_to(const std::string &path, uint8_t cmd, int at)
{
    const std::vector<Bytes> writes = hidsim::writes(path);
    int write_no = -1;
    for (int i = int(writes.size()) - 1; i >= 0 && write_no < 0; --i)
        if (writes[size_t(i)].size() > size_t(at) && writes[size_t(i)][size_t(at)] == cmd)
            write_no = i;
    std::vector<Bytes> out;
    for (const hidsim::SentReport &r : hidsim::sent(path))
        if (r.write_no == write_no)
            out.push_back(r.report);
    return out;
}

Bytes joined(const std::vector<Bytes> &reports)
{
    Bytes out;
    for (const Bytes &r : reports)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// ---- the PC clock, ten times faster, read where the program reads it.
class FastClock
{
public:
    explicit FastClock(const QDateTime &base)
    {
        auto run = std::make_shared<QElapsedTimer>();
        run->start();
        app_env::set_clock([base, run] { return base.addMSecs(qint64(run->elapsed() / time_scale)); });
    }
    ~FastClock() { app_env::set_clock(nullptr); }
};

QVector<Row> table_rows(QTableWidget *t)
{
    QVector<Row> out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << Row{rig::text_at(t, r, 0), rig::text_at(t, r, 1)};
    return out;
}

int writes_of(const std::string &path, int at, uint8_t cmd)
{
    int n = 0;
    for (const Bytes &w : hidsim::writes(path))
        n += w.size() > size_t(at) && w[size_t(at)] == cmd;
    return n;
}

const char *const cut_text = "The upload was cut short: %1 record(s) came, and they are kept.";

}

Q_DECLARE_METATYPE(Behaviour)

class tst_answer_matching : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Not UTC under any name: record times are the instrument's UTC+8
        // wall time moved into the PC's zone.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        answer_match::set_time_scale(time_scale);
    }
    void cleanupTestCase() { answer_match::set_time_scale(1.0); }
    void init() { hidsim::reset(); }
    void cleanup() { hidsim::reset(); }

    // Named cases: the rows of the table this test grew from, and each
    // fault found outside it.
    void named_data()
    {
        QTest::addColumn<Behaviour>("b");
        for (bool kq291 : {false, true}) {
            const QString link = kq291 ? "KQ291" : "general";
            auto row = [&](const char *name, Behaviour b) {
                b.kq291 = kq291;
                QTest::newRow(qPrintable(link + ": " + name)) << b;
            };
            Behaviour b;
            row("prompt", b);
            b.delays = {400};
            row("late, less than a poll", b);
            b.delays = {1000};
            row("late, about a poll", b);
            b.delays = {1600};
            row("late, more than a poll", b);
            b = Behaviour();
            b.twice = true;
            row("each answer twice", b);
            b = Behaviour();
            b.stale = Behaviour::StaleQueued;
            row("stale report before the answer", b);
            b.stale = Behaviour::StaleAcrossReopen;
            row("stale report left across a reopen", b);
            // Identical stored records, one frame a report: all of them.
            b = Behaviour();
            b.records = 15;
            b.records_per_frame = 1;
            b.frames_per_report = 1;
            // Blocks short enough that each report of one equals the other's.
            b.block_samples = {20, 20, 20};
            b.block_days = {5, 5, 5};
            b.choose = 0;
            for (Repeat r : {Repeat::OneTime, Repeat::TimeZero}) {
                b.repeat = r;
                row(r == Repeat::OneTime ? "finding 1: identical records at one time"
                                         : "finding 1: identical records at time 0", b);
            }
            // Late and doubled at once.
            b = Behaviour();
            b.twice = true;
            b.delays = {1500};
            row("finding 2: 1.5 s late and each answer twice", b);
            b.delays = {2500};
            row("finding 2: 2.5 s late and each answer twice", b);
            b = Behaviour();
            b.delays = {3200};
            row("finding 3: 3.2 s late", b);
            // Past the 5 s a poll waits before the instrument counts as
            // silent: the poll stays owed and its answer is its reading.
            b.delays = {6500};
            row("6.5 s late, past the give-up", b);
            b.delays = {10500};
            row("10.5 s late, twice the give-up", b);
            // Cut short: the KQ285 after 3 of 6 reports, the KQ291 after 3 of 8.
            b = Behaviour();
            b.records = 12;
            b.records_per_frame = 2;
            b.frames_per_report = 1;
            b.block_samples = {60, 60, 60, 60};
            b.block_days = {5, 5, 5, 5};
            b.choose = 0;
            b.cut_after_reports = 3;
            row("finding 4: upload cut short", b);
            b = Behaviour();
            b.read_fail_ms = 4000;
            row("finding 5: reads fail for 4 s while writes work", b);
            b = Behaviour();
            b.delays = {2900, 100};
            b.polls = 6;
            row("finding 6: late spell, two answers in one second", b);
            // A write the bus holds up: the answer's wait counts from when
            // the poll went out, not from when it was asked for.
            b = Behaviour();
            b.delays = {3500};
            b.write_held_ms = 3000;
            row("write held up 3 s, answer 3.5 s late", b);
        }
        // Answers sent twice where only the protocol's structure tells the
        // copy: a range ending in the short kind of block, full (28
        // samples), and a date index of a whole number of reports.
        auto kq291_row = [](const char *name, Behaviour b) {
            b.kq291 = true;
            b.twice = true;
            b.choose = 0;
            QTest::newRow(qPrintable(QString("KQ291: ") + name)) << b;
        };
        Behaviour b;
        b.block_samples = {60, 28};
        b.block_days = {5, 5};
        kq291_row("range sent twice, its last block short and full", b);
        b.block_samples = {28};
        b.block_days = {5};
        kq291_row("one short full block sent twice", b);
        // 64 entries: 192 bytes, three reports without padding.
        b.block_samples.assign(64, 3);
        b.block_days.assign(32, 5);
        b.block_days.resize(64, 6);
        kq291_row("date index of three whole reports sent twice", b);
        b.block_days.assign(64, 5);
        b.block_samples.back() = 28;
        kq291_row("date index of three whole reports on one date sent twice", b);
        // A block stamped all zero (a clock not set) keeps its place in the
        // index: the dates after it are asked for by their own positions,
        // and it can be chosen.
        b = Behaviour();
        b.block_days = {0, 5, 6};
        for (int choose : {0, 1}) {
            b.choose = choose;
            b.kq291 = true;
            QTest::newRow(choose ? "KQ291: the date after a block stamped zero" : "KQ291: a block stamped zero, chosen") << b;
        }
        // Its zeros end the index's first report: no padding, more follows.
        b.block_samples.assign(25, 3);
        b.block_days.assign(21, 5);
        b.block_days.push_back(0);
        b.block_days.resize(25, 6);
        b.choose = 2;
        QTest::newRow("KQ291: a block stamped zero at the end of an index report") << b;
        // Two blocks stamped zero with a dated one between: the first one's
        // line asks for it alone, not for the dated block after it.
        b = Behaviour();
        b.kq291 = true;
        b.block_samples = {14, 60, 5, 5};
        b.block_days = {0, 5, 0, 6};
        b.choose = 0;
        QTest::newRow("KQ291: blocks stamped zero apart, the first chosen") << b;
        // Cut one report before the end: as long as a range ending short.
        b = Behaviour();
        b.kq291 = true;
        b.block_samples = {60, 60};
        b.block_days = {5, 5};
        b.choose = 0;
        b.cut_after_reports = 3;
        QTest::newRow("KQ291: cut before a whole last block's second half") << b;
    }
    void named()
    {
        QFETCH(Behaviour, b);
        run(b, 0);
    }

    void generated_data()
    {
        QTest::addColumn<quint32>("seed");
        QList<quint32> seeds;
        const QByteArray one = qgetenv("SENSAVO_SEED");
        if (!one.isEmpty()) {
            seeds << one.toUInt();
        } else {
            for (quint32 s = 1; s <= 12; ++s)
                seeds << s;
            const int more = qEnvironmentVariableIntValue("SENSAVO_SEEDS");
            const quint32 first = quint32(std::time(nullptr));
            for (int i = 0; i < more; ++i)
                seeds << first + quint32(i) * 7919u;
        }
        for (quint32 s : seeds)
            QTest::newRow(qPrintable(QString("seed %1").arg(s))) << s;
    }
    void generated()
    {
        QFETCH(quint32, seed);
        run(generate(seed), seed);
    }

    // A KQ291 window kept busy (a long paint, an export) while two answers
    // come a second apart shows each at its own second.
    void busy_window_keeps_each_answers_second()
    {
        const std::string path = "sim/kq291";
        testkit::ProgramDir dir;
        auto inst = std::make_shared<CountingKq291>();
        hidsim::plug(hidsim::model_device("KQ291"), inst);
        std::unique_ptr<KQ291_INTERFACE> w(new KQ291_INTERFACE);
        w->set_device_path(QString::fromStdString(path));
        w->show();
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        const QDateTime t0(QDate(2024, 3, 5), QTime(14, 0, 0));
        int tick = -30;
        // Connected: a poll is answered.
        QVERIFY(testkit::wait_until(
            [&] {
                app_env::set_fixed_now(t0.addSecs(tick++));
                QMetaObject::invokeMethod(w.get(), "get_rt_data_cmd_slot");
                return testkit::wait_until([&] { return rt->rowCount() > 0; }, 300);
            },
            10000));
        const int before = rt->rowCount();
        const int first_answer = inst->answers;
        for (int n = 0; n < 2; ++n) {
            app_env::set_fixed_now(t0.addSecs(n));
            const int reads = hidsim::read_count(path);
            // Written on return; no event is handled until both are answered.
            QMetaObject::invokeMethod(w.get(), "get_rt_data_cmd_slot");
            QElapsedTimer busy;
            busy.start();
            // The read that took the answer has ended once a later one began.
            while (hidsim::read_count(path) < reads + 2 && busy.elapsed() < 5000)
                QThread::msleep(5);
        }
        app_env::set_fixed_now(t0.addSecs(5));   // when the window is free again
        QVERIFY(testkit::wait_until([&] { return rt->rowCount() == before + 2; }, 5000));
        app_env::set_fixed_now(QDateTime());
        QCOMPARE(rig::text_at(rt, before, 0), shown_time(quint32(t0.toSecsSinceEpoch())));
        QCOMPARE(rig::text_at(rt, before + 1, 0), shown_time(quint32(t0.toSecsSinceEpoch() + 1)));
        QCOMPARE(rig::text_at(rt, before, 1), QString::number((500 + first_answer) / 10.0, 'f', 1));
        QCOMPARE(rig::text_at(rt, before + 1, 1), QString::number((501 + first_answer) / 10.0, 'f', 1));
        // The graph keeps the same seconds.
        const QCPGraph *g = w->findChild<QCustomPlot *>("RT_plot")->graph(0);
        QCOMPARE(g->data()->at(g->dataCount() - 2)->key, double(t0.toSecsSinceEpoch()));
        QCOMPARE(g->data()->at(g->dataCount() - 1)->key, double(t0.toSecsSinceEpoch() + 1));
    }

private:
    void run(const Behaviour &b, quint32 seed)
    {
        const QString who = (seed ? QString("seed %1: ").arg(seed) : QString()) + b.describe();
        bool done = false;
        if (b.kq291)
            run_kq291(b, &done);
        else
            run_general(b, &done);
        if (!done)
            qWarning().noquote() << "FAILED:" << who << "(rerun: SENSAVO_SEED=" + QString::number(seed) + ")";
    }

    template <class W>
    static std::unique_ptr<W> open_window(const char *model, std::shared_ptr<hidsim::Instrument> inst,
                                          const Behaviour &b)
    {
        const hidsim::DeviceSpec spec = hidsim::model_device(model);
        hidsim::plug(spec, std::move(inst));
        const std::vector<int> delays = b.delays;
        hidsim::set_answer_delays(spec.path, [delays](int n) { return real_ms(delays[size_t(n) % delays.size()]); });
        hidsim::set_answers_twice(spec.path, b.twice);
        hidsim::set_write_delay(spec.path, real_ms(b.write_held_ms));
        std::unique_ptr<W> w(new W);
        w->template findChild<frame::ModelFrame *>()->poll_timer()->setInterval(real_ms(poll_interval_ms));
        w->set_device_path(QString::fromStdString(spec.path));
        w->show();
        return w;
    }

    // Polls until the instrument has answered b.polls times (with a spell
    // of failing reads, or a stale report on the way), pauses, and waits
    // until every late answer could have come.
    template <class W>
    static void poll_phase(W *w, const std::string &path, int at, uint8_t poll, const Behaviour &b,
                           const Bytes &stale, const std::function<int()> &answers)
    {
        if (b.stale == Behaviour::StaleQueued) {
            // Unasked, while nothing is owed: read and dropped, or drained
            // before the next request.
            const int reads = hidsim::read_count(path);
            hidsim::push_report(path, stale);
            QVERIFY(testkit::wait_until([&] { return hidsim::read_count(path) >= reads + 2; }, 5000));
        }
        w->template findChild<QPushButton *>("start_button")->click();
        QVERIFY(testkit::wait_until([&] { return answers() >= 1; }, 10000));
        if (b.read_fail_ms) {
            hidsim::set_read_fails(path, true);
            QTest::qWait(b.read_fail_ms);
            hidsim::set_read_fails(path, false);
        }
        if (b.stale == Behaviour::StaleAcrossReopen) {
            // Nothing owed: paused, every answer in.
            w->template findChild<QPushButton *>("Pause_Button")->click();
            wait_all_read(path);
            const int opens = hidsim::open_count(path);
            hidsim::blip_leaving(path, stale);
            QVERIFY(testkit::wait_until([&] { return hidsim::open_count(path) > opens; }, 10000));
            w->template findChild<QPushButton *>("start_button")->click();
        }
        const int target = answers() + b.polls;
        QVERIFY(testkit::wait_until([&] { return answers() >= target; }, 30000));
        Q_UNUSED(at);
        Q_UNUSED(poll);
        w->template findChild<QPushButton *>("Pause_Button")->click();
        wait_all_read(path);
    }

    // Starts polling again and asks for the upload right after a poll went
    // out: its late answer comes while the upload is under way.
    template <class W>
    static void upload_right_after_a_poll(W *w, const std::string &path, int at, uint8_t poll)
    {
        const int before = writes_of(path, at, poll);
        w->template findChild<QPushButton *>("start_button")->click();
        QVERIFY(testkit::wait_until([&] { return writes_of(path, at, poll) > before; }, 5000));
        QMetaObject::invokeMethod(w->template findChild<QPushButton *>("upload_Button"), "click",
                                  Qt::QueuedConnection);
    }

    // Every real-time answer from `first` on is one row, in order, each at
    // the second its poll went out in. Polls a tenth of a second apart on
    // a clock ten times faster: a tick a little late can put two in one
    // second, so times only never go back here; a second of its own for
    // each answer is checked on a fixed clock (busy_window_...).
    static void check_kq291_readings(const QVector<Row> &shown, int first, int answers)
    {
        QStringList values, shown_values;
        for (int n = first; n < answers; ++n)
            values << QString::number((500 + n) / 10.0, 'f', 1);
        for (const Row &r : shown)
            shown_values << r.value;
        QCOMPARE(shown_values, values);
        for (int r = 1; r < shown.size(); ++r) {
            const QDateTime a = QDateTime::fromString(shown[r - 1].time, "hh:mm:ss yyyy-MM-dd");
            const QDateTime c = QDateTime::fromString(shown[r].time, "hh:mm:ss yyyy-MM-dd");
            QVERIFY2(a <= c, qPrintable(QString("rows %1 and %2: %3").arg(r - 1).arg(r).arg(rows_text(shown))));
        }
    }

    // The stored rows against what was sent: all of it, or what came
    // before the cable went with a box that says how much, or nothing with
    // "not receive date!".
    static void check_stored(const QVector<Row> &shown, const QVector<Row> &sent, const QStringList &boxes)
    {
        QStringList other = boxes;
        const QString cut_prefix = QString(cut_text).section("%1", 0, 0);
        QStringList cut;
        for (const QString &t : boxes)
            if (t.contains(cut_prefix))
                cut << t;
        if (!cut.isEmpty()) {
            QCOMPARE(cut.size(), 1);
            other.removeAll(cut[0]);
            QVERIFY2(cut[0].endsWith(QString(cut_text).arg(shown.size())), qPrintable(cut[0]));
            QVERIFY2(shown.size() <= sent.size(), qPrintable(rows_text(shown)));
            QCOMPARE(rows_text(shown), rows_text(sent.mid(0, shown.size())));
        } else if (boxes.contains("|not receive date!")) {
            other.removeAll("|not receive date!");
            QCOMPARE(rows_text(shown), QString());
        } else {
            QCOMPARE(rows_text(shown), rows_text(sent));
        }
        QCOMPARE(other, QStringList());
    }

    void run_general(const Behaviour &b, bool *done)
    {
        const std::string path = hidsim::model_device("KQ285").path;
        rig::Boxes boxes(60000);
        testkit::ProgramDir dir;
        FastClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        const Repeat repeat = b.repeat;
        const int per_frame = b.records_per_frame;
        const int frames = (b.records + per_frame - 1) / per_frame;
        const int records = b.records;
        auto stored = [repeat, per_frame, records](int frame) {
            hidsim::Words w;
            for (int r = 0; r < per_frame && frame * per_frame + r < records; ++r) {
                const int k = frame * per_frame + r;
                const quint32 t = stored_time(repeat, k);
                w.insert(w.end(), {quint16(stored_level(repeat, k)), 0, quint16(t & 0xFFFF), quint16(t >> 16)});
            }
            return w;
        };
        auto inst = std::make_shared<hidsim::GeneralInstrument>(general_realtime, stored, frames);
        inst->set_frames_per_report(b.frames_per_report);
        auto w = open_window<KQ285_INTERFACE>("KQ285", inst, b);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        // A stale report: a reading no poll asked for.
        hidsim::Words stale_words = general_realtime(0);
        stale_words[0] = 999;
        stale_words[2] = 9999;
        poll_phase(w.get(), path, 3, 0x01, b, hidsim::answer_frame(1, stale_words),
                   [&] { return inst->realtime_answers(); });
        if (QTest::currentTestFailed())
            return;
        // Every real-time answer is one row, in order, at its own time.
        const int before_upload = inst->realtime_answers();
        QCOMPARE(rows_text(table_rows(rt)), rows_text(general_readings(before_upload)));

        // The upload: the stored records the instrument sent, in order.
        if (b.cut_after_reports) {
            // From a quiet instrument: every report read from here on is the upload's.
            hidsim::unplug_after_reads(path, b.cut_after_reports);
            QMetaObject::invokeMethod(w->findChild<QPushButton *>("upload_Button"), "click", Qt::QueuedConnection);
        } else {
            upload_right_after_a_poll(w.get(), path, 3, 0x01);
        }
        auto *read = w->findChild<QTableWidget *>("read_table_data");
        QVERIFY(testkit::wait_until([&] { return !inst->received(2).empty(); }, 5000));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }, 20000));
        w->findChild<QPushButton *>("Pause_Button")->click();
        wait_all_read(path);

        // The upload cleared the pages: the poll sent just before it may have
        // left its one row.
        const QVector<Row> after = table_rows(rt);
        const QVector<Row> since = general_readings(inst->realtime_answers()).mid(before_upload);
        QVERIFY2(after.size() <= since.size(), qPrintable(rows_text(after)));
        QCOMPARE(rows_text(after), rows_text(since.mid(since.size() - after.size())));

        // An upload sent twice cannot be told from two uploads of equal
        // records: both are rows.
        const QVector<quint16> words = stored_words(joined(answer_to(path, 0x02, 3)));
        QVector<Row> sent;
        for (int i = 0; i + 3 < words.size(); i += 4)
            sent << Row{shown_time(quint32(words[i + 2]) | quint32(words[i + 3]) << 16),
                        QString::number(words[i] / 10.0, 'f', 2)};
        check_stored(table_rows(read), sent, boxes.texts());
        *done = !QTest::currentTestFailed();
    }

    void run_kq291(const Behaviour &b, bool *done)
    {
        const std::string path = hidsim::model_device("KQ291").path;
        rig::Boxes boxes(60000);
        testkit::ProgramDir dir;
        FastClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        auto inst = std::make_shared<CountingKq291>();
        const std::vector<Block> blocks = kq291_blocks(b);
        inst->set_blocks(blocks);
        auto w = open_window<KQ291_INTERFACE>("KQ291", inst, b);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        poll_phase(w.get(), path, 1, 0xB3, b, Bytes{0x27, 0x0F}, [&] { return int(inst->answers); });
        if (QTest::currentTestFailed())
            return;

        check_kq291_readings(table_rows(rt), 0, inst->answers);
        const int before_upload = inst->answers;
        upload_right_after_a_poll(w.get(), path, 1, 0xB3);
        // The index offered, or the word that it is empty.
        SAVE_DATA_INDEX *dialog = nullptr;
        QVERIFY(testkit::wait_until([&] {
            dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>(50);
            return dialog || boxes.texts().contains("|not receive date!");
        }, 20000));
        auto *list = dialog ? dialog->findChild<QListWidget *>("listWidget") : nullptr;
        QStringList offered, dates;
        for (int i = 0; list && i < list->count(); ++i)
            offered << list->item(i)->text();
        // Each block's entry in the index: its date, or an empty text for
        // no valid date; blocks stamped zero after the last dated one
        // cannot be told from the padding of the index, and have none.
        QStringList entries;
        bool dated_after = false;
        for (auto k = blocks.rbegin(); k != blocks.rend(); ++k) {
            const QDate d(2000 + k->year, k->month, k->day);
            const bool stamped = k->year && k->month && k->day;
            entries.prepend(stamped || dated_after ? (d.isValid() && stamped ? d.toString("yy-MM-dd") : QString("")) : QString("-"));
            dated_after = dated_after || stamped;
        }
        // Each line offered: a date once (its first to its last entry), or
        // a run of entries without a date (just those).
        QVector<QPair<int, int>> ranges;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i] == "-")
                continue;
            if (entries[i].isEmpty()) {
                int j = i;
                while (j + 1 < entries.size() && entries[j + 1].isEmpty())
                    ++j;
                dates << (i == j ? QString("No date (record set %1)").arg(i + 1)
                                 : QString("No date (record sets %1 to %2)").arg(i + 1).arg(j + 1));
                ranges << qMakePair(i + 1, j + 1);
                i = j;
            } else if (!dates.contains(entries[i])) {
                dates << entries[i];
                ranges << qMakePair(i + 1, int(entries.lastIndexOf(entries[i])) + 1);
            }
        }
        // An instrument answering later than the link waits for the record
        // count gets "not receive date!" (the operator is told), no index.
        const bool count_outwaited = *std::max_element(b.delays.begin(), b.delays.end())
                                     >= KQ291_HID_INTERDACE::COUNT_WAIT_MS;
        if (count_outwaited && !dialog)
            dates.clear();
        QCOMPARE(offered, dates);
        if (!offered.isEmpty()) {
            list->setCurrentRow(b.choose % offered.size());
            if (b.cut_after_reports)
                hidsim::unplug_after_reads(path, b.cut_after_reports);
            QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                                      "click", Qt::QueuedConnection);
            QVERIFY(testkit::wait_until([&] { return writes_of(path, 1, 0xC4) > 0; }, 5000));
            // The range asked for is the chosen line's blocks in the
            // instrument's own index.
            const int first = ranges[b.choose % offered.size()].first;
            const int last = ranges[b.choose % offered.size()].second;
            Bytes range;
            for (const Bytes &wr : hidsim::writes(path))
                if (wr.size() >= 10 && wr[1] == 0xC4)
                    range = wr;
            auto be32 = [&range](int at) {
                return int(quint32(range[at]) << 24 | quint32(range[at + 1]) << 16 | quint32(range[at + 2]) << 8 | range[at + 3]);
            };
            // An index that cannot be told from its copy (one date throughout)
            // may reach past the instrument's last block, which asks for nothing more.
            const bool past_end = last == int(blocks.size()) && be32(6) > last;
            QVERIFY2(be32(2) == first && (be32(6) == last || past_end),
                     qPrintable(QString("range %1..%2 asked for blocks %3..%4").arg(be32(2)).arg(be32(6)).arg(first).arg(last)));
            QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }, 20000));
        } else {
            // Blocks without a date: the index is empty and the operator told so.
            QVERIFY(!dialog);
            QVERIFY(testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); }, 5000));
        }
        wait_all_read(path);

        // The upload cleared the pages: the poll sent just before it may have
        // left its one row.
        const QVector<Row> after = table_rows(rt);
        QVERIFY2(after.size() <= inst->answers - before_upload, qPrintable(rows_text(after)));
        check_kq291_readings(after, inst->answers - after.size(), inst->answers);
        if (offered.isEmpty()) {
            *done = !QTest::currentTestFailed();
            return;
        }

        // The records of the range, each once (the length asked for tells
        // an answer sent again), ordered by time, equal times as they came.
        std::vector<Bytes> reports = answer_to(path, 0xC4, 1);
        if (b.twice)
            reports.resize(reports.size() / 2);
        QVector<QPair<quint32, int>> samples = kq291_samples(joined(reports));
        auto sorted_rows = [](QVector<QPair<quint32, int>> s) {
            std::stable_sort(s.begin(), s.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            QVector<Row> rows;
            for (const auto &p : s)
                rows << Row{shown_time(p.first), QString::number(p.second / 10.0, 'f', 2)};
            return rows;
        };
        const QVector<Row> stored_shown = table_rows(w->findChild<QTableWidget *>("read_table_data"));
        // Cut short: what came is the samples up to the cut, sorted.
        if (stored_shown.size() < samples.size())
            samples.resize(stored_shown.size());
        QVector<Row> sent = sorted_rows(samples);
        const bool cut = !boxes.texts().filter(QString(cut_text).section("%1", 0, 0)).isEmpty();
        if (!cut)
            sent = sorted_rows(kq291_samples(joined(reports)));
        check_stored(stored_shown, sent, boxes.texts());
        *done = !QTest::currentTestFailed();
    }
};

QTEST_MAIN(tst_answer_matching)
#include "tst_answer_matching.moc"
