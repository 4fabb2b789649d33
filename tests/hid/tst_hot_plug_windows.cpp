// Every HID model window follows its instrument being unplugged and
// plugged in again: the hot-plug pass of its link reaches the status bar.

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "frame/model_frame.h"
#include "hidsim.h"
#include "testkit.h"
#include "test_clock.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QStatusBar>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Builds a window of type W and gives it the device path before returning it as a QMainWindow, so
// every model is handled alike.
template <class W>
std::unique_ptr<QMainWindow> open_on(const QString &path)
{
    auto w = std::make_unique<W>();
    w->set_device_path(path);
    return w;
}

// Maps a model name to its window type. An unknown name yields nullptr, which the tests reject
// with QVERIFY before using the window.
std::unique_ptr<QMainWindow> open_window(const QString &model, const QString &path)
{
    if (model == "KQ174") return open_on<KQ174_INTERFACE>(path);
    if (model == "KQ186") return open_on<KQ186_INTERFACE>(path);
    if (model == "KQ257") return open_on<KQ257_INTERFACE>(path);
    if (model == "KQ263") return open_on<KQ263_INTERFACE>(path);
    if (model == "KQ278") return open_on<KQ278_INTERFACE>(path);
    if (model == "KQ285") return open_on<KQ285_INTERFACE>(path);
    if (model == "KQ291") return open_on<KQ291_INTERFACE>(path);
    return nullptr;
}

// The link state the status bar shows.
QString link_text(QMainWindow *w)
{
    // Returns the first status-bar label whose text is exactly one of the two link states and
    // skips every other label.
    for (QLabel *l : w->statusBar()->findChildren<QLabel *>())
        if (l->text() == QLatin1String("connected") || l->text() == QLatin1String("not connected"))
            return l->text();
    // An empty result means no label shows a link state, so comparing it with either state fails.
    return QString();
}

}

class tst_hot_plug_windows : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    // Resetting the simulator both before and after each case keeps devices and failure flags from
    // one row out of the next.
    void init() { hidsim::reset(); }
    void cleanup() { hidsim::reset(); }

    void unplug_and_plug_reach_the_window_data()
    {
        QTest::addColumn<QString>("model");
        // One row per model, and each row runs the whole case against that model's window.
        for (const char *m : {"KQ257", "KQ263", "KQ278", "KQ285", "KQ186", "KQ174", "KQ291"})
            QTest::newRow(m) << QString(m);
    }
    void unplug_and_plug_reach_the_window()
    {
        QFETCH(QString, model);
        testkit::ProgramDir dir;
        // The spec's path is used by the simulator, the window and the handle count, so all three
        // refer to the same simulated device.
        const hidsim::DeviceSpec spec = hidsim::model_device(model.toStdString());
        hidsim::plug(spec, hidsim::make_model(model.toStdString()));
        const QString path = QString::fromStdString(spec.path);
        std::unique_ptr<QMainWindow> w = open_window(model, path);
        QVERIFY(w);
        w->show();
        // The link must already show connected before any unplug, or the first wait below would
        // prove nothing.
        QCOMPARE(link_text(w.get()), QString("connected"));
        // A few hot-plug passes are plenty.
        for (int cycle = 0; cycle < 3; ++cycle) {
            hidsim::unplug(spec.path);
            // Each change must appear before the next is made, so a window that missed the unplug
            // can't pass by showing connected throughout.
            QVERIFY(testkit::wait_until([&] { return link_text(w.get()) == "not connected"; }));
            hidsim::replug(spec.path);
            QVERIFY(testkit::wait_until([&] { return link_text(w.get()) == "connected"; }));
        }
        w.reset();
        // Destroying the window must release every handle it opened on the path.
        QCOMPARE(hidsim::open_handles(spec.path), 0);
    }

    // Held by another program when the window gets it: connected, and
    // polled, as soon as it is free.
    void busy_at_hand_over_connects_once_free_data() { unplug_and_plug_reach_the_window_data(); }
    // Shares the model rows of the previous case. Opens fail from the start, so the window's
    // hand-over and the following passes all meet a busy device.
    void busy_at_hand_over_connects_once_free()
    {
        QFETCH(QString, model);
        testkit::ProgramDir dir;
        const hidsim::DeviceSpec spec = hidsim::model_device(model.toStdString());
        hidsim::plug(spec, hidsim::make_model(model.toStdString()));
        hidsim::set_open_fails(spec.path, true);
        std::unique_ptr<QMainWindow> w = open_window(model, QString::fromStdString(spec.path));
        QVERIFY(w);
        w->show();
        // A few hot-plug passes find it busy.
        const int passes = hidsim::enumerate_count();
        // Six more enumerations than counted here give the hot-plug passes several chances to try
        // the busy device.
        QVERIFY(testkit::wait_until([&] { return hidsim::enumerate_count() >= passes + 6; }));
        // Lets status notices queued by those passes reach the status bar before it is read.
        QCoreApplication::processEvents();
        QCOMPARE(link_text(w.get()), QString("not connected"));
        // Failed opens must leave no handle behind.
        QCOMPARE(hidsim::open_handles(spec.path), 0);
        hidsim::set_open_fails(spec.path, false);
        QVERIFY(testkit::wait_until([&] { return link_text(w.get()) == "connected"; }));
        auto *rt = w->findChild<QTableWidget *>("RT_table_data");
        auto *frame = w->findChild<frame::ModelFrame *>();
        QVERIFY(frame);
        // Polling starts only after the reconnect, so the test checks that the reopened device is
        // actually read and not just shown connected.
        w->findChild<QPushButton *>("start_button")->click();
        frame->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        // A row in the real-time table means at least one poll was answered.
        QVERIFY(testkit::wait_until([&] { return rt->rowCount() >= 1; }));
        w.reset();
        QCOMPARE(hidsim::open_handles(spec.path), 0);
    }
};

QTEST_MAIN(tst_hot_plug_windows)
#include "tst_hot_plug_windows.moc"
