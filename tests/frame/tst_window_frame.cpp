// What the frame does the same in every model window, a row per model:
// polling, an upload nobody answers, clearing, the clock, the workbook and
// the picture of either page, the language notice, and tool dialogs that
// close with their window.
#include "sound_rig.h"
#include "window_kit.h"
#include "test_clock.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "clean_data/clean_data.h"
#include "menu_dialog/menu_dialog.h"
#include "general_instrument.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"

#include <QDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <cstring>

Q_DECLARE_METATYPE(QVector<QVector<quint16>>)

namespace {

const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);
const quint32 T0 = 0x5F5E5000;   // 2020-09-13 16:59:44 UTC

using hidsim::Words;

// The instruments' words as each model sends them.
Words kq186_reading(float pa, quint32 time = T0, int unit = 0)
{
    quint32 bits;
    std::memcpy(&bits, &pa, sizeof bits);
    return {quint16(time & 0xFFFF), quint16(time >> 16), quint16(bits & 0xFFFF), quint16(bits >> 16),
            quint16(qint16(unit))};
}
Words kq186_stored(int frame)   // 1234.5 Pa and 101325 Pa, ten seconds apart
{
    const quint32 t = 1600000000u + quint32(frame) * 20;
    Words w = kq186_reading(1234.5f, t), second = kq186_reading(101325.0f, t + 10);
    w.pop_back();
    w.insert(w.end(), second.begin(), second.end() - 1);
    return w;
}

Words kq174_reading(quint32 time, quint32 tenths, quint16 mode)
{
    return {quint16(time & 0xFFFF), quint16(time >> 16), quint16(tenths & 0xFFFF), quint16(tenths >> 16), 250, 0,
            mode};
}
Words kq174_stored(int)   // modes 0, 2 and 4, the last one -1.0
{
    const auto record = [](quint32 time, quint32 tenths, quint16 mode) {
        return Words{quint16(time & 0xFFFF), quint16(time >> 16), quint16(tenths & 0xFFFF), quint16(tenths >> 16),
                     mode};
    };
    Words w = record(1600000000u, 12345, 0);
    for (const Words &more : {record(1600000010u, 500, 2), record(1600000020u, 0xFFFFFFF6u, 4)})
        w.insert(w.end(), more.begin(), more.end());
    return w;
}

Words kq263_reading(qint32 raw)   // hundredths of a lux
{
    return {quint16(quint32(raw) & 0xFFFF), quint16(quint32(raw) >> 16), 0x1234};
}

Words kq285_stored(int frame)   // levels 65.5 and 70.0+frame/10 dB, A and Z weighting
{
    const quint32 t = 1600000000u + quint32(frame) * 10;
    return {655, 0, quint16(t & 0xFFFF), quint16(t >> 16),
            quint16(700 + frame), 2, quint16((t + 2) & 0xFFFF), quint16((t + 2) >> 16)};
}

Words kq278_stored(int frame)   // 1.500 and 2.000+frame/1000 m/s, 21.5 and -3.0 ℃
{
    const quint32 t = 1600000000u + quint32(frame) * 60;
    return {1500, 215, quint16(t & 0xFFFF), quint16(t >> 16),
            quint16(2000 + frame), quint16(qint16(-30)), quint16((t + 30) & 0xFFFF), quint16((t + 30) >> 16)};
}

using Realtime = hidsim::GeneralInstrument::RealtimeFn;
using Stored = hidsim::GeneralInstrument::StoredFn;

struct Model
{
    const char *name;
    QWidget *(*make)(const QString &path);
    Realtime realtime;   // null: the model's own simulated instrument
    Stored stored;
    int record_words;    // words of a stored record
};

template <class W>
QWidget *make(const QString &path)
{
    auto *w = new W;
    w->set_device_path(path);
    return w;
}

const Model MODELS[] = {
    {"KQ174", make<KQ174_INTERFACE>, [](int n) { return kq174_reading(T0 + quint32(n), 12345, 0x0102); },
     kq174_stored, 5},
    {"KQ186", make<KQ186_INTERFACE>, [](int) { return kq186_reading(1234.5f); }, kq186_stored, 4},
    {"KQ257", make<KQ257_INTERFACE>, nullptr, nullptr, 4},
    {"KQ263", make<KQ263_INTERFACE>, [](int) { return kq263_reading(12345); }, nullptr, 0},
    {"KQ278", make<KQ278_INTERFACE>, [](int) { return Words{0x5000, 0x5F5E, 325, 2150}; }, kq278_stored, 4},
    {"KQ285", make<KQ285_INTERFACE>, [](int) { return Words{0x5000, 0x5F5E, 4950, 1, 2512}; }, kq285_stored, 4},
    {"KQ291", make<KQ291_INTERFACE>, nullptr, nullptr, 0},
};

