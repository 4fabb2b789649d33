/*
 * Runs the KQ186 pressure window against a simulated general instrument whose real-time answers
 * and stored records the tests build word by word. The tests then check what the window shows:
 * table rows, statistic labels, graph, dial, alarm colours, sounds, message boxes, saved files and
 * printed PDFs. A real-time answer is five 16-bit words (time low and high, the float's bits low
 * and high, a unit code), and a stored record is the same without the unit word. Each test picks
 * pressure, unit and time per poll through a lambda. Most tests open their own Window, the units
 * rows share one held in m_units, and unit_click_sets_the_instrument plugs in the simulated model
 * itself.
 */
#include "sound_rig.h"
#include "window_kit.h"
#include "test_clock.h"

#include "KQ186_interface/kq186_interface.h"
#include "frame/hid_window.h"
#include "clean_data/clean_data.h"
#include "gauge/gaugespeed.h"
#include "menu_dialog/menu_dialog.h"
#include "general_instrument.h"
#include "disk_faults.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPdfWriter>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <cstring>
#include <unistd.h>
#include <limits>

namespace {

const std::string PATH = "sim/kq186";
// The PC clock the window is given; the table and graph times checked below are the instrument's
// T0 instead, so a mix-up between the two clocks fails those comparisons.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);
// Instrument time put into every answer unless a test passes its own.
const quint32 T0 = 0x5F5E5000;   // 2020-09-13 16:59:44 UTC

// Index i is the button for unit code i: the units test expects checked_radio() to equal the unit
// code the answer carried.
const char *const RADIOS[] = {"radioButton",    "radioButton_2",  "radioButton_3",  "radioButton_4",
                              "radioButton_5",  "radioButton_6",  "radioButton_7",  "radioButton_8",
                              "radioButton_9",  "radioButton_10", "radioButton_11", "radioButton_12",
                              "radioButton_13", "radioButton_14"};

// Word order is time low, time high, pressure bits low, pressure bits high, unit. The unit goes
// through qint16 before quint16, so -1 becomes 0xFFFF and 261 stays 0x0105.
hidsim::Words reading(float pa, int unit, quint32 time = T0)
{
    quint32 bits;
    // Copying the bytes keeps the float's exact bit pattern, so NaN, infinities and subnormals
    // reach the window as they are.
    std::memcpy(&bits, &pa, sizeof bits);
    return {quint16(time & 0xFFFF), quint16(time >> 16), quint16(bits & 0xFFFF), quint16(bits >> 16),
            quint16(qint16(unit))};
}

hidsim::Words record(float pa, quint32 time)
{
    hidsim::Words w = reading(pa, 0, time);
    // A stored record carries no unit, so the fifth word is dropped, leaving four words per
    // record.
    w.pop_back();
    return w;
}

// Two records a frame: 1234.5 Pa and 101325 Pa, ten seconds apart.
hidsim::Words stored_words(int frame)
{
    // Frames are 20 s apart and each frame's second record comes 10 s after its first: with two
    // frames the four records stand at 1600000000, +10, +20 and +30, which the upload test reads
    // back in rows 0 and 3.
    const quint32 t = 1600000000u + quint32(frame) * 20;
    hidsim::Words w = record(1234.5f, t);
    const hidsim::Words second = record(101325.0f, t + 10);
    w.insert(w.end(), second.begin(), second.end());
    return w;
}

struct Window : rig::WindowOn<KQ186_INTERFACE, hidsim::GeneralInstrument>
{
    // Defaults give a steady 1234.5 Pa in unit 0 (kPa), two stored frames (four records) and no
    // extra configuration.
    explicit Window(hidsim::GeneralInstrument::RealtimeFn rt = [](int) { return reading(1234.5f, 0); },
                    hidsim::GeneralInstrument::StoredFn stored = stored_words, int frames = 2,
                    const QMap<QString, QString> &config = {})
        : WindowOn("KQ186", std::make_shared<hidsim::GeneralInstrument>(rt, stored, frames), PC_TIME, config)
    {
    }
    GaugeSpeed *gauge() { return get<GaugeSpeed>("gunspeed"); }
    QRadioButton *radio(int i) { return get<QRadioButton>(RADIOS[i]); }
    // Returns the first checked button's index, or -1 when none is checked, as after a unit code
    // outside the table.
    int checked_radio()
    {
        for (int i = 0; i < 14; ++i)
            if (radio(i)->isChecked())
                return i;
        return -1;
    }
    // Upload through the button, from the event loop (the waiting box runs
    // modally), until the stored table holds `rows` rows and the box is gone.
    void upload(QAbstractButton *button, int rows)
    {
        // Counted before the click, so the wait below needs exactly one more received(2) entry
        // whatever earlier uploads left.
        const size_t before = inst->received(2).size();
        // A queued click returns at once; a direct click would block here inside the modal waiting
        // box and the waits below would never run.
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return inst->received(2).size() == before + 1; }));
        // Rows are waited for after the command, and the box's closing last, so the test goes on
        // only once the upload has fully finished.
        QVERIFY(testkit::wait_until([&] { return read_table()->rowCount() == rows; }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
    }
};

