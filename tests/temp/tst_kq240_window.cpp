/*
 * Drives the thermometer window through its variants, checking what the real-time and stored
 * tables, graphs, statistic fields, alarms, settings file and exported workbook show for given
 * answers. Most tests open a window with no port, click Start and then Pause, and push answer
 * words straight into the link's queues through feed_rt or feed_stored, so each row comes from a
 * known input and no timer adds more. The serial tests instead open a pseudo-terminal run by
 * serialsim::SerialThermometer and wait for polls, uploads and paused frames to arrive. The unit
 * tests switch between ℃ and ℉ with the two radio buttons and compare every figure shown against
 * values worked out in integer hundredths.
 */
#include "KQ240_interface/kq240_interface.h"
#include "test_clock.h"

#include "common/app_env.h"

#include "frame/model_frame.h"
#include "import_data/import_data.h"
#include "menu_dialog/menu_dialog.h"
#include "serialsim.h"
#include "testkit.h"
#include "usart_interface/usart_interface.h"
#include "window_kit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include <atomic>

#include <memory>

using window_kit::cell_red;
using window_kit::cell_text;
using window_kit::child;
using window_kit::upload;

// Lets QTest data columns and QFETCH carry QVector<quint16>, the type of the answer words in the
// data tables.
Q_DECLARE_METATYPE(QVector<quint16>)

class tst_kq240_window : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{1.0, "UTC"};
private:
    // Recreated by init before each test function and dropped by cleanup after it, so config.ini
    // and the exported files written in one test are never seen by the next.
    std::unique_ptr<testkit::ProgramDir> m_dir;

    // The variant is chosen with get_KQ240x before any port is set, and a port is opened only when
    // one is given; the no-port tests rely on that to feed words by hand. The fixed size gives
    // every run the same room, which the date-column test measures against, and show() makes
    // layout and mouse events real.
    static std::unique_ptr<KQ240_INTERFACE> open_window(const QString &model, const QString &port = QString())
    {
        // The unique_ptr owns the window, so it closes when the test function returns, even after
        // a failed check.
        std::unique_ptr<KQ240_INTERFACE> w(new KQ240_INTERFACE);
        w->get_KQ240x(model);
        if (!port.isEmpty())
            w->set_device_path(port);
        w->resize(1350, 730);
        w->show();
        return w;
    }
    // Skips the serial line: the words are queued just as the link would queue them, then the
    // window's real-time decoder is run once on that queue.
    static void feed_rt(KQ240_INTERFACE *w, const QVector<quint16> &words)
    {
        // Each word is enqueued in order, so the first word is channel 1.
        for (quint16 x : words)
            w->link_part()->rt_list.enqueue(x);
        w->get_rt_data();
    }
    // Same as feed_rt, but through read_list and get_save_data, the path that uploaded stored
    // records take.
    static void feed_stored(KQ240_INTERFACE *w, const QVector<quint16> &words)
    {
        for (quint16 x : words)
            w->link_part()->read_list.enqueue(x);
        w->get_save_data();
    }

