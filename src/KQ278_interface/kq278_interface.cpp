/*
 * Runs the KQ278 anemometer window on a shared frame::ModelFrame, which the constructor configures
 * with hooks for retranslation, commands, clearing, page turns and workbook layout. Answer words
 * arrive as queues from the HID link. get_rt_data decodes a real-time reading, converts its speed
 * into the selected unit and feeds one table row, the time graph, both dials and statistics
 * channel 0. get_save_data decodes stored records, always in m/s, into the read table, the
 * record-numbered graph and channel 1. Most buttons only forward to the frame.
 */
#include "KQ278_interface/kq278_interface.h"
#include "ui_kq278_interface.h"

#include "KQ278_interface/kq278_words.h"
#include "frame/hid_window.h"
#include "frame/model_frame.h"
#include "frame/row_value.h"
#include "frame/series.h"
#include "menu_dialog/menu_dialog.h"
#include "save_data_index/save_data_index.h"
#include "frame/hid_link.h"
#include "usb_help/hid_interdace.h"

#include <algorithm>
#include <QDebug>

namespace {

const QString TITLE = QStringLiteral("WVT-8");

}

KQ278_INTERFACE::KQ278_INTERFACE(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::KQ278_INTERFACE)
{
    ui->setupUi(this);

    frame::Config config;
    config.model_title = TITLE;
    config.style_whole_application = true;
    config.notice_title = "info";
    config.preview_bmp_slot = SLOT(KQ278_preview_BMP(QPrinter*));
    config.preview_table_slot = SLOT(KQ278_preview_table(QPrinter*));
    frame::Hooks hooks;
    hooks.retranslate = [this] { ui->retranslateUi(this); };
    hooks.send_command = [this](int cmd) { emit HID_write_cmd(cmd); };
    // Clearing restarts the stored graph's record numbering at zero and resets both statistics
    // channels.
    hooks.clear_model = [this] {
        save_count = 0;
        statistics.reset_all();
    };
    hooks.page_shown = [this] { show_page_statistics(); };
    // Stored rows go out in the frame's plain text layout; real-time rows, whose cells join value
    // and unit, are split into a value column and a unit column.
    hooks.fill_workbook = [](workbook::Writer &w, const QTableWidget *table, bool stored) {
        if (stored)
            frame::write_text_layout(w, table, TITLE, false);
        else
            kq278::write_split_layout(w, table, TITLE);
    };
    frame = new frame::ModelFrame(this, config, hooks);
    frame->base_init();

    // The link is started only after the index dialog's connections exist, so no signal it emits
    // finds them missing.
    link = frame::make_hid_link(this, 4);
    link->set_device_name(QStringLiteral("KQ278"));
    // The record-index dialog's waiting box serves the upload.
    index_dialog = new SAVE_DATA_INDEX(this);   // closes with the window
    connect(link, &HID_INTERDACE::get_save_data_index, index_dialog, &SAVE_DATA_INDEX::get_save_data_index);
    // The record-index dialog's requests reach the link's three-argument command slot directly,
    // not through this window's signals.
    connect(index_dialog, SIGNAL(HID_write_cmd(int,int,int)), link, SLOT(HID_interface_cmd(int,int,int)));
    // When the link reports that no data came, the dialog's waiting box is hidden instead of being
    // left open.
    connect(link, &HID_INTERDACE::not_get_any_data, index_dialog, &SAVE_DATA_INDEX::hide_widget);
    link->start(QThread::InheritPriority);

    KQ278_plot_widget_init(ui->RT_plot, true, tr("speed"), QString());
    KQ278_plot_widget_init(ui->read_plot, false, tr("speed"), QString());
    rt_data = frame->add_series(ui->RT_plot, 0);
    save_data = frame->add_series(ui->read_plot, 0);
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    save_count = 0;
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
    frame::ModelFrame::fit_date_column(ui->read_table_data);
    frame::ModelFrame::wrap_header(ui->RT_table_data);

    ui->gunspeed->setValue(0);
    // The dial's top depends on the unit: it is taken for unit 0 here and again for the chosen
    // unit in set_unit.
    ui->gunspeed->setRange(kq278::gauge_max(0), 0);
    ui->gunspeed->setTitle(tr("speed:"));
    ui->gunspeed->setUnit(tr("m/s"));
    ui->gunspeed_2->setValue(0);
    // Temperature stays in ℃ whatever speed unit is chosen; set_unit never touches this dial.
    ui->gunspeed_2->setRange(80, 0);
    ui->gunspeed_2->setTitle(tr("temp:"));
    ui->gunspeed_2->setUnit(tr("℃"));

    statistics.add_channel();   // 0: real time, in the selected unit
    statistics.add_channel();   // 1: stored records, in m/s
    // Both channels use k_row_decimals, the decimals the rows are written with, so boxes and rows
    // round alike.
    statistics.set_decimals(0, kq278::k_row_decimals);
    statistics.set_decimals(1, kq278::k_row_decimals);

    // Built at its first opening: most runs never open it.
    frame->set_menu(3, [this](Menu_dialog *menu_dialog) {
        // These connections are made once, in the callback that runs when the menu dialog is first
        // built.
        connect(menu_dialog, &Menu_dialog::send_stamp, this, &KQ278_INTERFACE::set_stamp_slot);
        connect(menu_dialog, &Menu_dialog::send_T_reset, this, &KQ278_INTERFACE::threshold_reset);
        // QOverload selects the two-double overload of send_limit_signal, the one set_limit_slot
        // takes.
        connect(menu_dialog, QOverload<double, double>::of(&Menu_dialog::send_limit_signal), this,
                &KQ278_INTERFACE::set_limit_slot);
    });

    ui->sync_Button->hide();
    // Matches speed_unit 0, m/s; setChecked does not emit clicked, so set_unit is not called here.
    ui->radioButton->setChecked(true);
}