const Model &model(const QString &name)
{
    for (const Model &m : MODELS)
        if (name == QLatin1String(m.name))
            return m;
    qFatal("no model %s", qPrintable(name));
}

// A model window on its simulated instrument, in a fresh program directory
// with the PC clock fixed.
struct Window
{
    testkit::ProgramDir dir;
    testkit::FixedClock clock{PC_TIME};
    std::string path;
    std::shared_ptr<hidsim::Instrument> inst;
    QWidget *w = nullptr;

    // The instrument answers as `realtime` and `stored` say (the model's
    // own words when not given), `frames` stored frames for an upload.
    Window(const Model &m, Realtime realtime = nullptr, Stored stored = nullptr, int frames = 0,
           const QMap<QString, QString> &config = {})
    {
        dir.write_config(config);
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device(m.name);
        path = spec.path;
        if (!realtime)
            realtime = m.realtime;
        if (!stored)
            stored = m.stored;
        if (realtime)
            inst = std::make_shared<hidsim::GeneralInstrument>(realtime, stored, frames);
        else
            inst = hidsim::make_model(m.name);
        hidsim::plug(spec, inst);
        w = m.make(QString::fromStdString(path));
        w->show();
    }
    ~Window()
    {
        delete w;
        hidsim::reset();
    }
    template <class T> T *get(const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    QTableWidget *rt_table() { return get<QTableWidget>("RT_table_data"); }
    QTableWidget *read_table() { return get<QTableWidget>("read_table_data"); }
    QString label(const char *name) { return get<QLabel>(name)->text(); }
    frame::ModelFrame *frame() { return w->findChild<frame::ModelFrame *>(); }
    hidsim::GeneralInstrument *general() { return dynamic_cast<hidsim::GeneralInstrument *>(inst.get()); }
    void poll()
    {
        const int rows = rt_table()->rowCount();
        QMetaObject::invokeMethod(w, "get_rt_data_cmd_slot");
        QVERIFY(testkit::wait_until([&] { return rt_table()->rowCount() == rows + 1; }));
    }
};

}

Q_DECLARE_METATYPE(QVector<hidsim::Words>)

