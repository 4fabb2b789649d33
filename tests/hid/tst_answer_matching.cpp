// Answers are taken for the request they answer, through the real windows
// of both HID links and every HID model's wire format, on instruments made
// up by a seeded generator (answer_world.h lists the waits it reaches past):
// answers late up to twice the longest wait, sent twice, a stale report
// before an answer, stored records that repeat (one time, time 0, one
// value), frames of every size a report or a stream, reads or writes
// failing for a while, the cable out while polling or after any upload
// report, writes the bus holds up, Escape on the waiting box and a click
// after it. After each run the rows must be exactly what reached the PC
// from the simulated instrument for the requests made, in order, none lost
// or doubled, or the operator was told what was lost.
//
// The links' waits run ten times faster here (and so does the PC clock the
// windows read). The fixed seeds run by default; SENSAVO_SEEDS=N adds
// N fresh seeds, SENSAVO_SEED=S runs only seed S, and SENSAVO_STEPS="..."
// runs S with that list of faults. A failing seed is cut down to its
// shortest, simplest failing list of faults, printed with the command that
// replays it.

#include "sound_rig.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "answer_world.h"
#include "common/app_env.h"
#include "general_instrument.h"
#include "generated.h"
#include "test_clock.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

using hidsim::Bytes;
using Block = hidsim::Kq291Instrument::Block;
using world::Case;
using world::Repeat;
using world::Step;

namespace {

// Program milliseconds run this much faster in the links, the simulated
// instruments' delays and the PC clock.
constexpr double time_scale = 0.1;
constexpr int poll_interval_ms = 1000;   // the program polls once a second

using Rows = QVector<QStringList>;   // the checked columns of each row

QString rows_text(const Rows &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.join(' ');
    return out.join(" | ");
}

Rows table_rows(QTableWidget *t, const QVector<int> &columns)
{
    Rows out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c : columns)
            row << rig::text_at(t, r, c);
        out << row;
    }
    return out;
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

std::vector<Block> kq291_blocks(const Case &c)
{
    std::vector<Block> blocks;
    for (size_t i = 0; i < c.block_samples.size(); ++i) {
        Block k{24, 3, c.block_days[i], 9 + int(i) / 30, 2 * (int(i) % 30), 0, {}};
        if (c.repeat == Repeat::OneTime)
            k.hour = 9, k.minute = 0;
        if (c.repeat == Repeat::TimeZero || !c.block_days[i])
            k = Block{0, 0, 0, 0, 0, 0, {}};
        for (int j = 0; j < c.block_samples[i]; ++j)
            k.samples.push_back(uint16_t(c.repeat == Repeat::Distinct ? 400 + 61 * int(i) + j : 444));
        blocks.push_back(k);
    }
    return blocks;
}

// Every answer owed has come and been read, and the link has gone on to
// another read, so what it read has been posted to the window: waited for
// as it happens, however loaded the machine.
void wait_all_read(const std::string &path)
{
    // Unplugged (a cut upload): nothing more comes; what the window says
    // of it comes queued behind the rows, and the checks wait for it.
    QVERIFY(testkit::wait_until([&] { return hidsim::unread(path) <= 0; }, 30000));
    if (hidsim::unread(path) == 0)
        QVERIFY(testkit::read_out(path, 30000));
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

// The number of the last write whose command byte (at `at`) is `cmd`.
int last_write_of(const std::string &path, int at, uint8_t cmd)
{
    const std::vector<Bytes> writes = hidsim::writes(path);
    for (int i = int(writes.size()) - 1; i >= 0; --i)
        if (writes[size_t(i)].size() > size_t(at) && writes[size_t(i)][size_t(at)] == cmd)
            return i;
    return -1;
}

// The reports sent in answer to write `write_no`, each once (an answer
// sent twice is there twice).
std::vector<Bytes> answer_to(const std::string &path, int write_no)
{
    std::vector<Bytes> out;
    for (const hidsim::SentReport &r : hidsim::sent(path))
        if (r.write_no == write_no)
            out.push_back(r.report);
    return out;
}

int writes_of(const std::string &path, int at, uint8_t cmd)
{
    int n = 0;
    for (const Bytes &w : hidsim::writes(path))
        n += w.size() > size_t(at) && w[size_t(at)] == cmd;
    return n;
}

// The answers to polls that reached the PC, each once, in the order read,
// as the instrument numbered them (its n-th poll gets answer n); only
// polls written from `from_write` on.
QVector<int> polls_answered(const std::string &path, int at, uint8_t cmd, int from_write = 0)
{
    const std::vector<Bytes> writes = hidsim::writes(path);
    QMap<int, int> answer_of;
    for (int i = 0, n = 0; i < int(writes.size()); ++i)
        if (writes[size_t(i)].size() > size_t(at) && writes[size_t(i)][size_t(at)] == cmd)
            answer_of[i] = n++;
    QSet<int> seen;
    QVector<int> out;
    for (const hidsim::SentReport &r : hidsim::taken(path)) {
        if (r.write_no < from_write || !answer_of.contains(r.write_no) || seen.contains(r.write_no))
            continue;
        seen.insert(r.write_no);
        out << answer_of[r.write_no];
    }
    return out;
}

// ---- the PC clock, on the links' clock, read where the program reads it.
class FastClock
{
public:
    explicit FastClock(const QDateTime &base) { testkit::LinkClock::current()->drive_pc_clock(base); }
    ~FastClock() { app_env::set_clock(nullptr); }
};

const char *const cut_text = "The upload was cut short: %1 record(s) came, and they are kept.";

// A poll unanswered past its last wait (PollsWaiting::lost_after_ms).
const char *const lost_prefix = "Reading lost|";

// Stored records the window could not show.
const char *const records_lost_prefix = "Records lost|";
const char *const late_text =
    "Records lost|Stored records came after the upload had ended: %1 record(s) were not taken. Upload again to read them.";

QString cut_prefix()
{
    return QString(cut_text).section("%1", 0, 0);
}

QMessageBox *visible_waiting_box()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w))
            if (box->isVisible() && rig::is_waiting_box(box))
                return box;
    return nullptr;
}

