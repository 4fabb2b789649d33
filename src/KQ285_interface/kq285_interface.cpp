/*
 * Runs the KQ285 decibel window on a shared frame::ModelFrame, tracking a weighting mode (0 to 2,
 * one radio each) and a temperature unit for the second dial. get_rt_data decodes a real-time
 * answer, follows the instrument's weighting in the radios, and passes the level to the table, the
 * graph, the dials and statistics channel 0. get_save_data does the same for stored records on
 * channel 1, then gives the frame the radios and show_weighting to settle which mode is shown.
 * show_weighting switches both graphs and their statistics to one mode. Clearing goes through
 * CLEAN_DATA, which can also send a command to the instrument.
 */
#include "KQ285_interface/kq285_interface.h"
#include "ui_kq285_interface.h"

#include "KQ285_interface/kq285_words.h"
#include "clean_data/clean_data.h"
#include "frame/decimal.h"
#include "frame/hid_window.h"
#include "frame/model_frame.h"
#include "frame/series.h"
#include "menu_dialog/menu_dialog.h"
#include "frame/hid_link.h"
#include "usb_help/hid_interdace.h"

#include <QButtonGroup>
#include <QDebug>

KQ285_INTERFACE::KQ285_INTERFACE(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::KQ285_INTERFACE)
{
    ui->setupUi(this);

    frame::Config config;
    config.model_title = QStringLiteral("KQ285");
    config.style_whole_application = true;
    config.notice_title = "Note";
    config.preview_bmp_slot = SLOT(KQ285_preview_BMP(QPrinter*));
    config.preview_table_slot = SLOT(KQ285_preview_table(QPrinter*));
    frame::Hooks hooks;
    hooks.retranslate = [this] { ui->retranslateUi(this); };
    hooks.send_command = [this](int cmd) { emit HID_write_cmd(cmd); };
    // Only the statistics need resetting, because stored points are keyed by their time and not by
    // a counter.
    hooks.clear_model = [this] { statistics.reset_all(); };
    hooks.page_shown = [this] { show_page_statistics(); };
    frame = new frame::ModelFrame(this, config, hooks);
    frame->base_init();

    // The group gives the temperature radios ids 0 (℃) and 1 (℉), which onRadioClickSlot reads
    // through checkedId.
    unit_group = new QButtonGroup(this);
    unit_group->addButton(ui->radioButton_4, 0);
    unit_group->addButton(ui->radioButton_5, 1);

    link = frame::make_hid_link(this, 4);
    // The link's no-data report reaches frame->no_data_received through hide_widget.
    connect(link, &HID_INTERDACE::not_get_any_data, this, &KQ285_INTERFACE::hide_widget);
    link->start(QThread::InheritPriority);

    // Both plots, the stored one too, get a time axis, because stored records are plotted at their
    // own time.
    KQ285_plot_widget_init(ui->RT_plot, 0, tr("DB"), QString());
    KQ285_plot_widget_init(ui->read_plot, 0, tr("DB"), QString());
    rt_data = frame->add_series(ui->RT_plot, 0);
    save_data = frame->add_series(ui->read_plot, 0);
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
    frame::ModelFrame::fit_date_column(ui->read_table_data);
    frame::ModelFrame::wrap_header(ui->RT_table_data);

    // The level dial spans 30 to 130 and starts at its bottom value, 30.
    ui->gunspeed->setValue(30);
    ui->gunspeed->setRange(130, 30);
    ui->gunspeed->setTitle(tr("Decibels:"));
    ui->gunspeed->setUnit(tr("db"));
    ui->gunspeed_2->setValue(0);
    ui->gunspeed_2->setRange(80, 0);
    ui->gunspeed_2->setTitle(tr("Temp:"));

    statistics.add_channel();   // 0: real time
    statistics.add_channel();   // 1: stored records

    // Built at its first opening: most runs never open it.
    frame->set_menu(4, [this](Menu_dialog *menu_dialog) {
        connect(menu_dialog, &Menu_dialog::send_stamp, this, &KQ285_INTERFACE::set_stamp_slot);
        connect(menu_dialog, &Menu_dialog::send_T_reset, this, &KQ285_INTERFACE::threshold_reset);
        connect(menu_dialog, QOverload<double, double>::of(&Menu_dialog::send_limit_signal), this,
                &KQ285_INTERFACE::set_limit_slot);
    });

    // temperature_unit 0, the checked radioButton_4 and the ℃ unit must agree, because
    // onRadioClickSlot converts from the unit stored here.
    temperature_unit = 0;
    ui->radioButton_4->setChecked(true);
    ui->gunspeed_2->setUnit(tr("℃"));

    // Both radios share one slot, which reads the checked radio from unit_group rather than from
    // the sender.
    connect(ui->radioButton_4, &QRadioButton::clicked, this, &KQ285_INTERFACE::onRadioClickSlot);
    connect(ui->radioButton_5, &QRadioButton::clicked, this, &KQ285_INTERFACE::onRadioClickSlot);
    clean_dialog = new CLEAN_DATA(this);   // closes with the window
    // The dialog answers with a code, and clean_data_slot uses it to decide whether the instrument
    // is told too.
    connect(clean_dialog, &CLEAN_DATA::clean_data_source, this, &KQ285_INTERFACE::clean_data_slot);
}

