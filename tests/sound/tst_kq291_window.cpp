/*
 * Drives the KQ291 working window against a simulated HID instrument and checks both what reaches
 * the device and what the window shows. Each test builds a fresh Window, which plugs a
 * Kq291Instrument at PATH and fixes the PC clock at PC_TIME. The test then presses buttons, polls,
 * or runs the date dialog, and compares the writes recorded by hidsim with table cells, labels,
 * plots and message boxes. The class-wide TestClock puts the whole process in a non-UTC zone, and
 * the poll-timer lines use its scaled time. Message boxes are captured by rig::Boxes as
 * "title|text" strings.
 */
#include "sound_rig.h"
#include "test_clock.h"

#include "KQ291_interface/kq291_interface.h"
#include "mainwindow.h"
#include "clean_data/clean_data.h"
#include "gauge/gaugespeed.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QtTest>
#include <qcustomplot.h>

#include <ctime>

namespace {

using Block = hidsim::Kq291Instrument::Block;
const std::string PATH = "sim/kq291";
// 14:07:09 at UTC+8. This is the PC's clock for every Window, and the zone that instrument_time
// also uses, so a record's shown time depends only on the process zone.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);

struct Window : rig::WindowOn<KQ291_INTERFACE, hidsim::Kq291Instrument>
{
    // Hands the fixture the model name, a fresh simulated instrument and the fixed PC time, so
    // each test starts from the instrument's default records and level.
    Window() : WindowOn("KQ291", std::make_shared<hidsim::Kq291Instrument>(), PC_TIME) {}

    // The level word is in tenths of a dB: 523 is shown as 52.3. poll() then sends one reading
    // request and handles the answer.
    void poll_once(quint16 tenths)
    {
        inst->set_level(tenths);
        poll();
    }

    // Upload: waits for the date list, then chooses `date` (none: cancels).
    // Returns the dates offered.
    QStringList upload(const QString &date)
    {
        hidsim::clear_writes(PATH);
        get<QPushButton>("upload_Button")->setChecked(false);   // still checked by an earlier upload
        // Queued so that the click runs from the event loop and this call returns while the dialog
        // is up. A direct click into a dialog that blocks would not come back until the dialog
        // closed.
        QMetaObject::invokeMethod(get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        auto *dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>();
        if (!dialog)
            return {};
        auto *list = dialog->findChild<QListWidget *>("listWidget");
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        // An empty date cancels the dialog, so only the date-list request goes out.
        if (date.isEmpty()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return offered;
        }
        // An unknown date leaves the list's current item as it was, and OK is still pressed.
        const auto found = list->findItems(date, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        return offered;
    }
};

QString local(const QDateTime &t)
{
    // The same format the tables use, in the process zone, so expected cells follow whatever zone
    // TestClock set.
    return t.toLocalTime().toString("hh:mm:ss yyyy-MM-dd");
}

QDateTime instrument_time(int y, int mo, int d, int h, int mi, int s)
{
    // Instrument records carry a two-digit year and UTC+8 wall time. For example, (24, 3, 7, 8, 0,
    // 0) is 2024-03-07 08:00:00 +08:00.
    return QDateTime(QDate(2000 + y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, 8 * 3600);
}

}

class tst_kq291_window : public QObject
{
    Q_OBJECT
    // A zone that is not UTC under any name: the instrument's UTC+8 wall
    // time is moved into it (a UTC PC is tested by tst_kq291_zone_names).
    testkit::TestClock m_clock{0.1, "Europe/Berlin"};
private slots:
    void polling_writes_b3()
    {
        Window win;
        hidsim::clear_writes(PATH);
        win.get<QPushButton>("start_button")->click();
        // The window's own poll period before the test sets it again.
        QCOMPARE(win.frame()->poll_timer()->interval(), 1000);
        win.frame()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        // At least two "b3 00" polls must be written before pausing. Rows may still arrive after
        // the pause from answers already in flight, hence the separate wait below.
        QVERIFY(testkit::wait_until([] { return hidsim::writes(PATH).size() >= 2; }));
        win.get<QPushButton>("Pause_Button")->click();
        for (const QString &cmd : rig::written(PATH, 2))
            QCOMPARE(cmd, QString("b3 00"));
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= 2; }));
    }

