#include "KQ186_interface/kq186_interface.h"
#include "ui_kq186_interface.h"

#include "KQ186_interface/kq186_units.h"
#include "clean_data/clean_data.h"
#include "frame/hid_window.h"
#include "frame/model_frame.h"
#include "frame/series.h"
#include "menu_dialog/menu_dialog.h"
#include "frame/hid_link.h"
#include "usb_help/hid_interdace.h"

#include <QDebug>

#include <cmath>
#include <QRadioButton>

// The graphs keep readings in Pa and show them in the unit of `index`; a
// reading its row shows as unreadable is NaN there: no point, no sample.
static std::function<double(double)> pa_to_shown(quint8 index)
{
    return [index](double pa) { return kq186::convert(index, float(pa)); };
}

KQ186_INTERFACE::KQ186_INTERFACE(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::KQ186_INTERFACE), unit_index(0),
      // The unit of index 0, so that records uploaded before the first
      // reading are not labelled with a unit they were not converted to.
      display_unit_str(kq186::unit_name(0))
{
    ui->setupUi(this);

    frame::Config config;
    config.model_title = QStringLiteral("KQ186");
    config.style_whole_application = true;
    config.notice_title = "info";
    config.preview_bmp_slot = SLOT(KQ186_preview_BMP(QPrinter*));
    config.preview_table_slot = SLOT(KQ186_preview_table(QPrinter*));
    frame::Hooks hooks;
    hooks.retranslate = [this] { ui->retranslateUi(this); };
    hooks.send_command = [this](int cmd) { emit HID_write_cmd(cmd); };
    hooks.clear_model = [this] { statistics.reset_all(); };
    hooks.page_shown = [this] { show_page_statistics(); };
    frame = new frame::ModelFrame(this, config, hooks);
    frame->base_init();

    link = frame::make_hid_link(this, 4);
    // Without this an upload nobody answers would leave its box up for good.
    connect(link, &HID_INTERDACE::not_get_any_data, this, &KQ186_INTERFACE::hide_widget);
    link->start(QThread::InheritPriority);

    KQ186_plot_widget_init(ui->RT_plot, 0, tr("Pressure"), QString());
    KQ186_plot_widget_init(ui->read_plot, 0, tr("Pressure"), QString());
    rt_data = frame->add_series(ui->RT_plot, 0);
    save_data = frame->add_series(ui->read_plot, 0);
    rt_data->show_as(0, pa_to_shown(unit_index));
    save_data->show_as(0, pa_to_shown(unit_index));
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
    frame::ModelFrame::fit_date_column(ui->read_table_data);

    ui->gunspeed->setValue(0);
    ui->gunspeed->setRange(10000, 0);
    ui->gunspeed->setTitle(tr("Pressure:"));
    ui->gunspeed->setUnit(display_unit_str);
    ui->radioButton->setChecked(true);

    statistics.add_channel();   // 0: real time
    statistics.add_channel();   // 1: stored records
    // 2: real time in Pa, the unit the limits are typed in, whatever unit
    // is shown; its alarm counts are the ones shown.
    statistics.add_channel();
    statistics.set_decimals(2, 0);   // as a Pa row shows it

    // Built at its first opening: most runs never open it.
    frame->set_menu(6, [this](Menu_dialog *menu_dialog) {
        connect(menu_dialog, &Menu_dialog::send_stamp, this, &KQ186_INTERFACE::set_stamp_slot);
        connect(menu_dialog, &Menu_dialog::send_T_reset, this, &KQ186_INTERFACE::threshold_reset);
        connect(menu_dialog, QOverload<double, double>::of(&Menu_dialog::send_limit_signal), this,
                &KQ186_INTERFACE::set_limit_slot);
    });

    clean_dialog = new CLEAN_DATA(this);   // closes with the window
    connect(clean_dialog, &CLEAN_DATA::clean_data_source, this, &KQ186_INTERFACE::clean_data_slot);
}

KQ186_INTERFACE::~KQ186_INTERFACE()
{
    delete ui;
    delete link;
    delete clean_dialog;
}

void KQ186_INTERFACE::set_device_path(QString path)
{
    qDebug() << "set_device_path" << path;
    link->hid_connect(path);
}