KQ278_INTERFACE::~KQ278_INTERFACE()
{
    delete ui;
    delete link;
    delete index_dialog;
}

void KQ278_INTERFACE::set_device_path(QString path)
{
    qDebug() << "set_device_path" << path;
    link->hid_connect(path);
}

// ------------------------------------------------------------------ frame

void KQ278_INTERFACE::status_reflash() { frame->status_reflash(); }
void KQ278_INTERFACE::device_status_update(int status) { frame->device_status_update(status); }
void KQ278_INTERFACE::get_rt_data_cmd_slot() { emit HID_write_cmd(1); }
void KQ278_INTERFACE::on_start_button_clicked(bool checked) { frame->start(checked); }
// Auto-connected by name next to the bool overload; being empty, it keeps one click from starting
// twice.
void KQ278_INTERFACE::on_start_button_clicked() {}
void KQ278_INTERFACE::on_Pause_Button_clicked() { frame->pause(); }
void KQ278_INTERFACE::on_language_Button_released() { frame->language_switch(); }
// Empty: the language switches on release, so one click switches it once.
void KQ278_INTERFACE::on_language_Button_clicked() {}
void KQ278_INTERFACE::on_meun_Button_clicked() { frame->run_menu(); }
Menu_dialog *KQ278_INTERFACE::menu_part() const { return frame->menu(); }
void KQ278_INTERFACE::on_File_Button_clicked() { frame->open_file_dialog(); }
void KQ278_INTERFACE::on_printing_Button_clicked() { frame->open_print_dialog(); }
void KQ278_INTERFACE::on_help_Button_clicked() { frame->open_help(); }
void KQ278_INTERFACE::on_timestamp_currentIndexChanged(int) { frame->time_span_changed(); }
void KQ278_INTERFACE::set_stamp_slot(int time_stamp) { frame->set_stamp(time_stamp); }
void KQ278_INTERFACE::threshold_reset() { statistics.reset_limit(); }
void KQ278_INTERFACE::receive_data_over() { index_dialog->close_receive_info(true); }
void KQ278_INTERFACE::SAVE_BMP_Slot() { frame->save_picture(); }
void KQ278_INTERFACE::SAVE_table_Slot() { frame->save_table(); }
void KQ278_INTERFACE::Printf_BMP_Slot() { frame->print_picture(); }
void KQ278_INTERFACE::Printf_table_Slot() { frame->print_table(); }
void KQ278_INTERFACE::KQ278_preview_BMP(QPrinter *printer) { frame->paint_picture(printer); }
void KQ278_INTERFACE::KQ278_preview_table(QPrinter *printer) { frame->paint_table(printer); }
void KQ278_INTERFACE::clear_all_data() { frame->clear_all_data(); }

