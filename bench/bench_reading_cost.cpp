// What one reading into the real KQ257 window costs once its table holds a
// given number of rows, for bench/ablation.sh to count in instructions: the
// rows before are fed with the window hidden (nothing painted, nothing laid
// out), then the window is shown, settled with a few readings, and the
// readings measured are each followed by the event-loop pass that paints
// them. Under callgrind only those readings are counted (the main thread
// between the two client requests); the paints, layouts and painted pixels
// they caused are printed, as counted events. The status clock moves a
// second with each reading, as it does at one reading a second.
//
// With PER_PASS, that many readings come in each pass, as when readings
// queued while the window was busy.
//
//   bench_reading_cost [ROWS [READINGS [PER_PASS]]]   default 1000 rows, 10 readings, 1
#include "KQ257_interface/kq257_interface.h"

#include "hidsim.h"
#include "testkit.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPaintEvent>
#include <QTableWidget>

#include <cstdlib>
#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

// The i-th answer: its time, then temperature and humidity in hundredths,
// each wandering to and fro (22.00 to 24.00 degrees, 43.00 to 46.50 %RH).
QQueue<quint16> answer(quint32 time, int i)
{
    QQueue<quint16> q;
    q.enqueue(quint16(time & 0xFFFF));
    q.enqueue(quint16(time >> 16));
    q.enqueue(quint16(2200 + std::abs(i % 400 - 200)));
    q.enqueue(quint16(4300 + std::abs(i % 700 - 350)));
    return q;
}

class EventCount : public QObject
{
public:
    int paints = 0, layouts = 0;
    qint64 pixels = 0;   // painted, in logical pixels
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        } else if (e->type() == QEvent::LayoutRequest) {
            ++layouts;
            if (qEnvironmentVariableIsSet("BENCH_LAYOUTS"))
                std::printf("layout of %s#%s\n", o->metaObject()->className(), qPrintable(o->objectName()));
        }
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // As the program runs: scaled by the screen, the ratio not rounded.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    testkit::ProgramDir dir;
    // The status clock, shown with each reading, a second later at each one
    // (and never between them, whatever the time under callgrind).
    testkit::FixedClock clock(QDateTime::fromSecsSinceEpoch(1700000000));
    hidsim::reset();

    const int rows = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int measured = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int per_pass = argc > 3 ? std::max(1, atoi(argv[3])) : 1;
    const int warm = 5;
    const quint32 t0 = 1700000000;

    KQ257_INTERFACE w;
    w.resize(1200, 732);
    int i = 0;
    auto reading = [&](int i) {
        clock.set(QDateTime::fromSecsSinceEpoch(t0 + quint32(i)));
        w.get_rt_data(answer(t0 + quint32(i), i));
    };
    for (; i < rows - warm - measured; ++i)
        reading(i);
    w.show();
    settle();
    for (; i < rows - measured; ++i) {
        reading(i);
        settle();
    }

    EventCount count;
    qApp->installEventFilter(&count);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    for (; i < rows; ++i) {
        reading(i);
        if ((rows - i - 1) % per_pass == 0)
            settle();
    }
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    qApp->removeEventFilter(&count);

    std::printf("rows %d, readings %d, pixel ratio %.4f: %.1f paints, %.1f layouts, %.0fk pixels a reading\n",
                w.findChild<QTableWidget *>("RT_table_data")->rowCount(), measured, w.devicePixelRatioF(),
                double(count.paints) / measured, double(count.layouts) / measured,
                double(count.pixels) / measured / 1000);
    return 0;
}