class tst_window_frame : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    // Start polls once a second with the real-time command; Pause stops.
    // A window whose readings come in modes opens the mode choice at the
    // first start and keeps it open after a pause.
    void polling_writes_the_realtime_command_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("mode_radios");
        QTest::newRow("KQ174") << "KQ174"
                               << QStringList{"radioButton", "radioButton_2", "radioButton_3", "radioButton_4",
                                              "radioButton_5"};
        for (const char *m : {"KQ186", "KQ278", "KQ285"})
            QTest::newRow(m) << m << QStringList();
    }
    void polling_writes_the_realtime_command()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, mode_radios);
        Window win(::model(model));
        for (const QString &r : mode_radios)
            QVERIFY2(!win.get<QRadioButton>(qPrintable(r))->isEnabled(), qPrintable(r));
        if (!mode_radios.isEmpty())
            QVERIFY(win.get<QRadioButton>(qPrintable(mode_radios.first()))->isChecked());
        hidsim::clear_writes(win.path);
        win.get<QPushButton>("start_button")->click();
        QVERIFY(win.frame()->poll_timer()->isActive());
        QCOMPARE(win.frame()->poll_timer()->interval(), 1000);
        win.frame()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        for (const QString &r : mode_radios)
            QVERIFY2(win.get<QRadioButton>(qPrintable(r))->isEnabled(), qPrintable(r));
        QVERIFY(testkit::wait_until([&] { return hidsim::writes(win.path).size() >= 2; }));
        for (const QString &cmd : rig::written(win.path, 5))
            QCOMPARE(cmd, QString("aa 55 01 03 03"));
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= 2; }));
        win.get<QPushButton>("Pause_Button")->click();
        QVERIFY(!win.frame()->poll_timer()->isActive());
        QVERIFY(!win.get<QPushButton>("start_button")->isChecked());
        if (!mode_radios.isEmpty())
            QVERIFY(win.get<QRadioButton>(qPrintable(mode_radios.first()))->isEnabled());
        // Following the instrument's unit or mode sends nothing back.
        QVERIFY(win.general()->received(4).empty());
    }

    // An upload the instrument does not answer, or answers without one
    // whole record, ends in "not receive date!" with an empty stored table,
    // the "set" group as the window leaves it after an upload.
    void upload_without_answer_says_so_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("words");   // of the one frame sent
        QTest::addColumn<bool>("set_locked");
        const QMap<QString, bool> locks{{"KQ174", false}, {"KQ186", false}, {"KQ278", true}, {"KQ285", false}};
        for (const QString &name : locks.keys()) {
            const Model &m = model(name);
            // KQ278 frames hold two records.
            const int frame_words = name == "KQ278" ? 2 * m.record_words : m.record_words;
            QTest::addRow("%s, no answer", m.name) << name << 0 << frame_words << locks[name];
            QTest::addRow("%s, words but no whole record", m.name) << name << 1 << m.record_words - 1 << locks[name];
        }
        QTest::newRow("KQ291, no record count") << "KQ291" << 0 << 0 << true;
    }
    void upload_without_answer_says_so()
    {
        QFETCH(QString, model);
        QFETCH(int, frames);
        QFETCH(int, words);
        QFETCH(bool, set_locked);
        rig::Boxes boxes;
        const Model &m = ::model(model);
        Stored cut = nullptr;
        if (m.stored)
            cut = [&m, words](int i) {
                Words w = m.stored(i);
                w.resize(size_t(words));
                return w;
            };
        Window win(m, nullptr, cut, frames);
        if (auto *kq291 = dynamic_cast<hidsim::Kq291Instrument *>(win.inst.get()))
            kq291->set_count_silent(true);
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        QCOMPARE(win.read_table()->rowCount(), 0);
        // Once the upload slot has finished.
        QVERIFY(testkit::wait_until([&] { return win.get<QGroupBox>("groupBox")->isEnabled() != set_locked; }));
    }

    // MAX, MIN and AVG are the statistics of the values the rows show, to
    // at least the rows' decimals, in every unit: no box is worked from a
    // digit no row shows, nor rounded again from a row's value. A reading
    // whose mode code has no radio is a mode of its own: its row names no
    // mode and it joins no other mode's graph or boxes. Expected texts
    // worked out by hand: 36.66 m/s × 3.28 = 120.2448 ft/s, shown 120.245.
    void boxes_are_the_rows_statistics_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("radio");   // clicked first; empty: none
        QTest::addColumn<bool>("stored");     // the answers are stored records
        QTest::addColumn<QVector<QVector<quint16>>>("answers");
        QTest::addColumn<QStringList>("rows");   // value and third column
        QTest::addColumn<QString>("boxes");      // MAX | MIN | AVG
        QTest::addColumn<int>("points");
        using A = QVector<QVector<quint16>>;
        QTest::newRow("KQ278 ft/s") << "KQ278" << "radioButton_2" << false
                                    << A{{0x5000, 0x5F5E, 3666, 2150}, {0x5001, 0x5F5E, 1001, 2150}}
                                    << QStringList{"120.245ft/s 21.5℃", "32.833ft/s 21.5℃"}
                                    << "120.245ft/s | 32.833ft/s | 76.539ft/s" << 2;
        QTest::newRow("KQ278 knots") << "KQ278" << "radioButton_5" << false
                                     << A{{0x5000, 0x5F5E, 3666, 2150}, {0x5001, 0x5F5E, 5, 2150}}
                                     << QStringList{"71.120knots 21.5℃", "0.097knots 21.5℃"}
                                     << "71.120knots | 0.097knots | 35.609knots" << 2;
        QTest::newRow("KQ278 m/s") << "KQ278" << "" << false << A{{0x5000, 0x5F5E, 3666, 2150}}
                                   << QStringList{"36.660m/s 21.5℃"} << "36.660m/s | 36.660m/s | 36.660m/s" << 1;
        QTest::newRow("KQ278 stored") << "KQ278" << "" << true
                                      << A{{1500, 215, 0x5000, 0x5F5E, 2005, 215, 0x5001, 0x5F5E}}
                                      << QStringList{"1.500m/s 21.50℃", "2.005m/s 21.50℃"}
                                      << "2.005m/s | 1.500m/s | 1.753m/s" << 2;
        // 0.07 ℃ and 0.01 ℃ are 32.126 ℉ and 32.018 ℉: rows 32.13 and
        // 32.02, whose mean 32.075 shows 32.08 (the readings' 32.072: 32.07).
        QTest::newRow("KQ257 ℉") << "KQ257" << "radioButton_2" << false
                                 << A{{0x5000, 0x5F5E, 7, 4500}, {0x5001, 0x5F5E, 1, 4500}}
                                 << QStringList{"32.13℉ 45.00%RH", "32.02℉ 45.00%RH"}
                                 << "32.13℉ | 32.02℉ | 32.08℉" << 2;
        QTest::newRow("KQ257 ℉ stored") << "KQ257" << "radioButton_2" << true
                                        << A{{0x5000, 0x5F5E, 7, 4500, 0x5001, 0x5F5E, 1, 4500}}
                                        << QStringList{"32.13℉ 45.00 %RH", "32.02℉ 45.00 %RH"}
                                        << "32.13℉ | 32.02℉ | 32.08℉" << 2;
        QTest::newRow("KQ285 weighting code 5") << "KQ285" << "" << false
                                                << A{{0x5000, 0x5F5E, 4950, 0, 2512}, {0x5001, 0x5F5E, 6000, 5, 2512}}
                                                << QStringList{"49.50 dbA", "60.00 "}
                                                << "49.50dBA | 49.50dBA | 49.50dBA" << 1;
        // dbA on view, records C, code 5, C: the C records are shown.
        QTest::newRow("KQ285 stored code 5") << "KQ285" << "" << true
                                             << A{{655, 1, 0x5000, 0x5F5E, 700, 5, 0x5002, 0x5F5E, 701, 1, 0x5004, 0x5F5E}}
                                             << QStringList{"65.50 dbC", "70.00 ", "70.10 dbC"}
                                             << "70.10 | 65.50 | 67.80" << 2;
        QTest::newRow("KQ174 mode 7") << "KQ174" << "" << false
                                      << A{{0x5000, 0x5F5E, 12345, 0, 250, 0, 0}, {0x5001, 0x5F5E, 500, 0, 250, 0, 7}}
                                      << QStringList{"1234.5 m", "50.0 "} << "1234.50 | 1234.50 | 1234.50" << 1;
        QTest::newRow("KQ174 stored mode 9") << "KQ174" << "" << true
                                             << A{{0x5000, 0x5F5E, 500, 0, 1, 0x5002, 0x5F5E, 100, 0, 9}}
                                             << QStringList{"50.0 m/min", "10.0 "} << "50.00 | 50.00 | 50.00" << 1;
    }
    void boxes_are_the_rows_statistics()
    {
        QFETCH(QString, model);
        QFETCH(QString, radio);
        QFETCH(bool, stored);
        QFETCH(QVector<QVector<quint16>>, answers);
        QFETCH(QStringList, rows);
        QFETCH(QString, boxes);
        QFETCH(int, points);
        Window win(::model(model));
        if (!radio.isEmpty()) {
            win.get<QRadioButton>(qPrintable(radio))->setEnabled(true);
            win.get<QRadioButton>(qPrintable(radio))->click();
        }
        if (stored)   // the stored page in view, as an upload leaves it
            for (const char *page : {"polt", "table_data_widget"})
                win.get<QStackedWidget>(page)->setCurrentIndex(1);
        for (const QVector<quint16> &words : answers) {
            QQueue<quint16> q;
            for (quint16 x : words)
                q.enqueue(x);
            QVERIFY(QMetaObject::invokeMethod(win.w, stored ? "get_save_data" : "get_rt_data",
                                              Q_ARG(QQueue<quint16>, q)));
        }
        QTableWidget *table = stored ? win.read_table() : win.rt_table();
        QStringList shown;
        for (int r = 0; r < table->rowCount(); ++r)
            shown << table->item(r, 1)->text() + " " + table->item(r, 2)->text();
        QCOMPARE(shown, rows);
        QCOMPARE(win.label("MAX_T_label") + " | " + win.label("MIN_T_label") + " | " + win.label("AVG_T_label"),
                 boxes);
        const QCustomPlot *plot = win.get<QCustomPlot>(stored ? "read_plot" : "RT_plot");
        QCOMPARE(plot->graph(0)->dataCount(), points);
    }

    // Clearing empties the real-time table and graph, and the instrument's
    // memory too when ticked; the statistics and alarm counts stay until the
    // next reading, which counts on.
    void clear_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("command");   // what clearing the instrument writes
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("upper");     // alarms after the reading
        QTest::addColumn<QString>("upper_next");
        const struct
        {
            const char *model, *command, *max, *upper, *upper_next;
        } rows[] = {
            // 100000.5 m, beyond the tachometer's scale: an alarm.
            {"KQ174", "aa 55 06 03 08", "100000.50", "1", "2"},
            {"KQ186", "aa 55 06 03 08", "1.23", "0", "0"},
            {"KQ285", "aa 55 06 03 08", "49.50dBC", "0", "0"},
            {"KQ291", "8f", "52.30dBA", "0", "0"},
        };
        for (const auto &r : rows) {
            QTest::addRow("%s, window only", r.model) << r.model << false << r.command << r.max << r.upper
                                                      << r.upper_next;
            QTest::addRow("%s, instrument too", r.model) << r.model << true << r.command << r.max << r.upper
                                                         << r.upper_next;
        }
    }
    void clear()
    {
        QFETCH(QString, model);
        QFETCH(bool, tick);
        QFETCH(QString, command);
        QFETCH(QString, max);
        QFETCH(QString, upper);
        QFETCH(QString, upper_next);
        Realtime realtime = nullptr;
        if (model == "KQ174")
            realtime = [](int) { return kq174_reading(T0, quint32(1000005), 0); };
        Window win(::model(model), realtime);
        win.poll();
        QCOMPARE(win.label("upper_count"), upper);
        hidsim::clear_writes(win.path);
        rig::answer_clean_dialog<CLEAN_DATA>(tick);
        win.get<QPushButton>("data_export_Button")->click();
        const int command_bytes = int(command.split(' ').size());
        QCOMPARE(rig::written(win.path, command_bytes), tick ? QStringList{command} : QStringList{});
        QCOMPARE(win.rt_table()->rowCount(), 0);
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->dataCount(), 0);
        QCOMPARE(win.frame()->rt_start_time, 0u);
        QCOMPARE(win.label("MAX_T_label"), max);
        QCOMPARE(win.label("upper_count"), upper);
        win.poll();
        QCOMPARE(win.label("upper_count"), upper_next);
        QCOMPARE(win.label("MAX_T_label"), max);
    }

    // The PC's clock (2024-03-05 14:07:09, +08:00) in the clock command.
    void sync_sends_the_clock_data()
    {
        QTest::addColumn<QString>("model");
        for (const char *m : {"KQ174", "KQ186", "KQ285"})
            QTest::newRow(m) << m;
    }
    void sync_sends_the_clock()
    {
        QFETCH(QString, model);
        Window win(::model(model));
        win.get<QPushButton>("sync_Button")->click();
        const auto frames = win.general()->received(3);
        QCOMPARE(int(frames.size()), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frames[0].data()), int(frames[0].size())).toHex(' '),
                 QByteArray("aa 55 03 0a 09 07 14 02 05 03 24 5e"));
    }

    // Limits typed through the menu dialog compare with the readings as
    // their rows show them, at the box's decimals: a reading equal to a
    // limit raises no alarm, and every value a box takes is a limit
    // (+-65535 too); with the alarm never switched on nothing alarms.
    void typed_limits_compare_as_shown_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVector<Words>>("readings");
        QTest::addColumn<QStringList>("limits");     // "box=text" typed; none: alarm never on
        QTest::addColumn<QVector<bool>>("red");       // the value cell of each row
        QTest::addColumn<QStringList>("counters");   // "label=text"
        const auto kq257 = [](quint32 t, qint16 centi_c, quint16 centi_rh) {
            return Words{quint16(t & 0xFFFF), quint16(t >> 16), quint16(centi_c), centi_rh};
        };
        const QStringList kq257_limits = {"UP_alarm_data_6=30.00", "down_alarm_data_6=20.00",
                                          "UP_alarm_data_5=100.00", "down_alarm_data_5=0.00"};
        QTest::newRow("KQ257 20.00 at a lower limit of 20.00")
            << "KQ257" << QVector<Words>{kq257(T0, 2000, 5000), kq257(T0 + 1, 1999, 5000)} << kq257_limits
            << QVector<bool>{false, true} << QStringList{"T_down_num_2=1", "T_up_num_2=0"};
        QTest::newRow("KQ257 25.30 and 20.10 at limits 25.30 / 20.10")
            << "KQ257"
            << QVector<Words>{kq257(T0, 2530, 5000), kq257(T0 + 1, 2010, 5000), kq257(T0 + 2, 2531, 5000),
                              kq257(T0 + 3, 2009, 5000)}
            << QStringList{"UP_alarm_data_6=25.30", "down_alarm_data_6=20.10", "UP_alarm_data_5=100.00",
                           "down_alarm_data_5=0.00"}
            << QVector<bool>{false, false, true, true} << QStringList{"T_up_num_2=1", "T_down_num_2=1"};
        QTest::newRow("KQ263 70000 lux over an upper limit of 65535")
            << "KQ263" << QVector<Words>{kq263_reading(6553500), kq263_reading(7000000), kq263_reading(-6553600)}
            << QStringList{"UP_alarm_data_7=65535.00", "down_alarm_data_7=-65535.00"}
            << QVector<bool>{false, true, true} << QStringList{"upper_count=1", "lower_count=1"};
        QTest::newRow("KQ263 70000 lux, no limit set")
            << "KQ263" << QVector<Words>{kq263_reading(7000000), kq263_reading(-7000000)} << QStringList{}
            << QVector<bool>{false, false} << QStringList{"upper_count=0", "lower_count=0"};
        // The pascal row of 500.9 Pa shows 500: at the limit.
        QTest::newRow("KQ186 500.9 Pa at an upper limit of 500.00")
            << "KQ186" << QVector<Words>{kq186_reading(500.9f, T0, 2), kq186_reading(501.0f, T0 + 1, 2)}
            << QStringList{"UP_alarm_data_11=500.00", "down_alarm_data_11=0.00"} << QVector<bool>{false, true}
            << QStringList{"upper_count=1", "lower_count=0"};
        QTest::newRow("KQ278 3.250 m/s at 3.25")
            << "KQ278" << QVector<Words>{Words{0x5000, 0x5F5E, 325, 2150}, Words{0x5001, 0x5F5E, 326, 2150}}
            << QStringList{"UP_alarm_data_8=3.25", "down_alarm_data_8=0.00"} << QVector<bool>{false, true}
            << QStringList{"upper_count=1", "lower_count=0"};
        QTest::newRow("KQ285 49.50 dB at 49.50")
            << "KQ285" << QVector<Words>{{0x5000, 0x5F5E, 4950, 1, 2512}, {0x5001, 0x5F5E, 4949, 1, 2512}}
            << QStringList{"UP_alarm_data_9=80.00", "down_alarm_data_9=49.50"} << QVector<bool>{false, true}
            << QStringList{"upper_count=0", "lower_count=1"};
    }
    void typed_limits_compare_as_shown()
    {
        QFETCH(QString, model);
        QFETCH(QVector<Words>, readings);
        QFETCH(QStringList, limits);
        QFETCH(QVector<bool>, red);
        QFETCH(QStringList, counters);
        testkit::SoundCounter sounds;
        Window win(::model(model), [readings](int n) { return readings.at(qMin(n, readings.size() - 1)); });
        if (!limits.isEmpty()) {
            const QString typed = window_kit::type_limits(win.frame()->menu(), limits);
            QVERIFY2(typed.isEmpty(), qPrintable(typed));
        }
        for (int i = 0; i < readings.size(); ++i)
            win.poll();
        int alarms = 0;
        for (int r = 0; r < red.size(); ++r) {
            QVERIFY2(window_kit::cell_red(win.rt_table(), r, 1) == red[r],
                     qPrintable(QString("row %1: %2").arg(r).arg(win.rt_table()->item(r, 1)->text())));
            alarms += red[r];
        }
        for (const QString &c : counters)
            QCOMPARE(win.label(qPrintable(c.section('=', 0, 0))), c.section('=', 1));
        QCOMPARE(sounds.total(), alarms);
    }

    // The workbook of either page is its table as shown: the window's title,
    // the table's heading, every row and cell as text, the alarm readings'
    // cells red (stored records are never red); and the name offered.
    void workbook_export_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVector<Words>>("readings");   // real-time answers in turn; none: an upload
        QTest::addColumn<int>("frames");                // stored frames for an upload
        QTest::addColumn<int>("rows");                  // the table's rows then
        QTest::addColumn<QVector<double>>("limits");    // upper and lower; none: no limits
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("cells");         // "row,column=text" of the sheet, from 1
        QTest::addColumn<QStringList>("red");
        const QString rt = "save_RT_table.xlsx", stored = "save_upload_table.xlsx";
        // 70000 is beyond 65535 but under the mode's limit: exported plain.
        QTest::newRow("KQ174 real-time, a reading beyond 65535")
            << "KQ174"
            << QVector<Words>{kq174_reading(T0, 14802, 4), kq174_reading(T0 + 1, 700000, 4),
                              kq174_reading(T0 + 2, 14802, 4)}
            << 0 << 3 << QVector<double>{} << "KQ174 datasheet" << rt
            << QStringList{"2,1=Date", "4,2=70000.0", "5,3=Photo RPM"} << QStringList{};
        QTest::newRow("KQ174 stored") << "KQ174" << QVector<Words>{} << 1 << 3 << QVector<double>{}
                                      << "KQ174 datasheet" << stored << QStringList{"2,1=num", "5,2=-1.0"}
                                      << QStringList{};
        // In the unit the instrument switched to last, as every row is
        // shown: 9000 Pa is 20.8854 oz/in^2, cut.
        QTest::newRow("KQ186 real-time")
            << "KQ186"
            << QVector<Words>{kq186_reading(1234.5f, T0), kq186_reading(9000.0f, T0 + 1),
                              kq186_reading(1234.5f, T0 + 2, 6)}
            << 0 << 3 << QVector<double>{5000, 0} << "KQ186 datasheet" << rt
            << QStringList{"2,2=Pressure", "4,2=20.88", "4,3=oz/in^2", "5,3=oz/in^2"} << QStringList{"B4"};
        QTest::newRow("KQ186 stored") << "KQ186" << QVector<Words>{} << 2 << 4 << QVector<double>{5, 0}
                                      << "KQ186 datasheet" << stored << QStringList{"6,2=101.32"} << QStringList{};
        QTest::newRow("KQ263 real-time")
            << "KQ263" << QVector<Words>{kq263_reading(12345), kq263_reading(100000), kq263_reading(50)} << 0 << 3
            << QVector<double>{500, 1} << "KQ263 datasheet" << rt
            << QStringList{"2,1=Date", "2,2=light value", "2,3=unit", "3,2=123.45", "4,2=1000.00"}
            << QStringList{"B4", "B5"};
        QTest::newRow("KQ278 stored") << "KQ278" << QVector<Words>{} << 1 << 2 << QVector<double>{}
                                      << "WVT-8 datasheet" << stored << QStringList{"2,1=num", "3,2=1.500m/s"}
                                      << QStringList{};
        QTest::newRow("KQ285 real-time")
            << "KQ285"
            << QVector<Words>{{0, 0x5F5E, 4950, 1, 0}, {1, 0x5F5E, 9000, 1, 0}, {2, 0x5F5E, 4950, 1, 0}} << 0 << 3
            << QVector<double>{80, 10} << "KQ285 datasheet" << rt << QStringList{} << QStringList{"B4"};
    }
    void workbook_export()
    {
        QFETCH(QString, model);
        QFETCH(QVector<Words>, readings);
        QFETCH(int, frames);
        QFETCH(int, rows);
        QFETCH(QVector<double>, limits);
        QFETCH(QString, title);
        QFETCH(QString, offered);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, red);
        rig::Boxes boxes;
        const bool stored = readings.isEmpty();
        Window win(::model(model),
                   stored ? Realtime() : Realtime([readings](int n) { return readings.at(qMin(n, readings.size() - 1)); }),
                   nullptr, frames);
        if (!limits.isEmpty())
            QVERIFY(QMetaObject::invokeMethod(win.w, "set_limit_slot", Q_ARG(double, limits[0]),
                                              Q_ARG(double, limits[1])));
        QTableWidget *table = stored ? win.read_table() : win.rt_table();
        if (stored) {
            QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
            QVERIFY(testkit::wait_until([&] { return table->rowCount() == rows && !rig::waiting_box_visible(); }));
        } else {
            for (int i = 0; i < rows; ++i)
                win.poll();
        }
        QCOMPARE(table->rowCount(), rows);
        window_kit::SaveNames names;
        names.answer = win.dir.file("book");
        QMetaObject::invokeMethod(win.w, "SAVE_table_Slot");
        QCOMPARE(names.proposed, QStringList{offered});
        const QJsonObject sheet = window_kit::openpyxl_dump(win.dir.file("book.xlsx"));   // the suffix is added
        const QJsonObject all = sheet["cells"].toObject();
        const auto at = [&](int r, int c) {
            return all[QString(QChar('A' + c - 1)) + QString::number(r)].toObject();
        };
        QCOMPARE(at(1, 1)["value"].toString(), title);
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(at(2, c + 1)["value"].toString(), table->horizontalHeaderItem(c)->text());
        QCOMPARE(sheet["rows"].toInt(), rows + 2);
        QStringList filled;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < table->columnCount(); ++c) {
                const QJsonObject cell = at(r + 3, c + 1);
                const QString where = QString(QChar('A' + c)) + QString::number(r + 3);
                QCOMPARE(cell["value"].toString(), table->item(r, c)->text());
                QVERIFY2(cell["type"].toString() == "s", qPrintable(where + " is not text"));
                if (!cell["rgb"].toString().isEmpty()) {
                    QCOMPARE(cell["rgb"].toString(), QString("FFFF0000"));
                    filled << where;
                }
            }
        QCOMPARE(filled, red);
        for (const QString &c : cells) {
            const QStringList rc = c.section('=', 0, 0).split(',');
            QCOMPARE(at(rc[0].toInt(), rc[1].toInt())["value"].toVariant().toString(), c.section('=', 1));
        }
        QCOMPARE(boxes.texts(), QStringList());
    }

    // Pictures: the real-time page is the whole plot area, the stored page
    // the stored graph at five times its size, its records drawn in it; a
    // name without suffix gets ".bmp".
    void picture_export_data()
    {
        QTest::addColumn<QString>("model");
        for (const char *m : {"KQ186", "KQ257", "KQ285"})
            QTest::newRow(m) << m;
    }
    void picture_export()
    {
        QFETCH(QString, model);
        Window win(::model(model), nullptr, nullptr, 2);
        win.poll();
        window_kit::SaveNames names;
        names.answer = win.dir.file("rt");
        testkit::BoxWatcher boxes;
        QMetaObject::invokeMethod(win.w, "SAVE_BMP_Slot");
        QCOMPARE(names.proposed.last(), QStringLiteral("RT_data.bmp"));
        QImage rt(win.dir.file("rt.bmp"));
        QVERIFY(!rt.isNull());
        QCOMPARE(rt.size(), win.get<QWidget>("plotwidget")->size());
        QCOMPARE(boxes.count(), 0);
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() > 0 && !rig::waiting_box_visible(); }));
        const int upload_boxes = boxes.count();   // its waiting box
        names.answer = win.dir.file("up.bmp");
        QMetaObject::invokeMethod(win.w, "SAVE_BMP_Slot");
        QCOMPARE(names.proposed.last(), QStringLiteral("upload.bmp"));
        QImage up(win.dir.file("up.bmp"));
        auto *plot = win.get<QCustomPlot>("read_plot");
        QCOMPARE(up.size(), plot->size() * 5);
        QCOMPARE(boxes.count(), upload_boxes);
        // Each point of the stored graph is drawn in red where it lies.
        const QCPGraph *g = plot->graph(0);
        QVERIFY(g->dataCount() > 0);
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
            const QPoint at(int(g->keyAxis()->coordToPixel(it->key) * 5), int(g->valueAxis()->coordToPixel(it->value) * 5));
            bool red = false;
            for (int dx = -6; dx <= 6 && !red; ++dx)
                for (int dy = -6; dy <= 6 && !red; ++dy) {
                    const QColor c = up.pixelColor(at + QPoint(dx, dy));
                    red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            QVERIFY2(red, qPrintable(QString("no red at %1,%2 for the record %3").arg(at.x()).arg(at.y()).arg(it->value)));
        }
    }

    // Switching the language back to English does so at once and says that
    // a restart is needed, under the window's own title.
    void language_notice_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("upload");   // the Upload button in Chinese, then in English
        QTest::addColumn<QString>("radio");   // a radio's text in Chinese, then in English
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("KQ174") << "KQ174" << "info" << QStringList{"上传", "Upload"} << "radioButton_4" << "接触式转速" << "contact RPM";
        QTest::newRow("KQ186") << "KQ186" << "info" << QStringList{"上传", "Upload"} << "radioButton_7" << "oz/in²" << "oz/in²";
        QTest::newRow("KQ278") << "KQ278" << "info" << QStringList{"上传", "Upload"} << "" << "" << "";
        QTest::newRow("KQ285") << "KQ285" << "Note" << QStringList{"数据传输", "Data Transfer"} << "" << "" << "";
    }
    void language_notice()
    {
        QFETCH(QString, model);
        QFETCH(QString, title);
        QFETCH(QStringList, upload);
        QFETCH(QString, radio);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        rig::Boxes boxes;
        Window win(::model(model), nullptr, nullptr, 0, {{"Language", "CH"}});
        QCOMPARE(win.get<QPushButton>("start_button")->text(), QString("开始"));
        QCOMPARE(win.get<QPushButton>("upload_Button")->text(), upload[0]);
        if (!radio.isEmpty())
            QCOMPARE(win.get<QRadioButton>(qPrintable(radio))->text(), chinese);
        QTest::mouseClick(win.get<QToolButton>("language_Button"), Qt::LeftButton);
        QVERIFY(testkit::wait_until([&] { return boxes.count() == 1; }));
        QCOMPARE(boxes.texts(), QStringList{title + "|Need to restart the software after changing the language!"});
        QCOMPARE(win.get<QPushButton>("start_button")->text(), QString("Start"));
        QCOMPARE(win.get<QPushButton>("upload_Button")->text(), upload[1]);
        if (!radio.isEmpty())
            QCOMPARE(win.get<QRadioButton>(qPrintable(radio))->text(), english);
        QCOMPARE(win.frame()->settings()->value("Language").toString(), QString("EN"));
    }

    // Closing a window closes its tool dialogs: no dialog stays on screen
    // alone (a window of its own, it kept the program running), and a
    // modal one's loop returns.
    void tool_dialogs_close_with_their_window_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("opener");   // the button that opens it; "index": the record dates come
        for (const Model &m : MODELS)
            for (const char *button : {"meun_Button", "File_Button", "printing_Button"})
                QTest::addRow("%s %s", m.name, button) << QString(m.name) << QString(button);
        for (const char *m : {"KQ174", "KQ186", "KQ285", "KQ291"})
            QTest::addRow("%s clear memory", m) << QString(m) << QString("data_export_Button");
        for (const char *m : {"KQ278", "KQ291"})
            QTest::addRow("%s record index", m) << QString(m) << QString("index");
    }
    void tool_dialogs_close_with_their_window()
    {
        QFETCH(QString, model);
        QFETCH(QString, opener);
        Window win(::model(model));
        QPointer<QDialog> dialog;
        QString name;
        bool left_open = false;
        const auto close_window = [&](QDialog *d) {
            dialog = d;
            name = d->metaObject()->className();
            win.w->close();
            left_open = d->isVisible();
            if (left_open)
                d->close();   // so that a modal loop returns to the test
        };
        if (opener == QLatin1String("index")) {
            SAVE_DATA_INDEX *index = nullptr;
            for (QWidget *w : QApplication::allWidgets())
                index = index ? index : qobject_cast<SAVE_DATA_INDEX *>(w);
            QVERIFY(index);
            const QVector<QString> dates{"24-03-05", "24-03-06"};
            QVERIFY(QMetaObject::invokeMethod(index, "get_save_data_index", Q_ARG(QVector<QString>, dates)));
            QTRY_VERIFY(index->isVisible());
            close_window(index);
        } else {
            rig::when_visible<QDialog>([&](QDialog *d) { return d != win.w && !qobject_cast<QMessageBox *>(d); },
                                       close_window);
            QVERIFY(QMetaObject::invokeMethod(win.get<QWidget>(qPrintable(opener)), "click", Qt::QueuedConnection));
            QTRY_VERIFY(!name.isEmpty());
        }
        QVERIFY2(!left_open, qPrintable(name + " stayed open"));
        // Nothing of the program is left on screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
    }
};

QTEST_MAIN(tst_window_frame)
#include "tst_window_frame.moc"
