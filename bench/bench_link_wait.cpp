// How long a model window waits on its HID link, with a simulated
// instrument that answers at once:
//   hand-over: from the start window handing the window its instrument
//     (set_device_path, the window's link already running) and a poll sent
//     at once, to the first row in the real-time table;
//   close: deleting the window, connected and idle (the GUI thread is
//     blocked for all of it).
// Each is run several times with the hand-over at different moments after
// the window was made; prints the median and the largest.
//
//   bench_link_wait [RUNS]      default 8 per model
#include "KQ257_interface/kq257_interface.h"
#include "KQ291_interface/kq291_interface.h"

#include "hidsim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Figures
{
    std::vector<double> handover_ms, close_ms;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double largest(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

template <class Window>
void one_run(const std::string &model, int settle_ms, Figures &f)
{
    hidsim::reset();
    const hidsim::DeviceSpec spec = hidsim::model_device(model);
    hidsim::plug(spec, hidsim::make_model(model));
    auto *w = new Window(nullptr);
    w->show();
    // The window is made and shown before the start window hands it over.
    QTest::qWait(settle_ms);
    auto *table = w->template findChild<QTableWidget *>("RT_table_data");
    const int rows = table->rowCount();
    QElapsedTimer clock;
    clock.start();
    w->set_device_path(QString::fromStdString(spec.path));
    w->get_rt_data_cmd_slot();
    while (table->rowCount() == rows && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    f.handover_ms.push_back(clock.nsecsElapsed() / 1e6);
    QTest::qWait(50);
    clock.restart();
    delete w;
    f.close_ms.push_back(clock.nsecsElapsed() / 1e6);
}

template <class Window>
void measure(const char *model, int runs)
{
    Figures f;
    for (int i = 0; i < runs; ++i)
        one_run<Window>(model, 20 + i * 997 % 900, f);
    std::printf("%s  hand-over to first row: median %7.1f ms, largest %7.1f ms\n", model,
                median(f.handover_ms), largest(f.handover_ms));
    std::printf("%s  window close:           median %7.1f ms, largest %7.1f ms\n", model,
                median(f.close_ms), largest(f.close_ms));
}

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    measure<KQ257_INTERFACE>("KQ257", runs);
    measure<KQ291_INTERFACE>("KQ291", runs);
    return 0;
}
