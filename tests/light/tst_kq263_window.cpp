// The light meter window on a simulated KQ263: polling, decoding into table,
// graph, boxes and gauge, lux and fc, limits, exports, printing and the
// readings passed on to the serial debug window's port.
#include "sound_rig.h"
#include "window_kit.h"
#include "test_clock.h"

#include "KQ263_interface/kq263_interface.h"
#include "gauge/gaugespeed.h"
#include "general_instrument.h"
#include "menu_dialog/menu_dialog.h"
#include "serialsim.h"
#include "usart_debug/usart_debug.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// Key under which the simulated instrument records what the window writes; hidsim::clear_writes
// and rig::written both look up this device's writes by it.
const std::string PATH = "sim/kq263";
// Fixed clock handed to every window: the table's time column is formatted from it and each graph
// point's key is its seconds since the epoch.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9));

// Splits a signed count into its low and high 16-bit words, then a third word so the answer has
// the three words the window needs before decoding. For example, 12345 gives {0x3039, 0x0000,
// 0x1234}, and -150 (0xFFFFFF6A as unsigned) gives {0xFF6A, 0xFFFF, 0x1234}.
hidsim::Words words_of(qint32 raw)
{
    return {quint16(quint32(raw) & 0xFFFF), quint16(quint32(raw) >> 16), 0x1234};
}

// A meter answering the raw counts in turn (the last one from then on).
struct Window : rig::WindowOn<KQ263_INTERFACE, hidsim::GeneralInstrument>
{
    // The default count of 12345 reads as 123.45 lux. The config map reaches the window as its
    // settings, such as Language.
    explicit Window(QVector<qint32> raws = {12345}, const QMap<QString, QString> &config = {})
        : WindowOn("KQ263", make(raws), PC_TIME, config)
    {
    }
    // The n-th realtime request is answered with raws[min(n, size - 1)], so raws must not be
    // empty. For example, with {12345, 30000}, request 0 gets 12345 and every later request gets
    // 30000.
    static std::shared_ptr<hidsim::GeneralInstrument> make(QVector<qint32> raws)
    {
        return std::make_shared<hidsim::GeneralInstrument>(
            [raws](int n) { return words_of(raws.at(qMin(n, raws.size() - 1))); }, nullptr, 0);
    }
    GaugeSpeed *gauge() { return get<GaugeSpeed>("gunspeed"); }
    QCPGraph *graph() { return get<QCustomPlot>("RT_plot")->graph(0); }
};

// The gauge's range as drawn: the value clamps into it.
QPair<double, double> gauge_range(GaugeSpeed *g)
{
    // Reads the range through the gauge's own clamping: a value far below and one far above are
    // pushed to the two ends. The needle is then put back, so later value checks are not
    // disturbed.
    const double v = g->value();
    g->setValue(-1e12);
    const double lo = g->value();
    g->setValue(1e12);
    const double hi = g->value();
    g->setValue(v);
    return {lo, hi};
}

// Space-separated lowercase hex, so the bytes 0x7b 0 0 0 compare as "7b 00 00 00".
QByteArray hex(const QByteArray &b)
{
    return b.toHex(' ');
}

}

