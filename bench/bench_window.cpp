// Readings through a real model window: decoding, table, graph,
// statistics and gauges.
//
// First at one reading a second through the event loop, as the program
// polls: the CPU time a reading costs (the main thread's and the whole
// process's, above the same stretch without readings), paints and layouts
// included; beside it, what the machine itself makes such a pace cost: the
// same reading warm (the first 1000 below) and a fixed pass over pixels,
// warm and once a second. Then 24 hours (or the count given) as fast as
// they come, with one event-loop pass after each: the CPU time of a reading
// at the start and at the end of the run (and the wall time), the same
// growth measured in turns against a fresh window (first and last lie hours
// apart, under whatever else the machine did meanwhile), and the full table
// to xlsx.
// Prints figures only.
//
//   bench_window [MODEL [READINGS]]        KQ257 (default), KQ263, KQ278, KQ285,
//                                          KQ291, KQ186, KQ174 or KQ240 (four
//                                          channels); default 86400 readings
//                                          (a week: 604800)
//   BENCH_PACED_SECONDS=20                 length of the one-a-second stretch
//                                          (0: none, the long run only)
#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "usart_interface/usart_interface.h"

#include "frame/model_frame.h"
#include "hidsim.h"
#include "paced_pass.h"
#include "testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableWidget>

#include <QMap>
#include <QPaintEvent>
#include <QTimer>
#include <QEvent>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

QQueue<quint16> words(std::initializer_list<quint32> w)
{
    QQueue<quint16> q;
    for (quint32 x : w)
        q << quint16(x);
    return q;
}

quint16 lo(quint32 v) { return quint16(v & 0xFFFF); }
quint16 hi(quint32 v) { return quint16(v >> 16); }

quint32 float_bits(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A slow wave, so extremes, averages and the dial keep changing.
double wave(int i, double mid, double swing) { return mid + swing * std::sin(i / 400.0); }

// One model: its window and its i-th real-time answer at `time` (as the
// instrument sends it), handed to the window as its link would.
struct Model
{
    const char *name;
    std::function<QMainWindow *()> open;
    std::function<void(QMainWindow *, quint32 time, int i)> reading;
};

template <class W> QMainWindow *make() { return new W; }
template <class W> void rt(QMainWindow *w, const QQueue<quint16> &q) { static_cast<W *>(w)->get_rt_data(q); }

const Model k_models[] = {
    // time, temperature in 0.01 ℃, humidity in 0.01 %RH
    {"KQ257", make<KQ257_INTERFACE>,
     [](QMainWindow *w, quint32 t, int i) {
         rt<KQ257_INTERFACE>(w, words({lo(t), hi(t), quint16(qint16(std::lround(wave(i, 23.5, 1.2) * 100))),
                                       quint16(std::lround((45.0 + 4.0 * std::cos(i / 550.0)) * 100))}));
     }},
    // hundredths of a lux, 32 bits, and a spare word (the PC's time)
    {"KQ263", make<KQ263_INTERFACE>,
     [](QMainWindow *w, quint32, int i) {
         const quint32 v = quint32(std::lround(wave(i, 1200, 300) * 100));
         rt<KQ263_INTERFACE>(w, words({lo(v), hi(v), 0x1234}));
     }},
    // time, hundredths of a m/s, temperature in 0.01 ℃
    {"KQ278", make<KQ278_INTERFACE>,
     [](QMainWindow *w, quint32 t, int i) {
         rt<KQ278_INTERFACE>(w, words({lo(t), hi(t), quint16(std::lround(wave(i, 5, 3) * 100)), 2150}));
     }},
    // time, hundredths of a dB, weighting A, temperature in 0.01 ℃
    {"KQ285", make<KQ285_INTERFACE>,
     [](QMainWindow *w, quint32 t, int i) {
         rt<KQ285_INTERFACE>(w, words({lo(t), hi(t), quint16(std::lround(wave(i, 60, 15) * 100)), 0, 2450}));
     }},
    // tenths of a dB (the PC's time)
    {"KQ291", make<KQ291_INTERFACE>,
     [](QMainWindow *w, quint32, int i) {
         rt<KQ291_INTERFACE>(w, words({quint16(std::lround(wave(i, 60, 15) * 10))}));
     }},
    // time, pascal as a float, the instrument's unit (2: Pa)
    {"KQ186", make<KQ186_INTERFACE>,
     [](QMainWindow *w, quint32 t, int i) {
         const quint32 pa = float_bits(float(wave(i, 250, 40)));
         rt<KQ186_INTERFACE>(w, words({lo(t), hi(t), lo(pa), hi(pa), 2}));
     }},
    // time, tenths of a reading (32 bits), tenths of a degree (32 bits), mode 0
    {"KQ174", make<KQ174_INTERFACE>,
     [](QMainWindow *w, quint32 t, int i) {
         const quint32 v = quint32(std::lround(wave(i, 1500, 500) * 10));
         rt<KQ174_INTERFACE>(w, words({lo(t), hi(t), lo(v), hi(v), 250, 0, 0}));
     }},
    // the serial thermometer, four channels in tenths of a degree (the PC's time)
    {"KQ240",
     [] {
         auto *w = new KQ240_INTERFACE;
         w->get_KQ240x(QStringLiteral("KQ240"));
         // Its graphs come with Start; the polling itself stays off, the
         // bench hands the readings in.
         w->on_start_button_clicked(true);
         w->frame_part()->pause();
         return static_cast<QMainWindow *>(w);
     },
     [](QMainWindow *w, quint32, int i) {
         auto *kq240 = static_cast<KQ240_INTERFACE *>(w);
         for (int k = 0; k < 4; ++k)
             kq240->link_part()->rt_list.enqueue(quint16(qint16(std::lround(wave(i + 100 * k, 25 + k, 5) * 10))));
         kq240->get_rt_data();
     }},
};

const Model *find_model(const char *name)
{
    for (const Model &m : k_models)
        if (std::strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// The PC's clock, one second a reading: windows that stamp readings with
// it (and the time axis) see them a second apart, as when polling.
std::unique_ptr<testkit::FixedClock> pc_clock;

// Reading i at instrument and PC time `time`.
void give(const Model &m, QMainWindow *w, quint32 time, int i)
{
    pc_clock->set(QDateTime::fromSecsSinceEpoch(time));
    m.reading(w, time, i);
}

frame::ModelFrame *frame_of(QMainWindow *w)
{
    return w->findChild<frame::ModelFrame *>();
}

}

struct Cpu
{
    qint64 thread_ns = 0, process_ns = 0;
    int paints = 0, layouts = 0;   // widgets painted, layouts run (events)
};

// Counts the paint and layout events the application delivers.
// With BENCH_PAINTS set, also the painted widgets and their painted area,
// and the widgets laid out.
class EventCount : public QObject
{
public:
    int paints = 0, layouts = 0;
    QMap<QString, QPair<int, qint64>> painted;   // class#name: paints, pixels
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            if (by_widget) {
                const QString key = QString::fromLatin1(o->metaObject()->className()) + '#' + o->objectName() +
                                    (o->parent() ? '<' + o->parent()->objectName() : QString());
                QPair<int, qint64> &p = painted[key];
                ++p.first;
                for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                    p.second += qint64(r.width()) * r.height();
            }
        } else if (e->type() == QEvent::LayoutRequest) {
            ++layouts;
            if (by_widget)
                ++painted[QStringLiteral("layout ") + QString::fromLatin1(o->metaObject()->className()) + '#' +
                          o->objectName()].first;
        }
        return false;
    }
    const bool by_widget = qEnvironmentVariableIsSet("BENCH_PAINTS");
};