// ------------------------------------------------------------------ frame

void KQ186_INTERFACE::status_reflash() { frame->status_reflash(); }
void KQ186_INTERFACE::device_status_update(int status) { frame->device_status_update(status); }
void KQ186_INTERFACE::get_rt_data_cmd_slot() { emit HID_write_cmd(1); }
void KQ186_INTERFACE::on_start_button_clicked(bool checked) { frame->start(checked); }
void KQ186_INTERFACE::on_start_button_clicked() {}
void KQ186_INTERFACE::on_Pause_Button_clicked() { frame->pause(); }
void KQ186_INTERFACE::on_language_Button_released() { frame->language_switch(); }
void KQ186_INTERFACE::on_language_Button_clicked() {}
void KQ186_INTERFACE::on_meun_Button_clicked() { frame->run_menu(); }
Menu_dialog *KQ186_INTERFACE::menu_part() const { return frame->menu(); }
void KQ186_INTERFACE::on_File_Button_clicked() { frame->open_file_dialog(); }
void KQ186_INTERFACE::on_printing_Button_clicked() { frame->open_print_dialog(); }
void KQ186_INTERFACE::on_help_Button_clicked() { frame->open_help(); }
void KQ186_INTERFACE::on_timestamp_currentIndexChanged(int) { frame->time_span_changed(); }
void KQ186_INTERFACE::set_stamp_slot(int time_stamp) { frame->set_stamp(time_stamp); }
void KQ186_INTERFACE::threshold_reset() { statistics.reset_limit(); }
void KQ186_INTERFACE::hide_widget() { frame->no_data_received(); }
void KQ186_INTERFACE::receive_data_over() { frame->close_wait_box(); }
void KQ186_INTERFACE::SAVE_BMP_Slot() { frame->save_picture(); }
void KQ186_INTERFACE::SAVE_table_Slot() { frame->save_table(); }
void KQ186_INTERFACE::Printf_BMP_Slot() { frame->print_picture(); }
void KQ186_INTERFACE::Printf_table_Slot() { frame->print_table(); }
void KQ186_INTERFACE::KQ186_preview_BMP(QPrinter *printer) { frame->paint_picture(printer); }
void KQ186_INTERFACE::KQ186_preview_table(QPrinter *printer) { frame->paint_table(printer); }
void KQ186_INTERFACE::clear_all_data() { frame->clear_all_data(); }

void KQ186_INTERFACE::set_limit_slot(double first_data, double second_data)
{
    statistics.set_limit(2, first_data, second_data);
}

// ------------------------------------------------------------------ units

