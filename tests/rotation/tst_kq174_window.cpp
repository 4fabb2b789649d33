/*
 * Drives the KQ174 tachometer window against a simulated HID instrument and checks what each poll,
 * upload, mode click, limit change and print leaves on screen, in sounds and in the frames sent
 * back. Helpers in the anonymous namespace build the word lists the simulated instrument answers
 * with: seven-word realtime answers (time, reading and temperature as low/high word pairs, then a
 * mode word) and five-word stored records with no temperature. The Window fixture wraps
 * rig::WindowOn with a fixed PC time and reaches the gauges, mode radios, start and upload buttons
 * by object name. Each test slot builds its own Window, so no instrument state carries from one
 * slot to the next.
 */
#include "sound_rig.h"
#include "window_kit.h"
#include "test_clock.h"

#include "KQ174_interface/kq174_interface.h"
#include "clean_data/clean_data.h"
#include "gauge/gaugespeed.h"
#include "general_instrument.h"
#include "mainwindow.h"
#include "menu_dialog/menu_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// Device path that rig::written reads back; the upload test takes the last entry from it.
const std::string PATH = "sim/kq174";
// PC time handed to every Window; the offset is 8 * 3600 seconds east of UTC.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);
const quint32 T0 = 0x5F5E5000;   // 2020-09-13 16:59:44 UTC

// Each 32-bit value goes low word first, then high word, with the mode word last. For example, a
// reading of 12345 (0x3039) becomes 0x3039, 0x0000. answer_lengths shows that a six-word answer is
// not read as a reading.
hidsim::Words rt_words(quint32 time, quint32 reading, quint32 temperature, quint16 mode)
{
    return {quint16(time & 0xFFFF), quint16(time >> 16), quint16(reading & 0xFFFF), quint16(reading >> 16),
            quint16(temperature & 0xFFFF), quint16(temperature >> 16), mode};
}

// Readings in tenths, signed, as the instrument sends them.
quint32 tenths(double value)
{
    // Going through qint32 makes negatives wrap to two's complement. For example, -3.0 gives -30,
    // which is 0xFFFFFFE2, and 250.0 gives 2500.
    return quint32(qint32(qRound(value * 10)));
}

hidsim::Words example_words(int n)
{
    // The n-th answer is one second after T0. 12345 tenths gives 1234.5, and temperature 250 gives
    // 25.0 on the second gauge. The tests expect the window to show mode 2 for the mode word
    // 0x0102.
    return rt_words(T0 + quint32(n), 12345, 250, 0x0102);
}

hidsim::Words record(quint32 time, quint32 reading, quint16 mode)
{
    // A stored record differs from rt_words only in having no temperature pair.
    return {quint16(time & 0xFFFF), quint16(time >> 16), quint16(reading & 0xFFFF), quint16(reading >> 16), mode};
}

// Three records in modes 0, 2 and 4, the last one negative (-1.0).
hidsim::Words stored_words(int)
{
    // The argument is ignored, so every stored answer is the same three records, ten seconds
    // apart. 500 tenths is 50.0, and 0xFFFFFFF6 is -10 tenths.
    hidsim::Words w = record(1600000000u, 12345, 0);
    const hidsim::Words b = record(1600000010u, 500, 2), c = record(1600000020u, 0xFFFFFFF6u, 4);
    // Appending b before c keeps the records in time order, which the table rows and the upload
    // test's row pattern follow.
    w.insert(w.end(), b.begin(), b.end());
    w.insert(w.end(), c.begin(), c.end());
    return w;
}