void KQ278_INTERFACE::set_limit_slot(double first_data, double second_data)
{
    // Limits apply to channel 0 only; get_save_data never looks at channel 1's alarm result.
    statistics.set_limit(0, first_data, second_data);
}

// ------------------------------------------------------------------ graphs and rows

void KQ278_INTERFACE::KQ278_plot_widget_init(QCustomPlot *plot, bool time_axis, QString name, QString)
{
    // Each plot setup returns the page stack to its first page.
    ui->polt->setCurrentIndex(0);
    frame::setup_time_plot(plot, name);
    if (!time_axis) {
        // Stored records are keyed by their number, not by a time.
        plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        plot->xAxis->setSubTicks(true);
        plot->xAxis->setRange(0, 20);   // not the present minute of a time axis
    }
}

void KQ278_INTERFACE::KQ278_set_rt_data_plot(uint32_t time, double value)
{
    // Keyed by the row's time, so the time span is measured on the instrument's clock.
    frame::add_realtime_point(*frame, rt_data, time, value);
}

void KQ278_INTERFACE::KQ278_set_save_data_plot(double value)
{
    ++save_count;
    // Incremented first, so an answer's first record gets key 1 and its tenth record key 10.
    save_data->add(double(save_count), value);
    QCPGraph *graph = save_data->graph();
    if (!graph)
        return;
    // Each answer numbers its records from 1: its axis starts at 0 … 20
    // again, then grows to hold them all.
    frame::ModelFrame::set_key_range(graph->keyAxis(), 0, std::max(20, save_count));
    frame::ModelFrame::fit_values(graph->valueAxis());
}

void KQ278_INTERFACE::add_rt_table_row(uint time, const QString &speed, const QString &temperature)
{
    // The speed text comes from get_rt_data already rounded; the current unit text is appended
    // after it.
    frame::append_row(ui->RT_table_data, time, speed + unit_text, temperature + QStringLiteral("℃"), true);
}

void KQ278_INTERFACE::add_read_table_row(double speed, double temperature, uint time)
{
    // Stored speeds are in m/s whatever unit is selected; the temperature text has two decimals
    // from QString::number.
    frame::append_row(ui->read_table_data, frame::stamp_or_now(time),
                      frame::rounded_text(frame::exact_reading(speed, kq278::k_row_decimals), kq278::k_row_decimals)
                          + QStringLiteral("m/s"),
                      QString::number(temperature, 'f', 2) + QStringLiteral("℃"), false);
}

// ------------------------------------------------------------------ answers

void KQ278_INTERFACE::get_rt_data(QQueue<quint16> queue)
{
    kq278::RealTime rt;
    // An answer of fewer than four words is dropped: no row, no point, no dial change.
    if (!kq278::decode_realtime(queue, &rt))
        return;
    // Rounded in decimal: 1.15 ℃ shows 1.2, not the 1.1 of 1.1499999. The
    // row's speed is what the graph and the boxes take too.
    const frame::Exact exact = kq278::speed(rt.speed, speed_unit);
    const frame::Exact celsius = frame::exact_count(rt.celsius_hundredths, 2);
    // A single rounding to k_row_decimals gives both the row's text and the value that the graph
    // and statistics take, so all three agree.
    const frame::RowValue shown = frame::row_value(exact, kq278::k_row_decimals);
    const double speed = shown.value;
    const quint32 time = frame::stamp_or_now(rt.time);
    add_rt_table_row(time, shown.text, frame::rounded_text(celsius, 1));
    KQ278_set_rt_data_plot(time, speed);
    // The dial rounds the same exact speed to two decimals, apart from the row's three.
    ui->gunspeed->setValue(frame::rounded_value(exact, 2));
    // Only the raw hundredths of m/s are kept, so set_unit converts from the count and not from an
    // already rounded value.
    dial_speed = rt.speed;
    dial_set = true;
    ui->gunspeed_2->setValue(rt.celsius);
    // The row was appended above, so rowCount() - 1 is this reading; the alarm check has to stay
    // after add_rt_table_row.
    if (statistics.data_update(0, speed) != DATA_STATISTICS::NO_ALARM)
        frame::mark_alarm(ui->RT_table_data, ui->RT_table_data->rowCount() - 1);
    frame::show_statistics(this, statistics.items[0], unit_text, true, kq278::k_row_decimals);
}

