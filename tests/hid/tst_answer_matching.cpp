// Answers are taken for the request they answer, through the real windows
// of both HID links: an instrument that answers late, sends every answer
// twice, or leaves a report queued across a reopen shows the readings,
// dates and records a prompt one shows, and never two rows in one second.

#include "sound_rig.h"

#include "KQ285_interface/kq285_interface.h"
#include "common/app_env.h"
#include "KQ291_interface/kq291_interface.h"
#include "general_instrument.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <cstdlib>
#include <ctime>

using hidsim::Bytes;
using Block = hidsim::Kq291Instrument::Block;

namespace {

// The program polls once a second.
constexpr int poll_interval_ms = 1000;

const quint32 RT_TIME = 1700000000u;      // the general meter's clock at its first answer
const quint32 STORED_TIME = 1690000000u;  // its first stored record
constexpr int stored_frames = 4;          // two records each

// General meter (KQ285 words): answer n reads 50.0 + n dB at RT_TIME + n.
hidsim::Words general_realtime(int n)
{
    const quint32 t = RT_TIME + quint32(n);
    return {quint16(t & 0xFFFF), quint16(t >> 16), quint16(5000 + 100 * n), 0, 2450};
}

// Stored record k: (300 + k) tenths of a dB, A weighting, 10 s apart.
hidsim::Words general_stored(int frame)
{
    hidsim::Words w;
    for (int r = 0; r < 2; ++r) {
        const int k = frame * 2 + r;
        const quint32 t = STORED_TIME + quint32(10 * k);
        w.insert(w.end(), {quint16(300 + k), 0, quint16(t & 0xFFFF), quint16(t >> 16)});
    }
    return w;
}

// KQ291 whose answer n to a poll reads (500 + n) tenths.
class CountingKq291 : public hidsim::Kq291Instrument
{
public:
    std::vector<Bytes> on_write(const Bytes &report) override
    {
        if (report.size() >= 2 && report[1] == 0xB3) {
            set_level(quint16(500 + answers++));
            if (on_poll)
                on_poll(answers);
        }
        return Kq291Instrument::on_write(report);
    }
    std::atomic<int> answers{0};
    std::function<void(int)> on_poll;   // in the thread that writes
};

class CountingGeneral : public hidsim::GeneralInstrument
{
public:
    CountingGeneral() : GeneralInstrument(general_realtime, general_stored, stored_frames) {}
};

// Three dates of record sets, five samples each; the second date holds
// sets 3 and 4.
std::vector<Block> kq291_blocks()
{
    std::vector<Block> blocks;
    const int days[] = {5, 5, 6, 6, 7};
    for (int i = 0; i < 5; ++i) {
        Block b{24, 3, days[i], 9 + i, 0, 0, {}};
        for (int j = 0; j < 5; ++j)
            b.samples.push_back(uint16_t(400 + 10 * i + j));
        blocks.push_back(b);
    }
    return blocks;
}

QString shown_time(const QDateTime &t)
{
    return t.toLocalTime().toString("hh:mm:ss yyyy-MM-dd");
}

// The PC clock of the KQ291 window: running, its second beginning half a
// second before each poll, so a row's second tells which poll interval
// it came in, however late the answer. It runs in a thread of its own, so
// it goes on while the window is busy, as the PC's clock does.
class PollPhasedClock
{
public:
    explicit PollPhasedClock(const QDateTime &base) : m_base(base)
    {
        m_run.start();
        // Until the phase is known: well before any second that follows.
        app_env::set_fixed_now(m_base.addSecs(-10));
        m_tick = std::thread([this] {
            while (!m_stop) {
                update();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PollPhasedClock()
    {
        m_stop = true;
        m_tick.join();
        app_env::set_fixed_now(QDateTime());
    }
    // At a poll that the timer sent: from now on its phase holds.
    void poll_sent()
    {
        qint64 unset = -1;
        m_phase.compare_exchange_strong(unset, m_run.elapsed());
        update();
    }

private:
    void update()
    {
        const qint64 phase = m_phase;
        if (phase >= 0)
            app_env::set_fixed_now(m_base.addMSecs(m_run.elapsed() - phase + 500));
    }

    const QDateTime m_base;
    QElapsedTimer m_run;   // started before the thread, only read after
    std::atomic<qint64> m_phase{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_tick;
};

struct Fault
{
    int delay_ms = 0;
    bool twice = false;
    bool stale = false;
};

QStringList column(QTableWidget *t, int col)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << rig::text_at(t, r, col);
    return out;
}

int poll_writes(const std::string &path, uint8_t first_byte)
{
    int n = 0;
    for (const Bytes &w : hidsim::writes(path))
        n += w.size() > 1 && w[1] == first_byte;
    return n;
}

}

Q_DECLARE_METATYPE(Fault)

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
    }
    void init() { hidsim::reset(); }
    void cleanup() { hidsim::reset(); }

    void answers_taken_for_their_request_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Fault>("fault");
        for (const char *link : {"general", "KQ291"}) {
            auto row = [&](const char *name, Fault f) {
                QTest::newRow(qPrintable(QString("%1: %2").arg(link, name))) << QString(link) << f;
            };
            row("prompt", Fault{});
            row("late, less than a poll", Fault{poll_interval_ms * 2 / 5});
            row("late, about a poll", Fault{poll_interval_ms});
            row("late, more than a poll", Fault{poll_interval_ms * 8 / 5});
            row("each answer twice", Fault{0, true});
            row("stale report before the answer", Fault{0, false, true});
        }
    }
    void answers_taken_for_their_request()
    {
        QFETCH(QString, link);
        QFETCH(Fault, fault);
        if (link == "general")
            general_link(fault);
        else
            kq291_link(fault);
    }