template <class W>
bool set_path_as(QWidget *w, const std::string &path)
{
    auto *window = dynamic_cast<W *>(w);
    if (window)
        window->set_device_path(QString::fromStdString(path));
    return window;
}

void set_device_path(QWidget *w, const std::string &path)
{
    set_path_as<KQ174_INTERFACE>(w, path) || set_path_as<KQ186_INTERFACE>(w, path)
        || set_path_as<KQ257_INTERFACE>(w, path) || set_path_as<KQ263_INTERFACE>(w, path)
        || set_path_as<KQ278_INTERFACE>(w, path) || set_path_as<KQ285_INTERFACE>(w, path)
        || set_path_as<KQ291_INTERFACE>(w, path);
}

}

class tst_answer_matching : public QObject
{
    Q_OBJECT
    // Not UTC under any name: record times are the instrument's UTC+8 wall
    // time moved into the PC's zone.
    testkit::TestClock m_clock{time_scale, "Europe/Berlin"};

private slots:
    void init() { hidsim::reset(); }
    void cleanup() { hidsim::reset(); }

    // Named cases: the rows of the table this test grew from, and each
    // fault found outside it.
    void named_data()
    {
        QTest::addColumn<Case>("c");
        for (const char *model : {"KQ285", "KQ291"}) {
            const QString link = QString(model) == "KQ291" ? "KQ291" : "general";
            auto row = [&](const char *name, Case c) {
                c.model = model;
                QTest::newRow(qPrintable(link + ": " + name)) << c;
            };
            auto late = [](std::initializer_list<int> ms) {
                QVector<Step> s;
                for (int m : ms)
                    s << Step{Step::Late, m};
                return s;
            };
            Case c;
            row("prompt", c);
            c.steps = late({400});
            row("late, less than a poll", c);
            c.steps = late({1000});
            row("late, about a poll", c);
            c.steps = late({1600});
            row("late, more than a poll", c);
            c = Case();
            c.steps = {Step{Step::Twice}};
            row("each answer twice", c);
            c.steps = {Step{Step::StaleQueued}};
            row("stale report before the answer", c);
            c.steps = {Step{Step::StaleReopen}};
            row("stale report left across a reopen", c);
            // Identical stored records, one frame a report: all of them.
            c = Case();
            c.records = 15;
            c.records_per_frame = 1;
            c.frames_per_report = 1;
            // Blocks short enough that each report of one equals the other's.
            c.block_samples = {20, 20, 20};
            c.block_days = {5, 5, 5};
            c.choose = 0;
            for (Repeat r : {Repeat::OneTime, Repeat::TimeZero}) {
                c.repeat = r;
                row(r == Repeat::OneTime ? "finding 1: identical records at one time"
                                         : "finding 1: identical records at time 0", c);
            }
            // Late and doubled at once.
            c = Case();
            c.steps = late({1500}) << Step{Step::Twice};
            row("finding 2: 1.5 s late and each answer twice", c);
            c.steps = late({2500}) << Step{Step::Twice};
            row("finding 2: 2.5 s late and each answer twice", c);
            c = Case();
            c.steps = late({3200});
            row("finding 3: 3.2 s late", c);
            // Cut short: the KQ285 after 3 of 6 reports, the KQ291 after 3 of 8.
            c = Case();
            c.records = 12;
            c.records_per_frame = 2;
            c.frames_per_report = 1;
            c.block_samples = {60, 60, 60, 60};
            c.block_days = {5, 5, 5, 5};
            c.choose = 0;
            c.steps = {Step{Step::Cut, 3}};
            row("finding 4: upload cut short", c);
            c = Case();
            c.steps = {Step{Step::ReadFails, 4000}};
            row("finding 5: reads fail for 4 s while writes work", c);
            c = Case();
            c.steps = late({2900, 100});
            c.polls = 6;
            row("finding 6: late spell, two answers in one second", c);
            // A write the bus holds up: the answer's wait counts from when
            // the poll went out, not from when it was asked for.
            c = Case();
            c.steps = late({3500}) << Step{Step::WriteHeld, 3000};
            row("write held up 3 s, answer 3.5 s late", c);
            // Spells of the generator's wider reach.
            c = Case();
            c.steps = {Step{Step::WriteFails, 3000}};
            row("writes fail for 3 s while polling", c);
            c.steps = {Step{Step::Unplug, 2000}};
            row("cable out for 2 s while polling", c);
        }
        // Answers sent twice where only the protocol's structure tells the
        // copy: a range ending in the short kind of block, full (28
        // samples), and a date index of a whole number of reports.
        auto kq291_row = [](const char *name, Case c) {
            c.model = "KQ291";
            c.steps = {Step{Step::Twice}};
            c.choose = 0;
            QTest::newRow(qPrintable(QString("KQ291: ") + name)) << c;
        };
        Case c;
        c.block_samples = {60, 28};
        c.block_days = {5, 5};
        kq291_row("range sent twice, its last block short and full", c);
        c.block_samples = {28};
        c.block_days = {5};
        kq291_row("one short full block sent twice", c);
        // 64 entries: 192 bytes, three reports without padding.
        c.block_samples.assign(64, 3);
        c.block_days.assign(32, 5);
        c.block_days.resize(64, 6);
        kq291_row("date index of three whole reports sent twice", c);
        c.block_days.assign(64, 5);
        c.block_samples.back() = 28;
        kq291_row("date index of three whole reports on one date sent twice", c);
        // A block stamped all zero (a clock not set) keeps its place in the
        // index: the dates after it are asked for by their own positions,
        // and it can be chosen.
        c = Case();
        c.model = "KQ291";
        c.block_days = {0, 5, 6};
        for (int choose : {0, 1}) {
            c.choose = choose;
            QTest::newRow(choose ? "KQ291: the date after a block stamped zero" : "KQ291: a block stamped zero, chosen") << c;
        }
        // Its zeros end the index's first report: no padding, more follows.
        c.block_samples.assign(25, 3);
        c.block_days.assign(21, 5);
        c.block_days.push_back(0);
        c.block_days.resize(25, 6);
        c.choose = 2;
        QTest::newRow("KQ291: a block stamped zero at the end of an index report") << c;
        // Two blocks stamped zero with a dated one between: the first one's
        // line asks for it alone, not for the dated block after it.
        c = Case();
        c.model = "KQ291";
        c.block_samples = {14, 60, 5, 5};
        c.block_days = {0, 5, 0, 6};
        c.choose = 0;
        QTest::newRow("KQ291: blocks stamped zero apart, the first chosen") << c;
        // Cut one report before the end: as long as a range ending short.
        c = Case();
        c.model = "KQ291";
        c.block_samples = {60, 60};
        c.block_days = {5, 5};
        c.choose = 0;
        c.steps = {Step{Step::Cut, 3}};
        QTest::newRow("KQ291: cut before a whole last block's second half") << c;
        // Answers past the 5 s a poll waits and past the 30 s it is owed;
        // Escape and a click during an upload.
        {
            for (const char *model : {"KQ257", "KQ285", "KQ291"}) {
                Case p;
                p.model = model;
                p.steps = {Step{Step::Late, 6500}};
                QTest::newRow(qPrintable(QString(model) + ": every answer 6.5 s late")) << p;
                if (QString(model) == "KQ257")
                    continue;
                // Past the loss: polls go on, each answer's row or the word it is lost.
                p.steps = {Step{Step::Late, 0}, Step{Step::Late, 45000}, Step{Step::Late, 200}};
                if (QString(model) == "KQ291")
                    p.steps << Step{Step::Twice};
                QTest::newRow(qPrintable(QString(model) + ": every third answer 45 s late" + (p.has(Step::Twice) ? ", each twice" : ""))) << p;
                p.steps = {Step{Step::Late, 6500}, Step{Step::Twice}};
                QTest::newRow(qPrintable(QString(model) + ": every answer 6.5 s late, each twice")) << p;
            }
            const char *const clicks[] = {"Escape", "Escape, then Start", "Escape, then Pause", "Escape, then a unit"};
            for (int when : {0, 1}) {
                for (int click = world::EscapeOnly; click <= world::EscapeUnit; ++click) {
                    Case p;
                    p.records = 9;
                    p.steps = {Step{Step::Click, click, when}};
                    QTest::newRow(qPrintable(QString("general: %1 %2").arg(clicks[click], when ? "at once" : "once every record came")))
                        << p;
                }
            }
        }
        // Every other model's wire format, plainly and with its upload cut.
        for (const QString &model : world::general_models()) {
            if (model == "KQ285")
                continue;
            Case m;
            m.model = model;
            m.records = 7;
            m.records_per_frame = world::general_model(model).own_records_per_frame;
            QTest::newRow(qPrintable(model + ": prompt")) << m;
            m.steps = {Step{Step::Late, 1600}, Step{Step::Cut, 1}};
            QTest::newRow(qPrintable(model + ": late, upload cut after its first report")) << m;
        }
    }
    void named()
    {
        QFETCH(Case, c);
        static int row = 0;
        if (!testkit::in_share(row++))
            QSKIP("another ctest entry's share (SENSAVO_SHARE)");
        run(c, 0);
    }

