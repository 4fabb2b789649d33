// What a reading makes each model window do once it has run a while,
// counted in events: no layout anywhere, the long table's scroll bar not
// repainted, the table's cells drawn by the frame's cell delegate, the
// plot painted by the frame's plot painter instead of its own paint, and
// the dials repainting only their needle and texts over a face that is
// copied, not drawn again; readings that come together replot once.
#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "frame/cell_delegate.h"
#include "frame/plot_painter.h"
#include "gauge/gaugespeed.h"
#include "hidsim.h"
#include "testkit.h"
#include "usart_interface/usart_interface.h"
#include "test_clock.h"

#include <QMap>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <qcustomplot.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

const quint32 T0 = 1700000000u;

using Words = QVector<quint16>;

Words time_words(quint32 t)
{
    return {quint16(t & 0xFFFF), quint16(t >> 16)};
}

Words float_words(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {quint16(bits & 0xFFFF), quint16(bits >> 16)};
}

QQueue<quint16> queue_of(const Words &w)
{
    QQueue<quint16> q;
    for (quint16 x : w)
        q.enqueue(x);
    return q;
}

// A window and how it takes its i-th reading: a value of the size the
// instrument reads, rising a little each time as a slow change does, so the
// statistics texts change at every reading and are as wide as in use,
// though never a digit longer.
struct Model
{
    std::function<QMainWindow *()> open;
    std::function<void(QMainWindow *, int i)> reading;
};

template <class W>
Model hid(double base, double step, std::function<Words(quint32 time, double value)> words)
{
    return {[] { return new W; }, [=](QMainWindow *w, int i) {
                static_cast<W *>(w)->get_rt_data(queue_of(words(T0 + quint32(i), base + step * i)));
            }};
}

QMap<QString, Model> models()
{
    QMap<QString, Model> m;
    m["KQ257"] = hid<KQ257_INTERFACE>(23.5, 0.01, [](quint32 t, double v) {
        return time_words(t) << quint16(qRound(v * 100)) << 4500;
    });
    m["KQ263"] = hid<KQ263_INTERFACE>(1200, 0.25, [](quint32, double v) {
        const quint32 x = quint32(qRound(v * 100));
        return Words{quint16(x & 0xFFFF), quint16(x >> 16), 0x1234};
    });
    m["KQ186"] = hid<KQ186_INTERFACE>(250, 0.25, [](quint32 t, double v) {
        return time_words(t) << float_words(float(v)) << 2;
    });
    m["KQ278"] = hid<KQ278_INTERFACE>(5, 0.01, [](quint32 t, double v) {
        return time_words(t) << quint16(qRound(v * 100)) << 2150;
    });
    m["KQ285"] = hid<KQ285_INTERFACE>(60, 0.05, [](quint32 t, double v) {
        return time_words(t) << quint16(qRound(v * 100)) << 0 << 2450;
    });
    m["KQ174"] = hid<KQ174_INTERFACE>(1500, 0.5, [](quint32 t, double v) {
        return time_words(t) << quint16(qRound(v * 10)) << 0 << 250 << 0 << 0;
    });
    m["KQ291"] = hid<KQ291_INTERFACE>(60, 0.05, [](quint32, double v) { return Words{quint16(qRound(v * 10))}; });
    m["KQ240"] = {[] {
                      auto *w = new KQ240_INTERFACE;
                      w->get_KQ240x("KQ240");
                      // Its graphs are made at the first start.
                      w->findChild<QPushButton *>(QStringLiteral("start_button"))->click();
                      w->findChild<QPushButton *>(QStringLiteral("Pause_Button"))->click();
                      return w;
                  },
                  [](QMainWindow *window, int i) {
                      auto *w = static_cast<KQ240_INTERFACE *>(window);
                      for (quint16 x : {quint16(235 + i % 5), quint16(180 + i % 5), quint16(241 - i % 5), quint16(250)})
                          w->link_part()->rt_list.enqueue(x);
                      w->get_rt_data();
                  }};
    return m;
}

// Layouts anywhere; paints of a few widgets, with the area painted.
class Events : public QObject
{
public:
    int layouts = 0;
    QStringList laid_out;
    QMap<const QObject *, int> paints;
    QMap<const QObject *, qint64> area;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            ++layouts;
            laid_out << QString::fromLatin1(o->metaObject()->className()) + '#' + o->objectName();
        } else if (e->type() == QEvent::Paint) {
            ++paints[o];
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                area[o] += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// The system font a point larger: the statistics boxes get less room than
// their texts ask for.
struct LargerFont
{
    const QFont was = QApplication::font();
    explicit LargerFont(int points)
    {
        QFont f = was;
        f.setPointSizeF(f.pointSizeF() + points);
        QApplication::setFont(f);
    }
    ~LargerFont() { QApplication::setFont(was); }
};

// A model's window shown at the size the program opens it, the PC clock fixed.
struct Shown
{
    LargerFont font;
    testkit::ProgramDir dir;
    testkit::FixedClock clock{QDateTime::fromSecsSinceEpoch(T0)};
    testkit::SoundCounter sounds;
    Model m;
    std::unique_ptr<QMainWindow> w;

    explicit Shown(const QString &model, int larger_font = 0) : font(larger_font), m(models().value(model))
    {
        hidsim::reset();
        w.reset(m.open());
        w->resize(1200, 760);
        w->show();
    }
};

void pass()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}

