// Start-up to the start window, as main() does it: from before the
// application object to the first paint of the start window. Prints the
// wall time and the process's CPU time until then. Run under callgrind
//   valgrind --tool=callgrind --dump-instr=no bench_start_window
// the first profile written (callgrind.out.PID.1) holds exactly that
// stretch: the count stops at the first paint.
// Run it in an empty folder: the program writes its log beside it.
#include "mainwindow.h"
#include "common/log_handler.h"
#include "common/screen_fit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <ctime>

namespace {

double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Sees the first paint of any widget of the start window.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window) : m_window(window) {}
    bool painted = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!painted && e->type() == QEvent::Paint && o->isWidgetType()
            && static_cast<QWidget *>(o)->window() == m_window)
            painted = true;
        return false;
    }

private:
    QWidget *m_window;
};

}

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = cpu_ms();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication a(argc, argv);
    qInstallMessageHandler(log_message_handler);
    MainWindow w;
    FirstPaint watch(&w);
    a.installEventFilter(&watch);
    screen_fit::show_within_screen(&w);
    while (!watch.painted)
        a.processEvents(QEventLoop::WaitForMoreEvents);
    CALLGRIND_DUMP_STATS;
    CALLGRIND_STOP_INSTRUMENTATION;
    const double wall = clock.nsecsElapsed() / 1e6, cpu = cpu_ms() - cpu0;
    std::fprintf(stderr, "start window painted after %.1f ms (CPU %.1f ms, all threads)\n", wall, cpu);
    return 0;
}