// Fixture used by every slot except the first. The base supplies poll, the two tables, label, get,
// inst, w, frame and dir.
struct Window : rig::WindowOn<KQ174_INTERFACE, hidsim::GeneralInstrument>
{
    // By default the instrument answers with example_words, has no stored answer, and is given 0
    // as its frame count.
    explicit Window(hidsim::GeneralInstrument::RealtimeFn rt = example_words,
                    hidsim::GeneralInstrument::StoredFn stored = nullptr, int frames = 0,
                    const QMap<QString, QString> &config = {})
        : WindowOn("KQ174", std::make_shared<hidsim::GeneralInstrument>(rt, stored, frames), PC_TIME, config)
    {
    }
    // The simulated tachometer itself, which follows the mode command.
    explicit Window(std::shared_ptr<hidsim::Instrument> model)
        : WindowOn("KQ174", std::static_pointer_cast<hidsim::GeneralInstrument>(model), PC_TIME)
    {
    }
    // The speed gauge is "gunspeed". "gunspeed_2" is the gauge the tests compare with the
    // temperature (25.0).
    GaugeSpeed *speed() { return get<GaugeSpeed>("gunspeed"); }
    QRadioButton *radio(int mode)
    {
        // Indexed by mode 0 to 4 only. For readings in mode 5 or above, callers index with 0
        // instead, as realtime_words does.
        static const char *names[] = {"radioButton", "radioButton_2", "radioButton_3", "radioButton_4",
                                      "radioButton_5"};
        return get<QRadioButton>(names[mode]);
    }
    void start() { get<QPushButton>("start_button")->click(); }
    void upload()
    {
        // Queued, so upload() returns before the click runs. upload_rows then waits in the event
        // loop for its effect.
        QMetaObject::invokeMethod(get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
    }
    // Uploads; true once the stored table holds `rows` rows and the waiting box is gone.
    bool upload_rows(int rows)
    {
        upload();
        // Both waits must succeed: first the row count, then the waiting box gone, so the caller
        // sees a finished upload.
        return testkit::wait_until([&] { return read_table()->rowCount() == rows; })
               && testkit::wait_until([] { return !rig::waiting_box_visible(); });
    }
    // The speed gauge draws this title, scale from 0 to `top` and unit:
    // drawing them again over it changes no pixel.
    bool speed_gauge_shows(const QString &title, int top, const QString &unit)
    {
        // Grabs the gauge and redraws it with the expected title, scale and unit. The pixels can
        // only be unchanged if those were already drawn.
        GaugeSpeed *g = speed();
        const QImage before = g->grab().toImage();
        g->setTitle(title);
        // The scale's top value goes first, then 0.
        g->setRange(top, 0);
        g->setUnit(unit);
        // Re-applying the gauge's own reading keeps the needle where it was, so any changed pixel
        // comes from the title, scale or unit.
        g->setValue(g->reading());
        return g->grab().toImage() == before;
    }
};

QString bytes_hex(const hidsim::Bytes &b)
{
    // Lowercase hex pairs separated by spaces; for example, bytes 0xAA, 0x55 become "aa 55". This
    // is the form in which frames are compared below.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex(' '));
}

}

