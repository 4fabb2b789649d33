// What one tick of the status clock paints, with nothing plugged in: the
// start window and a model window (KQ257) shown, each left to tick for a
// few seconds. For every tick prints the widgets that received a paint
// event and the area they painted, against the clock label's own area.
// Under callgrind (instructions a tick):
//   valgrind --tool=callgrind --toggle-collect='*status_reflash*' bench_clock_tick
//
//   bench_clock_tick [SECONDS]       default 5 a window
#include "mainwindow.h"
#include "KQ257_interface/kq257_interface.h"

#include "testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPaintEvent>
#include <QStatusBar>

#include <cstdio>

namespace {

// Paint events of one window, by widget, since the last take().
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *window) : m_window(window) {}
    QMap<QString, qint64> area;   // "class name" -> pixels painted
    int events = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == m_window) {
            const QRect r = static_cast<QPaintEvent *>(e)->rect();
            area[QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()] +=
                qint64(r.width()) * r.height();
            ++events;
        }
        return false;
    }

private:
    QWidget *m_window;
};

QLabel *clock_label(QMainWindow *w)
{
    for (QLabel *l : w->statusBar()->findChildren<QLabel *>())
        if (l->text().count(QLatin1Char(':')) == 2 && l->text().contains(QLatin1Char('/')))
            return l;
    return nullptr;
}

void watch(const char *name, QMainWindow *w, int seconds)
{
    PaintCount count(w);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)   // settle: first paints and layouts
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QLabel *clock = clock_label(w);
    qApp->installEventFilter(&count);
    QString last = clock ? clock->text() : QString();
    int ticks = 0;
    qint64 total = 0;
    int events = 0;
    while (ticks < seconds) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!clock || clock->text() == last)
            continue;
        last = clock->text();
        // The tick's paint follows in the next passes.
        QElapsedTimer p;
        p.start();
        while (p.elapsed() < 200)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ++ticks;
        qint64 sum = 0;
        QStringList parts;
        for (auto it = count.area.cbegin(); it != count.area.cend(); ++it) {
            sum += it.value();
            parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        }
        std::printf("%s tick %d: %d paint events, %lld pixels (the clock label: %dx%d = %d): %s\n", name, ticks,
                    count.events, static_cast<long long>(sum), clock->width(), clock->height(),
                    clock->width() * clock->height(), qPrintable(parts.join(QStringLiteral("; "))));
        total += sum;
        events += count.events;
        count.area.clear();
        count.events = 0;
    }
    qApp->removeEventFilter(&count);
    std::printf("%s: %.1f paint events, %.0f pixels a tick\n", name, double(events) / ticks, double(total) / ticks);
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 5;
    testkit::ProgramDir dir;
    {
        MainWindow w;
        w.show();
        watch("start window", &w, seconds);
    }
    {
        KQ257_INTERFACE w;
        w.show();
        watch("KQ257 window", &w, seconds);
    }
    return 0;
}