// Runs the event loop for `seconds`, handing the window a reading at every
// whole second when `readings`; the CPU time spent meanwhile.
static Cpu run_for(const Model &m, QMainWindow *w, int seconds, bool readings, quint32 *time)
{
    QEventLoop loop;
    QTimer tick;
    int left = seconds;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (readings) {
            give(m, w, *time, int(*time % 100000));
            ++*time;
        }
        if (--left == 0)
            loop.quit();
    });
    EventCount count;
    qApp->installEventFilter(&count);
    const Cpu before{cpu_ns(CLOCK_THREAD_CPUTIME_ID), cpu_ns(CLOCK_PROCESS_CPUTIME_ID)};
    tick.start(1000);
    loop.exec();
    qApp->removeEventFilter(&count);
    for (auto it = count.painted.cbegin(); it != count.painted.cend(); ++it)
        std::printf("  %s: %.1f paints, %.0f pixels a second\n", qPrintable(it.key()), it->first / double(seconds),
                    it->second / double(seconds));
    return {cpu_ns(CLOCK_THREAD_CPUTIME_ID) - before.thread_ns, cpu_ns(CLOCK_PROCESS_CPUTIME_ID) - before.process_ns,
            count.paints, count.layouts};
}

static long peak_rss_mb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;   // kilobytes on Linux
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    testkit::ProgramDir dir;
    hidsim::reset();
    pc_clock.reset(new testkit::FixedClock(QDateTime::fromSecsSinceEpoch(1600000000)));

    const Model *model = find_model(argc > 1 ? argv[1] : "KQ257");
    if (!model) {
        std::fprintf(stderr, "no model %s; one of:", argv[1]);
        for (const Model &m : k_models)
            std::fprintf(stderr, " %s", m.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Model &m = *model;
    const int total = argc > 2 ? std::max(2000, atoi(argv[2])) : 86400;
    const long rss_before = peak_rss_mb();
    auto open = [&m] {
        std::unique_ptr<QMainWindow> w(m.open());
        w->resize(1200, 732);
        w->show();
        QCoreApplication::processEvents();
        return w;
    };
    std::unique_ptr<QMainWindow> w = open();

    // One a second, after a few to settle; against as long without readings.
    const QByteArray paced_env = qgetenv("BENCH_PACED_SECONDS");
    const int paced = paced_env.isEmpty() ? 20 : (paced_env.toInt() > 0 ? std::max(5, paced_env.toInt()) : 0);
    Cpu idle, busy;
    PassCost pass;
    if (paced > 0) {
        quint32 paced_time = 1600000000;
        run_for(m, w.get(), 3, true, &paced_time);
        idle = run_for(m, w.get(), paced, false, &paced_time);
        busy = run_for(m, w.get(), paced, true, &paced_time);
        pass = pixel_pass_cost(paced);
        frame_of(w.get())->clear_all_data();
        QCoreApplication::processEvents();
    }

    // Readings i .. i+count-1 into a window, as fast as they come, one
    // event-loop pass after each: the main thread's CPU and the wall time.
    const quint32 t0 = 1700000000;
    QElapsedTimer clock;
    auto feed = [&clock, &m, t0](QMainWindow *window, int from, int count, qint64 *cpu_sum, qint64 *ns_sum) {
        for (int i = from; i < from + count; ++i) {
            clock.start();
            const qint64 cpu0 = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
            give(m, window, t0 + quint32(i), i);
            QCoreApplication::processEvents();   // paints, as the event loop would between readings
            *cpu_sum += cpu_ns(CLOCK_THREAD_CPUTIME_ID) - cpu0;
            *ns_sum += clock.nsecsElapsed();
        }
    };
    qint64 first_ns = 0, last_ns = 0, first_cpu = 0, last_cpu = 0, skip = 0;
    feed(w.get(), 0, 1000, &first_cpu, &first_ns);
    feed(w.get(), 1000, total - 2000, &skip, &skip);
    feed(w.get(), total - 1000, 1000, &last_cpu, &last_ns);

    // First and last lie hours apart, under whatever else the machine did
    // meanwhile: the growth is also measured side by side, a fresh window's
    // first 1000 readings against 1000 more on the long run, in turns.
    const int rounds = 3;
    qint64 fresh_cpu = 0, long_cpu = 0;
    for (int r = 0; r < rounds; ++r) {
        std::unique_ptr<QMainWindow> fresh = open();
        feed(fresh.get(), 0, 1000, &fresh_cpu, &skip);
        fresh.reset();
        feed(w.get(), total + r * 1000, 1000, &long_cpu, &skip);
    }
    const long rss_after = peak_rss_mb();

    frame::ModelFrame::set_save_name_hook([&](const QString &, const QString &) { return dir.file("day.xlsx"); });
    clock.start();
    QMetaObject::invokeMethod(w.get(), "SAVE_table_Slot");
    const double export_s = clock.nsecsElapsed() / 1e9;

    std::printf("model                      %s\n", m.name);
    if (paced > 0) {
        const double paced_reading_ms = (busy.thread_ns - idle.thread_ns) / 1e6 / paced;
        const double warm_reading_ms = first_cpu / 1e9;
        std::printf("one a second, %d s: a reading costs %.2f ms CPU (main thread), %.2f ms (process); "
                    "idle %.2f ms a second\n", paced, paced_reading_ms,
                    (busy.process_ns - idle.process_ns) / 1e6 / paced, idle.process_ns / 1e6 / paced);
        std::printf("one a second against warm: a reading %.2f ms against %.2f ms (x%.1f); the machine's peer, "
                    "a fixed 8 MB pixel pass, %.2f ms against %.2f ms (x%.1f)\n", paced_reading_ms, warm_reading_ms,
                    paced_reading_ms / warm_reading_ms, pass.paced_ms, pass.warm_ms, pass.paced_ms / pass.warm_ms);
        std::printf("one a second: events a second   %.1f paints, %.1f layouts (idle: %.1f, %.1f)\n",
                    double(busy.paints) / paced, double(busy.layouts) / paced, double(idle.paints) / paced,
                    double(idle.layouts) / paced);
    }
    std::printf("readings                   %d\n", total);
    std::printf("first 1000: per reading    %.1f us CPU, %.1f us wall\n", first_cpu / 1e6, first_ns / 1e6);
    std::printf("last 1000:  per reading    %.1f us CPU, %.1f us wall\n", last_cpu / 1e6, last_ns / 1e6);
    std::printf("last / first               %.2f by CPU, %.2f by wall\n", double(last_cpu) / double(first_cpu),
                double(last_ns) / double(first_ns));
    std::printf("in turns (%d x 1000 each):  per reading %.1f us CPU on the long run, %.1f us on a fresh window; "
                "long / fresh %.2f\n", rounds, long_cpu / 1e3 / (rounds * 1000), fresh_cpu / 1e3 / (rounds * 1000),
                double(long_cpu) / double(fresh_cpu));
    std::printf("peak memory                %ld MB (%ld MB before the window)\n", rss_after, rss_before);
    std::printf("table rows                 %d\n", w->findChild<QTableWidget *>("RT_table_data")->rowCount());
    std::printf("xlsx export                %.2f s, %lld bytes\n", export_s,
                static_cast<long long>(QFileInfo(dir.file("day.xlsx")).size()));
    std::printf("peak memory after export   %ld MB\n", peak_rss_mb());
    return 0;
}