// The dial's texts (its scale labels among them), through a PDF.
QString gauge_text(GaugeSpeed *g, const QString &pdf)
{
    {
        // The inner scope ends the painter and the writer before pdf_text reads the file, so the
        // PDF is complete when read.
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        QPainter painter(&writer);
        g->render(&painter);
    }
    // Reading text from the PDF gets the dial's scale labels, which the widget does not expose as
    // properties.
    return rig::pdf_text(pdf);
}

}

class tst_kq186_window : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
    // Shared by the data rows of units only; init drops it before any other test, and
    // cleanupTestCase drops the last one.
    std::unique_ptr<Window> m_units;
    // Read by the shared window's answer lambda at every poll, so setting these before poll()
    // chooses that row's reading.
    float m_pa = 0;
    int m_unit = 0;

private slots:
    void init()
    {
        // init runs before every data row too; the name check keeps the same window alive from one
        // units row to the next.
        if (qstrcmp(QTest::currentTestFunction(), "units") != 0)
            m_units.reset();
    }
    void cleanupTestCase() { m_units.reset(); }

    void construction_state()
    {
        Window win;
        // A fresh window has the first unit button (kPa) checked and the real-time pages shown.
        QCOMPARE(win.checked_radio(), 0);
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 0);
        QVERIFY(win.get<QGroupBox>("groupBox")->isEnabled());
        // The button text uses a superscript two, while table rows name the unit with ^2, as
        // units_data expects.
        QCOMPARE(win.radio(6)->text(), QString("oz/in²"));
        QCOMPARE(win.radio(7)->text(), QString("kg/cm²"));
        QCOMPARE(win.rt_table()->horizontalHeaderItem(1)->text(), QString("Pressure"));
        QCOMPARE(win.read_table()->horizontalHeaderItem(2)->text(), QString("unit"));
        // With no reading yet the dial's scale tops out at 10000.0, the lower of its two scales.
        QVERIFY(gauge_text(win.gauge(), win.dir.file("gauge.pdf")).contains("10000.0"));
        QCOMPARE(win.w->menu_part()->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 6);
        // Opening the window sends nothing to the instrument.
        QVERIFY(win.inst->received().empty());
    }

    void realtime_example_fills_table_graph_boxes_and_gauge()
    {
        Window win;
        win.poll();
        QTableWidget *t = win.rt_table();
        QCOMPARE(rig::text_at(t, 0, 0), QDateTime::fromSecsSinceEpoch(T0).toString("hh:mm:ss yyyy-MM-dd"));
        // 1234.5 Pa is 1.2345 kPa, shown cut to two decimals as 1.23.
        QCOMPARE(rig::text_at(t, 0, 1), QString("1.23"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("kPa"));
        QCOMPARE(win.label("MAX_T_label"), QString("1.23"));
        QCOMPARE(win.label("MIN_T_label"), QString("1.23"));
        QCOMPARE(win.label("AVG_T_label"), QString("1.23"));
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(win.label("lower_count"), QString("0"));
        // With one reading, the dial, the graph and all three statistics hold that same 1.23.
        QCOMPARE(win.gauge()->value(), 1.23);
        // The point stands at the instrument's time, not the PC's.
        QCPGraph *g = win.get<QCustomPlot>("RT_plot")->graph(0);
        QCOMPARE(g->dataCount(), 1);
        // The graph key is the instrument's time T0, not PC_TIME.
        QCOMPARE(g->data()->at(0)->key, double(T0));
        QCOMPARE(g->data()->at(0)->value, 1.23);
        QCOMPARE(win.frame()->rt_start_time, T0);
        // Showing a reading in the instrument's own unit sends nothing to it under received(4).
        QVERIFY(win.inst->received(4).empty());
    }

    // Every unit of the instrument, with the readings of the examples: the
    // value cut (never rounded) to the unit's decimals, and the unit name.
    void units_data()
    {
        QTest::addColumn<float>("pa");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        // Index u is the unit code sent in the answer word and the button index in RADIOS.
        const QStringList names = {"kPa",     "hPa",   "Pa",   "mbar", "bar",  "psi",   "oz/in^2",
                                   "kg/cm^2", "inH2O", "inHg", "ftH2O", "mmHg", "mmH2O", "cmH2O"};
        // Expected texts of 1234.5 Pa per unit, each cut to that unit's decimals: 1.2345 kPa shows
        // 1.23, and in psi three decimals give 0.179.
        const QStringList at_1234_5 = {"1.23", "12.3", "1234", "12.3", "0.012", "0.179", "2.86",
                                       "0.012", "4.95", "0.36", "0.41", "9.2", "125", "12.5"};
        for (int u = 0; u < 14; ++u)
            QTest::newRow(qPrintable("1234.5 Pa in " + names[u])) << 1234.5f << u << at_1234_5[u] << names[u];
        // 101.325 kPa cut to two decimals is 101.32; rounding would give 101.33.
        QTest::newRow("101325 Pa in kPa, cut") << 101325.0f << 0 << "101.32" << "kPa";
        QTest::newRow("101325 Pa in mmHg") << 101325.0f << 11 << "760.0" << "mmHg";
        QTest::newRow("101325 Pa in inHg") << 101325.0f << 9 << "29.92" << "inHg";
        QTest::newRow("101325 Pa in psi") << 101325.0f << 5 << "14.695" << "psi";
        QTest::newRow("101325 Pa in mmH2O") << 101325.0f << 12 << "10332" << "mmH2O";
        QTest::newRow("-12.34 Pa in Pa") << -12.34f << 2 << "-12" << "Pa";
        // -0.1234 hPa cut to one decimal gives -0.1, and -12.34 Pa in mmH2O cuts to -1.
        QTest::newRow("-12.34 Pa in hPa") << -12.34f << 1 << "-0.1" << "hPa";
        QTest::newRow("-12.34 Pa in kPa") << -12.34f << 0 << "-0.01" << "kPa";
        QTest::newRow("-12.34 Pa in mmH2O") << -12.34f << 12 << "-1" << "mmH2O";
        // -0.0001234 bar cut to three decimals shows as 0.000, with no minus sign.
        QTest::newRow("-12.34 Pa in bar") << -12.34f << 4 << "0.000" << "bar";
        QTest::newRow("9999.9 Pa in kPa") << 9999.9f << 0 << "9.99" << "kPa";
        // Beyond a 32-bit integer once scaled: still cut, not garbled.
        QTest::newRow("3e9 Pa in Pa") << 3e9f << 2 << "3000000000" << "Pa";
        QTest::newRow("1e6 Pa in psi") << 1e6f << 5 << "145.037" << "psi";
    }
    void units()
    {
        QFETCH(float, pa);
        QFETCH(int, unit);
        QFETCH(QString, value);
        QFETCH(QString, name);
        // One window for all rows (a window takes a while to close); each
        // row's reading is the instrument's next answer.
        if (!m_units)
            m_units.reset(new Window([this](int) { return reading(m_pa, m_unit); }));
        m_pa = pa;
        m_unit = unit;
        Window &win = *m_units;
        win.poll();
        // Each row's poll appends one row to the shared table, so this row's reading is always the
        // last one.
        const int row = win.rt_table()->rowCount() - 1;
        QCOMPARE(rig::text_at(win.rt_table(), row, 1), value);
        QCOMPARE(rig::text_at(win.rt_table(), row, 2), name);
        QCOMPARE(win.checked_radio(), unit);
        // The dial holds the shown value clamped to its scale, 0 to 10000 below 10000 Pa and 0 to
        // 40000 from there. For example -12.34 Pa in Pa shows -12 and the dial holds 0, while 3e9
        // Pa holds 40000.
        QCOMPARE(float(win.gauge()->value()), float(qBound(0.0, value.toDouble(), pa < 10000 ? 10000.0 : 40000.0)));
        QVERIFY(win.inst->received(4).empty());
    }

    void unit_outside_the_table_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("-1") << -1;
        // 261 is 0x0105; its low byte 5 is psi's code, so a unit read from the low byte alone
        // would wrongly check the psi button.
        QTest::newRow("261, psi in its low 8 bits") << 261;
    }
    void unit_outside_the_table()
    {
        QFETCH(int, code);
        int n = 0;
        // The first answer moves the radio to psi, so the second answer has to clear it rather
        // than start from the default.
        Window win([&n, code](int) { return reading(1234.5f, n++ == 0 ? 5 : code); });
        win.poll();
        QCOMPARE(win.checked_radio(), 5);
        win.poll();
        // Shown in pascal and labelled so; no button claims the unit.
        QCOMPARE(rig::text_at(win.rt_table(), 1, 1), QString("1234"));
        QCOMPARE(rig::text_at(win.rt_table(), 1, 2), QString("Pa"));
        QCOMPARE(win.checked_radio(), -1);
    }

    void answer_length_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("rows");
        QTest::newRow("four words: ignored") << 4 << 0;
        QTest::newRow("five words") << 5 << 1;
        QTest::newRow("seven words: the rest ignored") << 7 << 1;
    }
    void answer_length()
    {
        QFETCH(int, words);
        QFETCH(int, rows);
        Window win([words](int) {
            hidsim::Words w = reading(50.0f, 2);
            // The five-word reading is cut to four words (no unit) or padded with 0xFFFF words up
            // to seven.
            w.resize(size_t(words), 0xFFFF);
            return w;
        });
        // Asked directly rather than through poll(), so the test can tell a discarded answer from
        // one not yet handled.
        win.w->get_rt_data_cmd_slot();
        // realtime_answers counts answers given, so this wait ends even when the window shows
        // nothing.
        QVERIFY(testkit::wait_until([&] { return win.inst->realtime_answers() == 1; }));
        if (rows)
            QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() == rows; }));
        else
            QVERIFY(win.read_out());   // an answer shown would be there by then
        QCOMPARE(win.rt_table()->rowCount(), rows);
        if (rows)
            QCOMPARE(rig::text_at(win.rt_table(), 0, 1), QString("50"));
        // The statistic labels use two decimals even in Pa, where the row shows 50.
        QCOMPARE(win.label("MAX_T_label"), rows ? QString("50.00") : QString());
    }

    void gauge_scale_follows_the_pascal_reading_data()
    {
        QTest::addColumn<float>("pa");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("top");
        QTest::addColumn<double>("needle");
        QTest::newRow("9999.9 Pa in kPa") << 9999.9f << 0 << "10000.0" << 9.99;
        // The scale follows the pascal reading, not the shown value: 10000 Pa shown as 10.0 kPa
        // already picks the 40000.0 scale.
        QTest::newRow("10000 Pa in kPa") << 10000.0f << 0 << "40000.0" << 10.0;
        QTest::newRow("25000 Pa in Pa") << 25000.0f << 2 << "40000.0" << 25000.0;
        // A NaN reading also picks the larger scale; the needle value of -1 means no needle is
        // checked.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 2 << "40000.0" << -1.0;
    }
    void gauge_scale_follows_the_pascal_reading()
    {
        QFETCH(float, pa);
        QFETCH(int, unit);
        QFETCH(QString, top);
        QFETCH(double, needle);
        Window win([=](int) { return reading(pa, unit); });
        win.poll();
        const QString text = gauge_text(win.gauge(), win.dir.file("gauge.pdf"));
        QVERIFY2(text.contains(top), qPrintable(text));
        if (needle >= 0)
            QCOMPARE(win.gauge()->value(), needle);
    }

    // A reading that is no number the rows can hold (no finite number, or
    // 10^15 or more as shown) is marked in its row as the viewer marks its
    // cell, keeps its number for the workbook, and is in no box, point or
    // alarm; the dial shows no number. The readings around it are shown
    // and fitted as ever. A subnormal is a number: 0.
    void reading_that_is_no_number_data()
    {
        QTest::addColumn<float>("pa");
        QTest::addColumn<QString>("cell");       // as the row shows it
        QTest::addColumn<QString>("workbook");   // as the workbook holds it
        QTest::addColumn<QString>("kpa");        // the row's start in kPa
        const float inf = std::numeric_limits<float>::infinity();
        // For NaN and infinities, kpa is only the "unreadable: " prefix, since they stay
        // unreadable in kPa too.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "unreadable: nan" << "nan" << "unreadable: ";
        QTest::newRow("+inf") << inf << "unreadable: inf" << "inf" << "unreadable: ";
        QTest::newRow("-inf") << -inf << "unreadable: -inf" << "-inf" << "unreadable: ";
        QTest::newRow("-3e38") << -3e38f << QString("unreadable: -30000000054977557577780") + QChar(0x2026)
                               << "-300000000549775575777803994281145270272" << "unreadable: ";
        // The decimal a float stands for is the shortest that reads back as it.
        QTest::newRow("2e15, past what the viewer holds") << 2e15f << "unreadable: 2000000000000000"
                                                           << "2000000000000000" << "2000000000000.00";
        QTest::newRow("largest float") << std::numeric_limits<float>::max()
                                       << QString("unreadable: 340282346638528859811704") + QChar(0x2026)
                                       << "340282346638528859811704183484516925440" << "unreadable: ";
    }
    void reading_that_is_no_number()
    {
        QFETCH(float, pa);
        QFETCH(QString, cell);
        QFETCH(QString, workbook);
        QFETCH(QString, kpa);
        testkit::SoundCounter sounds;
        const float readings[] = {1000.0f, pa, 2000.0f};
        int n = 0;
        // Answers run 1000 Pa, the row's reading, then 2000 Pa; qMin keeps every later poll at
        // 2000. Each answer's time is T0 plus its index so graph points have distinct keys.
        Window win([&](int) { const int i = n++; return reading(readings[qMin(i, 2)], 2, T0 + quint32(i)); });
        // Upper and lower limit are both 1500 Pa, so 1000 is below and 2000 above: each readable
        // reading alarms once.
        win.w->set_limit_slot(1500, 1500);   // every number alarms
        win.poll();
        win.poll();
        QTableWidget *t = win.rt_table();
        QCOMPARE(rig::text_at(t, 1, 1), cell);
        QCOMPARE(frame::workbook_text(t->item(1, 1)), workbook);
        QCOMPARE(win.gauge()->value_text(), QString());
        QVERIFY(!window_kit::cell_red(t, 1, 1));
        // After two polls only 1000 Pa counts: the unreadable reading is left out of maximum and
        // average.
        QCOMPARE(win.label("MAX_T_label"), QString("1000.00"));
        QCOMPARE(win.label("AVG_T_label"), QString("1000.00"));
        win.poll();
        QCOMPARE(win.label("MAX_T_label"), QString("2000.00"));
        QCOMPARE(win.label("MIN_T_label"), QString("1000.00"));
        QCOMPARE(win.label("AVG_T_label"), QString("1500.00"));
        // One upper and one lower alarm with two sounds, none from the unreadable reading, whose
        // cell stays uncoloured.
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("lower_count"), QString("1"));
        QCOMPARE(sounds.total(), 2);
        QCOMPARE(win.gauge()->value_text(), QString("2000.00"));
        QCustomPlot *plot = win.get<QCustomPlot>("RT_plot");
        QCPGraph *g = plot->graph(0);
        QCOMPARE(g->dataCount(), 2);
        QCOMPARE(g->data()->at(1)->value, 2000.0);
        QVERIFY(plot->yAxis->range().contains(1000.0) && plot->yAxis->range().contains(2000.0));
        // In another unit the row is what it shows there: a number the
        // viewer holds in kPa joins the boxes and the graph.
        win.radio(0)->click();   // kPa
        // Starts-with rather than equality, because an unreadable cell also carries the number
        // after the prefix.
        QVERIFY2(rig::text_at(t, 1, 1).startsWith(kpa), qPrintable(rig::text_at(t, 1, 1)));
        const bool held = !kpa.startsWith("unreadable");
        // Only 2e15 becomes readable in kPa (2000000000000.00), and it then tops the maximum and
        // adds a third graph point. The others leave the maximum at 2000 Pa shown as 2.00 kPa and
        // the average at 1.50.
        QCOMPARE(win.label("MAX_T_label"), held ? kpa : QString("2.00"));
        QCOMPARE(g->dataCount(), held ? 3 : 2);
        if (!held)
            QCOMPARE(win.label("AVG_T_label"), QString("1.50"));
    }

    // A row marked unreadable speaks the language chosen, before and after.
    void unreadable_row_in_the_language_chosen()
    {
        rig::Boxes boxes;
        Window win([](int) { return reading(std::numeric_limits<float>::infinity(), 2); });
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), QString("unreadable: inf"));
        QTest::mouseClick(win.get<QToolButton>("language_Button"), Qt::LeftButton);
        // The language button rewrites the rows already shown; the poll after it shows the new row
        // in the chosen language too.
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), QString("无法读取：inf"));
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 1, 1), QString("无法读取：inf"));
        // The workbook keeps the bare number whatever the language shown.
        QCOMPARE(frame::workbook_text(win.rt_table()->item(0, 1)), QString("inf"));
    }

    void subnormal_reading_is_zero()
    {
        float tiny;
        // Bit pattern 1 with zero exponent is the smallest positive subnormal; negated it checks
        // that no "-0" appears.
        const quint32 bits = 1;   // the least subnormal
        std::memcpy(&tiny, &bits, sizeof tiny);
        Window win([&](int) { return reading(-tiny, 2); });
        win.poll();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), QString("0"));
        QCOMPARE(win.label("MAX_T_label"), QString("0.00"));
        QCOMPARE(win.gauge()->value_text(), QString("0.00"));
    }

    void instrument_unit_moves_the_radio_and_keeps_statistics()
    {
        int n = 0;
        // First answer in kPa, second in psi: the window must follow the unit the instrument
        // reports.
        Window win([&n](int) { return reading(1234.5f, n++ == 0 ? 0 : 5); });
        win.poll();
        win.poll();
        QCOMPARE(win.checked_radio(), 5);
        // The second row is 1234.5 Pa as psi, cut to 0.179.
        QCOMPARE(rig::text_at(win.rt_table(), 1, 1), QString("0.179"));
        QCOMPARE(rig::text_at(win.rt_table(), 1, 2), QString("psi"));
        // Both readings again in the unit now shown, with its decimals:
        // 1234.5 Pa is 0.179 psi (0.18 would be above every reading).
        QCOMPARE(win.label("MAX_T_label"), QString("0.179"));
        QCOMPARE(win.label("MIN_T_label"), QString("0.179"));
        QCOMPARE(win.gauge()->value_text(), QString("0.179"));
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->data()->at(0)->value, 0.179);
        // Following the instrument's unit sends no command back, whereas a button click adds one
        // received(4) entry (see the next test).
        QVERIFY(win.inst->received(4).empty());
    }

    void unit_click_sets_the_instrument()
    {
        // The simulated meter itself: its answers carry the unit it was set to.
        testkit::ProgramDir dir;
        dir.write_config({});
        // Clears the simulated devices so a fresh model is plugged under the spec's path and no
        // earlier writes remain.
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device("KQ186");
        auto inst = hidsim::make_model("KQ186");
        QVERIFY(inst);
        hidsim::plug(spec, inst);
        KQ186_INTERFACE w;
        w.set_device_path(QString::fromStdString(spec.path));
        w.show();
        auto *table = w.findChild<QTableWidget *>("RT_table_data");
        w.findChild<QPushButton *>("start_button")->click();
        QVERIFY(testkit::wait_until([&] { return table->rowCount() >= 1; }));
        // Without a Window fixture the table takes the meter's own start unit, not the fixture's
        // kPa.
        QCOMPARE(rig::text_at(table, 0, 2), QString("Pa"));   // the meter starts in Pa
        QVERIFY(!w.findChild<QLabel *>("MAX_T_label")->text().isEmpty());

        // Writes are cleared so the first recorded write after the click is the unit command.
        hidsim::clear_writes(spec.path);
        w.findChild<QRadioButton *>("radioButton_9")->click();
        QCOMPARE(rig::written(spec.path, 7).value(0), QString("aa 55 04 05 08 00 10"));
        QVERIFY(w.findChild<QRadioButton *>("radioButton_9")->isChecked());
        const int rows = table->rowCount();
        // Waits for two more rows than at the click, so the last row comes from an answer given
        // after the meter took the new unit.
        QVERIFY(testkit::wait_until([&] { return table->rowCount() > rows + 1; }));
        const QString last = rig::text_at(table, table->rowCount() - 1, 1);
        QCOMPARE(rig::text_at(table, table->rowCount() - 1, 2), QString("inH2O"));
        QCOMPARE(last.section('.', 1).size(), 2);   // two decimals
        QVERIFY(last.toDouble() > 0.5 && last.toDouble() < 2);   // about 250 Pa
        w.findChild<QPushButton *>("Pause_Button")->click();
        // Pause first stops polling, then the simulated devices are reset so no later test sees
        // this meter.
        hidsim::reset();
    }

    // A click shows the readings so far in the unit clicked: boxes, graph
    // and dial hold one unit, nothing is lost.
    void unit_click_shows_the_readings_in_that_unit()
    {
        int n = 0;
        Window win([&n](int) { return reading(n++ == 0 ? 5000.0f : 100.0f, 2); });
        win.poll();
        win.radio(0)->click();   // kPa
        // One click sends exactly one command under received(4).
        QCOMPARE(int(win.inst->received(4).size()), 1);
        // The 5000 Pa reading taken before the click is shown again as 5.00 kPa in the labels, the
        // dial and the graph.
        QCOMPARE(win.label("MAX_T_label"), QString("5.00"));
        QCOMPARE(win.gauge()->value_text(), QString("5.00"));
        QCOMPARE(win.gauge()->unit_text(), QString("kPa"));
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->data()->at(0)->value, 5.0);
        // Back in Pa the earlier reading shows as 5000.00 again, not as a rounded kPa value
        // converted back.
        win.radio(2)->click();   // Pa again
        QCOMPARE(win.label("MAX_T_label"), QString("5000.00"));
        win.poll();
        QCOMPARE(win.label("MAX_T_label"), QString("5000.00"));
        QCOMPARE(win.label("MIN_T_label"), QString("100.00"));
        // A unit click adds no row; two rows come from the two polls.
        QCOMPARE(win.rt_table()->rowCount(), 2);
    }

    void alarm_cells()
    {
        testkit::SoundCounter sounds;
        const float values[] = {300.0f, 600.0f, 50.0f, 500.0f};
        int n = 0;
        // Answers cycle 300, 600, 50, 500 Pa in unit 2, so poll k gets values[k % 4].
        Window win([&](int) { return reading(values[n++ % 4], 2); });
        // Limits are compared in the unit shown: Pa here.
        win.w->set_limit_slot(500, 60);
        for (int i = 0; i < 4; ++i)
            win.poll();
        const QBrush red(Qt::red, Qt::SolidPattern);
        QVERIFY(win.rt_table()->item(0, 1)->background() != red);
        QCOMPARE(win.rt_table()->item(1, 1)->background(), red);
        QCOMPARE(win.rt_table()->item(2, 1)->background(), red);
        QVERIFY(win.rt_table()->item(3, 1)->background() != red);   // equal to the limit
        QVERIFY(win.rt_table()->item(1, 0)->background() != red);
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("lower_count"), QString("1"));
        QCOMPARE(sounds.total(), 2);
        // A unit click starts the counts again, shown from the next
        // reading (300 Pa: no alarm); the red cells stay.
        win.radio(2)->click();
        win.poll();
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(win.label("lower_count"), QString("0"));
        QCOMPARE(win.rt_table()->item(1, 1)->background(), red);
        // After threshold_reset the sixth poll gets 600 Pa, which would alarm under the old
        // limits; row 5 uncoloured and a count of 0 show no limit is left.
        win.w->threshold_reset();
        win.poll();
        QVERIFY(win.rt_table()->item(5, 1)->background() != red);
        QCOMPARE(win.label("upper_count"), QString("0"));
    }

    // The limits are typed under "unit:Pa": readings are compared in Pa in
    // whatever unit they are shown.
    void limits_are_pascal_in_every_unit_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("kPa") << 0;
        QTest::newRow("Pa") << 2;
        QTest::newRow("psi") << 5;
        QTest::newRow("mmH2O") << 12;
    }
    void limits_are_pascal_in_every_unit()
    {
        QFETCH(int, unit);
        // Same readings in every unit: 2500 is above the 2000 Pa limit, 500 below 1000, and 2000
        // equal to the limit, so the colouring cannot depend on the unit shown.
        const float values[] = {1234.5f, 2500.0f, 500.0f, 2000.0f};
        int n = 0;
        Window win([&](int) { return reading(values[n++ % 4], unit); });
        win.w->set_limit_slot(2000, 1000);
        for (int i = 0; i < 4; ++i)
            win.poll();
        const QBrush red(Qt::red, Qt::SolidPattern);
        QVERIFY(win.rt_table()->item(0, 1)->background() != red);
        QCOMPARE(win.rt_table()->item(1, 1)->background(), red);
        QCOMPARE(win.rt_table()->item(2, 1)->background(), red);
        QVERIFY(win.rt_table()->item(3, 1)->background() != red);   // equal to the limit
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("lower_count"), QString("1"));
    }

    void graph_value_axis_has_a_margin()
    {
        int n = 0;
        Window win([&n](int) {
            const int i = n++;
            return reading(i == 0 ? 100.0f : 200.0f, 2, T0 + quint32(i));
        });
        win.poll();
        win.poll();
        const QCPRange r = win.get<QCustomPlot>("RT_plot")->yAxis->range();
        // Readings 100 and 200 span 100, so a margin of a tenth adds 10 at each end. The factor is
        // a float, so double(0.1f) reproduces its exact rounding.
        QCOMPARE(r.lower, 100 - 100 * double(0.1f));
        QCOMPARE(r.upper, 200 + 100 * double(0.1f));
    }

    void upload_shows_stored_records_in_the_window_unit()
    {
        testkit::SoundCounter sounds;
        rig::Boxes boxes;
        Window win;
        // Default stored words with two frames give four records, so the upload waits for four
        // rows.
        win.upload(win.get<QPushButton>("upload_Button"), 4);
        // Before any reading the window's unit is kPa, and so labelled.
        QTableWidget *t = win.read_table();
        QCOMPARE(rig::text_at(t, 0, 0), QDateTime::fromSecsSinceEpoch(1600000000).toString("hh:mm:ss yyyy-MM-dd"));
        QCOMPARE(rig::text_at(t, 0, 1), QString("1.23"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("kPa"));
        // 101325 Pa in kPa is 101.325, cut to 101.32.
        QCOMPARE(rig::text_at(t, 3, 1), QString("101.32"));
        QCOMPARE(rig::text_at(t, 3, 0), QDateTime::fromSecsSinceEpoch(1600000030).toString("hh:mm:ss yyyy-MM-dd"));
        QCOMPARE(win.label("MAX_T_label"), QString("101.32"));
        QCOMPARE(win.label("MIN_T_label"), QString("1.23"));
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 4);
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 1);
        QCOMPARE(win.get<QStackedWidget>("table_data_widget")->currentIndex(), 1);
        QVERIFY(win.get<QGroupBox>("groupBox")->isEnabled());
        QVERIFY(win.get<QPushButton>("upload_Button")->isChecked());
        QVERIFY(!win.get<QPushButton>("start_button")->isChecked());
        QCOMPARE(int(win.inst->received(2).size()), 1);
        QCOMPARE(sounds.total(), 0);
        QVERIFY(boxes.texts().isEmpty());

        // A unit picked now uploads again and shows the records in it;
        // the instrument's own unit is left alone.
        win.upload(win.radio(2), 4);
        QCOMPARE(int(win.inst->received(2).size()), 2);
        QVERIFY(win.inst->received(4).empty());
        QCOMPARE(rig::text_at(t, 0, 1), QString("1234"));
        QCOMPARE(rig::text_at(t, 3, 1), QString("101325"));
        QCOMPARE(rig::text_at(t, 3, 2), QString("Pa"));
        QCOMPARE(t->rowCount(), 4);
        // 101325 Pa is beyond 65535, but no limit is set: no sound, nothing coloured.
        QCOMPARE(sounds.total(), 0);
        for (int r = 0; r < t->rowCount(); ++r)
            QVERIFY(t->item(r, 1)->background() != QBrush(Qt::red, Qt::SolidPattern));
        QVERIFY(boxes.texts().isEmpty());

        // Unchecking Upload keeps polling stopped and the units usable.
        win.get<QPushButton>("upload_Button")->click();
        // Leaving upload mode does not restart polling; only the Start button does, below.
        QVERIFY(!win.frame()->poll_timer()->isActive());
        QVERIFY(win.get<QGroupBox>("groupBox")->isEnabled());
        QCOMPARE(int(win.inst->received(2).size()), 2);

        // Start returns to the real-time pages.
        win.get<QPushButton>("start_button")->click();
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 0);
        QVERIFY(!win.get<QPushButton>("upload_Button")->isChecked());
        win.get<QPushButton>("Pause_Button")->click();
    }

    // The half record is not read, and is told.
    void incomplete_record_is_dropped_and_told()
    {
        rig::Boxes boxes;
        Window win([](int) { return reading(1.0f, 2); },
                   [](int) {
                       hidsim::Words w = stored_words(0);
                       // Six words are one full four-word record and two words of the next, so one
                       // row is read and one record is reported lost.
                       w.resize(6);
                       return w;
                   },
                   1);
        // One frame only, so the second answer never comes and the table stays at one row.
        win.upload(win.get<QPushButton>("upload_Button"), 1);
        QVERIFY(win.read_out());
        QCOMPARE(win.read_table()->rowCount(), 1);
        const QStringList told{"Records lost|The stored answer ended inside a record: 1 record(s) could not be read."};
        QVERIFY(testkit::wait_until([&] { return !boxes.texts().isEmpty(); }));
        QCOMPARE(boxes.texts(), told);
    }

    // Saving over a symbolic link writes the file it points to and keeps
    // the link, wherever the link points from and whether the file exists.
    void save_over_a_link_keeps_the_link_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("target");   // what the link holds, from the link's folder
        QTest::addColumn<bool>("earlier");     // the target exists before
        QTest::newRow("workbook, relative link") << false << "elsewhere/target.xlsx" << true;
        QTest::newRow("picture, absolute link") << true << "ABS/elsewhere/target.bmp" << true;
        QTest::newRow("workbook, link to a link") << false << "LINK" << true;
        QTest::newRow("picture, link to no file yet") << true << "elsewhere/new.bmp" << false;
    }
    void save_over_a_link_keeps_the_link()
    {
        QFETCH(bool, picture);
        QFETCH(QString, target);
        QFETCH(bool, earlier);
        Window win;
        win.poll();
        const QString dir = win.dir.file("links");
        QVERIFY(QDir().mkpath(dir + "/elsewhere"));
        const QString suffix = picture ? ".bmp" : ".xlsx";
        QString file = dir + "/elsewhere/" + (earlier ? "target" : "new") + suffix;
        // A link inside elsewhere points to target.xlsx beside it, and the outer link points to
        // that link: a chain of two.
        if (target == "LINK") {
            QVERIFY(QFile::link("target.xlsx", dir + "/elsewhere/middle.xlsx"));
            target = "elsewhere/middle.xlsx";
        }
        // ABS marks an absolute target: the test folder's path is put in its place.
        target.replace("ABS", dir);
        if (earlier) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        const QString link = dir + "/link" + suffix;
        // POSIX symlink stores the target text as given, so relative targets stay relative to the
        // link's folder.
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);

        rig::Boxes boxes;
        // The hook answers every save dialog with the link's path, so the slot saves to the link
        // without a dialog; it is cleared right after.
        frame::ModelFrame::set_save_name_hook([&](const QString &, const QString &) { return link; });
        if (picture)
            win.w->SAVE_BMP_Slot();
        else
            win.w->SAVE_table_Slot();
        frame::ModelFrame::set_save_name_hook(nullptr);

        QCOMPARE(boxes.count(), 0);
        QVERIFY(QFileInfo(link).isSymLink());
        // The link must still be a link to the same target, not a regular file saved in its place.
        QCOMPARE(QFile::symLinkTarget(link), QDir::cleanPath(QDir(dir).absoluteFilePath(target)));
        if (picture) {
            QCOMPARE(QImage(file).size(), win.get<QWidget>("plotwidget")->size());
        } else {
            const QJsonObject sheet = rig::read_xlsx(file);
            rig::compare_sheet(sheet, win.rt_table(), "KQ186 datasheet");
        }
        // Nothing left beside the link or the file.
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden)
                            + QDir(dir + "/elsewhere").entryList(QDir::Files | QDir::System | QDir::Hidden);
        names.sort();
        QStringList expected{QFileInfo(link).fileName(), QFileInfo(file).fileName()};
        if (target.endsWith("middle.xlsx"))
            expected << "middle.xlsx";
        expected.sort();
        QCOMPARE(names, expected);
    }

    // A picture save that cannot complete warns and keeps the earlier picture.
    void picture_save_failure_keeps_the_earlier_file_data() { testkit::FaultyFolder::add_rows(); }
    void picture_save_failure_keeps_the_earlier_file()
    {
        QFETCH(int, fault);
        Window win;
        win.poll();
        testkit::FaultyFolder folder;
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault(fault), "graph.bmp", testkit::small_bmp()), qPrintable(folder.how()));
        testkit::BoxWatcher boxes;
        // Saves into the faulty folder, over a picture already there.
        frame::ModelFrame::set_save_name_hook([&](const QString &, const QString &) { return folder.file("graph.bmp"); });
        win.w->SAVE_BMP_Slot();
        frame::ModelFrame::set_save_name_hook(nullptr);
        QVERIFY2(boxes.wait_for(1), qPrintable(folder.how()));
        QCOMPARE(boxes.last().title, QString("warning"));
        QVERIFY(boxes.last().text.startsWith("The picture could not be saved:\n" + folder.file("graph.bmp")));
        // A full disk is told in the system's words.
        QVERIFY2(boxes.last().text.endsWith(folder.system_reason()), qPrintable(boxes.last().text));
        // The earlier picture's bytes must be unchanged and nothing else left in the folder.
        QCOMPARE(testkit::file_bytes(folder.file("graph.bmp")), testkit::small_bmp());
        QCOMPARE(folder.leftovers(), QStringList());
    }

    void printed_table_shows_the_values()
    {
        int n = 0;
        // The second reading is 9000 Pa, the others 1234.5 Pa, all in unit 6, oz/in^2.
        Window win([&n](int) { return reading(n++ == 1 ? 9000.0f : 1234.5f, 6); });
        // 9000 Pa is above the 5000 Pa upper limit and 1234.5 Pa is not; the lower limit is 0.
        win.w->set_limit_slot(5000, 0);   // Pa
        win.poll();
        win.poll();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(win.dir.file("table.pdf"));
        win.w->KQ186_preview_table(&printer);
        const QString text = rig::pdf_text(win.dir.file("table.pdf"));
        QVERIFY2(text.contains("KQ186 datasheet"), qPrintable(text));
        QVERIFY(text.contains("Pressure"));
        // 1234.5 Pa is 2.86 oz/in^2 and 9000 Pa is 20.88 after cutting, each on one row. The unit
        // name then appears once per row, twice in all.
        QCOMPARE(text.count("2.86"), 1);
        QCOMPARE(text.count("20.88"), 1);
        QCOMPARE(text.count("oz/in^2"), 2);
        QVERIFY(window_kit::pdf_word_on_red(win.dir.file("table.pdf"), "20.88"));
        QVERIFY(!window_kit::pdf_word_on_red(win.dir.file("table.pdf"), "2.86"));
    }

    void printed_picture()
    {
        Window win;
        win.poll();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(win.dir.file("picture.pdf"));
        win.w->KQ186_preview_BMP(&printer);
        // A size above 1000 bytes only shows that something was drawn into the PDF; its content is
        // not read.
        QVERIFY(QFileInfo(win.dir.file("picture.pdf")).size() > 1000);
    }

};

QTEST_MAIN(tst_kq186_window)
#include "tst_kq186_window.moc"