    // Replugged faster than a hot-plug pass while polling: the status bar
    // shows the loss, then "connected", and rows come on by themselves.
    void replug_within_a_pass_shown_and_polling_resumes()
    {
        // A poll whose answer went to the dead handle is told lost.
        rig::Boxes boxes;
        Window win;
        // A freshly built window already reports the link in its status bar.
        QCOMPARE(win.link_text(), QString("connected"));
        win.get<QPushButton>("start_button")->click();
        win.frame()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= 1; }));
        // Unplugs and replugs the device quickly, so any answer to an outstanding poll goes to the
        // dead handle.
        hidsim::blip(PATH);
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "not connected"; }));
        // Rows counted after the loss: two more must come without pressing start again, so polling
        // resumed by itself.
        const int rows = win.rt_table()->rowCount();
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "connected"; }));
        QVERIFY(testkit::wait_until([&] { return win.rt_table()->rowCount() >= rows + 2; }));
        // Every box shown during the blip must be the lost-reading message, and no other error may
        // appear.
        for (const QString &box : boxes.texts())
            QCOMPARE(box, QString("Reading lost|The instrument did not answer a poll: its reading is lost."));
    }

    void realtime_levels_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<double>("gauge");
        QTest::addColumn<QString>("max");
        // The gauge holds a float: 52.3f widened to double is 52.29999923706055. The max label has
        // two decimals and the "dBA" suffix.
        QTest::newRow("52.3") << 523 << "52.3" << 52.29999923706055 << "52.30dBA";
        // The gauge does not go below 30 or above 130, while the table and max label show the raw
        // word scaled by a tenth.
        QTest::newRow("zero") << 0 << "0.0" << 30.0 << "0.00dBA";
        QTest::newRow("largest") << 65535 << "6553.5" << 130.0 << "6553.50dBA";
    }
    void realtime_levels()
    {
        QFETCH(int, word);
        QFETCH(QString, cell);
        QFETCH(double, gauge);
        QFETCH(QString, max);
        Window win;
        win.poll_once(quint16(word));
        QCOMPARE(rig::text_at(win.rt_table(), 0, 0), local(PC_TIME));
        QCOMPARE(rig::text_at(win.rt_table(), 0, 1), cell);
        // Table rows use "dbA" with a lower-case b, unlike the max label.
        QCOMPARE(rig::text_at(win.rt_table(), 0, 2), QString("dbA"));
        QCOMPARE(win.get<GaugeSpeed>("gunspeed")->value(), gauge);
        QCOMPARE(win.label("MAX_T_label"), max);
        QCPGraph *g = win.get<QCustomPlot>("RT_plot")->graph(0);
        QCOMPARE(g->dataCount(), 1);
        // Realtime points are keyed by the PC clock in seconds since the epoch, not by any
        // instrument time.
        QCOMPARE(g->data()->at(0)->key, double(PC_TIME.toSecsSinceEpoch()));
        // One point: the time axis is centred on it, not stretched back to 1970.
        const QCPRange x = win.get<QCustomPlot>("RT_plot")->xAxis->range();
        QVERIFY(x.contains(double(PC_TIME.toSecsSinceEpoch())));
        QVERIFY(x.size() <= 1.0);
    }

    // "1min": from the first reading until 60 s have passed, then the last
    // 60 s (each time a fiftieth of it beyond either end).
    void time_span_follows_the_pc_clock()
    {
        Window win;
        const double t0 = double(PC_TIME.toSecsSinceEpoch());
        QCustomPlot *plot = win.get<QCustomPlot>("RT_plot");
        win.poll_once(500);
        win.clock.set(PC_TIME.addSecs(30));
        win.poll_once(510);
        // After 30 s the span is 30 s and the margin is 30/50 = 0.6, giving [t0-0.6, t0+30.6].
        QCOMPARE(plot->xAxis->range().lower, t0 - 0.6);
        QCOMPARE(plot->xAxis->range().upper, t0 + 30.6);
        win.clock.set(PC_TIME.addSecs(90));
        win.poll_once(520);
        // At 90 s only the last 60 s are kept, [t0+30, t0+90], with margin 60/50 = 1.2.
        QCOMPARE(plot->xAxis->range().lower, t0 + 30 - 1.2);
        QCOMPARE(plot->xAxis->range().upper, t0 + 90 + 1.2);
        // "ALL" reframes on the last point, not on the PC clock.
        win.clock.set(PC_TIME.addSecs(500));
        // Index 5 is "ALL": the span 0..90 s gets margin 90/50 = 1.8, although the PC clock is now
        // at 500 s.
        win.get<QComboBox>("timestamp")->setCurrentIndex(5);
        QCOMPARE(plot->xAxis->range().lower, t0 - 1.8);
        QCOMPARE(plot->xAxis->range().upper, t0 + 90 + 1.8);
        // The value axis is at least 1 wide.
        QVERIFY(plot->yAxis->range().size() >= 1.0);
    }

    void alarm_above_the_upper_limit()
    {
        testkit::SoundCounter sounds;
        Window win;
        // Upper limit 100, lower 0. The reading 52.3 is inside the limits, and 6553.5 is above the
        // upper one.
        win.w->set_limit_slot(100, 0);
        win.poll_once(523);
        win.poll_once(65535);
        const QBrush red(Qt::red, Qt::SolidPattern);
        QVERIFY(win.rt_table()->item(0, 1)->background() != red);
        QCOMPARE(win.rt_table()->item(1, 1)->background(), red);
        QCOMPARE(win.label("upper_count"), QString("1"));
        QCOMPARE(win.label("lower_count"), QString("0"));
        // Exactly one high-level sound, for the single reading above the limit.
        QCOMPARE(sounds.count(DATA_STATISTICS::HIGH_SOUND), 1);
    }

    void upload_by_date()
    {
        rig::Boxes boxes;
        Window win;
        const QStringList offered = win.upload("24-03-07");
        QCOMPARE(offered, (QStringList{"24-03-05", "24-03-06", "24-03-07"}));
        // 140 samples at 2 s steps: the last is 139 × 2 = 278 s after 08:00:00, which is 08:04:38.
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() == 140; }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        // b5 and b4 fetch the date list. The third write is c4, the range request for the chosen
        // date.
        const QStringList w = rig::written(PATH, 9);
        QCOMPARE(w.at(0).left(2), QString("b5"));
        QCOMPARE(w.at(1).left(2), QString("b4"));
        // Two 4-byte big-endian block positions, first and last of the chosen date: here 0x17 to
        // 0x19.
        QCOMPARE(w.at(2), QString("c4 00 00 00 17 00 00 00 19"));
        QTableWidget *t = win.read_table();
        QCOMPARE(rig::text_at(t, 0, 0), local(instrument_time(24, 3, 7, 8, 0, 0)));
        // Stored samples are also in tenths but are shown with two decimals, so 600 becomes
        // "60.00".
        QCOMPARE(rig::text_at(t, 0, 1), QString("60.00"));
        QCOMPARE(rig::text_at(t, 0, 2), QString("dbA"));
        QCOMPARE(rig::text_at(t, 1, 0), local(instrument_time(24, 3, 7, 8, 0, 2)));
        QCOMPARE(rig::text_at(t, 139, 0), local(instrument_time(24, 3, 7, 8, 4, 38)));
        QCOMPARE(rig::text_at(t, 139, 1), QString("62.10"));
        QCOMPARE(win.label("MAX_T_label"), QString("66.00"));
        QCOMPARE(win.label("MIN_T_label"), QString("60.00"));
        QCOMPARE(win.label("upper_count"), QString("0"));
        QCOMPARE(win.get<QCustomPlot>("read_plot")->graph(0)->dataCount(), 140);
        // The stored-data plot page is shown after an upload.
        QCOMPARE(win.get<QStackedWidget>("polt")->currentIndex(), 1);
        QVERIFY(!win.get<QGroupBox>("groupBox")->isEnabled());
        QVERIFY(boxes.texts().isEmpty());
    }

    // Blocks out of time order, a date in two runs, an equal time in two blocks.
    void stored_records_in_time_order()
    {
        rig::Boxes boxes;
        Window win;
        // Block positions count from 1, so c4 asks for positions 2..5 and the first block (03-01)
        // and fourth block (03-03) take no part.
        win.inst->set_blocks({
            Block{24, 3, 1, 9, 0, 0, {100}},
            Block{24, 3, 2, 10, 0, 0, {300, 301}},   // positions 2, 3 and 5 are 24-03-02
            Block{24, 3, 2, 9, 0, 0, {200, 201}},
            Block{24, 3, 3, 9, 0, 0, {400}},
            Block{24, 3, 2, 9, 0, 2, {250}},         // the same instant as the 2nd sample above
        });
        QCOMPARE(win.upload("24-03-02"), (QStringList{"24-03-01", "24-03-02", "24-03-03"}));
        // Two records at one instant are two rows, in the order they came.
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() == 6; }));
        QCOMPARE(rig::written(PATH, 9).last(), QString("c4 00 00 00 02 00 00 00 05"));
        QTableWidget *t = win.read_table();
        const QStringList expected_times = {
            local(instrument_time(24, 3, 2, 9, 0, 0)), local(instrument_time(24, 3, 2, 9, 0, 2)),
            local(instrument_time(24, 3, 2, 9, 0, 2)), local(instrument_time(24, 3, 2, 10, 0, 0)),
            local(instrument_time(24, 3, 2, 10, 0, 2)), local(instrument_time(24, 3, 3, 9, 0, 0))};
        // Sorted by time with ties kept in arrival order. 201 (block 3, 09:00:02) comes before 250
        // (block 5, 09:00:02), and each block's samples are 2 s apart.
        const QStringList expected_values = {"20.00", "20.10", "25.00", "30.00", "30.10", "40.00"};
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(rig::text_at(t, r, 0), expected_times[r]);
            QCOMPARE(rig::text_at(t, r, 1), expected_values[r]);
        }
    }

    void upload_while_unplugged_says_so()
    {
        rig::Boxes boxes;
        Window win;
        // Pulled while idle. The upload then fails at the date-list request, with an untitled "not
        // receive date!" box and no waiting box left open.
        hidsim::unplug(PATH);
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "not connected"; }));
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); }));
        QVERIFY(!rig::waiting_box_visible());
    }

    // Unplugged while the date list is shown: the range request cannot go
    // out, and the waiting box ends with the unanswered upload's message.
    void range_request_while_unplugged_says_so()
    {
        rig::Boxes boxes;
        Window win;
        QMetaObject::invokeMethod(win.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        auto *dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>();
        QVERIFY(dialog);
        hidsim::unplug(PATH);
        QVERIFY(testkit::wait_until([&] { return win.link_text() == "not connected"; }));
        // Writes are cleared after the unplug, so the empty check below proves that the c4 range
        // request never went out.
        hidsim::clear_writes(PATH);
        auto *list = dialog->findChild<QListWidget *>("listWidget");
        list->setCurrentItem(list->item(0));
        QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                                  "click", Qt::QueuedConnection);
        QVERIFY(testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        QVERIFY(hidsim::writes(PATH).empty());
        QCOMPARE(win.read_table()->rowCount(), 0);
    }

    void cancel_and_empty_range()
    {
        rig::Boxes boxes;
        Window win;
        // The default instrument offers three dates. Cancelling must leave only the date-list
        // writes.
        QCOMPARE(win.upload(QString()).size(), 3);   // cancelled: nothing requested
        // Gives any late range request time to appear before the writes are checked.
        QTest::qWait(300);
        QCOMPARE(rig::written(PATH, 1), (QStringList{"b5", "b4"}));
        // A range the instrument has no records for.
        win.inst->set_blocks({Block{24, 3, 1, 9, 0, 0, {}}});
        QCOMPARE(win.upload("24-03-01"), QStringList{"24-03-01"});
        const bool said = testkit::wait_until([&] { return boxes.texts().contains("|not receive date!"); });
        // On failure, prints the boxes seen and the writes made, to show where the upload stopped.
        QVERIFY2(said, qPrintable(boxes.texts().join(",") + " / " + rig::written(PATH, 9).join(",")));
        QCOMPARE(win.read_table()->rowCount(), 0);
    }

    void sync_writes_the_bcd_clock()
    {
        rig::Boxes boxes;
        Window win;
        hidsim::clear_writes(PATH);
        win.get<QPushButton>("sync_Button")->click();
        // The PC time written field by field: seconds 09, minutes 07, hours 14, day 05, month 03,
        // year 24, then 00.
        QCOMPARE(rig::written(PATH, 8), (QStringList{"7c 09 07 14 05 03 24 00"}));
        QCOMPARE(boxes.texts(), (QStringList{"info|save success!"}));
        // A write that fails is not reported as a success.
        boxes.clear();
        hidsim::set_write_fails(PATH, true);
        // The writes are not cleared, so the one clock counted below is the first click's.
        win.get<QPushButton>("sync_Button")->click();
        QCOMPARE(boxes.count(), 1);
        // The failed sync shows one warning box and no success text.
        QCOMPARE(boxes.last().icon, QMessageBox::Warning);
        QVERIFY(!boxes.texts().join(",").contains("save success!"));
        QCOMPARE(rig::written(PATH, 8).size(), 1);   // only the first clock arrived
    }

    void weighting_is_fixed()
    {
        Window win;
        auto *a = win.get<QRadioButton>("radioButton");
        QVERIFY(a->isChecked());
        QVERIFY(!a->isEnabled());
        // get returns null when no such child exists: only the A-weighting button is built,
        // checked and locked.
        QVERIFY(!win.get<QRadioButton>("radioButton_2"));
    }

    void stored_export_and_print()
    {
        rig::Boxes boxes;
        Window win;
        // A limit of 55 would mark stored values above it if limits applied to them. The sheet
        // must still have no fills.
        win.w->set_limit_slot(55, 0);
        win.upload("24-03-05");
        QVERIFY(testkit::wait_until([&] { return win.read_table()->rowCount() == 600; }));
        QVERIFY(testkit::wait_until([&] { return !rig::waiting_box_visible(); }));
        const QString path = win.dir.file("stored.xlsx");
        // Answers the save-file dialog with this path, so the export runs without a user.
        rig::SaveNames names(path);
        win.w->SAVE_table_Slot();
        const QJsonObject sheet = rig::read_xlsx(path);
        rig::compare_sheet(sheet, win.read_table(), "KQ291 datasheet");
        QVERIFY(sheet["fills"].toObject().isEmpty());   // stored values are never coloured

        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(win.dir.file("stored.pdf"));
        win.w->KQ291_preview_table(&printer);
        const QString text = rig::pdf_text(win.dir.file("stored.pdf"));
        QVERIFY(text.contains("KQ291 datasheet"));
        QVERIFY(text.contains(rig::text_at(win.read_table(), 0, 0)));
        QVERIFY(text.contains("40.00"));
        QVERIFY(text.contains("46.80"));
        // One unit cell per stored row, so 600 in the PDF.
        QCOMPARE(text.count("dbA"), 600);
    }

    // The start window's dispatcher opens a working window on the device path.
    void opened_by_the_start_window()
    {
        testkit::ProgramDir dir;
        hidsim::reset();
        auto inst = std::make_shared<hidsim::Kq291Instrument>();
        hidsim::plug(hidsim::model_device("KQ291"), inst);
        MainWindow start;
        start.show();
        // The model name with its Chinese suffix and the device path select the KQ291 window.
        start.ui_init(QStringLiteral("KQ291 噪音计"), QString::fromStdString(PATH));
        KQ291_INTERFACE *w = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *k = qobject_cast<KQ291_INTERFACE *>(t))
                w = k->isVisible() ? k : w;
        QVERIFY(w);
        QVERIFY(!start.isVisible());
        bool connected = false;
        for (QLabel *l : w->statusBar()->findChildren<QLabel *>())
            connected = connected || l->text() == "connected";
        QVERIFY(connected);
        // One poll by hand. A fresh instrument answers 52.3.
        w->get_rt_data_cmd_slot();
        auto *table = w->findChild<QTableWidget *>("RT_table_data");
        QVERIFY(testkit::wait_until([&] { return table->rowCount() == 1; }));
        QCOMPARE(table->item(0, 1)->text(), QString("52.3"));
    }

    void chinese_texts()
    {
        testkit::ProgramDir dir;
        // The window reads its language from the program directory's config at construction.
        dir.write_config({{"Language", "CH"}});
        KQ291_INTERFACE w;
        QCOMPARE(w.findChild<QPushButton *>("start_button")->text(), QString("开始"));
        QCOMPARE(w.findChild<QTableWidget *>("read_table_data")->horizontalHeaderItem(1)->text(), QString("分贝值"));
    }

    void printed_picture()
    {
        Window win;
        win.poll_once(523);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(win.dir.file("picture.pdf"));
        win.w->KQ291_preview_BMP(&printer);
        // A PDF over 1000 bytes is taken to hold the picture, not just an empty page.
        QVERIFY(QFileInfo(win.dir.file("picture.pdf")).size() > 1000);
        // The picture printed is the graph area as shown, kept as rt_temp.bmp.
        QCOMPARE(QImage(win.dir.file("rt_temp.bmp")).size(), win.get<QWidget>("plotwidget")->size());
    }

    void cancelled_picture_dialog()
    {
        rig::Boxes boxes;
        Window win;
        // An empty save name acts as a cancelled file dialog. The hook is reset at once so later
        // tests get real dialogs.
        frame::ModelFrame::set_save_name_hook([](const QString &, const QString &) { return QString(); });
        win.w->SAVE_BMP_Slot();
        frame::ModelFrame::set_save_name_hook(nullptr);
        QCOMPARE(boxes.texts(), (QStringList{"show path|no file choosed"}));
    }
};

// Runs every private slot of tst_kq291_window in order, each test building its own Window.
QTEST_MAIN(tst_kq291_window)
#include "tst_kq291_window.moc"