private slots:
    // A new directory per test, so every test function starts from its own configuration.
    void init() { m_dir.reset(new testkit::ProgramDir); }
    void cleanup() { m_dir.reset(); }

    // One real-time answer, by variant and unit: NULL only for an absent
    // channel or an invalid raw value, never for a true 0.0 ℃.
    void decodes_realtime_answers_data()
    {
        // The model string picks the variant passed to get_KQ240x; unit 1 means ℉ is clicked
        // before the answer is fed.
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QVector<quint16>>("answer");
        QTest::addColumn<QStringList>("cells");      // empty: no row
        QTest::addColumn<QVector<int>>("samples");   // per channel
        QTest::addColumn<int>("points");             // on graph 0
        // 0x00FD is 253 and 0x0101 is 257 tenths, so 25.3 and 25.7 ℃; 0x6D60 is 28000, at the
        // invalid bound; 0xFFEC read as qint16 is -20, so -2.0 ℃.
        const QVector<quint16> c_words{0x00FD, 0x0101, 0x6D60, 0xFFEC};
        QTest::newRow("C") << "KQ240" << 0 << c_words
                           << QStringList{"25.3℃", "25.7℃", "NULL", "-2.0℃"} << QVector<int>{1, 1, 0, 1} << 1;
        // The same words in ℉: 25.3 × 1.8 + 32 = 77.54 shows 77.5, 25.7 gives 78.26 and so 78.3,
        // and -2.0 gives 28.4.
        QTest::newRow("C in F") << "KQ240" << 1 << c_words
                                << QStringList{"77.5℉", "78.3℉", "NULL", "28.4℉"} << QVector<int>{1, 1, 0, 1} << 1;
        // 0x6D61 is 28001 and 0x7FFF is 32767, both past the bound, so neither is sampled; the raw
        // 0 is an actual 0.0 ℃ reading and is sampled.
        QTest::newRow("zero is a reading") << "KQ240" << 0 << QVector<quint16>{0, 0x0101, 0x6D61, 0x7FFF}
                                           << QStringList{"0.0℃", "25.7℃", "NULL", "NULL"} << QVector<int>{1, 1, 0, 0} << 1;
        // 0.0 ℃ in ℉ is exactly 32.0.
        QTest::newRow("zero in F") << "KQ240" << 1 << QVector<quint16>{0, 0x0101, 0x6D60, 0xFFEC}
                                   << QStringList{"32.0℉", "78.3℉", "NULL", "28.4℉"} << QVector<int>{1, 1, 0, 1} << 1;
        // With channel 1 invalid, graph 0 gets no point, while the other channels still add their
        // samples.
        QTest::newRow("invalid channel 1") << "KQ240" << 0 << QVector<quint16>{0x6D60, 0x0101, 0x00FD, 0x00FD}
                                           << QStringList{"NULL", "25.7℃", "25.3℃", "25.3℃"} << QVector<int>{0, 1, 1, 1} << 0;
        // This variant reads one word; its other three columns show NULL.
        QTest::newRow("A: one word") << "KQ2401" << 0 << QVector<quint16>{0x00FD}
                                     << QStringList{"25.3℃", "NULL", "NULL", "NULL"} << QVector<int>{1, 0, 0, 0} << 1;
        // Four words given to the one-channel variant: only the first is used and the queue is
        // still emptied.
        QTest::newRow("A: extra words dropped") << "KQ2401" << 0 << c_words
                                                << QStringList{"25.3℃", "NULL", "NULL", "NULL"} << QVector<int>{1, 0, 0, 0} << 1;
        QTest::newRow("B: two words") << "KQ2402" << 0 << QVector<quint16>{0x00FD, 0x0101}
                                      << QStringList{"25.3℃", "25.7℃", "NULL", "NULL"} << QVector<int>{1, 1, 0, 0} << 1;
        // Two words are needed here, so one word gives no row, no sample and no point.
        QTest::newRow("B: one word is short") << "KQ2402" << 0 << QVector<quint16>{0x00FD}
                                              << QStringList{} << QVector<int>{0, 0, 0, 0} << 0;
        // Four words are needed, and three make no row at all rather than a partial one.
        QTest::newRow("C: three words are short") << "KQ240" << 0 << QVector<quint16>{1, 2, 3}
                                                  << QStringList{} << QVector<int>{0, 0, 0, 0} << 0;
    }
    void decodes_realtime_answers()
    {
        QFETCH(QString, model);
        QFETCH(int, unit);
        QFETCH(QVector<quint16>, answer);
        QFETCH(QStringList, cells);
        QFETCH(QVector<int>, samples);
        QFETCH(int, points);
        auto w = open_window(model);
        // Pause right after Start stops the poll timer, so only the words fed below reach the
        // table.
        window_kit::click(child<QPushButton>(w.get(), "start_button"));   // sets the graphs up
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        if (unit == 1)
            window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        feed_rt(w.get(), answer);
        // The queue must be drained whether the answer was short, exact or too long.
        QVERIFY(w->link_part()->rt_list.isEmpty());
        auto *table = child<QTableWidget>(w.get(), "RT_table_data");
        // A decoded answer adds exactly one row; a short one adds none.
        QCOMPARE(table->rowCount(), cells.isEmpty() ? 0 : 1);
        for (int k = 0; k < cells.size(); ++k)
            QCOMPARE(cell_text(table, 0, k + 1), cells[k]);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(w->statistics.items[k].samples.size(), samples[k]);
        auto *plot = child<QCustomPlot>(w.get(), "RT_plot");
        QCOMPARE(plot->graph(0)->data()->size(), points);
        // One graph per channel of the variant.
        QCOMPARE(plot->graphCount(), w->channel_count());
        if (model == "KQ240" && unit == 1 && samples[0]) {
            // The statistics stay in ℃; the fields show the unit.
            QCOMPARE(w->statistics.items[0].samples[0], double(float(qint16(answer[0])) / 10.0f));
            QCOMPARE(child<QLineEdit>(w.get(), answer[0] ? "lineEdit_9" : "lineEdit_9")->text(),
                     answer[0] ? QStringLiteral("77.5℉") : QStringLiteral("32.0℉"));
        }
    }

    // Stored records: numbered from 1, one word per channel of the variant,
    // "NULL" for the channels it lacks; every raw of 28000 or more is NULL and not plotted; a record cut short
    // at the end is dropped.
    void decodes_stored_records_data()
    {
        // Each data row gives the variant, the stored words and the expected table rows and
        // graph-0 keys.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVector<quint16>>("stored");
        QTest::addColumn<QStringList>("rows");   // row texts joined by blanks
        QTest::addColumn<QVector<double>>("keys");
        // Two records of two words: 0x00FE is 254 (25.4) and 0x0102 is 258 (25.8); rows are
        // numbered 1 and 2.
        QTest::newRow("B") << "KQ2402" << QVector<quint16>{0x00FD, 0x0101, 0x00FE, 0x0102}
                           << QStringList{"1 25.3℃ 25.7℃ NULL NULL", "2 25.4℃ 25.8℃ NULL NULL"} << QVector<double>{1, 2};
        // One word per record, so four records; 28000, 28001 and 30000 are NULL and not plotted,
        // and only record 4 with its 0.0 ℃ has a point, at key 4.
        QTest::newRow("invalid raws") << "KQ2401" << QVector<quint16>{28000, 28001, 30000, 0}
                                      << QStringList{"1 NULL NULL NULL NULL", "2 NULL NULL NULL NULL",
                                                     "3 NULL NULL NULL NULL", "4 0.0℃ NULL NULL NULL"}
                                      << QVector<double>{4};
        // Six words for a four-word record make one full record (10 tenths is 1.0 ℃) and leave two
        // words that make no row.
        QTest::newRow("C cut short") << "KQ240" << QVector<quint16>{10, 20, 30, 40, 50, 60}
                                     << QStringList{"1 1.0℃ 2.0℃ 3.0℃ 4.0℃"} << QVector<double>{1};
    }
    void decodes_stored_records()
    {
        QFETCH(QString, model);
        QFETCH(QVector<quint16>, stored);
        QFETCH(QStringList, rows);
        QFETCH(QVector<double>, keys);
        auto w = open_window(model);
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        feed_stored(w.get(), stored);
        // Every column from 0 to 4 is read, hidden or not, so a variant's missing channels are
        // checked as NULL.
        auto *table = child<QTableWidget>(w.get(), "read_table_data");
        QStringList got;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << cell_text(table, r, c);
            got << cells.join(' ');
        }
        QCOMPARE(got, rows);
        QVector<double> plotted;
        auto *plot = child<QCustomPlot>(w.get(), "read_plot");
        // The graph keys are record numbers, not times, so they are compared as numbers.
        for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
            plotted << it->key;
        QCOMPARE(plotted, keys);
        // The leftover words of a cut-short record must not stay in the queue.
        QVERIFY(w->link_part()->read_list.isEmpty());
    }

    // The simulated thermometer over a pseudo-terminal: polling, pause,
    // upload with its waiting box, a late stored frame.
    void polls_and_uploads_over_the_serial_link()
    {
        // A simulated thermometer behind a pseudo-terminal; ok() is false if the terminal could
        // not be made.
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        sim.install_port_list();
        // Channel 3 sends the invalid 28000 and channel 4 sends -20 tenths.
        sim.set_channels({253, 257, 28000, -20});
        QVector<qint16> stored;
        // 40 records of four channels, 160 words; the first record's channel 4 is 230, shown as
        // 23.0 ℃ below.
        for (int i = 0; i < 40; ++i)
            stored << qint16(200 + i) << qint16(210 + i) << qint16(220 + i) << qint16(230 + i);
        // The second argument is the frame size in words, as in the frame-pause test, so 28 here
        // splits the upload into several frames.
        sim.set_stored(stored, 28);
        auto w = open_window("KQ240", sim.port_name());
        QVERIFY(w->link_part()->is_open);
        auto *label_bar = w->statusBar();
        // The window is ready only once a status-bar label reads "connected".
        QVERIFY(testkit::wait_until([&] {
            for (QLabel *l : label_bar->findChildren<QLabel *>())
                if (l->text() == QLatin1String("connected"))
                    return true;
            return false;
        }));

        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // Two rows prove the poll timer repeats, not just one first answer.
        QVERIFY(testkit::wait_until([&] { return rt->rowCount() >= 2; }));
        // Command 1 is what the simulator receives for each real-time poll.
        QVERIFY(sim.commands().contains(1));
        QCOMPARE(cell_text(rt, 0, 1), QStringLiteral("25.3℃"));
        QCOMPARE(cell_text(rt, 0, 3), QStringLiteral("NULL"));
        QCOMPARE(cell_text(rt, 0, 4), QStringLiteral("-2.0℃"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // Pause must stop the poll timer itself.
        QVERIFY(!w->frame_part()->poll_timer()->isActive());

        testkit::BoxWatcher boxes;
        // The upload runs to its end here, with its box watched; only the "Accepting" box may
        // appear.
        upload(w.get(), boxes);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Accepting"));
        // Command 2 is what the simulator receives for the upload.
        QVERIFY(sim.commands().contains(2));
        auto *read = child<QTableWidget>(w.get(), "read_table_data");
        QCOMPARE(read->rowCount(), 40);
        // Stored rows are numbered from 1, so the 40th row shows "40".
        QCOMPARE(cell_text(read, 39, 0), QStringLiteral("40"));
        QCOMPARE(cell_text(read, 0, 4), QStringLiteral("23.0℃"));
        // After an upload the "set" group box stays disabled.
        QVERIFY(!child<QWidget>(w.get(), "groupBox")->isEnabled());
        QVERIFY(!w->frame_part()->upload_waiting());

        // A stored frame after the upload has ended closes nothing and is shown.
        boxes.set_handler(nullptr);
        // A stored frame, command 2, sent unasked after the upload is done.
        sim.send_raw(serialsim::answer_frame(2, {300, 301, 302, 303}));
        // It adds a 41st row with 300 tenths, 30.0 ℃, and opens no second box.
        QVERIFY(testkit::wait_until([&] { return read->rowCount() == 41; }));
        QCOMPARE(cell_text(read, 40, 1), QStringLiteral("30.0℃"));
        QCOMPARE(boxes.count(), 1);
    }

    // A frame that stops inside for longer than the line's 500 ms silence
    // and then goes on is shown whole: a real-time answer's row, and an
    // upload of 63 records in frames of 124 words (253 bytes) whose second
    // frame stops after 100 of its bytes.
    void pause_inside_a_frame_keeps_it_data()
    {
        // stored picks the upload path; pause_ms is how long the simulator halts inside the frame.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("pause_ms");
        // Stops a real-time answer after its 7th byte.
        QTest::newRow("real-time frame, 600 ms after its 7th byte") << false << 600;
        // 253 + 100 counts past the first stored frame's 253 bytes into the second.
        QTest::newRow("stored frame 2, 600 ms after its 100th byte") << true << 600;
        // 1500 ms is three times the line's 500 ms silence.
        QTest::newRow("stored frame 2, 1500 ms after its 100th byte") << true << 1500;
    }
    void pause_inside_a_frame_keeps_it()
    {
        QFETCH(bool, stored);
        QFETCH(int, pause_ms);
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        sim.install_port_list();
        sim.set_channels({253, 257, 28000, -20});
        QVector<qint16> records;
        // 63 records are 252 words; at 124 words to a frame they come as 124, 124 and 4, so rows
        // 30 and 31 sit on both sides of the first frame's end.
        for (int i = 0; i < 63; ++i)
            records << qint16(200 + i) << qint16(300 + i) << qint16(400 + i) << qint16(500 + i);
        sim.set_stored(records, 124);
        auto w = open_window("KQ240", sim.port_name());
        QVERIFY(w->link_part()->is_open);
        testkit::BoxWatcher boxes;
        if (!stored) {
            // Set before Start, so the first poll answer is the one that pauses.
            sim.pause_next_answer(7, pause_ms);
            window_kit::click(child<QPushButton>(w.get(), "start_button"));
            // The next answers read otherwise, so the paused one's row is known.
            QVERIFY(testkit::wait_until([&] { return sim.commands().contains(1); }));
            // Changed once the first command has been seen, so rows after the paused one show 11.1
            // ℃ on channel 1.
            sim.set_channels({111, 112, 113, 114});
            auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
            // The longer timeout covers the pause inside the answer.
            QVERIFY(testkit::wait_until([&] { return rt->rowCount() >= 2; }, 10000));
            QCOMPARE(cell_text(rt, 0, 1), QStringLiteral("25.3℃"));
            QCOMPARE(cell_text(rt, 0, 4), QStringLiteral("-2.0℃"));
            QCOMPARE(cell_text(rt, 1, 1), QStringLiteral("11.1℃"));
        } else {
            sim.pause_next_answer(253 + 100, pause_ms);
            upload(w.get(), boxes);
            auto *read = child<QTableWidget>(w.get(), "read_table_data");
            QCOMPARE(read->rowCount(), 63);
            for (int row : {0, 30, 31, 62}) {
                QCOMPARE(cell_text(read, row, 0), QString::number(row + 1));
                // Record i sends 200 + i tenths on channel 1 and 500 + i on channel 4; a frame
                // that lost or shifted bytes would break this.
                QCOMPARE(cell_text(read, row, 1), QString("%1℃").arg((200 + row) / 10.0, 0, 'f', 1));
                QCOMPARE(cell_text(read, row, 4), QString("%1℃").arg((500 + row) / 10.0, 0, 'f', 1));
            }
            QCOMPARE(boxes.count(), 1);   // "Accepting" alone
        }
        // No answer was dropped as broken, though the line fell silent mid-frame.
        QCOMPARE(w->link_part()->lost_answers, 0);
    }

    // A port that goes away while polling shows "in used"; nothing breaks.
    void vanished_port_shows_in_used()
    {
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        sim.install_port_list();
        auto w = open_window("KQ240", sim.port_name());
        auto link_text = [&] {
            QStringList texts;
            for (QLabel *l : w->statusBar()->findChildren<QLabel *>())
                texts << l->text();
            return texts;
        };
        // The status bar must reach "connected" before polling starts.
        QVERIFY(testkit::wait_until([&] { return link_text().contains("connected"); }));
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        QVERIFY(testkit::wait_until([&] { return rt->rowCount() >= 1; }));
        // The loss is logged once, not at every poll after it.
        static std::atomic<int> not_open_lines{0};
        // Reset here, since a static keeps its value between runs.
        not_open_lines = 0;
        // Every message goes to this handler while it is installed; it counts lines saying the
        // serial port is not open.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            if (m.contains("serial not open"))
                ++not_open_lines;
        });
        // Removes the simulated port while the poll timer runs.
        sim.vanish();
        QVERIFY(testkit::wait_until([&] { return link_text().contains("in used"); }));
        // Rows so far, taken once the link shows "in used".
        const int rows = rt->rowCount();
        // Polling goes on into the void: five polls, sooner than the window's second.
        w->frame_part()->poll_timer()->setInterval(100);
        QTest::qWait(500);
        // The previous handler returns before the checks, so any failure is logged as usual.
        qInstallMessageHandler(previous);
        // At most one more row, from an answer already on its way when the port went.
        QVERIFY(rt->rowCount() <= rows + 1);
        // Losing the port must not stop the poll timer.
        QVERIFY(w->frame_part()->poll_timer()->isActive());
        // Five polls after the loss, yet only one "serial not open" line.
        QCOMPARE(not_open_lines.load(), 1);
    }

    // The menu's limits by channel colour alarm cells and count alarms.
    void menu_limits_colour_and_count_alarms()
    {
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // Counts every alarm sound played while it exists.
        testkit::SoundCounter sounds;
        Menu_dialog *menu = w->menu_part();
        // Checked before the limits are set, as the rest of the dialog is set with it on.
        child<QCheckBox>(menu, "T_checkBox")->setChecked(true);
        child<QDoubleSpinBox>(menu, "UP_alarm_data_1")->setValue(30);
        child<QDoubleSpinBox>(menu, "down_alarm_data_1")->setValue(0);
        for (const char *n : {"UP_alarm_data_2", "UP_alarm_data_3", "UP_alarm_data_4"})
            child<QDoubleSpinBox>(menu, n)->setValue(40);
        for (const char *n : {"down_alarm_data_2", "down_alarm_data_3", "down_alarm_data_4"})
            child<QDoubleSpinBox>(menu, n)->setValue(10);
        // Only OK applies the dialog's values to the window's statistics.
        child<QDialogButtonBox>(menu, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(w->statistics.items[0].upper_limit, 30.0);
        QCOMPARE(w->statistics.items[0].lower_limit, 0.0);
        for (int r = 1; r < 4; ++r) {
            QCOMPARE(w->statistics.items[r].upper_limit, 40.0);
            QCOMPARE(w->statistics.items[r].lower_limit, 10.0);
        }
        // 31.0 high on ch1; 9.0 low on ch2; 40.0 at the limit on ch3; invalid ch4.
        feed_rt(w.get(), {310, 90, 400, 28000});
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // 31.0 is above 30 and 9.0 below 10, so both cells are red; 40.0 equals its upper limit
        // and is not red.
        QVERIFY(cell_red(rt, 0, 1));
        QVERIFY(cell_red(rt, 0, 2));
        QVERIFY(!cell_red(rt, 0, 3));
        QVERIFY(!cell_red(rt, 0, 4));
        // One high and one low reading give two counts of 1, while lineEdit_2 stays at 0.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_6")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_2")->text(), QStringLiteral("0"));
        QCOMPARE(sounds.total(), 2);
        // A unit click starts the alarm counts again (shown from the next
        // reading); the red cells stay. Limits stay in ℃ while ℉ is shown.
        window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        // Rows already coloured keep their colour after the switch.
        QVERIFY(cell_red(rt, 0, 1));
        feed_rt(w.get(), {305, 200, 200, 200});
        // 30.5 ℃ × 1.8 + 32 = 86.9 ℉; it is red because the 30 ℃ limit is compared in ℃.
        QCOMPARE(cell_text(rt, 1, 1), QStringLiteral("86.9℉"));
        QVERIFY(cell_red(rt, 1, 1));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit")->text(), QStringLiteral("1"));
        // lineEdit_6 is back to 0: the switch reset the counts, and 20.0 ℃ is within channel 2's
        // limits.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_6")->text(), QStringLiteral("0"));
        // The stored records count and sound but colour nothing.
        feed_stored(w.get(), {500, 500, 500, 500});
        // 50.0 ℃ passes every limit, yet stored rows get no red.
        QVERIFY(!cell_red(child<QTableWidget>(w.get(), "read_table_data"), 0, 1));
        QCOMPARE(sounds.total(), 3);
    }

    // Limits typed as 25.70 / 25.30: readings of 25.7 and 25.3 ℃ are at
    // the limits (no alarm), 25.8 and 25.2 beyond them.
    void typed_limits_compare_as_the_rows_show()
    {
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        testkit::SoundCounter sounds;
        // type_limits returns an empty string when every field took its text, or else a message
        // naming what failed.
        const QString typed = window_kit::type_limits(w->menu_part(), {"UP_alarm_data_1=25.70", "down_alarm_data_1=25.30"});
        QVERIFY2(typed.isEmpty(), qPrintable(typed));
        // 25.7, 25.3, 25.8 and 25.2 ℃ on channel 1 in four rows; 28000 keeps the other channels
        // out.
        for (quint16 tenths : {257, 253, 258, 252})
            feed_rt(w.get(), {tenths, 28000, 28000, 28000});
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // A reading equal to a typed limit is no alarm, even though 25.70 and 25.7 from tenths may
        // differ as floats.
        const bool red[] = {false, false, true, true};
        for (int r = 0; r < 4; ++r)
            QVERIFY2(cell_red(rt, r, 1) == red[r], qPrintable(cell_text(rt, r, 1)));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit")->text(), QStringLiteral("1"));
        // One high and one low alarm, each counted once, with two sounds in all.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_5")->text(), QStringLiteral("1"));
        QCOMPARE(sounds.total(), 2);
    }

    // The fields are the statistics of the values the rows show: 0.7 ℃ and
    // 0.1 ℃ are the rows 33.3 ℉ and 32.2 ℉, whose mean 32.75 shows 32.8 ℉
    // (the readings' own mean, 32.72 ℉, would show 32.7).
    void fields_are_the_rows_statistics_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("real time") << false;
        QTest::newRow("stored") << true;
    }
    void fields_are_the_rows_statistics()
    {
        QFETCH(bool, stored);
        // The one-channel variant, so only the first channel's fields count.
        auto w = open_window("KQ2401");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // ℉ is shown before any reading comes in.
        window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        for (quint16 tenths : {7, 1}) {
            if (stored)
                feed_stored(w.get(), {tenths});
            else
                feed_rt(w.get(), {tenths});
        }
        auto *table = child<QTableWidget>(w.get(), stored ? "read_table_data" : "RT_table_data");
        // 0.7 ℃ gives 33.26 ℉, shown as 33.3; 0.1 ℃ gives 32.18, shown as 32.2.
        QCOMPARE(cell_text(table, 0, 1), QStringLiteral("33.3℉"));
        QCOMPARE(cell_text(table, 1, 1), QStringLiteral("32.2℉"));
        // lineEdit_9, lineEdit_13 and lineEdit_17 hold the maximum, minimum and mean, the order
        // the unit-switch test's expected list checks.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_9")->text(), QStringLiteral("33.3℉"));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_13")->text(), QStringLiteral("32.2℉"));
        // The mean of the rows, (33.3 + 32.2) / 2 = 32.75, shows 32.8.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_17")->text(), QStringLiteral("32.8℉"));
        // The graph holds the rows' values too.
        auto *plot = child<QCustomPlot>(w.get(), stored ? "read_plot" : "RT_plot");
        // The points hold the rounded row values exactly, not 33.26 and 32.18.
        QCOMPARE(plot->graph(0)->data()->at(0)->value, 33.3);
        QCOMPARE(plot->graph(0)->data()->at(1)->value, 32.2);
    }

    // Start after an upload shows the real-time page's own fields: a
    // channel with no reading there ("NULL") shows none, not the stored
    // records' figures.
    void start_after_upload_shows_the_realtime_fields()
    {
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        // Channel 1 answers live with the invalid 28000; the one stored record is 91.1 ℃ and 10.0
        // ℃.
        sim.set_channels({28000, 200});
        sim.set_stored({911, 100});
        auto w = open_window("KQ2402", sim.port_name());
        testkit::BoxWatcher boxes;
        upload(w.get(), boxes);
        QCOMPARE(child<QTableWidget>(w.get(), "read_table_data")->rowCount(), 1);
        // After the upload the fields show the stored record's figures.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_9")->text(), QStringLiteral("91.1℃"));
        // Start must empty both channels' maximum, minimum and mean fields.
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        for (const char *f : {"lineEdit_9", "lineEdit_13", "lineEdit_17", "lineEdit_10", "lineEdit_14", "lineEdit_18"})
            QVERIFY2(child<QLineEdit>(w.get(), f)->text().isEmpty(), f);
        // A faster poll so the first row comes soon.
        w->frame_part()->poll_timer()->setInterval(100);
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        QVERIFY(testkit::wait_until([&] { return rt->rowCount() >= 1; }));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // Channel 1 has only invalid readings live, so its fields stay empty instead of going back
        // to 91.1.
        QCOMPARE(cell_text(rt, 0, 1), QStringLiteral("NULL"));
        for (const char *f : {"lineEdit_9", "lineEdit_13", "lineEdit_17"})
            QVERIFY2(child<QLineEdit>(w.get(), f)->text().isEmpty(), f);
        // Channel 2's maximum comes from its live 200 tenths.
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_10")->text(), QStringLiteral("20.0℃"));
    }

    // ℃ and ℉ back and forth: new readings in the unit shown, nothing drifts.
    void unit_switch_round_trips()
    {
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // Each pass adds one row in ℃ and one in ℉, then switches back to ℃: six rows in all.
        for (int i = 0; i < 3; ++i) {
            feed_rt(w.get(), {253, 253, 253, 253});
            window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
            feed_rt(w.get(), {253, 253, 253, 253});
            window_kit::click(child<QRadioButton>(w.get(), "radioButton"));
        }
        // Every row in the unit shown, the statistics kept (in ℃).
        for (int r = 0; r < 6; ++r)
            QCOMPARE(cell_text(rt, r, 1), QStringLiteral("25.3℃"));
        // Each reading is sampled once, whatever unit was shown.
        QCOMPARE(w->statistics.items[0].samples.size(), 6);
    }

    // Averages that fall on a tie at the one decimal shown, rounded half
    // away from zero in decimal: -39.85 ℃ is -39.9 ℃, -39.75 ℃ is
    // -39.55 ℉, so -39.6 ℉ (worked out here in hundredths of the unit).
    void tie_averages_round_in_decimal_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("fahrenheit");
        for (bool stored : {false, true})
            for (bool f : {false, true})
                QTest::newRow(qPrintable(QString(stored ? "stored" : "real time") + (f ? " ℉" : " ℃")))
                    << stored << f;
    }
    void tie_averages_round_in_decimal()
    {
        QFETCH(bool, stored);
        QFETCH(bool, fahrenheit);
        // Channel 1 averages -399 and -398, -39.85 ℃; channel 2 averages -399 and -396, -39.75 ℃.
        const QVector<QVector<int>> tenths = {{-399, -399, 0, 0}, {-398, -396, 0, 0}};
        // The average of two readings in tenths, in hundredths of the unit,
        // then rounded to tenths half away from zero.
        auto average_text = [&](int k) {
            // Two readings in tenths sum to 20 times the mean in ℃.
            const int sum = tenths[0][k] + tenths[1][k];   // the average is sum / 20 ℃
            // The mean is sum / 20 ℃, so sum × 5 is it in hundredths of ℃, and sum × 0.09 + 32 in
            // ℉ is sum × 9 + 3200 hundredths; channel 2 gives -795 × 9 + 3200 = -3955.
            const int hundredths = fahrenheit ? sum * 9 + 3200 : sum * 5;
            // Integer division cuts toward zero, so adding 5 with the value's sign first gives
            // half away from zero: -3955 becomes -3960, then -396.
            const int v = (hundredths + (hundredths >= 0 ? 5 : -5)) / 10;
            // The sign is written on its own because v / 10 drops it for values between -1.0 and
            // 0, such as v = -5.
            return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(std::abs(v) / 10).arg(std::abs(v) % 10)
                   + (fahrenheit ? QStringLiteral("℉") : QStringLiteral("℃"));
        };
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        if (fahrenheit)
            window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        for (const QVector<int> &rec : tenths) {
            QVector<quint16> words;
            for (int v : rec)
                words << quint16(qint16(v));
            if (stored)
                feed_stored(w.get(), words);
            else
                feed_rt(w.get(), words);
        }
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_17")->text(), average_text(0));
        QCOMPARE(child<QLineEdit>(w.get(), "lineEdit_18")->text(), average_text(1));
    }

    // A switch while recording, on the real-time page and on the stored
    // page: table, graph and statistics all in ℉ (worked out here in
    // hundredths: c × 1.8 + 32), the exported table reopens in the viewer
    // in ℉, and back to ℃ gives the first picture.
    void unit_switch_converts_everything_shown_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("real time") << false;
        QTest::newRow("stored") << true;
    }
    void unit_switch_converts_everything_shown()
    {
        QFETCH(bool, stored);
        // Tenths of a degree per channel, two records; channel 3 sends none.
        const QVector<QVector<int>> tenths = {{253, 200, 28000, -20}, {251, 210, 28000, -40}};
        // The maximum, minimum and mean fields of channels 1, 2 and 4, in that order.
        const QStringList fields_of[3] = {{"lineEdit_9", "lineEdit_13", "lineEdit_17"},
                                          {"lineEdit_10", "lineEdit_14", "lineEdit_18"},
                                          {"lineEdit_12", "lineEdit_16", "lineEdit_20"}};
        const int channel_of[3] = {0, 1, 3};
        auto text = [](int tenth, bool f) {
            int v = tenth;
            QString unit = QStringLiteral("℃");
            if (f) {
                // tenth / 10 × 1.8 + 32 in hundredths is tenth × 18 + 3200, always even, so it
                // never ends in 5 and cannot tie; 253 gives 7754, which rounds to 775, 77.5 ℉.
                const int hundredths = tenth * 18 + 3200;   // never ends in 5: no tie
                v = (hundredths + (hundredths >= 0 ? 5 : -5)) / 10;
                unit = QStringLiteral("℉");
            }
            return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(std::abs(v) / 10).arg(std::abs(v) % 10) + unit;
        };
        auto expected = [&](bool f) {
            QStringList p;
            for (const QVector<int> &rec : tenths)
                for (int k = 0; k < 4; ++k)
                    p << (rec[k] >= 28000 ? QStringLiteral("NULL") : text(rec[k], f));
            for (int i = 0; i < 3; ++i) {
                const int k = channel_of[i], a = tenths[0][k], b = tenths[1][k];
                // The means are (253 + 251) / 2 = 252, (200 + 210) / 2 = 205 and (-20 - 40) / 2 =
                // -30, all exact, so integer division loses nothing.
                p << text(std::max(a, b), f) << text(std::min(a, b), f) << text((a + b) / 2, f);
            }
            for (int i = 0; i < 3; ++i)
                for (const QVector<int> &rec : tenths)
                    p << text(rec[channel_of[i]], f).chopped(1);
            return p;
        };
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        for (const QVector<int> &rec : tenths) {
            QVector<quint16> words;
            for (int v : rec)
                words << quint16(qint16(v));
            if (stored)
                feed_stored(w.get(), words);
            else
                feed_rt(w.get(), words);
        }
        auto *table = child<QTableWidget>(w.get(), stored ? "read_table_data" : "RT_table_data");
        auto *plot = child<QCustomPlot>(w.get(), stored ? "read_plot" : "RT_plot");
        // Everything shown as text: table cells, the nine fields, then the points of the three
        // valid graphs at one decimal.
        auto picture = [&] {
            QStringList p;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 1; c <= 4; ++c)
                    p << cell_text(table, r, c);
            for (const QStringList &fields : fields_of)
                for (const QString &f : fields)
                    p << child<QLineEdit>(w.get(), qPrintable(f))->text();
            for (int k : channel_of)
                for (auto it = plot->graph(k)->data()->constBegin(); it != plot->graph(k)->data()->constEnd(); ++it)
                    p << QString::number(it->value, 'f', 1);
            return p;
        };
        // After each switch every point must still lie inside both axis ranges.
        auto in_view = [&] {
            for (int g = 0; g < plot->graphCount(); ++g) {
                const QCPRange keys = plot->xAxis->range(), values = plot->yAxis->range();
                for (auto it = plot->graph(g)->data()->constBegin(); it != plot->graph(g)->data()->constEnd(); ++it)
                    if (!keys.contains(it->key) || !values.contains(it->value))
                        return false;
            }
            return true;
        };
        const QStringList first = picture();
        // Kept to check that coming back to ℃ restores the value axis exactly.
        const QCPRange first_values = plot->yAxis->range();
        QCOMPARE(first.join(" | "), expected(false).join(" | "));
        QVERIFY(in_view());
        window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        QCOMPARE(picture().join(" | "), expected(true).join(" | "));
        QVERIFY(in_view());

        window_kit::click(child<QRadioButton>(w.get(), "radioButton"));
        QCOMPARE(picture().join(" | "), first.join(" | "));
        QCOMPARE(plot->yAxis->range().lower, first_values.lower);
        QCOMPARE(plot->yAxis->range().upper, first_values.upper);

        // ℉ again and one more record: the table exported now reopens in
        // the viewer, in ℉ throughout.
        window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        // A record fed while ℉ is shown.
        if (stored)
            feed_stored(w.get(), {240, 240, 240, 240});
        else
            feed_rt(w.get(), {240, 240, 240, 240});
        // 240 tenths is 24.0 ℃, that is 7520 hundredths, 75.2 ℉.
        QCOMPARE(cell_text(table, 2, 1), text(240, true));
        testkit::BoxWatcher boxes;
        window_kit::SaveNames names;
        names.answer = m_dir->file("switched.xlsx");
        // Sets polt to the page under test, 1 for stored, before the export.
        child<QStackedWidget>(w.get(), "polt")->setCurrentIndex(stored ? 1 : 0);
        w->SAVE_table_Slot();
        import_data viewer(nullptr, names.answer);
        // Gives the viewer time to load the workbook.
        QTest::qWait(100);
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.last().text));   // not "Units must be the same"
        QCOMPARE(viewer.read_error(), QString());
        QCOMPARE(viewer.value_unit(), QStringLiteral("℉"));
        const QAbstractItemModel *m = viewer.findChild<QTableView *>("import_table")->model();
        QVERIFY(m);
        // The viewer must hold the same rows, and each cell the same text, as the table exported.
        QCOMPARE(m->rowCount(), table->rowCount());
        for (int r = 0; r < table->rowCount(); ++r)
            for (int k = 0; k < 4; ++k)
                QCOMPARE(m->index(r, k + 1).data().toString(), cell_text(table, r, k + 1));
    }

    // Each variant over the serial link: ℉ clicked while polling, then ℃
    // after Pause. Table, boxes, graph and workbook follow the unit shown
    // (channel 1 sends 25.3 ℃, which is 77.54 ℉).
    void unit_switch_over_the_serial_link_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("KQ240C") << "KQ240";
        QTest::newRow("KQ240A") << "KQ2401";
        QTest::newRow("KQ240B") << "KQ2402";
    }
    void unit_switch_over_the_serial_link()
    {
        QFETCH(QString, model);
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        sim.install_port_list();
        sim.set_channels({253, 257, 28000, -20});
        auto w = open_window(model, sim.port_name());
        // Its comment says what it's for; the 3600 itself is left as given.
        w->set_stamp_slot(3600);   // the readings are the test's
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // Asks for one reading directly instead of waiting for the timer, then waits for exactly
        // that row count.
        auto poll = [&](int rows) {
            w->get_rt_data_cmd_slot();
            return testkit::wait_until([&] { return rt->rowCount() == rows; });
        };
        QVERIFY(poll(1));
        QVERIFY(poll(2));
        // when goes in front of both sides of each comparison, so a failure names the stage.
        auto check = [&](const QString &text, double value, const QString &unit, const QString &when) {
            for (int r = 0; r < rt->rowCount(); ++r)
                QCOMPARE(when + cell_text(rt, r, 1), when + text + unit);
            for (const char *f : {"lineEdit_9", "lineEdit_13", "lineEdit_17"})
                QCOMPARE(when + child<QLineEdit>(w.get(), f)->text(), when + text + unit);
            QCPGraph *g = child<QCustomPlot>(w.get(), "RT_plot")->graph(0);
            // One point per row.
            QCOMPARE(g->dataCount(), rt->rowCount());
            for (int i = 0; i < g->dataCount(); ++i)
                QVERIFY2(qAbs(g->data()->at(i)->value - value) < 1e-4, qPrintable(when));
            window_kit::SaveNames names;
            names.answer = m_dir->file("unit_" + model + ".xlsx");
            w->SAVE_table_Slot();
            const QJsonObject cells = window_kit::openpyxl_dump(names.answer)["cells"].toObject();
            for (int r = 0; r < rt->rowCount(); ++r) {
                // Data rows start at workbook row 3, under the title and the headers, and channel
                // 1 is column B.
                const QJsonValue b = cells[QString("B%1").arg(r + 3)].toObject()["value"];
                QVERIFY2(qAbs(b.toDouble() - text.toDouble()) < 1e-9, qPrintable(when + b.toVariant().toString()));
                bool unit_written = false;
                // The unit may be in any column of the row, so the search holds for each variant's
                // width.
                for (auto it = cells.begin(); it != cells.end(); ++it)
                    unit_written = unit_written
                                   || (it.key().mid(1) == QString::number(r + 3)
                                       && it.value().toObject()["value"].toString() == unit);
                QVERIFY2(unit_written, qPrintable(when + "no " + unit));
            }
        };
        check("25.3", 25.3, QStringLiteral("℃"), "before: ");
        window_kit::click(child<QRadioButton>(w.get(), "radioButton_2"));
        // The point moves to the row's 77.5, not to 77.54.
        check("77.5", 77.5, QStringLiteral("℉"), "clicked: ");   // the point is the row's value
        QVERIFY(poll(3));
        check("77.5", 77.5, QStringLiteral("℉"), "polled: ");
        // Pause first, so the switch back happens with no poll running.
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        window_kit::click(child<QRadioButton>(w.get(), "radioButton"));
        check("25.3", 25.3, QStringLiteral("℃"), "back: ");
    }

    // The graph's tool tip names channel, time and value near a sample.
    void tool_tip_shows_the_sample()
    {
        // Every time read while it exists is the one given.
        testkit::FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)));
        auto w = open_window("KQ2401");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        feed_rt(w.get(), {253});
        auto *plot = child<QCustomPlot>(w.get(), "RT_plot");
        // Graph keys are seconds since the epoch.
        const double key = QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)).toSecsSinceEpoch();
        plot->xAxis->setRange(key - 30, key + 30);
        plot->replot();
        // One second right of the sample at mid-height: the tool tip still names the nearby
        // sample.
        const QPoint at(int(plot->xAxis->coordToPixel(key + 1)), plot->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The handler is called directly, so no window system cursor is needed.
        w->mouse_move(&move);
        QCOMPARE(QToolTip::text(), QStringLiteral("CH1 2024/01/01 12:00:00 Value: 25.3\n"));
    }

    // The PC's clock is read once a reading: a second that turns while the
    // reading is taken in leaves its row and its points at one time.
    void row_and_points_share_their_second()
    {
        // Each read of the clock returns a second later than the last one.
        struct TickingClock
        {
            TickingClock()
            {
                const QDateTime base(QDate(2024, 1, 1), QTime(12, 0, 0));
                auto reads = std::make_shared<qint64>(0);
                // The counter is shared, so every copy of the lambda advances the same count.
                app_env::set_clock([base, reads] { return base.addSecs((*reads)++); });
            }
            // Restores the default clock when the test ends.
            ~TickingClock() { app_env::set_clock(nullptr); }
        } clock;
        auto w = open_window("KQ2402");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        feed_rt(w.get(), {253, 254});
        auto *table = child<QTableWidget>(w.get(), "RT_table_data");
        auto *plot = child<QCustomPlot>(w.get(), "RT_plot");
        // One answer, one row and one point per channel.
        QCOMPARE(table->rowCount(), 1);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(plot->graph(k)->dataCount(), 1);
            const qint64 key = qint64(plot->graph(k)->data()->constBegin()->key);
            // The key formatted like the row's date must match it; a second clock read would put
            // the points a second later.
            QCOMPARE(QDateTime::fromSecsSinceEpoch(key).toString(QStringLiteral("hh:mm:ss yyyy-MM-dd")),
                     cell_text(table, 0, 0));
        }
    }

    // No crosshair line (along 0) and no stray text until the operator
    // points at a graph; then the pointed graph's crosshair shows.
    void crosshair_only_when_pointed()
    {
        auto w = open_window("KQ2401");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // Two stored records and two real-time readings, -2.0 and 25.3 ℃, so 0 falls inside the
        // value range.
        feed_stored(w.get(), {quint16(qint16(-20)), 253});
        feed_rt(w.get(), {quint16(qint16(-20))});
        feed_rt(w.get(), {253});
        auto *plot = child<QCustomPlot>(w.get(), "RT_plot");
        auto items_shown = [](QCustomPlot *p) {
            QStringList shown;
            for (int i = 0; i < p->itemCount(); ++i)
                if (p->item(i)->visible())
                    shown << p->item(i)->metaObject()->className();
            return shown;
        };
        // No item of either plot is visible before anything is pointed at.
        QCOMPARE(items_shown(plot), QStringList());
        QCOMPARE(items_shown(child<QCustomPlot>(w.get(), "read_plot")), QStringList());
        // A line at 0 would be inside the view, so its absence means something.
        QVERIFY(plot->yAxis->range().contains(0));
        // Renders the plot and counts the columns with a dark pixel within one pixel of y = 0;
        // more than half the width counts as a line.
        auto dark_along_zero = [&] {
            const QImage image = plot->toPixmap(plot->width(), plot->height()).toImage();
            const int y = qRound(plot->yAxis->coordToPixel(0));
            const QRect rect = plot->axisRect()->rect();
            int dark = 0;
            for (int x = rect.left() + 2; x < rect.right() - 2; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    if (qGray(image.pixel(x, y + dy)) < 80) {
                        ++dark;
                        break;
                    }
            return dark * 2 > rect.width();
        };
        auto crosshairs_shown = [](QCustomPlot *p) {
            int shown = 0;
            for (int i = 0; i < p->itemCount(); ++i)
                if (qobject_cast<QCPItemTracer *>(p->item(i)) && p->item(i)->visible())
                    ++shown;
            return shown;
        };
        QVERIFY(!dark_along_zero());
        QCOMPARE(crosshairs_shown(plot), 0);
        QCOMPARE(crosshairs_shown(child<QCustomPlot>(w.get(), "read_plot")), 0);
        // QTest::mouseMove moves the cursor, and the event sent next makes sure the plot gets a
        // move even without a real pointer.
        QTest::mouseMove(plot, plot->axisRect()->rect().center());
        QMouseEvent move(QEvent::MouseMove, plot->axisRect()->rect().center(), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        // Only the graph pointed at shows its tracer.
        QCOMPARE(crosshairs_shown(plot), 1);
    }

    // With one or two channels the date and time stand on one line of
    // their row; with four they may wrap. Every column stays in view.
    void date_column_wraps_only_when_short_of_room_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("one_line");
        QTest::newRow("A") << "KQ2401" << true;
        QTest::newRow("B") << "KQ2402" << true;
        QTest::newRow("C") << "KQ240" << false;
    }
    void date_column_wraps_only_when_short_of_room()
    {
        QFETCH(QString, model);
        QFETCH(bool, one_line);
        auto w = open_window(model);
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        feed_rt(w.get(), {253, 253, 253, 253});
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // Lets the table lay out its columns and rows before they are measured.
        QTest::qWait(50);
        const QFontMetrics fm(rt->font());
        const QString date = cell_text(rt, 0, 0);
        // "hh:mm:ss yyyy-MM-dd" is 8 + 1 + 10 = 19 characters.
        QCOMPARE(date.size(), 19);
        int used = 0;
        for (int c = 0; c < rt->columnCount(); ++c)
            if (!rt->isColumnHidden(c))
                used += rt->columnWidth(c);
        // The visible columns together fit inside the viewport, with no horizontal scrolling.
        QVERIFY2(used <= rt->viewport()->width(), qPrintable(QString("%1 > %2").arg(used).arg(rt->viewport()->width())));
        if (!one_line)
            return;
        // On one line the date column is wider than the date text.
        QVERIFY2(rt->columnWidth(0) > fm.horizontalAdvance(date),
                 qPrintable(QString("%1 px for %2 px").arg(rt->columnWidth(0)).arg(fm.horizontalAdvance(date))));
        // Not the height of a wrapped row: two lines and the margins.
        QVERIFY2(rt->rowHeight(0) < 2 * fm.lineSpacing() + 8, qPrintable(QString::number(rt->rowHeight(0))));
    }

    // Start writes start_index; the clear button empties the views and writes 0.
    void start_index_and_clearing()
    {
        auto w = open_window("KQ2402");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        auto *rt = child<QTableWidget>(w.get(), "RT_table_data");
        // The two-channel variant hides columns 3 and 4 and shows column 2.
        QVERIFY(rt->isColumnHidden(3) && rt->isColumnHidden(4) && !rt->isColumnHidden(2));
        feed_rt(w.get(), {253, 254});
        feed_rt(w.get(), {253, 254});
        // A second Start writes the number of rows so far, here 2.
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        QSettings ini(m_dir->file("config.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value("start_index").toInt(), 2);
        window_kit::click(child<QPushButton>(w.get(), "data_export_Button"));
        // Rereads the file after the window wrote it.
        ini.sync();
        QCOMPARE(ini.value("start_index").toInt(), 0);
        QCOMPARE(rt->rowCount(), 0);
        auto *plot = child<QCustomPlot>(w.get(), "RT_plot");
        QCOMPARE(plot->graphCount(), 2);
        QCOMPARE(plot->graph(0)->data()->size(), 0);
        QCOMPARE(plot->graph(1)->data()->size(), 0);
        // The second Start left polling running, and clearing leaves it so.
        QVERIFY(w->frame_part()->poll_timer()->isActive());   // clearing changes no state
    }

    // A click that unchecks Upload stops polling and sends nothing, shows no
    // box, and locks the "set" box with Start and Pause unchecked; Start frees it.
    void unchecking_upload_locks_the_set_box()
    {
        auto w = open_window("KQ240");
        auto *start = child<QPushButton>(w.get(), "start_button");
        window_kit::click(start);
        QVERIFY(w->frame_part()->poll_timer()->isActive());
        auto *up = child<QPushButton>(w.get(), "upload_Button");
        // Checked without a click, so the click below unchecks it.
        up->setChecked(true);
        testkit::BoxWatcher boxes;
        // Records any command the window emits.
        QSignalSpy sent(w.get(), &KQ240_INTERFACE::HID_command);
        window_kit::click(up);
        QVERIFY(!up->isChecked());
        // Long enough for a delayed command or box to show up.
        QTest::qWait(200);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!w->frame_part()->poll_timer()->isActive());
        QVERIFY(!child<QWidget>(w.get(), "groupBox")->isEnabled());
        QVERIFY(!start->isChecked());
        QVERIFY(!child<QPushButton>(w.get(), "Pause_Button")->isChecked());
        // Start enables the group box again and restarts polling.
        window_kit::click(start);
        QVERIFY(child<QWidget>(w.get(), "groupBox")->isEnabled());
        QVERIFY(w->frame_part()->poll_timer()->isActive());
    }

    // Opening the port: a second call reopens, a missing port is told.
    void port_opening_is_reported()
    {
        serialsim::SerialThermometer sim;
        QVERIFY(sim.ok());
        testkit::BoxWatcher boxes;
        auto w = open_window("KQ240", sim.port_name());
        // A first successful opening shows no box.
        QCOMPARE(boxes.count(), 0);
        // Opening the same port again reports a reconnection.
        w->set_device_path(sim.port_name());
        QVERIFY(boxes.wait_for(1));
        QCOMPARE(boxes.last().title, QStringLiteral("information"));
        QCOMPARE(boxes.last().text, QStringLiteral("serial re connected"));
        // A path that doesn't exist fails with an error box and leaves the link closed.
        auto w2 = open_window("KQ240", m_dir->file("no-such-port"));
        QVERIFY(boxes.wait_for(2));
        QCOMPARE(boxes.last().title, QStringLiteral("Error"));
        QCOMPARE(boxes.last().text, QStringLiteral("serial not existence or used by other"));
        QVERIFY(!w2->link_part()->is_open);
    }

    // The thermometer's workbook: numbers without units, a "Unit" column,
    // NULL as text, red alarm cells; read back by openpyxl.
    void exported_workbook_reads_back()
    {
        testkit::FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)));
        auto w = open_window("KQ240");
        window_kit::click(child<QPushButton>(w.get(), "start_button"));
        window_kit::click(child<QPushButton>(w.get(), "Pause_Button"));
        // With these limits only CH1's 23.5 is marked red; CH3's 24.1 is not, as the fills below
        // show.
        w->set_limit_slot({-100, 100, -100, 100, -100, 100, 0, 23});
        feed_rt(w.get(), {235, 28000, 241, 28000});     // 23.5 ℃ ... alarm on CH1
        feed_rt(w.get(), {28000, 28000, 28000, 28000});  // nothing valid
        window_kit::SaveNames names;
        // The file the export writes to, read back by path below.
        names.answer = m_dir->file("kq240.xlsx");
        w->SAVE_table_Slot();
        // The save dialog was offered this one file name.
        QCOMPARE(names.proposed, QStringList{"save_upload_table.xlsx"});
        const QJsonObject d = window_kit::openpyxl_dump(m_dir->file("kq240.xlsx"));
        const QJsonObject c = d.value("cells").toObject();
        auto v = [&](const char *ref) { return c.value(ref).toObject().value("value"); };
        auto type = [&](const char *ref) { return c.value(ref).toObject().value("type").toString(); };
        auto fill = [&](const char *ref) { return c.value(ref).toObject().value("rgb").toString(); };
        // Row 1 is the title and row 2 the headers, readings from row 3.
        QCOMPARE(v("A1").toString(), QStringLiteral("KQ240 datasheet"));
        const char *headers[] = {"Date", "CH1", "CH2", "CH3", "CH4", "Unit"};
        const char *refs[] = {"A2", "B2", "C2", "D2", "E2", "F2"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(v(refs[i]).toString(), QString::fromLatin1(headers[i]));
        QCOMPARE(v("A3").toString(), QStringLiteral("12:00:00 2024-01-01"));
        // "n" is a number and "s" a string: values are numbers without a unit, and NULL is text.
        QCOMPARE(type("B3"), QStringLiteral("n"));
        QCOMPARE(v("B3").toDouble(), 23.5);
        QCOMPARE(v("C3").toString(), QStringLiteral("NULL"));
        QCOMPARE(type("C3"), QStringLiteral("s"));
        QCOMPARE(v("D3").toDouble(), 24.1);
        QCOMPARE(v("F3").toString(), QStringLiteral("℃"));
        QVERIFY(!c.contains("F4"));                   // a row without readings has no unit
        QCOMPARE(fill("B3"), QStringLiteral("FFFF0000"));
        QCOMPARE(fill("D3"), QString());
        QCOMPARE(fill("C3"), QString());
        // Title, headers and two reading rows: four rows.
        QCOMPARE(d.value("rows").toInt(), 4);

        // Printing the same table to PDF.
        const QString pdf = m_dir->file("kq240.pdf");
        // Prints through the print preview into the PDF and checks that the same figures appear
        // there.
        QVERIFY(window_kit::print_preview_to_pdf([&] { w->Printf_table_Slot(); }, pdf));
        const QString text = window_kit::pdf_text(pdf);
        QVERIFY2(text.contains("KQ240 datasheet"), qPrintable(text));
        QVERIFY2(text.contains("23.5"), qPrintable(text));
        QVERIFY2(text.contains("24.1"), qPrintable(text));
        QVERIFY2(text.contains("NULL"), qPrintable(text));
    }
};

// Creates the application object main needs and runs every private slot as a test.
QTEST_MAIN(tst_kq240_window)
#include "tst_kq240_window.moc"