void KQ186_INTERFACE::check_unit_radio(int index)
{
    const QList<QRadioButton *> radios = {
        ui->radioButton,    ui->radioButton_2,  ui->radioButton_3,  ui->radioButton_4,  ui->radioButton_5,
        ui->radioButton_6,  ui->radioButton_7,  ui->radioButton_8,  ui->radioButton_9,  ui->radioButton_10,
        ui->radioButton_11, ui->radioButton_12, ui->radioButton_13, ui->radioButton_14};
    if (index >= 0 && index < radios.size()) {
        radios[index]->setChecked(true);
        return;
    }
    // A unit without a button: none stays checked, or the group would claim
    // a unit the readings are not shown in.
    for (QRadioButton *r : radios) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void KQ186_INTERFACE::KQ186_change_unit_ui(int index)
{
    unit_index = quint8(index);
    display_unit_str = kq186::unit_name(unit_index);
    qDebug("unit_index = %d,display_unit_str = %s ", int(unit_index), qPrintable(display_unit_str));
    ui->gunspeed->setUnit(display_unit_str);
    // The alarm counts start again, shown from the next reading (the
    // limits and the red cells stay).
    for (STATISTICS_ITEM &item : statistics.items)
        item.high_count = item.low_count = 0.0;
    // The readings so far are shown again in the new unit rather than
    // forgotten: the boxes, the graphs and the dial then agree with it.
    show_in_unit();
    check_unit_radio(unit_index);
}

int KQ186_INTERFACE::shown_decimals() const
{
    // Two at least, as ever; the units of thousandths show all three, or
    // the boxes would round 0.036 psi up to a maximum above every reading.
    return qMax(2, kq186::unit_decimals(unit_index));
}

void KQ186_INTERFACE::show_in_unit()
{
    // Each row from the reading in Pa it keeps.
    const quint8 index = unit_index;
    const auto text = [index](const QVariant &pa) { return kq186::convert_text(index, float(pa.toDouble())); };
    frame::show_rows_in(ui->RT_table_data, text, display_unit_str);
    frame::show_rows_in(ui->read_table_data, text, display_unit_str);
    frame::show_series_as(*frame, rt_data, 0, pa_to_shown(unit_index), &statistics.items[0], true, true);
    frame::show_series_as(*frame, save_data, 0, pa_to_shown(unit_index), &statistics.items[1], false, true);
    ui->gunspeed->setDecimals(shown_decimals());
    if (dial_set)
        ui->gunspeed->setValue(kq186::convert(unit_index, dial_pa));
    show_page_statistics();
}

void KQ186_INTERFACE::show_page_statistics()
{
    if (frame->stored_page_shown())
        frame::show_statistics(this, statistics.items[1], QString(), false, kq186::k_most_decimals,
                               shown_decimals());
    else
        show_rt_statistics();
}

void KQ186_INTERFACE::set_unit(int index)
{
    KQ186_change_unit_ui(index);
    if (ui->upload_Button->isChecked())
        on_upload_Button_clicked(true);   // the stored records again, in the new unit
    else
        emit HID_write_cmd(4, index, 0);
}

void KQ186_INTERFACE::on_radioButton_clicked() { set_unit(0); }
void KQ186_INTERFACE::on_radioButton_2_clicked() { set_unit(1); }
void KQ186_INTERFACE::on_radioButton_3_clicked() { set_unit(2); }
void KQ186_INTERFACE::on_radioButton_4_clicked() { set_unit(3); }
void KQ186_INTERFACE::on_radioButton_5_clicked() { set_unit(4); }
void KQ186_INTERFACE::on_radioButton_6_clicked() { set_unit(5); }
void KQ186_INTERFACE::on_radioButton_7_clicked() { set_unit(6); }
void KQ186_INTERFACE::on_radioButton_8_clicked() { set_unit(7); }
void KQ186_INTERFACE::on_radioButton_9_clicked() { set_unit(8); }
void KQ186_INTERFACE::on_radioButton_10_clicked() { set_unit(9); }
void KQ186_INTERFACE::on_radioButton_11_clicked() { set_unit(10); }
void KQ186_INTERFACE::on_radioButton_12_clicked() { set_unit(11); }
void KQ186_INTERFACE::on_radioButton_13_clicked() { set_unit(12); }
void KQ186_INTERFACE::on_radioButton_14_clicked() { set_unit(13); }

// ------------------------------------------------------------------ graphs and rows

void KQ186_INTERFACE::KQ186_plot_widget_init(QCustomPlot *plot, int, QString name, QString)
{
    ui->polt->setCurrentIndex(0);
    frame::setup_time_plot(plot, name);
}

void KQ186_INTERFACE::KQ186_set_rt_data_plot(uint32_t time, double pa)
{
    // The point goes at the instrument's time, as the row does. The graph
    // keeps the reading in Pa and shows it in the window's unit.
    frame::add_realtime_reading(*frame, rt_data, time, pa, 0, true);
}

void KQ186_INTERFACE::KQ186_set_save_data_plot(uint32_t time, double pa)
{
    frame::add_stored_reading(*frame, save_data, time, pa, 0, true);
}

void KQ186_INTERFACE::add_rt_table_row(quint32 time, float pa)
{
    frame::keep_reading(ui->RT_table_data,
                        frame::append_row(ui->RT_table_data, time, kq186::convert_text(unit_index, pa),
                                          display_unit_str, true),
                        double(pa));
}

void KQ186_INTERFACE::add_read_table_row(quint32 time, float pa)
{
    frame::keep_reading(ui->read_table_data,
                        frame::append_row(ui->read_table_data, time, kq186::convert_text(unit_index, pa),
                                          display_unit_str, false),
                        double(pa));
}

void KQ186_INTERFACE::show_rt_statistics()
{
    // The item itself, not a copy: its running sum must outlive the call,
    // or every reading would sum every reading again.
    frame::show_statistics(this, statistics.items[0], QString(), false, kq186::k_most_decimals, shown_decimals());
    // Alarms are counted on the pascal item.
    frame::show_counters(this, statistics.items[2]);
}

// ------------------------------------------------------------------ answers

void KQ186_INTERFACE::get_rt_data(QQueue<quint16> queue)
{
    kq186::RealTime rt;
    if (!kq186::decode_realtime(queue, &rt))
        return;
    // Following the instrument's unit: nothing is sent back and the
    // statistics go on, worked out again in the new unit.
    // A code without a unit stays one in 8 bits: 261 must not become psi.
    const quint8 new_index = kq186::unit(rt.unit) ? quint8(rt.unit) : quint8(0xFF);
    const bool changed = new_index != unit_index;
    unit_index = new_index;
    display_unit_str = kq186::unit_name(unit_index);
    qDebug("unit_index = %d,display_unit_str = %s ", int(unit_index), qPrintable(display_unit_str));
    ui->gunspeed->setUnit(display_unit_str);
    if (changed)
        show_in_unit();
    check_unit_radio(unit_index);

    // NaN when the row shows the reading as unreadable (no finite number,
    // or one the viewer cannot hold): then in no box, graph or alarm, and
    // the dial shows no number.
    const double value = kq186::convert(unit_index, rt.pa);
    // A stamp of 0 is no time: the row and the point take the PC's.
    const quint32 time = frame::stamp_or_now(rt.time);
    add_rt_table_row(time, rt.pa);
    KQ186_set_rt_data_plot(time, double(rt.pa));
    // The scale follows the reading in pascal, whatever unit is shown.
    if (rt.pa < 10000.0f)
        ui->gunspeed->setRange(10000, 0);
    else
        ui->gunspeed->setRange(40000, 0);
    ui->gunspeed->setDecimals(shown_decimals());
    ui->gunspeed->setValue(value);
    dial_pa = rt.pa;
    dial_set = true;
    if (std::isnan(value)) {
        qWarning() << "KQ186 reading" << kq186::convert_text(unit_index, rt.pa)
                   << "is no number the table can hold: shown as unreadable";
    } else {
        statistics.data_update(0, value);
        // The limits are pascal: the reading as a Pa row shows it.
        const double pa = kq186::convert(2, rt.pa);
        if (statistics.data_update(2, std::isnan(pa) ? double(rt.pa) : pa) != DATA_STATISTICS::NO_ALARM)
            frame::mark_alarm(ui->RT_table_data, ui->RT_table_data->rowCount() - 1);
    }
    show_rt_statistics();
}

void KQ186_INTERFACE::get_save_data(QQueue<quint16> queue)
{
    if (queue.isEmpty())
        return;
    const QVector<kq186::Stored> records = kq186::decode_stored(queue);
    if (records.isEmpty()) {
        // Words, but not one whole record: as good as no answer.
        frame->no_data_received();
        return;
    }
    for (const kq186::Stored &s : records) {
        const double value = kq186::convert(unit_index, s.pa);
        add_read_table_row(s.time, s.pa);
        KQ186_set_save_data_plot(s.time, double(s.pa));
        if (!std::isnan(value))
            statistics.data_update(1, value);
        frame::show_statistics(this, statistics.items[1], QString(), false, kq186::k_most_decimals,
                               shown_decimals());
    }
    frame->close_wait_box();
    frame::finish_stored(*frame);
}

// ------------------------------------------------------------------ buttons

void KQ186_INTERFACE::on_upload_Button_clicked(bool checked)
{
    frame->upload(checked);
    // A unit picked now shows the stored records again in that unit.
    frame->end_upload_with_choice();
}

void KQ186_INTERFACE::on_sync_Button_clicked()
{
    emit HID_write_cmd(3);
}

void KQ186_INTERFACE::on_data_export_Button_clicked()
{
    clean_dialog->exec();
}

void KQ186_INTERFACE::clean_data_slot(int cmd)
{
    if (cmd != 0)
        emit HID_write_cmd(6);
    clear_all_data();
}