    // A KQ291 window kept busy (a long paint, an export) while two answers
    // come a second apart shows each at the second it came, not both at
    // the second it got round to them.
    void busy_window_keeps_each_answers_second()
    {
        const std::string path = "sim/kq291";
        testkit::ProgramDir dir;
        auto inst = std::make_shared<CountingKq291>();
        auto w = open_window<KQ291_INTERFACE>("KQ291", path, inst);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        const QDateTime t0(QDate(2024, 3, 5), QTime(14, 0, 0));
        app_env::set_fixed_now(t0.addSecs(-10));
        // Connected: a poll is answered.
        QVERIFY(testkit::wait_until(
            [&] {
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
        QCOMPARE(rig::text_at(rt, before, 0), shown_time(t0));
        QCOMPARE(rig::text_at(rt, before + 1, 0), shown_time(t0.addSecs(1)));
        QCOMPARE(rig::text_at(rt, before, 1), QString::number((500 + first_answer) / 10.0, 'f', 1));
        QCOMPARE(rig::text_at(rt, before + 1, 1), QString::number((501 + first_answer) / 10.0, 'f', 1));
        // The graph keeps the same seconds.
        const QCPGraph *g = w->findChild<QCustomPlot *>("RT_plot")->graph(0);
        QCOMPARE(g->data()->at(g->dataCount() - 2)->key, double(t0.toSecsSinceEpoch()));
        QCOMPARE(g->data()->at(g->dataCount() - 1)->key, double(t0.toSecsSinceEpoch() + 1));
    }

private:
    // The model's window on its simulated instrument, shown.
    template <class W>
    static std::unique_ptr<W> open_window(const char *model, const std::string &path,
                                          std::shared_ptr<hidsim::Instrument> inst)
    {
        hidsim::plug(hidsim::model_device(model), std::move(inst));
        std::unique_ptr<W> w(new W);
        w->set_device_path(QString::fromStdString(path));
        w->show();
        return w;
    }

    template <class W>
    static void start_polling(W *w, const std::string &path, uint8_t poll)
    {
        const int before = poll_writes(path, poll);
        w->template findChild<QPushButton *>("start_button")->click();
        QVERIFY(testkit::wait_until([&] { return poll_writes(path, poll) > before; }, 3000));
    }

    template <class W>
    static void upload_right_after_a_poll(W *w, const std::string &path, uint8_t poll)
    {
        start_polling(w, path, poll);
        // The next poll that the timer sends, then upload at once: a late
        // answer to it comes while the upload is under way.
        const int before = poll_writes(path, poll);
        QVERIFY(testkit::wait_until([&] { return poll_writes(path, poll) > before; }, 3000));
        QMetaObject::invokeMethod(w->template findChild<QPushButton *>("upload_Button"), "click",
                                  Qt::QueuedConnection);
    }

    static void apply(const std::string &path, const Fault &fault)
    {
        if (fault.delay_ms)
            hidsim::delay_answers(path, fault.delay_ms, 1 << 30);
        hidsim::set_answers_twice(path, fault.twice);
    }

    // Polls until `rows` rows, leaving a stale report queued across a
    // reopen on the way when asked; then pauses and lets late answers come.
    template <class W>
    static void poll_rows(W *w, QTableWidget *table, const std::string &path, uint8_t poll, const Fault &fault,
                          const Bytes &stale, int rows)
    {
        start_polling(w, path, poll);
        QVERIFY(testkit::wait_until([&] { return table->rowCount() >= 1; }, 10000));
        if (fault.stale) {
            // Right after a poll: the reopen comes while it is awaited.
            hidsim::delay_answers(path, 300, 1);
            const int before = poll_writes(path, poll);
            QVERIFY(testkit::wait_until([&] { return poll_writes(path, poll) > before; }, 3000));
            hidsim::blip_leaving(path, stale);
        }
        QVERIFY(testkit::wait_until([&] { return table->rowCount() >= rows; }, 15000));
        w->template findChild<QPushButton *>("Pause_Button")->click();
        QTest::qWait(fault.delay_ms + poll_interval_ms * 3 / 2);
    }

    void general_link(const Fault &fault)
    {
        const std::string path = "sim/kq285";
        rig::Boxes boxes(300000);
        testkit::ProgramDir dir;
        auto inst = std::make_shared<CountingGeneral>();
        auto w = open_window<KQ285_INTERFACE>("KQ285", path, inst);
        apply(path, fault);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        // A stale report: a reading no poll asked for.
        hidsim::Words stale_words = general_realtime(0);
        stale_words[0] = 999;
        stale_words[2] = 9999;
        poll_rows(w.get(), rt, path, 0xAA, fault, hidsim::answer_frame(1, stale_words), 4);

        // Every answer the meter sent is one row, in order, at its own time.
        const int answers = inst->realtime_answers();
        QStringList times, values;
        for (int n = 0; n < answers; ++n) {
            times << shown_time(QDateTime::fromSecsSinceEpoch(RT_TIME + quint32(n)));
            values << QString::number(50.0 + n, 'f', 1);
        }
        const QStringList shown_times = column(rt, 0);
        if (fault.stale) {
            // The answer awaited at the reopen may be lost, never replaced.
            for (int r = 0; r < rt->rowCount(); ++r) {
                QVERIFY2(times.contains(shown_times[r]), qPrintable(shown_times.join(", ")));
                QCOMPARE(rig::text_at(rt, r, 1), values[times.indexOf(shown_times[r])]);
                if (r)
                    QVERIFY(times.indexOf(shown_times[r]) > times.indexOf(shown_times[r - 1]));
            }
        } else {
            QCOMPARE(shown_times, times);
            QCOMPARE(column(rt, 1), values);
        }

        // The upload: the stored records once, in order.
        upload_right_after_a_poll(w.get(), path, 0xAA);
        auto *read = w->findChild<QTableWidget *>("read_table_data");
        QVERIFY(testkit::wait_until([&] { return read->rowCount() >= 2 * stored_frames && !rig::waiting_box_visible(); },
                                    15000));
        QTest::qWait(fault.delay_ms + 2200);
        QStringList stored_times, stored_values;
        for (int k = 0; k < 2 * stored_frames; ++k) {
            stored_times << shown_time(QDateTime::fromSecsSinceEpoch(STORED_TIME + quint32(10 * k)));
            stored_values << QString::number((300 + k) / 10.0, 'f', 2);
        }
        QCOMPARE(column(read, 0), stored_times);
        QCOMPARE(column(read, 1), stored_values);
        QCOMPARE(boxes.texts(), QStringList());
    }

    void kq291_link(const Fault &fault)
    {
        const std::string path = "sim/kq291";
        rig::Boxes boxes(300000);
        testkit::ProgramDir dir;
        const QDateTime base(QDate(2024, 3, 5), QTime(14, 0, 0));
        PollPhasedClock clock(base);
        auto inst = std::make_shared<CountingKq291>();
        inst->set_blocks(kq291_blocks());
        auto w = open_window<KQ291_INTERFACE>("KQ291", path, inst);
        // The clock takes its phase from the second poll, the first the timer sends.
        inst->on_poll = [&clock](int polls) {
            if (polls == 2)
                clock.poll_sent();
        };
        apply(path, fault);
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        poll_rows(w.get(), rt, path, 0xB3, fault, Bytes{0x27, 0x0F}, 4);

        // Every answer the meter sent is one row, in order; one row a second.
        const int answers = inst->answers;
        QStringList values;
        for (int n = 0; n < answers; ++n)
            values << QString::number((500 + n) / 10.0, 'f', 1);
        const QStringList shown = column(rt, 1);
        if (fault.stale) {
            for (int r = 0; r < rt->rowCount(); ++r) {
                QVERIFY2(values.contains(shown[r]), qPrintable(shown.join(", ")));
                if (r)
                    QVERIFY(values.indexOf(shown[r]) > values.indexOf(shown[r - 1]));
            }
        } else {
            QCOMPARE(shown, values);
        }
        const QStringList times = column(rt, 0);
        for (int r = 1; r < times.size(); ++r) {
            const QDateTime a = QDateTime::fromString(times[r - 1], "hh:mm:ss yyyy-MM-dd");
            const QDateTime b = QDateTime::fromString(times[r], "hh:mm:ss yyyy-MM-dd");
            QVERIFY2(a < b, qPrintable(QString("rows %1 and %2: %3").arg(r - 1).arg(r).arg(times.join(", "))));
        }

        // The upload: the three dates, and the two record sets of the one chosen.
        upload_right_after_a_poll(w.get(), path, 0xB3);
        auto *dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>(15000);
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>("listWidget");
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        QCOMPARE(offered, (QStringList{"24-03-05", "24-03-06", "24-03-07"}));
        list->setCurrentItem(list->findItems("24-03-06", Qt::MatchExactly).value(0));
        QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                                  "click", Qt::QueuedConnection);
        auto *read = w->findChild<QTableWidget *>("read_table_data");
        QVERIFY(testkit::wait_until([&] { return read->rowCount() >= 10 && !rig::waiting_box_visible(); }, 15000));
        QTest::qWait(fault.delay_ms + 2200);
        QStringList stored_times, stored_values;
        for (const Block &b : kq291_blocks()) {
            if (b.day != 6)
                continue;
            const QDateTime start(QDate(2000 + b.year, b.month, b.day), QTime(b.hour, b.minute, b.second),
                                  Qt::OffsetFromUTC, 8 * 3600);
            for (size_t j = 0; j < b.samples.size(); ++j) {
                stored_times << shown_time(start.addSecs(qint64(2 * j)));
                stored_values << QString::number(b.samples[j] / 10.0, 'f', 2);
            }
        }
        QCOMPARE(column(read, 0), stored_times);
        QCOMPARE(column(read, 1), stored_values);
        QCOMPARE(boxes.texts(), QStringList());
    }
};

QTEST_MAIN(tst_answer_matching)
#include "tst_answer_matching.moc"