KQ285_INTERFACE::~KQ285_INTERFACE()
{
    delete unit_group;
    delete ui;
    delete link;
    delete clean_dialog;
}

void KQ285_INTERFACE::set_device_path(QString path)
{
    qDebug() << "set_device_path" << path;
    link->hid_connect(path);
}

// ------------------------------------------------------------------ frame

void KQ285_INTERFACE::status_reflash() { frame->status_reflash(); }
void KQ285_INTERFACE::device_status_update(int status) { frame->device_status_update(status); }
void KQ285_INTERFACE::get_rt_data_cmd_slot() { emit HID_write_cmd(1); }
void KQ285_INTERFACE::on_start_button_clicked() {}
void KQ285_INTERFACE::on_language_Button_released() { frame->language_switch(); }
void KQ285_INTERFACE::on_language_Button_clicked() {}
void KQ285_INTERFACE::on_meun_Button_clicked() { frame->run_menu(); }
Menu_dialog *KQ285_INTERFACE::menu_part() const { return frame->menu(); }
void KQ285_INTERFACE::on_File_Button_clicked() { frame->open_file_dialog(); }
void KQ285_INTERFACE::on_printing_Button_clicked() { frame->open_print_dialog(); }
void KQ285_INTERFACE::on_help_Button_clicked() { frame->open_help(); }
void KQ285_INTERFACE::on_timestamp_currentIndexChanged(int) { frame->time_span_changed(); }
void KQ285_INTERFACE::set_stamp_slot(int time_stamp) { frame->set_stamp(time_stamp); }
void KQ285_INTERFACE::threshold_reset() { statistics.reset_limit(); }
// The frame owns the wait box, so both a no-data report and the end of a reception are handed to
// it.
void KQ285_INTERFACE::hide_widget() { frame->no_data_received(); }
void KQ285_INTERFACE::receive_data_over() { frame->close_wait_box(); }
void KQ285_INTERFACE::SAVE_BMP_Slot() { frame->save_picture(); }
void KQ285_INTERFACE::SAVE_table_Slot() { frame->save_table(); }
void KQ285_INTERFACE::Printf_BMP_Slot() { frame->print_picture(); }
void KQ285_INTERFACE::Printf_table_Slot() { frame->print_table(); }
void KQ285_INTERFACE::KQ285_preview_BMP(QPrinter *printer) { frame->paint_picture(printer); }
void KQ285_INTERFACE::KQ285_preview_table(QPrinter *printer) { frame->paint_table(printer); }
void KQ285_INTERFACE::clear_all_data() { frame->clear_all_data(); }

void KQ285_INTERFACE::set_limit_slot(double first_data, double second_data)
{
    // Limits are set on channel 0 only, the real-time readings.
    statistics.set_limit(0, first_data, second_data);
}

// ------------------------------------------------------------------ graphs and rows

void KQ285_INTERFACE::KQ285_plot_widget_init(QCustomPlot *plot, int, QString name, QString)
{
    ui->polt->setCurrentIndex(0);
    frame::setup_time_plot(plot, name);
}

