// The cost of frame::set_steady_text for texts a reading brings: the status
// clock (a new second each time) and a statistic (a reading of two places).
// Each text is set in its own event-loop pass, as once a second in the
// program; only the call itself is timed (CPU time of the thread). Under
// callgrind, collect only inside the call for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='frame::set_steady_text*' bench_steady_text
//
//   bench_steady_text [READINGS [clock|reading]]   default 3000, both labels
#include "frame/steady_label.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>

#include <cstdio>
#include <ctime>

static qint64 thread_ns()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int readings = argc > 1 ? atoi(argv[1]) : 3000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *clock = new QLabel(QStringLiteral("2026/01/01 00:00:00"));
    auto *reading = new QLabel(QStringLiteral("23.45 \u2103"));
    layout->addWidget(clock);
    layout->addWidget(reading);
    window.show();
    QCoreApplication::processEvents();

    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0), Qt::UTC);
    qint64 clock_ns = 0, reading_ns = 0;
    for (int i = 0; i < readings; ++i) {
        const QString c = start.addSecs(i).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        const QString r = QString::number(20 + (i * 37 % 1000) / 100.0, 'f', 2) + QStringLiteral(" \u2103");
        qint64 t = thread_ns();
        if (only != QLatin1String("reading"))
            frame::set_steady_text(clock, c);
        clock_ns += thread_ns() - t;
        t = thread_ns();
        if (only != QLatin1String("clock"))
            frame::set_steady_text(reading, r);
        reading_ns += thread_ns() - t;
        QCoreApplication::processEvents();
    }
    std::printf("readings %d\nclock label:     %.2f us a text\nreading label:   %.2f us a text\n", readings,
                clock_ns / 1000.0 / readings, reading_ns / 1000.0 / readings);
    return 0;
}