class tst_reading_events : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1, "UTC"};

private slots:
    void a_reading_in_a_long_run_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("larger_font");
        for (const QString &m : models().keys()) {
            QTest::newRow(qPrintable(m)) << m << 0;
            QTest::newRow(qPrintable(m + " larger font")) << m << 1;
        }
    }

    void a_reading_in_a_long_run()
    {
        QFETCH(QString, model);
        QFETCH(int, larger_font);
        Shown shown(model, larger_font);
        const Model &m = shown.m;
        const std::unique_ptr<QMainWindow> &w = shown.w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Long enough that the scroll bar's handle is at its least length.
        const int rows = 400;
        int i = 0;
        // The status clock moves a second with each reading.
        auto reading = [&] {
            shown.clock.set(QDateTime::fromSecsSinceEpoch(T0 + quint32(i)));
            m.reading(w.get(), i);
            pass();
        };
        for (; i < rows; ++i)
            reading();
        auto *table = w->findChild<QTableWidget *>(QStringLiteral("RT_table_data"));
        auto *plot = w->findChild<QCustomPlot *>(QStringLiteral("RT_plot"));
        QVERIFY(table && plot);
        QCOMPARE(table->rowCount(), rows);
        auto *cells = qobject_cast<frame::CellDelegate *>(table->itemDelegate());
        QVERIFY2(cells, "the table's cells are not the frame's");
        const QList<GaugeSpeed *> dials = w->findChildren<GaugeSpeed *>();

        const frame::CellDelegate::Counts cells_before = cells->counts();
        const frame::PlotPaints plot_before = frame::plot_paints(plot);
        QMap<const GaugeSpeed *, int> faces_before;
        for (const GaugeSpeed *d : dials)
            faces_before[d] = d->face_draws();
        Events events;
        qApp->installEventFilter(&events);
        const int readings = 3;
        for (int n = 0; n < readings; ++n, ++i)
            reading();
        qApp->removeEventFilter(&events);
        QCOMPARE(table->rowCount(), rows + readings);

        QVERIFY2(events.layouts == 0, qPrintable(events.laid_out.join(", ")));
        QCOMPARE(events.paints.value(table->verticalScrollBar()), 0);
        // Every cell shown in a row; the KQ240's dates wrap onto two lines
        // and are Qt's to draw.
        const quint64 own = cells->counts().own - cells_before.own;
        const quint64 base = cells->counts().base - cells_before.base;
        QVERIFY2(own > 0 && own >= 3 * base, qPrintable(QStringLiteral("%1 own, %2 by Qt").arg(own).arg(base)));
        if (model != QLatin1String("KQ240"))
            QCOMPARE(base, quint64(0));
        const int plot_events = events.paints.value(plot);
        QVERIFY(plot_events >= readings);
        if (frame::plot_painter_built()) {
            const frame::PlotPaints now = frame::plot_paints(plot);
            QCOMPARE(now.left - plot_before.left, 0);
            QCOMPARE(now.painted - plot_before.painted, plot_events);
        }
        for (const GaugeSpeed *d : dials) {
            if (!d->isVisible())
                continue;
            const QByteArray name = d->objectName().toLatin1();
            QVERIFY2(events.paints.value(d) >= readings, name.constData());
            QVERIFY2(d->face_draws() == faces_before[d], name.constData());
            // The needle and its texts, not the whole dial.
            const qint64 whole = qint64(d->width()) * d->height() * events.paints.value(d);
            QVERIFY2(events.area.value(d) < whole,
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(d->objectName()).arg(events.area.value(d)).arg(whole)));
        }
    }

    // Readings queued while the window was busy arrive in one pass: the plot
    // is drawn once for all of them, and shows the last.
    void readings_together_replot_once_data()
    {
        QTest::addColumn<QString>("model");
        for (const QString &m : models().keys())
            QTest::newRow(qPrintable(m)) << m;
    }
    void readings_together_replot_once()
    {
        QFETCH(QString, model);
        Shown shown(model);
        const Model &m = shown.m;
        const std::unique_ptr<QMainWindow> &w = shown.w;
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        int i = 0;
        for (; i < 20; ++i) {
            m.reading(w.get(), i);
            pass();
        }
        auto *plot = w->findChild<QCustomPlot *>(QStringLiteral("RT_plot"));
        QVERIFY(plot);
        int replots = 0;
        connect(plot, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        const int together = 4;
        for (int n = 0; n < together; ++n, ++i)
            m.reading(w.get(), i);
        pass();
        QCOMPARE(replots, 1);
        QCOMPARE(plot->graph(0)->dataCount(), i);
        QCOMPARE(w->findChild<QTableWidget *>(QStringLiteral("RT_table_data"))->rowCount(), i);
    }
};

int main(int argc, char **argv)
{
    // As the program runs: scaled, ratios not rounded.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    tst_reading_events t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reading_events.moc"