// Each private slot is one test; a slot ending in _data feeds rows to the slot of the same name.
class tst_kq174_window : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    // The simulated tachometer (what SENSAVO_SIM=KQ174 plugs in) is
    // recognised by the start window and answers its window's polls.
    void simulated_tachometer_opens_its_window()
    {
        testkit::ProgramDir dir;
        // Reset before plugging and again after the block, so the device plugged here is not left
        // behind for other slots.
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device("KQ174");
        QCOMPARE(QString::fromStdWString(spec.product), QString("KQ174 转速计"));
        hidsim::plug(spec, hidsim::make_model("KQ174"));
        {
            // Scoped in a block, so the start window and what it owns are destroyed before the
            // final reset.
            MainWindow start;
            start.show();
            KQ174_INTERFACE *w = nullptr;
            // The start window opens the tachometer window itself; the test finds a visible one
            // among the top-level widgets.
            QVERIFY(testkit::wait_until([&] {
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (auto *k = qobject_cast<KQ174_INTERFACE *>(t))
                        if (k->isVisible())
                            w = k;
                return w != nullptr;
            }));
            auto *table = w->findChild<QTableWidget *>("RT_table_data");
            // Asks for one reading by hand. A single row with 580.0 Photo RPM is what the
            // simulated model answers.
            w->get_rt_data_cmd_slot();
            QVERIFY(testkit::wait_until([&] { return table->rowCount() == 1; }));
            QCOMPARE(rig::text_at(table, 0, 2), QString("Photo RPM"));
            QCOMPARE(rig::text_at(table, 0, 1), QString("580.0"));
        }
        hidsim::reset();
    }

    void realtime_example_fills_table_graph_boxes_gauges()
    {
        Window win;
        win.poll();
        QTableWidget *t = win.rt_table();
        // The time column comes from the instrument's seconds, not from PC_TIME.
        QCOMPARE(rig::text_at(t, 0, 0), QDateTime::fromSecsSinceEpoch(T0).toString("hh:mm:ss yyyy-MM-dd"));
        QCOMPARE(rig::text_at(t, 0, 1), QString("1234.5"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("ft/min"));   // mode word 0x0102 is mode 2
        QVERIFY(win.radio(2)->isChecked());
        // After one reading, the maximum, minimum and average are that reading, shown with two
        // decimals.
        QCOMPARE(win.label("MAX_T_label"), QString("1234.50"));
        QCOMPARE(win.label("MIN_T_label"), QString("1234.50"));
        QCOMPARE(win.label("AVG_T_label"), QString("1234.50"));
        // 1234.5 lies inside the default limits, so neither counter moves.
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(win.label("lower_count"), QString("0"));
        QCOMPARE(win.speed()->value(), 1234.5);
        QCOMPARE(win.get<GaugeSpeed>("gunspeed_2")->value(), 25.0);
        // ft/min gets the "Speed:" title and a scale up to 9999.
        QVERIFY(win.speed_gauge_shows("Speed:", 9999, "ft/min"));
        // The graph point sits at the instrument's time.
        QCPGraph *g = win.get<QCustomPlot>("RT_plot")->graph(0);
        QCOMPARE(g->dataCount(), 1);
        QCOMPARE(g->data()->at(0)->key, double(T0));
        QCOMPARE(g->data()->at(0)->value, 1234.5);
        // The frame keeps the first reading's instrument time.
        QCOMPARE(win.frame()->rt_start_time, T0);
        // The second poll answers example_words(1), one second later.
        win.poll();
        QCOMPARE(g->dataCount(), 2);
        QCOMPARE(g->data()->at(1)->key, double(T0 + 1));
        // Following the instrument's mode sends nothing back.
        QVERIFY(win.inst->received(4).empty());
        // The gauge check sees a wrong title (and leaves it drawn).
        QVERIFY(!win.speed_gauge_shows("m:", 9999, "ft/min"));
    }

    void realtime_words_data()
    {
        QTest::addColumn<quint32>("reading");
        QTest::addColumn<quint32>("temperature");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("needle");
        QTest::addColumn<double>("thermometer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("top");   // of the speed gauge's scale
        // Mode 0 shows m, with the title "m:" and a scale to 99999.
        QTest::newRow("1234.5 m") << 12345u << 250u << 0 << "1234.5" << "m" << 1234.5 << 25.0 << "m:" << 99999;
        // 0xFFFFFFF6 is -10 tenths. The table shows -1.0, but the needle does not go below 0.
        QTest::newRow("-1.0 held at 0") << 0xFFFFFFF6u << 250u << 3 << "-1.0" << "Contact RPM" << 0.0 << 25.0
                                       << "Speed:" << 19999;
        // 0x000186A0 is 100000 tenths.
        QTest::newRow("10000.0") << 0x000186A0u << 250u << 4 << "10000.0" << "Photo RPM" << 10000.0 << 25.0
                                 << "Speed:" << 99999;
        // 25000 tenths is 2500.0 m/min, and the m/min scale tops out at 1999, so the needle stops
        // there.
        QTest::newRow("2500 m/min, needle at 1999") << 25000u << 250u << 1 << "2500.0" << "m/min" << 1999.0 << 25.0
                                                    << "Speed:" << 1999;
        // 0xFFFFFF9C is -100 tenths, so -10. The thermometer column expects 0.0, while the speed
        // needle shows 0.5.
        QTest::newRow("-10 ℃ leaves the needle at 0") << 5u << 0xFFFFFF9Cu << 2 << "0.5" << "ft/min" << 0.5 << 0.0
                                                    << "Speed:" << 9999;
        // The ends of the 32-bit word: the last tenth is kept (single
        // precision read 214748368.0 for 214748364.7).
        QTest::newRow("214748364.7 photo RPM") << 0x7FFFFFFFu << 250u << 4 << "214748364.7" << "Photo RPM" << 99999.0
                                               << 25.0 << "Speed:" << 99999;
        // 0x80000000 is the most negative value.
        QTest::newRow("-214748364.8 m") << 0x80000000u << 250u << 0 << "-214748364.8" << "m" << 0.0 << 25.0 << "m:"
                                        << 99999;
        // 16777217 is 2^24 + 1, the first integer single precision cannot hold, yet the table
        // keeps 1677721.7.
        QTest::newRow("1677721.7 m") << 16777217u << 250u << 0 << "1677721.7" << "m" << 99999.0 << 25.0 << "m:"
                                     << 99999;
        // A mode the instrument does not define: the dial's unit in force
        // stays, the title says "Speed:", the range stays that of mode 0;
        // its row names no unit (a mode of its own, in no mode's graph).
        QTest::newRow("mode 9") << 75u << 250u << 9 << "7.5" << "m/s" << 7.5 << 25.0 << "Speed:" << 99999;
    }
    void realtime_words()
    {
        QFETCH(quint32, reading);
        QFETCH(quint32, temperature);
        QFETCH(int, mode);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(double, needle);
        QFETCH(double, thermometer);
        QFETCH(QString, title);
        QFETCH(int, top);
        // The answer ignores the poll index, so every poll repeats the same row at T0.
        Window win([=](int) { return rt_words(T0, reading, temperature, quint16(mode)); });
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), value);
        // From mode 5 up, the unit cell is empty.
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), mode < 5 ? unit : QString());
        QCOMPARE(win.speed()->value(), needle);
        QCOMPARE(win.get<GaugeSpeed>("gunspeed_2")->value(), thermometer);
        QCOMPARE(win.radio(mode < 5 ? mode : 0)->isChecked(), true);
        QVERIFY(win.speed_gauge_shows(title, top, unit));
        const QCPGraph *g = win.get<QCustomPlot>("RT_plot")->graph(0);
        // A reading in such a mode adds no graph point.
        QCOMPARE(g->dataCount(), mode < 5 ? 1 : 0);
        if (mode < 5)
            QCOMPARE(g->data()->at(0)->value, value.toDouble());
    }

    void answer_lengths()
    {
        // Six words are not a reading; words after the seventh are not read.
        int n = 0;
        // The first answer is cut to six words. Later answers carry three extra words, which must
        // be ignored.
        Window win([&n](int) {
            hidsim::Words w = rt_words(T0, 100, 250, 1);
            if (n++ == 0)
                w.resize(6);
            else
                w.insert(w.end(), {0xFFFF, 0xFFFF, 3});
            return w;
        });
        win.w->get_rt_data_cmd_slot();
        // Waits for the instrument to have answered once.
        QVERIFY(testkit::wait_until([&] { return win.inst->realtime_answers() == 1; }));
        QVERIFY(win.read_out());
        // The six-word answer adds no row.
        QCOMPARE(win.rt_table()->rowCount(), 0);
        // The unit stays m/s, the one shown before any reading.
        QCOMPARE(win.w->unit_shown(), QString("m/s"));
        win.poll();
        // 100 tenths is 10.0, and mode 1 is m/min. The extra words change neither.
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), QString("10.0"));
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), QString("m/min"));
    }

    // Each mode's own limits, checked by the window; the statistics have no
    // limit set, so a reading beyond 65535 neither colours its cell nor sounds.
    void mode_limits_data()
    {
        QTest::addColumn<QVector<double>>("limits");   // empty: the defaults
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("high");   // window's counters
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high_sounds");
        QTest::addColumn<int>("low_sounds");
        QTest::addColumn<bool>("red");
        const QVector<double> none;
        // Two values per mode: index 2 * mode is the upper limit and 2 * mode + 1 is the lower, so
        // indexes 4 and 5 are mode 2.
        QVector<double> mode2(10, 0.0);
        mode2[4] = 10;   // ft/min upper
        mode2[5] = 20;   // ft/min lower, above the upper
        // Mode 1 has limits 1500 and 50, mode 3 has 3000 and 600, and mode 4 has 60000 and 1000.
        QVector<double> menu = {5000, 100, 1500, 50, 8000, 10, 3000, 600, 60000, 1000};
        QTest::newRow("in range") << none << 4 << 1480.0 << 0 << 0 << 0 << 0 << false;
        QTest::newRow("70000 m: no alarm") << none << 0 << 70000.0 << 0 << 0 << 0 << 0 << false;
        // The default upper limit is 100000, and only a value above it counts; the next row, at
        // exactly 100000, does not count.
        QTest::newRow("100000.1 m: the mode's limit") << none << 0 << 100000.1 << 1 << 0 << 1 << 0 << false;
        QTest::newRow("equal to the upper limit") << none << 1 << 100000.0 << 0 << 0 << 0 << 0 << false;
        // -0.5 is below the default lower limit of 0.
        QTest::newRow("below 0") << none << 3 << -0.5 << 0 << 1 << 0 << 1 << false;
        // 15 is above the upper limit of 10 and below the lower limit of 20, so both counters and
        // both sounds go.
        QTest::newRow("lower above upper: both") << mode2 << 2 << 15.0 << 1 << 1 << 1 << 1 << false;
        QTest::newRow("menu, contact RPM high") << menu << 3 << 3000.1 << 1 << 0 << 1 << 0 << false;
        QTest::newRow("menu, contact RPM low") << menu << 3 << 599.9 << 0 << 1 << 0 << 1 << false;
        QTest::newRow("menu, m/min limits don't apply to m") << menu << 0 << 2000.0 << 0 << 0 << 0 << 0 << false;
        QTest::newRow("menu, photo RPM at its upper") << menu << 4 << 60000.0 << 0 << 0 << 0 << 0 << false;
        // Mode 7 is outside 0 to 4, so no limit is looked up.
        QTest::newRow("mode 7 has no limits") << none << 7 << 200000.0 << 0 << 0 << 0 << 0 << false;
        // {10, 5} holds only mode 0's pair, so a mode 3 reading of 200 is not checked.
        QTest::newRow("short vector: later modes unchecked") << QVector<double>{10, 5} << 3 << 200.0 << 0 << 0
                                                             << 0 << 0 << false;
        QTest::newRow("short vector: mode 0 checked") << QVector<double>{10, 5} << 0 << 200.0 << 1 << 0 << 1 << 0
                                                      << false;
    }
    void mode_limits()
    {
        QFETCH(QVector<double>, limits);
        QFETCH(int, mode);
        QFETCH(double, value);
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, high_sounds);
        QFETCH(int, low_sounds);
        QFETCH(bool, red);
        testkit::SoundCounter sounds;
        // tenths turns the row's value into the reading word; for example, 100000.1 becomes
        // 1000001.
        Window win([=](int) { return rt_words(T0, tenths(value), 250, quint16(mode)); });
        // An empty vector keeps the window's own defaults instead of passing nothing.
        if (!limits.isEmpty())
            win.w->set_limit_slot(limits);
        win.poll();
        QCOMPARE(win.label("upper_count"), QString::number(high));
        QCOMPARE(win.label("lower_count"), QString::number(low));
        // Sounds are counted by resource path. The counter exists before the window, so it sees
        // every play.
        QCOMPARE(sounds.count(":/res/sound/highalarm.WAV"), high_sounds);
        QCOMPARE(sounds.count(":/res/sound/lowalarm.WAV"), low_sounds);
        QCOMPARE(win.rt_table()->item(0, 1)->background() == QBrush(Qt::red, Qt::SolidPattern), red);
    }

    // The menu's tachometer page reaches the window; unticking the alarm
    // box brings back 100000 and 0 for every mode.
    void limits_from_the_menu()
    {
        testkit::SoundCounter sounds;
        int n = 0;
        // Each poll reads 250.0 in mode 1 (m/min), one second after the last.
        Window win([&n](int) { return rt_words(T0 + quint32(n++), tenths(250.0), 250, 1); });
        // Armed before meun_Button is clicked, so the dialog is filled in and accepted once it
        // shows.
        const auto accept_menu = [](bool alarm) {
            rig::when_visible<Menu_dialog>([](Menu_dialog *) { return true; }, [alarm](Menu_dialog *d) {
                d->findChild<QCheckBox *>("T_checkBox")->setChecked(alarm);
                // An upper limit of 200 puts the 250.0 reading over it.
                d->findChild<QDoubleSpinBox *>("UP_alarm_data_13")->setValue(200);   // m/min upper
                d->findChild<QDoubleSpinBox *>("down_alarm_data_13")->setValue(100);
                d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            });
        };
        accept_menu(true);
        win.get<QToolButton>("meun_Button")->click();
        win.poll();
        // One poll over 200 gives one high alarm.
        QCOMPARE(win.label("upper_count"), QString("1"));
        accept_menu(false);
        win.get<QToolButton>("meun_Button")->click();
        win.poll();
        QCOMPARE(win.label("upper_count"), QString("1"));   // back to 100000: no more alarms, none forgotten
        // Only the first poll sounded.
        QCOMPARE(sounds.total(), 1);
    }

    void alarm_counters_survive_clearing_uploads_and_resets()
    {
        rig::Boxes boxes;
        testkit::SoundCounter sounds;
        // -3.0 in mode 0 is below the default lower limit of 0 on every poll. With 1 as the frame
        // count, one stored answer is uploaded.
        Window win([](int) { return rt_words(T0, tenths(-3.0), 250, 0); }, stored_words, 1);
        win.poll();
        win.poll();
        // Two polls give two low alarms.
        QCOMPARE(win.label("lower_count"), QString("2"));
        // Neither the threshold reset nor clearing the data zeroes the counters.
        win.w->threshold_reset();
        win.w->clean_data_slot(0);
        QVERIFY(win.upload_rows(3));
        QCOMPARE(win.label("lower_count"), QString("2"));
        // Start, then stop the poll timer, so only the manual poll below reads.
        win.start();
        win.frame()->poll_timer()->stop();
        win.poll();
        // The third below-limit reading adds one.
        QCOMPARE(win.label("lower_count"), QString("3"));
        QCOMPARE(win.label("upper_count"), QString("0"));
        // The stored -1.0 rings nothing: the statistics have no limit set.
        QCOMPARE(sounds.count(":/res/sound/lowalarm.WAV"), 3);
        QCOMPARE(sounds.count(":/res/sound/highalarm.WAV"), 0);
    }

    void mode_click_sends_the_mode()
    {
        // The model instrument keeps the mode it is sent.
        Window win(hidsim::make_model("KQ174"));
        win.start();
        win.frame()->poll_timer()->stop();
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), QString("Photo RPM"));   // the simulated meter starts there
        win.radio(3)->click();
        const auto frames = win.inst->received(4);
        // One click sends exactly one mode command.
        QCOMPARE(int(frames.size()), 1);
        QCOMPARE(bytes_hex(frames[0]), QString("aa 55 04 05 03 00 0b"));
        QCOMPARE(win.w->unit_shown(), QString("Contact RPM"));
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 1, 2), QString("Contact RPM"));
        QVERIFY(win.speed_gauge_shows("Speed:", 19999, "Contact RPM"));
        // Nothing is cleared by a mode change; the graph shows the mode
        // shown (a speed in RPM is not one in Photo RPM).
        QCOMPARE(win.rt_table()->rowCount(), 2);
        // The graph holds only the Contact RPM reading, not the earlier Photo RPM one.
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->dataCount(), 1);
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->data()->at(0)->value,
                 rig::text_at(win.rt_table(), 1, 1).toDouble());
    }

    // After an upload, Pause hands the mode choice back to the instrument:
    // a mode clicked then is sent, and its next reading does not undo it.
    void mode_click_after_upload_and_pause_reaches_the_instrument()
    {
        rig::Boxes boxes;
        Window win(hidsim::make_model("KQ174"));
        // The model's stored answer fills 24 rows.
        QVERIFY(win.upload_rows(24));
        win.get<QPushButton>("Pause_Button")->click();
        win.radio(1)->click();
        const auto frames = win.inst->received(4);
        QCOMPARE(int(frames.size()), 1);
        // Byte 4 carries the mode number, as 03 did in the mode-3 frame.
        QCOMPARE(int(frames[0][4]), 1);
        QCOMPARE(win.w->unit_shown(), QString("m/min"));
        win.start();
        win.frame()->poll_timer()->stop();
        win.poll();
        // The reading after the click is in the mode just sent, so the radio stays on it.
        QVERIFY(win.radio(1)->isChecked());
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), QString("m/min"));
        QVERIFY(boxes.texts().isEmpty());
    }

    void upload_tabulates_each_record_in_its_own_unit()
    {
        rig::Boxes boxes;
        // With 2, the table gets the three stored records twice, six rows in all.
        Window win(example_words, stored_words, 2);
        win.start();
        win.frame()->poll_timer()->stop();
        QVERIFY(win.upload_rows(6));
        QTableWidget *t = win.read_table();
        QCOMPARE(rig::text_at(t, 0, 0), QDateTime::fromSecsSinceEpoch(1600000000).toString("hh:mm:ss yyyy-MM-dd"));
        const QStringList values = {"1234.5", "50.0", "-1.0"};
        const QStringList units = {"m", "ft/min", "Photo RPM"};
        // Rows repeat the value and unit pattern every three records.
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(rig::text_at(t, r, 1), values[r % 3]);
            QCOMPARE(rig::text_at(t, r, 2), units[r % 3]);
        }
        // Graph and boxes: the records of the mode shown (m).
        QCOMPARE(win.label("MAX_T_label"), QString("1234.50"));
        QCOMPARE(win.label("MIN_T_label"), QString("1234.50"));
        // Two records are in mode 0 (m), one from each stored answer.
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 2);
        // Page 1 of "polt" shows the stored data; after start it returns to page 0.
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 1);
        // After an upload the span is locked; the mode radios pick the
        // stored mode shown and send nothing.
        QVERIFY(win.get<QGroupBox>("groupBox")->isEnabled());
        QVERIFY(!win.get<QComboBox>("timestamp")->isEnabled());
        QVERIFY(win.radio(4)->isEnabled());
        QVERIFY(win.get<QPushButton>("upload_Button")->isChecked());
        QVERIFY(!win.get<QPushButton>("start_button")->isChecked());
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(rig::written(PATH, 5).last(), QString("aa 55 02 03 04"));
        win.radio(4)->click();
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 2);   // the Photo RPM records
        // Both mode 4 records read -1.0, so the maximum is -1.00.
        QCOMPARE(win.label("MAX_T_label"), QString("-1.00"));
        win.radio(0)->click();
        // After an upload, no radio click reaches the instrument.
        QVERIFY(win.inst->received(4).empty());

        // Start and a mode click do not append the records a second time.
        win.start();
        win.frame()->poll_timer()->stop();
        win.radio(2)->click();
        // Still six rows, so nothing was appended again.
        QCOMPARE(t->rowCount(), 6);
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 2);   // the ft/min records
    }

    void unchecking_upload_keeps_the_stored_table()
    {
        rig::Boxes boxes;
        Window win(example_words, stored_words, 1);
        QVERIFY(win.upload_rows(3));
        // The second click unchecks the button; received(2) staying at one shows no new request
        // was sent.
        win.get<QPushButton>("upload_Button")->click();   // unchecked: nothing is asked
        QVERIFY(!win.get<QPushButton>("upload_Button")->isChecked());
        QCOMPARE(int(win.inst->received(2).size()), 1);
        QCOMPARE(win.read_table()->rowCount(), 3);
        QVERIFY(win.get<QGroupBox>("groupBox")->isEnabled());
        // The stored modes can still be shown, and no mode goes to the instrument.
        win.radio(2)->click();
        // Only one stored record is in mode 2.
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 1);
        QVERIFY(win.inst->received(4).empty());
        win.start();
        win.frame()->poll_timer()->stop();
        QVERIFY(win.radio(0)->isEnabled());
        QVERIFY(win.get<QComboBox>("timestamp")->isEnabled());
        // Start brings back the realtime page.
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 0);
        win.radio(2)->click();
        QCOMPARE(win.read_table()->rowCount(), 3);
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 1);   // the ft/min record
        // Once realtime runs again, a mode click is sent.
        QCOMPARE(int(win.inst->received(4).size()), 1);
        QVERIFY(boxes.texts().isEmpty());
    }

    // The part of a record is not read, and is told.
    void stored_answer_ending_in_part_of_a_record()
    {
        rig::Boxes boxes;
        Window win(example_words, [](int) {
            hidsim::Words w = stored_words(0);
            // Drops two words of the last five-word record, leaving two whole records and three
            // stray words.
            w.resize(w.size() - 2);
            return w;
        }, 1);
        QVERIFY(win.upload_rows(2));
        QVERIFY(win.read_out());
        QCOMPARE(win.read_table()->rowCount(), 2);
        // One record is reported lost, matching the single cut record.
        const QStringList told{"Records lost|The stored answer ended inside a record: 1 record(s) could not be read.\nUpload again to read them."};
        QVERIFY(testkit::wait_until([&] { return !boxes.texts().isEmpty(); }));
        QCOMPARE(boxes.texts(), told);
    }

    void stored_print()
    {
        rig::Boxes boxes;
        Window win(example_words, stored_words, 1);
        QVERIFY(win.upload_rows(3));
        const QString pdf = win.dir.file("stored.pdf");
        // Both prints go to a PDF through the print preview so their text can be searched.
        QVERIFY(window_kit::print_preview_to_pdf([&] { win.w->Printf_table_Slot(); }, pdf));
        const QString text = rig::pdf_text(pdf);
        QVERIFY2(text.contains("KQ174 datasheet"), qPrintable(text));
        for (const char *s : {"num", "Value", "Unit", "1234.5", "ft/min", "Photo RPM", "-1.0"})
            QVERIFY2(text.contains(s), s);
    }

    void realtime_print_and_pictures()
    {
        Window win;
        win.poll();
        win.poll();
        const QString pdf = win.dir.file("rt.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { win.w->Printf_table_Slot(); }, pdf));
        const QString text = rig::pdf_text(pdf);
        QVERIFY2(text.contains("KQ174 datasheet"), qPrintable(text));
        // Two polls give two rows, so the value and the unit each appear twice.
        QCOMPARE(text.count("1234.5"), 2);
        QCOMPARE(text.count("ft/min"), 2);

        const QString picture = win.dir.file("picture.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { win.w->Printf_BMP_Slot(); }, picture));
        // The picture print holds a single image.
        QCOMPARE(window_kit::pdf_image_count(picture), 1);

        // The save dialog is given "graph" with no suffix.
        rig::SaveNames names(win.dir.file("graph"));
        win.w->SAVE_BMP_Slot();
        QImage image(win.dir.file("graph.bmp"));   // the suffix is added
        QVERIFY(!image.isNull());
        // The saved picture has the plot widget's size.
        QCOMPARE(image.size(), win.get<QWidget>("plotwidget")->size());
    }

};

// QTEST_MAIN creates the application object and runs each private slot in turn.
QTEST_MAIN(tst_kq174_window)
#include "tst_kq174_window.moc"