// The boxes of the page in view: a turn of the page shows its own rows'.
void KQ278_INTERFACE::show_page_statistics()
{
    if (frame->stored_page_shown())
        frame::show_statistics(this, statistics.items[1], QStringLiteral("m/s"), false, kq278::k_row_decimals);
    else
        frame::show_statistics(this, statistics.items[0], unit_text, false, kq278::k_row_decimals);
}

void KQ278_INTERFACE::get_save_data(QQueue<quint16> queue)
{
    // An empty queue returns without closing the waiting box.
    if (queue.isEmpty())
        return;
    const QVector<kq278::Stored> records = kq278::decode_stored(queue);
    if (records.isEmpty()) {
        // Words, but not one whole record: as good as no answer.
        index_dialog->hide_widget();
        return;
    }
    // Numbering restarts for each answer, so this batch's keys begin again at 1.
    save_count = 0;
    for (const kq278::Stored &s : records) {
        qDebug() << "---- stored record";
        for (quint16 word : s.words)
            qDebug() << word;
        // Rounded once to k_row_decimals, as in real time, so the table, graph and statistics take
        // the same value.
        const double speed = frame::row_value(frame::exact_reading(s.speed, kq278::k_row_decimals),
                                              kq278::k_row_decimals).value;
        add_read_table_row(speed, s.celsius, s.time);
        KQ278_set_save_data_plot(speed);
        statistics.data_update(1, speed);
        // Runs after every record; the last call leaves the figures of the whole batch.
        frame::show_statistics(this, statistics.items[1], QStringLiteral("m/s"), false, kq278::k_row_decimals);
    }
    // The stored page is finished first, then the waiting box is closed the same way
    // receive_data_over closes it.
    frame::finish_stored(*frame);
    index_dialog->close_receive_info(true);
}

// ------------------------------------------------------------------ buttons

void KQ278_INTERFACE::on_upload_Button_clicked(bool checked)
{
    // Returns once the stored records (or the word that none came) closed the box.
    frame->upload_waiting_on(checked, [this] { index_dialog->close_receive_info(false); });
}

// Hidden: the anemometer's clock is not set from here.
void KQ278_INTERFACE::on_sync_Button_clicked()
{
    emit HID_write_cmd(3);
}

void KQ278_INTERFACE::on_data_export_Button_clicked()
{
    // In this window the export button only empties the tables, graphs and statistics; nothing is
    // written or sent.
    clear_all_data();
}

void KQ278_INTERFACE::on_radioButton_clicked() { set_unit(0); }
void KQ278_INTERFACE::on_radioButton_2_clicked() { set_unit(1); }
void KQ278_INTERFACE::on_radioButton_3_clicked() { set_unit(2); }
// Button numbers and unit order differ: radioButton_5 selects unit 3 and radioButton_4 selects
// unit 4.
void KQ278_INTERFACE::on_radioButton_5_clicked() { set_unit(3); }
void KQ278_INTERFACE::on_radioButton_4_clicked() { set_unit(4); }
void KQ278_INTERFACE::on_radioButton_6_clicked() { set_unit(5); }

double KQ278_INTERFACE::speed_unit_convert(double value, int unit)
{
    return kq278::convert(value, unit);
}

// Nothing goes to the instrument: it answers in m/s whatever is shown.
// The window is cleared so that tables, graphs and statistics never mix units.
void KQ278_INTERFACE::set_unit(int unit)
{
    // An index outside 0 to unit_count - 1 falls back to m/s, so 6 and -1 both give 0.
    speed_unit = quint8(unit >= 0 && unit < kq278::unit_count ? unit : 0);
    unit_text = kq278::unit_text(speed_unit);
    clear_all_data();
    // The dial's range is set for the new unit before its last reading is written back in that
    // unit.
    ui->gunspeed->setRange(kq278::gauge_max(speed_unit), 0);
    ui->gunspeed->setUnit(unit_text);
    // The dial keeps the last reading, written in the new unit; the boxes
    // have no readings left to show.
    if (dial_set)
        ui->gunspeed->setValue(frame::rounded_value(kq278::speed(dial_speed, speed_unit), 2));
    frame::show_statistics(this, statistics.items[0], unit_text, false, kq278::k_row_decimals);
}
