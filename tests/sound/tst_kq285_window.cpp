/*
 * Drives the KQ285 sound-level window against a simulated HID instrument. Each test builds a
 * Window whose GeneralInstrument answers polls from a real-time words function and uploads from a
 * stored-records function, then polls, clicks or calls slots. It then compares table cells,
 * labels, gauges, plots, message boxes and the command-4 frames the instrument received. hidsim
 * calls address the device by PATH, and PC_TIME is the PC's clock given to the window, so tests
 * can tell instrument times from PC times.
 */
#include "sound_rig.h"
#include "test_clock.h"

#include "KQ285_interface/kq285_interface.h"
#include "clean_data/clean_data.h"
#include "gauge/gaugespeed.h"
#include "general_instrument.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <climits>

namespace {

const std::string PATH = "sim/kq285";
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);

// The meter of the examples: 2020-09-13 16:59:44 UTC, 49.5 dB, C weighting, 25.12 ℃.
hidsim::Words example_words(int)
{
    return {0x5000, 0x5F5E, 4950, 1, 2512};
}

struct Window : rig::WindowOn<KQ285_INTERFACE, hidsim::GeneralInstrument>
{
    // Each Window gets a fresh instrument. By default it answers polls with example_words and
    // holds no stored records (0 frames).
    explicit Window(hidsim::GeneralInstrument::RealtimeFn rt = example_words,
                    hidsim::GeneralInstrument::StoredFn stored = nullptr, int frames = 0,
                    const QMap<QString, QString> &config = {})
        : WindowOn("KQ285", std::make_shared<hidsim::GeneralInstrument>(rt, stored, frames), PC_TIME, config)
    {
    }
    // The tests read the results right after poll_once, without waiting.
    void poll_once() { poll(); }
};

hidsim::Words stored_words(int frame)
{
    // Two records a frame: levels 655, 700+frame in tenths, weighting A/Z.
    const quint32 t = 1600000000u + quint32(frame) * 10;
    // Four words a record: level, weighting, time low, time high. Frame 0 holds 65.5 dB A at
    // 1600000000 and 70.0 dB Z at 1600000002. Frame 2's second record is 70.2 dB Z at 1600000022.
    return {655, 0, quint16(t & 0xFFFF), quint16(t >> 16),
            quint16(700 + frame), 2, quint16((t + 2) & 0xFFFF), quint16((t + 2) >> 16)};
}

}