// Each slot builds its own Window, so readings, limits and counts never carry from one case to the
// next.
class tst_kq263_window : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    void starts_in_lux_with_the_gauge_at_30()
    {
        Window win;
        QVERIFY(win.get<QRadioButton>("radioButton")->isChecked());
        // Before any reading, the needle sits at 30 on the widest range, 0 to 20000.
        QCOMPARE(win.gauge()->value(), 30.0);
        QCOMPARE(gauge_range(win.gauge()), qMakePair(0.0, 20000.0));
        QVERIFY(!win.w->debug_window()->isVisible());
        QCOMPARE(win.w->menu_part()->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 2);
        QCOMPARE(win.w->windowTitle(), QString("MainWindow"));
    }

    void polling_writes_only_the_realtime_command()
    {
        Window win;
        hidsim::clear_writes(PATH);
        win.get<QPushButton>("start_button")->click();
        // Start runs the poll timer and unchecks Pause; Pause does the reverse.
        QVERIFY(win.frame()->poll_timer()->isActive());
        QVERIFY(!win.get<QPushButton>("Pause_Button")->isChecked());
        win.frame()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        // Two rows mean at least two requests went out before the writes are read.
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= 2; }));
        win.get<QPushButton>("Pause_Button")->click();
        QVERIFY(!win.frame()->poll_timer()->isActive());
        QVERIFY(!win.get<QPushButton>("start_button")->isChecked());
        const QStringList cmds = rig::written(PATH, 5);
        QVERIFY(cmds.size() >= 2);
        // Every write since clear_writes must be the realtime request; no other command may go out
        // while polling.
        for (const QString &cmd : cmds)
            QCOMPARE(cmd, QString("aa 55 01 03 03"));
        // The unit radios talk to no instrument.
        win.get<QRadioButton>("radioButton_2")->click();
        // The write count is unchanged after the unit click.
        QCOMPARE(rig::written(PATH, 5).size(), cmds.size());
    }

    void realtime_reading_data()
    {
        // Columns: the raw count (hundredths of lux), whether fc is chosen first, the expected box
        // text, the integer sent to the debug port, the gauge range, and the needle.
        QTest::addColumn<qint32>("raw");
        QTest::addColumn<bool>("fc");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("forwarded");
        QTest::addColumn<double>("gauge_min");
        QTest::addColumn<double>("gauge_max");
        QTest::addColumn<double>("needle");
        // The row shows the box's hundredths (a workbook keeps only the row):
        // 123.45 is 123.45, though its single-precision value is 123.449997.
        QTest::newRow("123.45 lux") << 12345 << false << "123.45lux" << 123 << 0.0 << 1000.0
                                    << 123.44999694824219;
        // 12345 / 10.76 = 1147.30 hundredths of fc, shown as 11.47fc and sent as 11.
        QTest::newRow("123.45 lux in fc") << 12345 << true << "11.47fc" << 11 << 0.0 << 1831.0
                                          << 11.470000267028809;
        // 1000 lux is the lowest reading on the second lux band, 1000 to 100000, and 999.99 still
        // falls on 0 to 1000.
        QTest::newRow("1000 lux") << 100000 << false << "1000.00lux" << 1000 << 1000.0 << 100000.0
                                  << 1000.0;
        QTest::newRow("99.99 lux") << 9999 << false << "99.99lux" << 99 << 0.0 << 1000.0
                                   << 99.98999786376953;
        // The value sent on is truncated: 0.50 lux goes out as 0.
        QTest::newRow("0.5 lux") << 50 << false << "0.50lux" << 0 << 0.0 << 1000.0 << 0.5;
        // The graph holds the single-precision reading widened to double, so 1.15 compares as
        // double(1.15f).
        QTest::newRow("1.15 lux") << 115 << false << "1.15lux" << 1 << 0.0 << 1000.0 << double(1.15f);
        // 12000 lux is 1115.24 fc: the fc bands are chosen by fc, so the dial shows the reading.
        QTest::newRow("1115 fc") << 1200000 << true << "1115.24fc" << 1115 << 0.0 << 1831.0
                                 << double(1115.24f);
        // 1970156 / 10.76 = 183100 hundredths exactly, so 1831.00 fc is the first reading on the
        // second fc band.
        QTest::newRow("1831 fc") << 1970156 << true << "1831.00fc" << 1831 << 1831.0 << 180031.0
                                 << 1831.0;
        QTest::newRow("100000 lux") << 10000000 << false << "100000.00lux" << 100000 << 100000.0
                                    << 1000000.0 << 100000.0;
        // 215200000 / 10.76 = 20000000 hundredths, that is 200000.00 fc, on the third fc band.
        QTest::newRow("200000 fc") << 215200000 << true << "200000.00fc" << 200000 << 180031.0
                                   << 1800310.0 << 200000.0;
        // A negative count (signed 32 bits) truncates toward zero.
        QTest::newRow("-1.5 lux") << -150 << false << "-1.50lux" << -1 << 0.0 << 1000.0 << 0.0;
    }
    void realtime_reading()
    {
        QFETCH(qint32, raw);
        QFETCH(bool, fc);
        QFETCH(QString, box);
        QFETCH(int, forwarded);
        QFETCH(double, gauge_min);
        QFETCH(double, gauge_max);
        QFETCH(double, needle);
        Window win({raw});
        // Records every USART_RX emission; each decoded reading must emit exactly one.
        testkit::Heard sent(win.w, &KQ263_INTERFACE::USART_RX);
        // The unit is chosen before the poll, so the very first row is already in fc.
        if (fc)
            win.get<QRadioButton>("radioButton_2")->click();
        win.poll();
        const QString unit = fc ? "fc" : "lux";
        QTableWidget *t = win.rt_table();
        QCOMPARE(rig::text_at(t, 0, 0), PC_TIME.toString("hh:mm:ss yyyy-MM-dd"));
        // Column 1 holds the number without its unit and column 2 holds the unit, so the two
        // joined must match the box.
        QCOMPARE(rig::text_at(t, 0, 1) + unit, box);
        QCOMPARE(rig::text_at(t, 0, 2), unit);
        // With a single reading, the maximum, minimum and average are all that reading.
        QCOMPARE(win.label("MAX_T_label"), box);
        QCOMPARE(win.label("MIN_T_label"), box);
        QCOMPARE(win.label("AVG_T_label"), box);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent[0][0].toInt(), forwarded);
        QCOMPARE(gauge_range(win.gauge()), qMakePair(gauge_min, gauge_max));
        // The needle is clamped into the band; -1.50 lux shows 0.0, the low end of 0 to 1000.
        QCOMPARE(win.gauge()->value(), needle);
        QCOMPARE(win.graph()->dataCount(), 1);
        QCOMPARE(win.graph()->data()->at(0)->key, double(PC_TIME.toSecsSinceEpoch()));
        // The graph stores the reading in the shown unit: printed to hundredths, it gives the box
        // text.
        QCOMPARE(QString::number(win.graph()->data()->at(0)->value, 'f', 2) + unit, box);
        QCOMPARE(win.graph()->name(), unit);
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->yAxis->label(), unit);
    }

    void example_value_in_double()
    {
        Window win;
        win.poll();
        // 123.45 is kept in single precision, so the point is 123.44999694824219 and not the
        // double 123.45.
        QCOMPARE(win.graph()->data()->at(0)->value, double(123.45f));
        QCOMPARE(win.graph()->data()->at(0)->value, 123.44999694824219);
    }

    void answers_of_fewer_than_three_words_change_nothing()
    {
        auto inst = std::make_shared<hidsim::GeneralInstrument>(
            [](int) { return hidsim::Words{0x3039, 0}; }, nullptr, 0);
        rig::WindowOn<KQ263_INTERFACE, hidsim::GeneralInstrument> win("KQ263", inst, PC_TIME);
        testkit::Heard sent(win.w, &KQ263_INTERFACE::USART_RX);
        // Asks for one reading directly, without starting the poll timer.
        win.w->get_rt_data_cmd_slot();
        // Waits until the instrument has actually answered once before checking that nothing
        // changed.
        QVERIFY(testkit::wait_until([&] { return inst->realtime_answers() == 1; }));
        QVERIFY(win.read_out());
        QCOMPARE(win.rt_table()->rowCount(), 0);
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->dataCount(), 0);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(win.label("MAX_T_label"), QString());
        // The gauge keeps its starting value of 30.
        QCOMPARE(win.get<GaugeSpeed>("gunspeed")->value(), 30.0);
    }

    // fc shows everything in fc, the rows written before too (a workbook
    // then holds what the boxes are worked from); the limits stay in lux,
    // the unit the menu's page labels them with.
    void switching_to_fc_shows_the_readings_in_fc_and_keeps_lux_limits()
    {
        // The third and later polls all repeat 12345.
        Window win({12345, 30000, 12345});
        win.w->set_limit_slot(200, 100);   // upper, lower, in lux
        win.poll();                        // 123.45 lux: inside
        win.poll();                        // 300 lux: above
        // 300 lux is above the upper limit of 200, so it is counted once.
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("MAX_T_label"), QString("300.00lux"));

        win.get<QRadioButton>("radioButton_2")->click();
        // 30000 / 10.76 = 2788.1 hundredths, 12345 / 10.76 = 1147.3: cut.
        QCOMPARE(win.label("MAX_T_label"), QString("27.88fc"));
        QCOMPARE(win.label("MIN_T_label"), QString("11.47fc"));
        QCOMPARE(win.gauge()->value_text(), QString("27.88"));
        // 27.88 fc lies under 1831, so the gauge moves to the lowest fc band.
        QCOMPARE(gauge_range(win.gauge()), qMakePair(0.0, 1831.0));
        // The earlier graph points are converted too: point 1 becomes double(27.88f).
        QCOMPARE(win.graph()->data()->at(1)->value, double(27.88f));
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->yAxis->label(), QString("fc"));

        win.poll();   // 11.47 fc = 123.45 lux: inside the lux limits
        // The click started the alarm counts again.
        QCOMPARE(win.label("upper_count"), QString("0"));
        QTableWidget *t = win.rt_table();
        // The new row joins the two earlier rows, which now read in fc.
        QCOMPARE(t->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rig::text_at(t, r, 1) + rig::text_at(t, r, 2), (QStringList{"11.47fc", "27.88fc", "11.47fc"}[r]));
        QCOMPARE(win.label("MAX_T_label"), QString("27.88fc"));
        // (11.47 + 27.88 + 11.47) / 3 = 16.94.
        QCOMPARE(win.label("AVG_T_label"), QString("16.94fc"));
        QCOMPARE(win.label("lower_count"), QString("0"));
        // Row 1 stays red from its reading even though the click reset the counts.
        QVERIFY(window_kit::cell_red(t, 1, 1));
        QVERIFY(!window_kit::cell_red(t, 2, 1));
        QCOMPARE(win.graph()->dataCount(), 3);

        // Back to lux, clicked twice: the same readings in lux again.
        win.get<QRadioButton>("radioButton")->click();
        // Clicking the already-checked radio must not convert again, or 300 lux would be divided a
        // second time.
        win.get<QRadioButton>("radioButton")->click();
        QCOMPARE(gauge_range(win.gauge()), qMakePair(0.0, 1000.0));
        QCOMPARE(win.graph()->data()->at(1)->value, 300.0);
        // Each row from the reading it keeps, not from its fc text.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rig::text_at(t, r, 1) + rig::text_at(t, r, 2), (QStringList{"123.45lux", "300.00lux", "123.45lux"}[r]));
        QVERIFY(window_kit::cell_red(t, 1, 1));
        win.poll();
        // The statistics still span the earlier rows, so 300 lux stays the maximum.
        QCOMPARE(win.label("MAX_T_label"), QString("300.00lux"));
        QCOMPARE(win.label("MIN_T_label"), QString("123.45lux"));
        QCOMPARE(win.label("lower_count"), QString("0"));
    }

    void alarms_colour_their_cells_and_sound()
    {
        testkit::SoundCounter sounds;
        // With an upper limit of 200 and a lower limit of 1: 123.45 is inside, 0.50 is below,
        // 123.45 is inside, and 300 is above.
        Window win({12345, 50, 12345, 30000});
        win.w->set_limit_slot(200, 1);
        for (int i = 0; i < 4; ++i)
            win.poll();
        QTableWidget *t = win.rt_table();
        QCOMPARE(window_kit::cell_red(t, 0, 1), false);
        QCOMPARE(window_kit::cell_red(t, 1, 1), true);
        QCOMPARE(window_kit::cell_red(t, 2, 1), false);
        QCOMPARE(window_kit::cell_red(t, 3, 1), true);
        // Only the value cell is coloured, never the time cell.
        QCOMPARE(window_kit::cell_red(t, 3, 0), false);
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("lower_count"), QString("1"));
        // Two sounds, one for each reading outside the limits.
        QCOMPARE(sounds.total(), 2);
        // The alarm box unchecked in the menu: limits back to none.
        win.w->threshold_reset();
        // Without limits, the repeated 300 lux is neither coloured nor counted.
        win.poll();
        QCOMPARE(window_kit::cell_red(t, 4, 1), false);
        QCOMPARE(win.label("upper_count"), QString("0"));
    }

    // Daylight is far above 65535 lux: no alarm without limits, and the
    // first reading is the minimum as well as the maximum.
    void daylight_is_no_alarm_without_limits()
    {
        testkit::SoundCounter sounds;
        // Readings in lux: 100000, 200000, 200000, 100000, 200000, then 200000 from then on.
        Window win({10000000, 20000000, 20000000, 10000000, 20000000});
        win.poll();
        win.poll();
        QCOMPARE(win.label("MIN_T_label"), QString("100000.00lux"));
        QCOMPARE(win.label("MAX_T_label"), QString("200000.00lux"));
        win.w->threshold_reset();   // the menu's alarm box unchecked
        win.poll();
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(sounds.total(), 0);
        for (int r = 0; r < 3; ++r)
            QVERIFY(!window_kit::cell_red(win.rt_table(), r, 1));
        // The fourth poll, 100000, is below 110000; the fifth, 200000, is above 150000.
        win.w->set_limit_slot(150000, 110000);
        win.poll();
        win.poll();
        QCOMPARE(win.label("lower_count"), QString("1"));
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(sounds.total(), 2);
        // Cleared, and again after a unit click: the next reading is both ends.
        win.get<QPushButton>("data_export_Button")->click();
        win.poll();
        // Clearing restarts the statistics, so the single reading after it is both the minimum and
        // the maximum.
        QCOMPARE(win.label("MIN_T_label"), QString("200000.00lux"));
        win.get<QRadioButton>("radioButton")->click();
        win.poll();
        QCOMPARE(win.label("MIN_T_label"), QString("200000.00lux"));
    }

    // The menu's light page sets the limits; its alarm box unchecked lifts them.
    void limits_from_the_menu()
    {
        Window win({30000});
        auto *menu = win.w->menu_part();
        menu->findChild<QCheckBox *>("T_checkBox")->setChecked(true);
        menu->findChild<QDoubleSpinBox *>("UP_alarm_data_7")->setValue(250);
        menu->findChild<QDoubleSpinBox *>("down_alarm_data_7")->setValue(10);
        // Accepting the dialog applies the checked alarm box with an upper limit of 250 lux and a
        // lower limit of 10 lux.
        menu->on_buttonBox_accepted();
        win.poll();
        QCOMPARE(win.label("upper_count"), QString("1"));
        QVERIFY(window_kit::cell_red(win.rt_table(), 0, 1));
        menu->findChild<QCheckBox *>("T_checkBox")->setChecked(false);
        menu->on_buttonBox_accepted();
        win.poll();
        QCOMPARE(win.label("upper_count"), QString("0"));
        QVERIFY(!window_kit::cell_red(win.rt_table(), 1, 1));
        // Accepting the menu twice leaves the poll interval at 1000.
        QCOMPARE(win.frame()->poll_timer()->interval(), 1000);
    }

    void clearing_empties_table_graph_and_statistics()
    {
        Window win({12345, 30000});
        win.poll();
        win.get<QPushButton>("data_export_Button")->click();
        QCOMPARE(win.rt_table()->rowCount(), 0);
        QCOMPARE(win.graph()->dataCount(), 0);
        // Clearing also resets rt_start_time to zero.
        QCOMPARE(win.frame()->rt_start_time, 0u);
        win.poll();
        // The pre-clear 123.45 is forgotten: the second count, 300 lux, is the new minimum.
        QCOMPARE(win.label("MIN_T_label"), QString("300.00lux"));
    }

    void printed_table_and_picture()
    {
        Window win({12345, 100000});
        // 1000.00 lux is above the upper limit of 500, so its row prints on red and the 123.45 row
        // does not.
        win.w->set_limit_slot(500, 1);
        win.poll();
        win.poll();
        const QString pdf = win.dir.file("table.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { win.w->Printf_table_Slot(); }, pdf));
        const QString text = window_kit::pdf_text(pdf);
        QVERIFY2(text.contains("KQ263 datasheet"), qPrintable(text));
        QVERIFY(text.contains("light value"));
        QVERIFY(text.contains("123.45"));
        QVERIFY(text.contains("1000.00"));
        // "lux" appears once per row's unit cell: two rows give two.
        QCOMPARE(text.count("lux"), 2);
        QVERIFY(window_kit::pdf_word_on_red(pdf, "1000.00"));
        QVERIFY(!window_kit::pdf_word_on_red(pdf, "123.45"));

        const QString picture = win.dir.file("graph.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { win.w->Printf_BMP_Slot(); }, picture));
        QCOMPARE(window_kit::pdf_image_count(picture), 1);

        // The save dialog is given the base name "graph" in the scratch directory, and the bitmap
        // is read back from graph.bmp.
        rig::SaveNames names(win.dir.file("graph"));
        win.w->SAVE_BMP_Slot();
        const QImage image(win.dir.file("graph.bmp"));
        // The saved picture has the plot widget's pixel size.
        QCOMPARE(image.size(), win.get<QWidget>("plotwidget")->size());
    }

    void chinese_texts_and_the_language_notice()
    {
        rig::Boxes boxes;
        // Chinese is chosen through the window's settings before it is built.
        Window win({12345}, {{"Language", "CH"}});
        QCOMPARE(win.get<QPushButton>("start_button")->text(), QString("开始"));
        QCOMPARE(win.get<QPushButton>("data_export_Button")->text(), QString("数据清除"));
        QCOMPARE(win.get<QCheckBox>("USART_Check")->text(), QString("串口调试"));
        QCOMPARE(win.rt_table()->horizontalHeaderItem(1)->text(), QString("照度值"));
        QCOMPARE(win.label("label"), QString("超上限"));
        QCOMPARE(win.w->debug_window()->findChild<QPushButton *>("PortOpen_btn")->text(), QString("打开"));
        win.poll();
        // The unit cell reads "lux" in either language.
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), QString("lux"));
        // The language button shows one notice and switches the texts to English at once.
        QTest::mouseClick(win.get<QToolButton>("language_Button"), Qt::LeftButton);
        QVERIFY(testkit::wait_until([&] { return boxes.count() == 1; }));
        QCOMPARE(boxes.texts(), QStringList{"info|Need to restart the software after changing the language!"});
        QCOMPARE(win.get<QPushButton>("start_button")->text(), QString("Start"));
        QCOMPARE(win.rt_table()->horizontalHeaderItem(1)->text(), QString("light value"));
    }

    // The serial debug window on a pseudo-terminal: the check box shows it
    // and lists the ports, readings go out as four bytes, unchecking closes
    // the port.
    void readings_reach_the_debug_port()
    {
        serialsim::SerialThermometer far;
        QVERIFY(far.ok());
        // The far end sends nothing back, so it only collects what the window writes.
        far.set_silent(true);
        far.install_port_list();
        // Counts in order: 123.45, 123.45, 1000.00 and 123.45 lux, the last repeating.
        Window win({12345, 12345, 100000, 12345});
        USART_DEBUG *debug = win.w->debug_window();
        auto *check = win.get<QCheckBox>("USART_Check");
        auto *ports = debug->findChild<QComboBox *>("Port_Combo");
        auto *button = debug->findChild<QPushButton *>("PortOpen_btn");

        win.poll();   // no port yet: shown, counted, not written
        QVERIFY(far.received().isEmpty());

        check->click();
        QVERIFY(debug->isVisible());
        check->click();
        QVERIFY(!debug->isVisible());
        check->click();
        // Showing the debug window again does not list the port twice.
        QCOMPARE(ports->count(), 1);   // listed once, however often shown
        QCOMPARE(ports->currentText(), far.port_name());
        button->click();
        QCOMPARE(button->text(), QString("close"));
        QVERIFY(debug->port_open());

        win.poll();
        QVERIFY(testkit::wait_until([&] { return far.received().size() >= 4; }));
        // 123.45 lux goes out as the integer 123 in four little-endian bytes.
        QCOMPARE(hex(far.received()), QByteArray("7b 00 00 00"));
        far.clear_received();

        // Hidden by its own title-bar button: the port stays open.
        debug->close();
        // Closing the window itself leaves the check box checked and the port open.
        QVERIFY(check->isChecked());
        win.poll();
        QVERIFY(testkit::wait_until([&] { return far.received().size() >= 4; }));
        // 1000 = 0x03e8, written low byte first.
        QCOMPARE(hex(far.received()), QByteArray("e8 03 00 00"));
        far.clear_received();

        win.get<QRadioButton>("radioButton_2")->click();
        win.poll();
        QVERIFY(testkit::wait_until([&] { return far.received().size() >= 4; }));
        // The value sent follows the shown unit: 123.45 lux is 11.47 fc, sent as 11 = 0x0b.
        QCOMPARE(hex(far.received()), QByteArray("0b 00 00 00"));   // 11.47 fc
        far.clear_received();

        check->click();   // unchecked: port closed, window hidden
        QVERIFY(!debug->isVisible());
        QVERIFY(!debug->port_open());
        QCOMPARE(button->text(), QString("open"));
        win.poll();
        // Allows time for any stray write to arrive before checking that none came.
        QTest::qWait(200);
        QVERIFY(far.received().isEmpty());
    }
};

// Creates the application object the windows need and runs every private slot.
QTEST_MAIN(tst_kq263_window)
#include "tst_kq263_window.moc"