// A weighting is a mode: a graph shows the levels of the weighting shown,
// the others are kept for when theirs is shown. A code without a radio is
// a mode of its own (its rows name no weighting), in no graph.
bool KQ285_INTERFACE::KQ285_set_rt_data_plot(uint32_t time, double value, double weighting)
{
    // At the row's time, so that the graph and the exported workbook agree
    // whatever the PC's clock says.
    return frame::add_realtime_reading(*frame, rt_data, time, value, int(weighting));
}

bool KQ285_INTERFACE::KQ285_set_save_data_plot(uint32_t time, double value, double weighting)
{
    // The result tells whether the record went into the graph of the weighting shown;
    // get_save_data counts only those records in channel 1.
    return frame::add_stored_reading(*frame, save_data, time, value, int(weighting));
}

void KQ285_INTERFACE::show_weighting(int weighting, bool again)
{
    // If the weighting is already on view, nothing happens unless again is set, which
    // set_weighting does after resetting the statistics.
    if (weighting == rt_data->shown_mode() && !again)
        return;
    // Both series switch together, each refilling its own statistics channel, so the two pages
    // never show different weightings.
    frame::show_series_as(*frame, rt_data, weighting, nullptr, &statistics.items[0], true);
    frame::show_series_as(*frame, save_data, weighting, nullptr, &statistics.items[1], false);
    show_page_statistics();
}

void KQ285_INTERFACE::show_page_statistics()
{
    const bool stored = frame->stored_page_shown();
    // Real-time boxes carry the weighting's unit and two decimals; stored boxes carry no unit and
    // one decimal.
    frame::show_statistics(this, statistics.items[stored ? 1 : 0],
                           stored ? QString() : kq285::box_unit(rt_data->shown_mode()), false, stored ? 1 : 2);
}

void KQ285_INTERFACE::add_rt_table_row(uint time, double value, double weighting)
{
    // The hundredths the boxes are worked from, so that the workbook holds them too.
    frame::append_row(ui->RT_table_data, time, frame::rounded_text(frame::exact_reading(value, 2), 2),
                      kq285::table_unit(int(weighting)), true);
}

// Stored levels get two decimals from QString::number, not the exact decimal rounding used for
// real-time rows.
void KQ285_INTERFACE::add_read_table_row(uint time, double value, double weighting)
{
    frame::append_row(ui->read_table_data, time, QString::number(value, 'f', 2),
                      kq285::table_unit(int(weighting)), false);
}

// ------------------------------------------------------------------ answers

void KQ285_INTERFACE::get_rt_data(QQueue<quint16> queue)
{
    kq285::RealTime rt;
    // An answer that does not decode leaves the window untouched.
    if (!kq285::decode_realtime(queue, &rt))
        return;
    qDebug() << "get_rt_data";
    // Following the instrument: setChecked sends nothing back.
    if (rt.weighting <= 2) {
        // Codes above 2 have no radio, so the current radio and graph stay as they are;
        // weighting_radio accepts only 0 to 2.
        weighting_radio(rt.weighting)->setChecked(true);
        show_weighting(rt.weighting);
    }
    // The instrument's time if it sent one, otherwise the PC's; the row and the graph get the same
    // value.
    const quint32 time = frame::stamp_or_now(rt.time);
    add_rt_table_row(time, rt.level, rt.weighting);
    // shown tells whether the level went into the graph on view, and count_reading combines it
    // with the alarm result.
    const bool shown = KQ285_set_rt_data_plot(time, rt.level, rt.weighting);
    ui->gunspeed->setValue(rt.level);
    // The reading arrives in ℃ and is converted only while ℉ is selected.
    ui->gunspeed_2->setValue(temperature_unit == 1 ? kq285::to_fahrenheit(rt.celsius) : rt.celsius);
    frame::count_reading(statistics.items[0], statistics.data_update(0, rt.level), shown, rt_data,
                         ui->RT_table_data);
    frame::show_statistics(this, statistics.items[0], kq285::box_unit(rt_data->shown_mode()), true,
                           2);   // hundredths of a dB
}