    void generated_data()
    {
        QTest::addColumn<quint32>("seed");
        // Every seed that ever failed: 176 and 216 checked the rows of an
        // upload cut short before its box was shown; 35 took a KQ278 record
        // stamped 0 for 1970 (the window shows the PC's time); 54, 144,
        // 145, 218 and 281 never ended an upload while a reading was
        // repeated unasked more often than the reader's slice; 126 let a
        // second upload take the answer the first one still owed.
        QList<quint32> fixed;
        for (quint32 s = 1; s <= 12; ++s)
            fixed << s;
        fixed << 176 << 216 << 35 << 54 << 144 << 145 << 218 << 281 << 126;
        for (quint32 s : testkit::seeds(fixed))
            QTest::newRow(qPrintable(QString("seed %1").arg(s))) << s;
    }
    void generated()
    {
        QFETCH(quint32, seed);
        Case c = world::generate(seed);
        const QByteArray steps = qgetenv("SENSAVO_STEPS");
        if (!steps.isEmpty())
            QVERIFY2(world::decode(QString::fromUtf8(steps), &c.steps), steps.constData());
        run(c, seed);
        if (QTest::currentTestFailed() && steps.isEmpty())
            shrink(c, seed);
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
        QCOMPARE(rig::text_at(rt, before, 0), world::shown_time(quint32(t0.toSecsSinceEpoch())));
        QCOMPARE(rig::text_at(rt, before + 1, 0), world::shown_time(quint32(t0.toSecsSinceEpoch() + 1)));
        QCOMPARE(rig::text_at(rt, before, 1), QString::number((500 + first_answer) / 10.0, 'f', 1));
        QCOMPARE(rig::text_at(rt, before + 1, 1), QString::number((501 + first_answer) / 10.0, 'f', 1));
        // The graph keeps the same seconds.
        const QCPGraph *g = w->findChild<QCustomPlot *>("RT_plot")->graph(0);
        QCOMPARE(g->data()->at(g->dataCount() - 2)->key, double(t0.toSecsSinceEpoch()));
        QCOMPARE(g->data()->at(g->dataCount() - 1)->key, double(t0.toSecsSinceEpoch() + 1));
    }

private:
    void run(const Case &c, quint32 seed)
    {
        if (c.kq291())
            run_kq291(c);
        else
            run_general(c);
        if (QTest::currentTestFailed())
            qWarning().noquote() << "FAILED:" << (seed ? QString("seed %1: ").arg(seed) : QString()) + c.describe();
    }