class tst_kq285_window : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1};
private slots:
    void polling_interval_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("interval");
        // Seconds times 1000 while the product fits an int: 2147483 s gives 2147483000 ms, below
        // INT_MAX (2147483647). 2147484 s would give 2147484000, so it is held at INT_MAX.
        QTest::newRow("5 s") << 5 << 5000;
        QTest::newRow("largest the menu accepts") << 2147483 << 2147483000;
        QTest::newRow("beyond an int of milliseconds") << 2147484 << INT_MAX;
        QTest::newRow("far beyond") << 2000000000 << INT_MAX;
    }
    void polling_interval()
    {
        QFETCH(int, seconds);
        QFETCH(int, interval);
        Window win;
        win.w->set_stamp_slot(seconds);
        QCOMPARE(win.frame()->poll_timer()->interval(), interval);
        // Setting the interval does not start polling.
        QVERIFY(!win.frame()->poll_timer()->isActive());
    }

    void realtime_example_fills_table_graph_gauges()
    {
        Window win;
        win.poll_once();
        QTableWidget *t = win.rt_table();
        // The row shows the instrument's time in local time, not PC_TIME. The next compare pins
        // 0x5F5E5000 to the UTC moment the example names.
        QCOMPARE(rig::text_at(t, 0, 0),
                 QDateTime::fromSecsSinceEpoch(0x5F5E5000).toString("hh:mm:ss yyyy-MM-dd"));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(0x5F5E5000, Qt::UTC).toString(Qt::ISODate),
                 QString("2020-09-13T16:59:44Z"));
        QCOMPARE(rig::text_at(t, 0, 1), QString("49.50"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("dbC"));
        QVERIFY(win.get<QRadioButton>("radioButton_2")->isChecked());
        QCOMPARE(win.label("MAX_T_label"), QString("49.50dBC"));
        QCOMPARE(win.label("MIN_T_label"), QString("49.50dBC"));
        QCOMPARE(win.label("AVG_T_label"), QString("49.50dBC"));
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(win.get<GaugeSpeed>("gunspeed")->value(), 49.5);
        // 25.12 passed through a float, hence the trailing digits.
        QCOMPARE(win.get<GaugeSpeed>("gunspeed_2")->value(), 25.1200008392334);
        // The graph point stands at the row's time (the instrument's), not the PC's.
        QCPGraph *g = win.get<QCustomPlot>("RT_plot")->graph(0);
        QCOMPARE(g->dataCount(), 1);
        QCOMPARE(g->data()->at(0)->key, double(0x5F5E5000));
        QCOMPARE(g->data()->at(0)->value, 49.5);
        // A weighting word from the instrument moves the radio and sends nothing.
        QVERIFY(win.inst->received(4).empty());
    }

    void weighting_words_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("row_unit");
        QTest::addColumn<QString>("box");
        QTest::newRow("A") << 0 << "radioButton" << "dbA" << "50.00dBA";
        QTest::newRow("Z") << 2 << "radioButton_3" << "dbZ" << "50.00dBZ";
        // A code of no weighting is a mode of its own: no unit in its row,
        // in no weighting's graph or boxes.
        QTest::newRow("unknown") << 7 << "" << "" << "";
    }
    void weighting_words()
    {
        QFETCH(int, code);
        QFETCH(QString, radio);
        QFETCH(QString, row_unit);
        QFETCH(QString, box);
        Window win([code](int) { return hidsim::Words{1, 0, 5000, quint16(code), 0}; });
        // C is checked first so the test can see the radio move to the code's weighting.
        win.get<QRadioButton>("radioButton_2")->setChecked(true);
        win.poll_once();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), row_unit);
        QCOMPARE(win.label("MAX_T_label"), box);
        const QString checked = radio.isEmpty() ? QString("radioButton_2") : radio;
        QVERIFY(win.get<QRadioButton>(checked.toLatin1().constData())->isChecked());
        QVERIFY(win.inst->received(4).empty());
    }

    void time_stamps_past_2038()
    {
        // Time words 0x0010 and 0x8000 give 0x80000010 = 2147483664 s, 16 s past 2^31 (03:14:08
        // UTC). The time must therefore be read as unsigned 32 bits.
        Window win([](int) { return hidsim::Words{0x0010, 0x8000, 5000, 0, 0}; });
        win.poll_once();
        QCOMPARE(rig::text_at(win.rt_table(), 0, 0),
                 QDateTime(QDate(2038, 1, 19), QTime(3, 14, 24), Qt::UTC).toLocalTime().toString("hh:mm:ss yyyy-MM-dd"));
    }

    void short_answer_is_ignored()
    {
        // Four words, one short of a real-time answer; after a full poll and read, the table stays
        // empty.
        Window win([](int) { return hidsim::Words{1, 2, 3, 4}; });
        win.w->get_rt_data_cmd_slot();
        QVERIFY(testkit::wait_until([&] { return win.inst->realtime_answers() == 1; }));
        QVERIFY(win.read_out());
        QCOMPARE(win.rt_table()->rowCount(), 0);
    }

    void weighting_click_sends_command_4_and_restarts_statistics()
    {
        Window win;
        win.poll_once();
        QCOMPARE(win.frame()->poll_timer()->isActive(), false);
        win.get<QRadioButton>("radioButton_3")->click();   // Z, while paused
        const auto frames = win.inst->received(4);
        QCOMPARE(int(frames.size()), 1);
        // Command 4, length 5, weighting 2 (Z), 00, then the sum: AA+55+04+05+02+00 = 0x10A, low
        // byte 0A.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frames[0].data()), int(frames[0].size())).toHex(' '),
                 QByteArray("aa 55 04 05 02 00 0a"));
        // The boxes and the graph show the weighting clicked: no Z level yet.
        QCOMPARE(win.label("MAX_T_label"), QString());
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->dataCount(), 0);
        win.poll_once();
        QCOMPARE(win.frame()->poll_timer()->isActive(), false);
        // The instrument still answers C, so the next poll adds a second row and the boxes show C
        // again.
        QCOMPARE(win.rt_table()->rowCount(), 2);
        QCOMPARE(win.label("AVG_T_label"), QString("49.50dBC"));
    }

    void alarm_colours_only_its_cell()
    {
        testkit::SoundCounter sounds;
        int n = 0;
        // Only the second poll answers 9000 (90.00 dB), above the limit of 80. Polls one and three
        // give 50.00 dB, so one cell turns red, the counter reads 1 and one sound plays.
        Window win([&n](int) { return hidsim::Words{1, 0, quint16(n++ == 1 ? 9000 : 5000), 0, 0}; });
        win.w->set_limit_slot(80, 10);
        win.poll_once();
        win.poll_once();
        win.poll_once();
        const QBrush red(Qt::red, Qt::SolidPattern);
        QVERIFY(win.rt_table()->item(0, 1)->background() != red);
        QCOMPARE(win.rt_table()->item(1, 1)->background(), red);
        QVERIFY(win.rt_table()->item(2, 1)->background() != red);
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(sounds.total(), 1);
    }

    void temperature_units_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<double>("gauge");
        QTest::newRow("25.12 ℃") << 2512 << false << 25.1200008392334;
        // 25.12 × 1.8 + 32 = 77.216, with float error.
        QTest::newRow("25.12 ℃ in ℉") << 2512 << true << 77.21600031280514;
        // 0xFF38 read as signed is -200, which is -2.00 ℃; the gauge shows no value below 0.
        QTest::newRow("-2 ℃ held at 0") << 0xFF38 << false << 0.0;
    }
    void temperature_units()
    {
        QFETCH(int, word);
        QFETCH(bool, fahrenheit);
        QFETCH(double, gauge);
        Window win([word](int) { return hidsim::Words{1, 0, 5000, 0, quint16(word)}; });
        if (fahrenheit)
            win.get<QRadioButton>("radioButton_5")->click();
        win.poll_once();
        QCOMPARE(win.get<GaugeSpeed>("gunspeed_2")->value(), gauge);
        QCOMPARE(win.rt_table()->columnCount(), 3);   // the temperature is on the gauge only
    }

    void temperature_switch_converts_the_gauge()
    {
        Window win;
        auto *gauge = win.get<GaugeSpeed>("gunspeed_2");
        gauge->setValue(30.0);
        win.get<QRadioButton>("radioButton_5")->click();
        // 30 ℃ × 1.8 + 32 = 86 ℉, with float error. A second click on ℉ must not convert again,
        // and ℃ brings back 30.
        QCOMPARE(gauge->value(), 85.99999856948853);
        win.get<QRadioButton>("radioButton_5")->click();
        QCOMPARE(gauge->value(), 85.99999856948853);
        win.get<QRadioButton>("radioButton_4")->click();
        QCOMPARE(gauge->value(), 30.0);
        QVERIFY(win.inst->received(4).empty());
    }

    void upload_tabulates_stored_records()
    {
        rig::Boxes boxes;
        Window win(example_words, stored_words, 3);
        // The click is queued so it runs inside wait_until's event loop; a modal wait opened by
        // the upload then cannot block the test itself.
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        // 3 frames of 2 records each give 6 rows.
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() == 6; }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        QTableWidget *t = win.read_table();
        QCOMPARE(rig::text_at(t, 0, 0), QDateTime::fromSecsSinceEpoch(1600000000).toString("hh:mm:ss yyyy-MM-dd"));
        QCOMPARE(rig::text_at(t, 0, 1), QString("65.50"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("dbA"));
        QCOMPARE(rig::text_at(t, 5, 1), QString("70.20"));
        QCOMPARE(rig::text_at(t, 5, 2), QString("dbZ"));
        QCOMPARE(rig::text_at(t, 5, 0), QDateTime::fromSecsSinceEpoch(1600000022).toString("hh:mm:ss yyyy-MM-dd"));
        // The table lists every record; graph and boxes those of the
        // weighting shown (A): a level in dBZ is not one in dBA.
        QCOMPARE(win.label("MAX_T_label"), QString("65.50"));
        QCOMPARE(win.label("MIN_T_label"), QString("65.50"));
        QCustomPlot *plot = win.get<QCustomPlot>("read_plot");
        // Only the three A records (65.5 dB each) are plotted.
        QCOMPARE(plot->graph(0)->dataCount(), 3);
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 1);
        QVERIFY(boxes.texts().isEmpty());
        // The Z records are shown by their radio, without asking the
        // instrument anything.
        auto *z = win.get<QRadioButton>("radioButton_3");
        QVERIFY(z->isEnabled() && z->isVisibleTo(win.w));
        z->click();
        QCOMPARE(plot->graph(0)->dataCount(), 3);
        QCOMPARE(plot->graph(0)->data()->at(2)->value, double(70.2f));
        QCOMPARE(win.label("MAX_T_label"), QString("70.20"));
        // The Z records are 70.0, 70.1 and 70.2 dB, giving max 70.20, min 70.00 and average 70.10.
        QCOMPARE(win.label("MIN_T_label"), QString("70.00"));
        QCOMPARE(win.label("AVG_T_label"), QString("70.10"));
        QVERIFY(win.inst->received(4).empty());
        QCOMPARE(win.read_table()->rowCount(), 6);
    }

    // Records of a weighting other than the one on view only: the upload
    // shows theirs, with its radio checked, not an empty graph beside rows.
    void upload_of_another_weighting_shows_it()
    {
        rig::Boxes boxes;
        Window win(example_words, [](int frame) {
            hidsim::Words w = stored_words(frame);
            // Both records of each frame are set to code 1 (C).
            w[1] = 1;
            w[5] = 1;
            return w;
        }, 3);
        QVERIFY(!win.get<QRadioButton>("radioButton_2")->isChecked());
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() == 6; }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        QCOMPARE(rig::text_at(win.read_table(), 0, 2), QString("dbC"));
        QVERIFY(win.get<QRadioButton>("radioButton_2")->isChecked());
        QVERIFY(win.get<QRadioButton>("radioButton_2")->isEnabled());
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 6);
        QCOMPARE(win.label("MAX_T_label"), QString("70.20"));
        QCOMPARE(win.label("MIN_T_label"), QString("65.50"));
        // Levels 65.5, 70.0, 65.5, 70.1, 65.5 and 70.2 sum to 406.8, and 406.8 / 6 = 67.80.
        QCOMPARE(win.label("AVG_T_label"), QString("67.80"));
        QVERIFY(win.inst->received(4).empty());
        QVERIFY(boxes.texts().isEmpty());
    }

    // Clicking the weighting on view keeps the statistics of its rows, as
    // the graph keeps its points.
    void clicking_the_weighting_on_view_keeps_its_statistics()
    {
        Window win([](int n) {
            const quint16 levels[] = {5500, 6010, 5800};
            // Weighting 0 (A), with levels cycling 55.00, 60.10 and 58.00 dB.
            return hidsim::Words{0x5000, 0x5F5E, levels[n % 3], 0, 2512};
        });
        for (int i = 0; i < 3; ++i)
            win.poll_once();
        QCOMPARE(win.label("MIN_T_label"), QString("55.00dBA"));
        win.get<QRadioButton>("radioButton")->click();
        QCOMPARE(win.get<QCustomPlot>("RT_plot")->graph(0)->dataCount(), 3);
        QCOMPARE(win.label("MAX_T_label"), QString("60.10dBA"));
        QCOMPARE(win.label("MIN_T_label"), QString("55.00dBA"));
        // (55.00 + 60.10 + 58.00) / 3 = 57.70.
        QCOMPARE(win.label("AVG_T_label"), QString("57.70dBA"));
        // The click on the A radio already shown still sends one command 4.
        QCOMPARE(int(win.inst->received(4).size()), 1);
        win.poll_once();   // 55.00 again
        QCOMPARE(win.label("MAX_T_label"), QString("60.10dBA"));
        // The fourth level is 55.00: 228.10 / 4 = 57.025, shown as 57.03.
        QCOMPARE(win.label("AVG_T_label"), QString("57.03dBA"));
    }

    // The instrument replugged faster than a hot-plug pass, or reads that
    // keep failing with it listed: while polling, the status bar shows the
    // loss, then "connected" again, and rows come on by themselves.
    void dead_handle_shown_and_polling_resumes_data()
    {
        QTest::addColumn<bool>("blip");
        QTest::newRow("replugged within a pass") << true;
        QTest::newRow("reads keep failing") << false;
    }
    void dead_handle_shown_and_polling_resumes()
    {
        QFETCH(bool, blip);
        // A poll whose answer went to the dead handle is told lost.
        rig::Boxes boxes;
        Window win;
        QCOMPARE(win.link_text(), QString("connected"));
        win.get<QPushButton>("start_button")->click();
        win.frame()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= 1; }));
        if (blip)
            hidsim::blip(PATH);
        else
            hidsim::set_read_fails(PATH, true);
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "not connected"; }));
        if (!blip) {
            // Reopened twice, and the reads fail on each new handle too.
            const int opens = hidsim::open_count(PATH);
            // Waits for at least two more opens while reads still fail; the status must stay "not
            // connected".
            QVERIFY(testkit::wait_until([&] { return hidsim::open_count(PATH) >= opens + 2; }));
            QCoreApplication::processEvents();
            QCOMPARE(win.link_text(), QString("not connected"));
            hidsim::set_read_fails(PATH, false);
        }
        const int rows = win.rt_table()->rowCount();
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "connected"; }));
        // After recovery, polling alone must add at least two rows.
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= rows + 2; }));
        for (const QString &box : boxes.texts())
            QCOMPARE(box, QString("Reading lost|The instrument did not answer a poll: its reading is lost."));
    }

    void export_to_an_unwritable_place_warns()
    {
        rig::Boxes boxes;
        Window win;
        win.poll_once();
        // Both save targets lie in a directory that does not exist; each save must end in a
        // warning box.
        rig::SaveNames names("/nonexistent/dir/table.xlsx");
        win.w->SAVE_table_Slot();
        rig::SaveNames pictures("/nonexistent/dir/graph.bmp");
        win.w->SAVE_BMP_Slot();
        QVERIFY(testkit::wait_until([&] { return boxes.count() == 2; }));
        for (const testkit::BoxRecord &b : boxes.boxes())
            QCOMPARE(b.icon, QMessageBox::Warning);
    }

    // "Frequency weighting" does not fit its column in the narrow frame: the
    // header wraps it onto a second line rather than cutting it off.
    void header_texts_are_not_cut_off()
    {
        Window win;
        // At this frame size the third column is too narrow for "Frequency weighting" on one line.
        win.w->resize(1321, 787);
        QHeaderView *header = win.rt_table()->horizontalHeader();
        const auto short_by = [header] {
            const QFontMetrics fm(header->font());
            QString out;
            for (int c = 0; c < header->count(); ++c) {
                const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
                // Height each header text needs when wrapped to its section width minus 8 px; any
                // section taller than the header is listed with its shortfall.
                const QRect need = fm.boundingRect(QRect(0, 0, header->sectionSize(c) - 8, 1000),
                                                   Qt::AlignCenter | Qt::TextWordWrap, text);
                if (need.height() > header->height())
                    out += QString("%1 needs %2 px, has %3; ").arg(text).arg(need.height()).arg(header->height());
            }
            return out;
        };
        // Gives layout time to settle; the result is checked again just below, with the list as
        // the failure message.
        testkit::wait_until([&] { return short_by().isEmpty(); });
        QVERIFY2(short_by().isEmpty(), qPrintable(short_by()));
        // Confirms column 2 really is narrower than the text, so the pass above proves a wrap and
        // not just a wide enough column.
        QVERIFY(header->sectionSize(2) < QFontMetrics(header->font()).horizontalAdvance("Frequency weighting"));
    }

    void printed_table_shows_the_values()
    {
        Window win;
        win.poll_once();
        win.poll_once();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(win.dir.file("table.pdf"));
        win.w->KQ285_preview_table(&printer);
        const QString text = rig::pdf_text(win.dir.file("table.pdf"));
        QVERIFY2(text.contains("KQ285 datasheet"), qPrintable(text));
        // Two polls give two rows, so the level and the unit each appear twice.
        QCOMPARE(text.count("49.5"), 2);
        QCOMPARE(text.count("dbC"), 2);
        QVERIFY(text.contains("Frequency weighting"));
    }
};

QTEST_MAIN(tst_kq285_window)
#include "tst_kq285_window.moc"