void KQ285_INTERFACE::get_save_data(QQueue<quint16> queue)
{
    // An empty queue returns without closing the wait box.
    if (queue.isEmpty())
        return;
    const QVector<kq285::Stored> records = kq285::decode_stored(queue);
    if (records.isEmpty()) {
        // Words, but not one whole record: as good as no answer.
        frame->no_data_received();
        return;
    }
    for (const kq285::Stored &s : records) {
        add_read_table_row(s.time, s.level, s.weighting);
        // A record of a weighting that is not shown still gets its row but stays out of channel 1.
        if (KQ285_set_save_data_plot(s.time, s.level, s.weighting))
            statistics.data_update(1, s.level);
        // Runs after every record; the last call leaves the figures of the whole batch.
        frame::show_statistics(this, statistics.items[1], QString(), false, 1);   // tenths
    }
    // Once all rows are in, the frame picks the mode to show through the radio lookup and
    // show_weighting.
    frame->show_mode_with_records(save_data, 3, [this](int w) { return weighting_radio(w); },
                                  [this](int w) { show_weighting(w); });
    frame->close_wait_box();
    frame::finish_stored(*frame);
}

// ------------------------------------------------------------------ buttons

void KQ285_INTERFACE::on_upload_Button_clicked(bool checked)
{
    frame->upload(checked);
    // The weighting radios stay usable: they choose which weighting's
    // records the stored graph and boxes show. Until Start or Pause a
    // click sends nothing to the instrument.
    frame->end_upload_with_choice();
}

void KQ285_INTERFACE::on_start_button_clicked(bool checked)
{
    frame->start(checked);
}

void KQ285_INTERFACE::on_Pause_Button_clicked()
{
    frame->pause();
}

void KQ285_INTERFACE::on_sync_Button_clicked()
{
    emit HID_write_cmd(3);
}

void KQ285_INTERFACE::on_data_export_Button_clicked()
{
    // exec blocks until the dialog closes, and the choice comes back through clean_data_slot while
    // it is open.
    clean_dialog->exec();
}

void KQ285_INTERFACE::clean_data_slot(int cmd)
{
    // Code 0 only clears the window; any other code first emits command 6 and then clears.
    if (cmd != 0) {
        qDebug() << "HID_write_cmd(6)";
        emit HID_write_cmd(6);
    }
    clear_all_data();
}

// Radio order is weighting order, the same order weighting_radio uses.
void KQ285_INTERFACE::on_radioButton_clicked() { set_weighting(0); }
void KQ285_INTERFACE::on_radioButton_2_clicked() { set_weighting(1); }
void KQ285_INTERFACE::on_radioButton_3_clicked() { set_weighting(2); }

QRadioButton *KQ285_INTERFACE::weighting_radio(int weighting) const
{
    // Indexes the three radios directly, so the weighting must be 0 to 2.
    QRadioButton *const radios[3] = {ui->radioButton, ui->radioButton_2, ui->radioButton_3};
    return radios[weighting];
}

void KQ285_INTERFACE::set_weighting(int type)
{
    // The instrument is told only when the frame says a choice reaches it; otherwise the radio
    // only picks which records are shown.
    if (frame->choice_reaches_instrument() && type >= 0 && type <= 2)
        emit HID_write_cmd(4, type, 0);
    // Statistics are reset for any type, even one out of range; show_weighting refills them only
    // for 0 to 2.
    statistics.reset_all();
    // The statistics start again from the rows on view, as the graph
    // shows them, also for the weighting already shown.
    if (type >= 0 && type <= 2)
        show_weighting(type, true);
}

void KQ285_INTERFACE::onRadioClickSlot()
{
    // The dial's present reading is converted, so switching units keeps the temperature on
    // display.
    double v = ui->gunspeed_2->reading();
    const int old = temperature_unit;
    switch (unit_group->checkedId()) {
    case 0:
        temperature_unit = 0;
        ui->gunspeed_2->setUnit(tr("℃"));
        ui->gunspeed_2->setRange(80, 0);
        // Converted only on a real change: clicking ℃ while ℃ is already set leaves the value as
        // it is.
        if (old == 1)
            v = kq285::to_celsius(v);
        break;
    case 1:
        temperature_unit = 1;
        ui->gunspeed_2->setUnit(tr("℉"));
        // ℉ uses a range of 0 to 175, against 0 to 80 for ℃.
        ui->gunspeed_2->setRange(175, 0);
        if (old == 0)
            v = kq285::to_fahrenheit(v);
        break;
    // With no radio checked, checkedId gives -1: the dial drops to 0 and temperature_unit keeps
    // its value.
    default:
        v = 0;
        break;
    }
    ui->gunspeed_2->setValue(v);
}