    // Runs the seed again in a fresh process with fewer or smaller faults
    // until none can go, and prints the shortest list that still fails.
    // Bounded by the test's time limit: a run cut short by it counts as
    // passing, and the shrink prints what it has.
    static void shrink(const Case &c, quint32 seed)
    {
        const QDeadlineTimer deadline = testkit::shrink_deadline();
        auto fails = [seed, deadline](const QVector<Step> &steps) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SENSAVO_SEED", QString::number(seed));
            env.insert("SENSAVO_STEPS", world::encode(steps));
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {"generated"});
            if (!p.waitForFinished(int(qMin<qint64>(300000, deadline.remainingTime())))) {
                p.kill();
                p.waitForFinished();
                return !deadline.hasExpired();   // hung by itself: a failure
            }
            return p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0;
        };
        // Shorter spells and delays; a cut after fewer reports.
        auto simpler = [](const Step &s) {
            QVector<Step> out;
            Step t = s;
            switch (s.kind) {
            case Step::Late: case Step::ReadFails: case Step::WriteFails: case Step::Unplug: case Step::WriteHeld:
                if (s.a > 1)
                    t.a = s.a / 2, out << t;
                break;
            case Step::Cut:
                if (s.a > 1)
                    t.a = s.a - 1, out << t;
                break;
            default:
                break;
            }
            return out;
        };
        const QVector<Step> shortest = testkit::shrink<Step>(c.steps, fails, 40, simpler, deadline);
        qWarning().noquote() << "shortest failing faults of seed" << seed << ":" << world::encode(shortest)
                             << "\nreplay: SENSAVO_STEPS=\"" + world::encode(shortest) + "\""
                                    << testkit::replay_command("generated", seed);
    }

    std::unique_ptr<QWidget> open_window(const Case &c, std::shared_ptr<hidsim::Instrument> inst)
    {
        const hidsim::DeviceSpec spec = hidsim::model_device(c.model.toStdString());
        hidsim::plug(spec, std::move(inst));
        const std::vector<int> delays = c.delays();
        hidsim::set_answer_delays(spec.path, [delays](int n) { return (delays[size_t(n) % delays.size()]); });
        hidsim::set_answers_twice(spec.path, c.has(Step::Twice));
        hidsim::set_write_delay(spec.path, (c.arg(Step::WriteHeld)));
        std::unique_ptr<QWidget> w = testkit::make_model_window(c.model);
        w->findChild<frame::ModelFrame *>()->poll_timer()->setInterval((poll_interval_ms));
        set_device_path(w.get(), spec.path);
        w->show();
        return w;
    }

    static QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }

    // Polls until the instrument has answered c.polls times (through the
    // spells of failing reads or writes, the cable out, a stale report on
    // the way), pauses, and waits until every late answer could have come.
    static void poll_phase(QWidget *w, const std::string &path, const Case &c, const Bytes &stale,
                           const std::function<int()> &answers)
    {
        if (c.has(Step::StaleQueued)) {
            // Unasked, while nothing is owed: read and dropped, or drained
            // before the next request.
            const int reads = hidsim::read_count(path);
            hidsim::push_report(path, stale);
            QVERIFY(testkit::wait_until([&] { return hidsim::read_count(path) >= reads + 2; }, 5000));
        }
        button(w, "start_button")->click();
        QVERIFY(testkit::wait_until([&] { return answers() >= 1; }, 10000));
        // The spells' lengths are the faults themselves: what follows waits
        // for answers, not for times.
        if (const int ms = c.arg(Step::ReadFails)) {
            hidsim::set_read_fails(path, true);
            testkit::LinkClock::current()->pass(ms);
            hidsim::set_read_fails(path, false);
        }
        if (const int ms = c.arg(Step::WriteFails)) {
            hidsim::set_write_fails(path, true);
            testkit::LinkClock::current()->pass(ms);
            hidsim::set_write_fails(path, false);
        }
        if (const int ms = c.arg(Step::Unplug)) {
            const int opens = hidsim::open_count(path);
            hidsim::unplug(path);
            testkit::LinkClock::current()->pass(ms);
            hidsim::replug(path);
            QVERIFY(testkit::wait_until([&] { return hidsim::open_count(path) > opens; }, 10000));
        }
        if (c.has(Step::StaleReopen)) {
            // Nothing owed: paused, every answer in.
            button(w, "Pause_Button")->click();
            wait_all_read(path);
            const int opens = hidsim::open_count(path);
            hidsim::blip_leaving(path, stale);
            QVERIFY(testkit::wait_until([&] { return hidsim::open_count(path) > opens; }, 10000));
            button(w, "start_button")->click();
        }
        const int target = answers() + c.polls;
        QVERIFY(testkit::wait_until([&] { return answers() >= target; }, 30000));
        button(w, "Pause_Button")->click();
        wait_all_read(path);
    }

    // Starts polling again and asks for the upload right after a poll went
    // out: its late answer comes while the upload is under way.
    static void upload_right_after_a_poll(QWidget *w, const std::string &path, int at, uint8_t poll)
    {
        const int before = writes_of(path, at, poll);
        button(w, "start_button")->click();
        QVERIFY(testkit::wait_until([&] { return writes_of(path, at, poll) > before; }, 5000));
        QMetaObject::invokeMethod(button(w, "upload_Button"), "click", Qt::QueuedConnection);
    }

    // The rows are the answers, in order; where the operator was told a
    // reading was lost (a poll unanswered past its last wait), the answers
    // with some left out, none doubled or out of order.
    static void same_or_told_lost(const Rows &shown, const Rows &answers, bool lost)
    {
        if (!lost) {
            QCOMPARE(rows_text(shown), rows_text(answers));
            return;
        }
        int j = 0;
        for (const QStringList &r : shown) {
            while (j < answers.size() && answers[j] != r)
                ++j;
            QVERIFY2(j < answers.size(), qPrintable(QString("shown %1 of answers %2").arg(rows_text(shown), rows_text(answers))));
            ++j;
        }
    }
    static bool lost_told(const rig::Boxes &boxes) { return !boxes.texts().filter(lost_prefix).isEmpty(); }

    // Every real-time answer from `first` on is one row, in order, each at
    // the second its poll went out in. Polls a tenth of a second apart on
    // a clock ten times faster: a tick a little late can put two in one
    // second, so times only never go back here; a second of its own for
    // each answer is checked on a fixed clock (busy_window_...).
    static void check_kq291_readings(const Rows &shown, const QVector<int> &answers, bool lost)
    {
        Rows values, shown_values;
        for (int n : answers)
            values << QStringList{QString::number((500 + n) / 10.0, 'f', 1)};
        for (const QStringList &r : shown)
            shown_values << QStringList{r.value(1)};
        same_or_told_lost(shown_values, values, lost);
        for (int r = 1; r < shown.size(); ++r) {
            const QDateTime a = QDateTime::fromString(shown[r - 1].value(0), "hh:mm:ss yyyy-MM-dd");
            const QDateTime c = QDateTime::fromString(shown[r].value(0), "hh:mm:ss yyyy-MM-dd");
            QVERIFY2(a <= c, qPrintable(QString("rows %1 and %2: %3").arg(r - 1).arg(r).arg(rows_text(shown))));
        }
    }

    // The real-time rows after an upload: the upload cleared the page, so
    // the answers read since it began but for a first few (the poll sent
    // just before it may or may not have left its row), and every answer
    // to a poll written after it.
    static void check_rows_since(const Rows &shown, const Rows &since, int after_upload, bool lost)
    {
        if (lost) {
            same_or_told_lost(shown, since, lost);
            return;
        }
        QVERIFY2(shown.size() <= since.size() && shown.size() >= after_upload,
                 qPrintable(QString("%1 of %2 since the upload (%3 polled after it): %4")
                                .arg(shown.size()).arg(since.size()).arg(after_upload).arg(rows_text(shown))));
        QCOMPARE(rows_text(shown), rows_text(since.mid(since.size() - shown.size())));
    }

    // Rows missing must have been told. The link posts the rows and then
    // the notice, so the waiting box closes before the notice is shown
    // (and an unplugged device has nothing left to read): waited for.
    static void wait_told_if_short(int shown, int sent, const rig::Boxes &boxes)
    {
        if (shown >= sent)
            return;
        QVERIFY2(testkit::wait_until([&] {
                     const QStringList t = boxes.texts();
                     return !t.filter(cut_prefix()).isEmpty() || t.contains("|not receive date!");
                 }, 30000),
                 qPrintable(QString("%1 of %2 rows shown, and nothing said").arg(shown).arg(sent)));
    }

    // The stored rows against what was sent: all of it, or what came
    // before the cable went with a box that says how much, or nothing with
    // "not receive date!" (also for an answer later than the upload's
    // waits, then with `late`, the box that tells its records were not
    // taken, if any). With `cancelled` (Escape before the answer), what
    // came before it, whether told or not.
    static void check_stored(const Rows &shown_cells, const Rows &sent, const QStringList &boxes, bool cancelled = false,
                             const QString &late = QString())
    {
        // Cells the instrument's record leaves open ("*") are not compared.
        Rows shown = shown_cells;
        for (int r = 0; r < shown.size() && r < sent.size(); ++r)
            for (int c = 0; c < shown[r].size() && c < sent[r].size(); ++c)
                if (sent[r][c] == "*")
                    shown[r][c] = "*";
        QStringList other = boxes;
        for (const QString &lost : boxes.filter(lost_prefix))
            other.removeAll(lost);   // checked with the real-time rows
        QStringList cut = boxes.filter(cut_prefix());
        if (!cut.isEmpty()) {
            QCOMPARE(cut.size(), 1);
            other.removeAll(cut[0]);
            QVERIFY2(cut[0].endsWith(QString(cut_text).arg(shown.size())), qPrintable(cut[0]));
        } else if (boxes.contains("|not receive date!")) {
            other.removeAll("|not receive date!");
            QCOMPARE(rows_text(shown), QString());
            const QStringList told = other.filter(records_lost_prefix);
            if (!told.isEmpty()) {
                QCOMPARE(told, QStringList{late});
                other.removeAll(late);
            }
        }
        if (!cut.isEmpty() || cancelled) {
            QVERIFY2(shown.size() <= sent.size(), qPrintable(rows_text(shown)));
            QCOMPARE(rows_text(shown), rows_text(sent.mid(0, shown.size())));
        } else if (!boxes.contains("|not receive date!")) {
            QCOMPARE(rows_text(shown), rows_text(sent));
        }
        QCOMPARE(other, QStringList());
    }

    // Escape on the upload's waiting box once `ready` holds, pressed from
    // the box's own event loop (it runs modally).
    struct EscapeWhen
    {
        QTimer timer;
        bool pressed = false;
        explicit EscapeWhen(std::function<bool()> ready)
        {
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [this, ready] {
                QMessageBox *box = visible_waiting_box();
                if (!box || !ready())
                    return;
                QTest::keyClick(box, Qt::Key_Escape);
                pressed = true;
                timer.stop();
            });
            timer.start();
        }
    };

    void run_general(const Case &c)
    {
        const world::GeneralModel &m = world::general_model(c.model);
        const std::string path = hidsim::model_device(c.model.toStdString()).path;
        rig::Boxes boxes(60000);
        testkit::ProgramDir dir;
        FastClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        const Repeat repeat = c.repeat;
        const int per_frame = qMax(1, c.records_per_frame);
        const int records = m.record_words ? c.records : 0;
        const int frames = (records + per_frame - 1) / per_frame;
        auto stored = [&m, repeat, per_frame, records](int frame) {
            hidsim::Words w;
            for (int r = 0; r < per_frame && frame * per_frame + r < records; ++r) {
                const hidsim::Words one = m.record(repeat, frame * per_frame + r);
                w.insert(w.end(), one.begin(), one.end());
            }
            return w;
        };
        auto inst = std::make_shared<hidsim::GeneralInstrument>(m.realtime, stored, frames);
        inst->set_frames_per_report(c.frames_per_report);
        auto w = open_window(c, inst);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        auto rows_of = [&m](const QVector<int> &answers) {
            Rows out;
            for (int n : answers)
                out << m.rt_row(n);
            return out;
        };
        // A stale report: a reading no poll asked for.
        poll_phase(w.get(), path, c, hidsim::answer_frame(1, m.realtime(100000)), [&] { return inst->realtime_answers(); });
        if (QTest::currentTestFailed())
            return;
        // Every real-time answer that reached the PC is one row, in order,
        // at its own time.
        same_or_told_lost(table_rows(rt, m.columns), rows_of(polls_answered(path, 3, 0x01)), lost_told(boxes));
        if (!m.record_words)
            return;
        const int after_polling = int(hidsim::writes(path).size());

        // The upload: the stored records the instrument sent, in order.
        const int click = c.has(Step::Click) ? c.arg(Step::Click) : -1;
        int escape_when = 0;
        for (const Step &s : c.steps)
            if (s.kind == Step::Click)
                escape_when = s.b;
        std::unique_ptr<EscapeWhen> escape;
        int all_in_at = -1;
        if (click >= 0) {
            // Once every report of the upload was read and reached the
            // window (nothing more comes), or at once.
            escape.reset(new EscapeWhen([&] {
                const int upload = last_write_of(path, 3, 0x02);
                if (upload < 0)
                    return false;
                if (escape_when)
                    return true;
                int taken = 0;
                for (const hidsim::SentReport &r : hidsim::taken(path))
                    taken += r.write_no == upload;
                if (taken < int(answer_to(path, upload).size()) || hidsim::unread(path) != 0) {
                    all_in_at = -1;
                    return false;
                }
                // The reader has gone on to two more reads: what it read is posted.
                if (all_in_at < 0)
                    all_in_at = hidsim::read_count(path);
                return hidsim::read_count(path) >= all_in_at + 2;
            }));
        }
        if (c.has(Step::Cut) || click >= 0) {
            // From a quiet instrument: every report read from here on is the upload's.
            if (c.has(Step::Cut))
                hidsim::unplug_after_reads(path, c.arg(Step::Cut));
            QMetaObject::invokeMethod(button(w.get(), "upload_Button"), "click", Qt::QueuedConnection);
        } else {
            upload_right_after_a_poll(w.get(), path, 3, 0x01);
        }
        auto *read = w->findChild<QTableWidget *>("read_table_data");
        // Once the upload's reports and every poll answer owed were read,
        // a reading no poll asked for comes again and again until the
        // upload's records show (or it is told that none came): the upload
        // still ends by its own silence.
        QTimer chatter;
        if (c.has(Step::Chatter)) {
            const Bytes repeated = hidsim::answer_frame(1, m.realtime(100001));
            QObject::connect(&chatter, &QTimer::timeout, [&, repeated] {
                if (read->rowCount() > 0 || boxes.texts().contains("|not receive date!")) {
                    chatter.stop();
                    return;
                }
                const int upload = last_write_of(path, 3, 0x02);
                if (upload < 0 || hidsim::unread(path) != 0)
                    return;
                QMap<int, int> taken;
                for (const hidsim::SentReport &r : hidsim::taken(path))
                    ++taken[r.write_no];
                for (int i = after_polling; i <= upload; ++i)
                    if (taken.value(i) < int(answer_to(path, i).size()))
                        return;
                hidsim::push_report(path, repeated);
            });
            chatter.start(c.arg(Step::Chatter));
        }
        QVERIFY(testkit::wait_until([&] { return !inst->received(2).empty(); }, 5000));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }, 20000));
        const int upload = last_write_of(path, 3, 0x02);
        const QVector<quint16> words = world::stored_words(world::joined(answer_to(path, upload)));
        Rows sent;
        for (int i = 0; i + m.record_words <= words.size(); i += m.record_words) {
            // Found again by its first word's position among the records sent.
            const int k = i / m.record_words % qMax(1, records);
            sent << m.stored_row(repeat, k);
        }
        if (click >= 0) {
            // After the Escape: the upload still ends, by its own silence or
            // at the Escape, whatever is clicked next.
            if (click == world::EscapeStart)
                button(w.get(), "start_button")->click();
            else if (click == world::EscapePause)
                button(w.get(), "Pause_Button")->click();
            else if (click == world::EscapeUnit)
                w->findChild<QRadioButton *>("radioButton_2")->click();
            if (!escape_when) {
                // Everything came before the Escape: all of it is kept, and
                // shows while the polls go on.
                QVERIFY2(testkit::wait_until([&] {
                             return read->rowCount() >= sent.size() || boxes.texts().contains("|not receive date!");
                         }, 30000),
                         qPrintable(QString("%1 of %2 records shown after Escape").arg(read->rowCount()).arg(sent.size())));
            }
            if (click == world::EscapeStart) {
                const int target = inst->realtime_answers() + 2;
                QVERIFY(testkit::wait_until([&] { return inst->realtime_answers() >= target; }, 30000));
            }
        }
        button(w.get(), "Pause_Button")->click();
        wait_all_read(path);

        check_rows_since(table_rows(rt, m.columns), rows_of(polls_answered(path, 3, 0x01, after_polling)),
                         polls_answered(path, 3, 0x01, upload + 1).size(), lost_told(boxes));
        const Rows shown = table_rows(read, m.columns);
        if (!(click >= 0 && escape_when))
            wait_told_if_short(shown.size(), sent.size(), boxes);
        // An answer later than the upload's silence: its records, whole or
        // not, are told once it is over (unless the cable went first).
        const QString late = QString(late_text).arg((words.size() + m.record_words - 1) / m.record_words);
        if (!words.isEmpty() && shown.isEmpty() && !c.has(Step::Cut) && boxes.texts().contains("|not receive date!"))
            QVERIFY2(testkit::wait_until([&] { return boxes.texts().contains(late); }, 30000),
                     qPrintable(boxes.texts().join(", ")));
        check_stored(shown, sent, boxes.texts(), click >= 0 && escape_when, late);
    }

    void run_kq291(const Case &c)
    {
        const std::string path = hidsim::model_device("KQ291").path;
        const QVector<int> columns{0, 1};
        rig::Boxes boxes(60000);
        testkit::ProgramDir dir;
        FastClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
        auto inst = std::make_shared<CountingKq291>();
        const std::vector<Block> blocks = kq291_blocks(c);
        inst->set_blocks(blocks);
        auto w = open_window(c, inst);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        poll_phase(w.get(), path, c, Bytes{0x27, 0x0F}, [&] { return int(inst->answers); });
        if (QTest::currentTestFailed())
            return;

        check_kq291_readings(table_rows(rt, columns), polls_answered(path, 1, 0xB3), lost_told(boxes));
        const int after_polling = int(hidsim::writes(path).size());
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
        // An index later than the link waits for is told as empty.
        if (!(offered.isEmpty() && boxes.texts().contains("|not receive date!")))
            QCOMPARE(offered, dates);
        if (!offered.isEmpty()) {
            list->setCurrentRow(c.choose % offered.size());
            if (c.has(Step::Cut))
                hidsim::unplug_after_reads(path, c.arg(Step::Cut));
            QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                                      "click", Qt::QueuedConnection);
            QVERIFY(testkit::wait_until([&] { return writes_of(path, 1, 0xC4) > 0; }, 5000));
            // The range asked for is the chosen line's blocks in the
            // instrument's own index.
            const int first = ranges[c.choose % offered.size()].first;
            const int last = ranges[c.choose % offered.size()].second;
            const Bytes range = hidsim::writes(path)[size_t(last_write_of(path, 1, 0xC4))];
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
        const QVector<int> since = polls_answered(path, 1, 0xB3, after_polling);
        const Rows after = table_rows(rt, columns);
        QVERIFY2(after.size() <= since.size(), qPrintable(rows_text(after)));
        check_kq291_readings(after, since.mid(since.size() - after.size()), lost_told(boxes));
        if (offered.isEmpty())
            return;

        // The records of the range, each once (the length asked for tells
        // an answer sent again), ordered by time, equal times as they came.
        std::vector<Bytes> reports = answer_to(path, last_write_of(path, 1, 0xC4));
        if (c.has(Step::Twice))
            reports.resize(reports.size() / 2);
        QVector<QPair<quint32, int>> samples = kq291_samples(world::joined(reports));
        auto sorted_rows = [](QVector<QPair<quint32, int>> s) {
            std::stable_sort(s.begin(), s.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            Rows rows;
            for (const auto &p : s)
                rows << QStringList{world::shown_time(p.first), QString::number(p.second / 10.0, 'f', 2)};
            return rows;
        };
        const Rows stored_shown = table_rows(w->findChild<QTableWidget *>("read_table_data"), columns);
        wait_told_if_short(stored_shown.size(), samples.size(), boxes);
        // Cut short: what came is the samples up to the cut, sorted.
        const bool cut = !boxes.texts().filter(cut_prefix()).isEmpty();
        if (cut && stored_shown.size() < samples.size())
            samples.resize(stored_shown.size());
        check_stored(stored_shown, sorted_rows(samples), boxes.texts());
    }
};

QTEST_MAIN(tst_answer_matching)
#include "tst_answer_matching.moc"
