#include "KQ263_interface/kq263_interface.h"
#include "ui_kq263_interface.h"

#include "KQ263_interface/kq263_words.h"
#include "common/app_env.h"
#include "frame/hid_window.h"
#include "frame/model_frame.h"
#include "frame/row_value.h"
#include "frame/series.h"
#include "menu_dialog/menu_dialog.h"
#include "usart_debug/usart_debug.h"
#include "frame/hid_link.h"
#include "usb_help/hid_interdace.h"

#include <QDebug>

// Hundredths of a lux as the value shown in lux or fc, as a reading is.
static std::function<double(double)> lux_to_shown(bool fc)
{
    return [fc](double lux) { return double(float(kq263::shown_hundredths(qint32(lux), fc)) / 100.0f); };
}

KQ263_INTERFACE::KQ263_INTERFACE(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::KQ263_INTERFACE)
{
    ui->setupUi(this);

    frame::Config config;
    config.model_title = QStringLiteral("KQ263");
    config.style_whole_application = true;
    config.notice_title = "info";
    config.preview_bmp_slot = SLOT(KQ263_preview_BMP(QPrinter*));
    config.preview_table_slot = SLOT(KQ263_preview_table(QPrinter*));
    frame::Hooks hooks;
    hooks.retranslate = [this] { ui->retranslateUi(this); };
    hooks.send_command = [this](int cmd) { emit HID_write_cmd(cmd); };
    hooks.clear_model = [this] { statistics.reset_all(); };
    frame = new frame::ModelFrame(this, config, hooks);
    frame->base_init();

    link = frame::make_hid_link(this, 0);   // no upload
    usart_window = new USART_DEBUG(nullptr);
    usart_window->close();   // shown by USART_Check only
    link->start(QThread::InheritPriority);

    KQ263_plot_widget_init(ui->RT_plot, tr("lux"));
    KQ263_plot_widget_init(ui->read_plot, tr("lux"));
    rt_data = frame->add_series(ui->RT_plot, 0);
    save_data = frame->add_series(ui->read_plot, 0);
    rt_data->show_as(0, lux_to_shown(false));
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
    frame::ModelFrame::fit_date_column(ui->read_table_data);
    frame::ModelFrame::wrap_header(ui->RT_table_data);

    ui->gunspeed->setValue(30);
    ui->gunspeed->setRange(20000, 0);
    ui->gunspeed->setTitle(QString());
    ui->gunspeed->setUnit(tr("lux"));

    statistics.add_channel();   // 0: real time
    statistics.add_channel();   // 1: never fed (no stored records)
    // 2: real time in lux, the unit the menu's limits are labelled with,
    // whatever unit is shown; its alarm counts are the ones shown.
    statistics.add_channel();

    // Built at its first opening: most runs never open it.
    frame->set_menu(2, [this](Menu_dialog *menu_dialog) {
        connect(menu_dialog, &Menu_dialog::send_stamp, this, &KQ263_INTERFACE::set_stamp_slot);
        connect(menu_dialog, &Menu_dialog::send_T_reset, this, &KQ263_INTERFACE::threshold_reset);
        connect(menu_dialog, QOverload<double, double>::of(&Menu_dialog::send_limit_signal), this,
                &KQ263_INTERFACE::set_limit_slot);
    });

    connect(this, &KQ263_INTERFACE::USART_RX, usart_window, &USART_DEBUG::USART_TX, Qt::DirectConnection);
    connect(this, &KQ263_INTERFACE::is_checked, usart_window, &USART_DEBUG::ForeachPort, Qt::DirectConnection);
    connect(ui->USART_Check, &QCheckBox::stateChanged, this, &KQ263_INTERFACE::Show_USART_Windows);
    connect(this, &KQ263_INTERFACE::usart_close, usart_window, &USART_DEBUG::USART_Close, Qt::DirectConnection);
}

KQ263_INTERFACE::~KQ263_INTERFACE()
{
    delete ui;
    delete usart_window;   // closes its port
    delete link;
}

void KQ263_INTERFACE::set_device_path(QString path)
{
    qDebug() << "set_device_path" << path;
    link->hid_connect(path);
}

// ------------------------------------------------------------------ frame

void KQ263_INTERFACE::status_reflash() { frame->status_reflash(); }
void KQ263_INTERFACE::device_status_update(int status) { frame->device_status_update(status); }
void KQ263_INTERFACE::get_rt_data_cmd_slot() { emit HID_write_cmd(1); }
void KQ263_INTERFACE::on_start_button_clicked(bool checked) { frame->start(checked); }
void KQ263_INTERFACE::on_start_button_clicked() {}
void KQ263_INTERFACE::on_Pause_Button_clicked() { frame->pause(); }
void KQ263_INTERFACE::on_data_export_Button_clicked() { clear_all_data(); }
void KQ263_INTERFACE::on_language_Button_released() { frame->language_switch(); }
void KQ263_INTERFACE::on_language_Button_clicked() {}
void KQ263_INTERFACE::on_meun_Button_clicked() { frame->run_menu(); }
Menu_dialog *KQ263_INTERFACE::menu_part() const { return frame->menu(); }
void KQ263_INTERFACE::on_File_Button_clicked() { frame->open_file_dialog(); }
void KQ263_INTERFACE::on_printing_Button_clicked() { frame->open_print_dialog(); }
void KQ263_INTERFACE::on_help_Button_clicked() { frame->open_help(); }
void KQ263_INTERFACE::on_timestamp_currentIndexChanged(int) { frame->time_span_changed(); }
void KQ263_INTERFACE::set_stamp_slot(int time_stamp) { frame->set_stamp(time_stamp); }

void KQ263_INTERFACE::threshold_reset()
{
    statistics.reset_limit();
}
void KQ263_INTERFACE::SAVE_BMP_Slot() { frame->save_picture(); }
void KQ263_INTERFACE::SAVE_table_Slot() { frame->save_table(); }
void KQ263_INTERFACE::Printf_BMP_Slot() { frame->print_picture(); }
void KQ263_INTERFACE::Printf_table_Slot() { frame->print_table(); }
void KQ263_INTERFACE::KQ263_preview_BMP(QPrinter *printer) { frame->paint_picture(printer); }
void KQ263_INTERFACE::KQ263_preview_table(QPrinter *printer) { frame->paint_table(printer); }
void KQ263_INTERFACE::clear_all_data() { frame->clear_all_data(); }
void KQ263_INTERFACE::get_save_data(QQueue<quint16>) {}

void KQ263_INTERFACE::set_limit_slot(double first_data, double second_data)
{
    statistics.set_limit(2, first_data, second_data);
}

// ------------------------------------------------------------------ graphs and rows

void KQ263_INTERFACE::KQ263_plot_widget_init(QCustomPlot *plot, QString name)
{
    ui->polt->setCurrentIndex(0);
    frame::setup_time_plot(plot, name);
}

void KQ263_INTERFACE::KQ263_set_rt_data_plot(double lux_hundredths)
{
    // Kept in lux, shown in the unit of the radios.
    frame::add_realtime_reading(*frame, rt_data, now_key, lux_hundredths);
}


void KQ263_INTERFACE::add_rt_table_row(const QString &text, qint32 lux)
{
    const int row = frame::append_row(ui->RT_table_data, now_key, text,
                                      ui->radioButton_2->isChecked() ? QStringLiteral("fc") : QStringLiteral("lux"), true);
    frame::keep_reading(ui->RT_table_data, row, lux);
}

// ------------------------------------------------------------------ answers

void KQ263_INTERFACE::get_rt_data(QQueue<quint16> queue)
{
    const bool fc = ui->radioButton_2->isChecked();
    kq263::Reading r;
    if (!kq263::decode_realtime(queue, fc, &r))
        return;
    const QString unit = fc ? QStringLiteral("fc") : QStringLiteral("lux");
    label_graph(unit);
    ui->gunspeed->setUnit(fc ? unit : tr("lux"));

    // The answer has no time stamp: the row and the point take the PC's time.
    now_key = quint32(app_env::now().toSecsSinceEpoch());
    // The statistics take the row's hundredths: a float holds them only
    // below 41943 (150448.71 lux is 150448.703125, whose boxes read .70).
    const double value = double(r.raw) / 100.0;
    add_rt_table_row(kq263::table_text(r.raw), r.lux);
    KQ263_set_rt_data_plot(double(r.lux));
    emit USART_RX(r.whole);
    statistics.data_update(0, value);
    // Limits are typed in lux: compared with the reading in lux.
    if (statistics.data_update(2, double(r.lux) / 100.0) != DATA_STATISTICS::NO_ALARM)
        frame::mark_alarm(ui->RT_table_data, ui->RT_table_data->rowCount() - 1);
    frame::show_statistics(this, statistics.items[0], unit, false, 2);   // hundredths
    frame::show_counters(this, statistics.items[2]);

    dial_lux = r.lux;
    dial_set = true;
    show_dial(r.value);
}

void KQ263_INTERFACE::show_dial(float value)
{
    const kq263::Band band = kq263::gauge_band(value, light_unit);
    ui->gunspeed->setRange(band.max, band.min);
    ui->gunspeed->setValue(double(value));
}

void KQ263_INTERFACE::label_graph(const QString &unit)
{
    ui->RT_plot->yAxis->setLabel(unit);
    if (QCPGraph *g = ui->RT_plot->graph(0))
        g->setName(unit);
}

// ------------------------------------------------------------------ unit

void KQ263_INTERFACE::on_radioButton_clicked() { set_unit(0); }
void KQ263_INTERFACE::on_radioButton_2_clicked() { set_unit(1); }

void KQ263_INTERFACE::set_unit(int unit)
{
    // Every click starts the statistics again, the alarm counts with them
    // (shown from the next reading); the extremes and the average are
    // then worked out again from the readings in view.
    statistics.reset_all();
    if (unit == 0) {
        unit_text = QStringLiteral("lux");
        light_unit = 0;
        ui->gunspeed->setRange(20000, 0);
    } else {
        unit_text = QStringLiteral("fc");
        light_unit = quint8(unit);
        ui->gunspeed->setRange(light_unit == 1 ? 36031 : 0, 0);
    }
    ui->gunspeed->setUnit(unit_text);
    // The readings so far, rows, graph, boxes and dial, in the new unit:
    // one table, graph and set of statistics hold one unit, and so does the
    // workbook. The limits stay in lux.
    const bool fc = unit != 0;
    frame::show_rows_in(
        ui->RT_table_data, [fc](const QVariant &lux) { return kq263::table_text(kq263::shown_hundredths(lux.toInt(), fc)); },
        unit_text);
    label_graph(unit_text);
    // The graph shows the readings in single precision; the statistics are
    // those of the rows' hundredths.
    frame::show_series_as(*frame, rt_data, 0, lux_to_shown(fc), nullptr, true);
    QVector<double> shown;
    for (double lux : frame::kept_readings(ui->RT_table_data, 1))
        shown.append(double(kq263::shown_hundredths(qint32(lux), fc)) / 100.0);
    frame::refill_statistics(statistics.items[0], shown);
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    frame::show_statistics(this, statistics.items[0], unit_text, false, 2);
    if (dial_set)
        show_dial(float(kq263::shown_hundredths(dial_lux, fc)) / 100.0f);
}

// ------------------------------------------------------------------ serial debug window

void KQ263_INTERFACE::Show_USART_Windows()
{
    if (ui->USART_Check->isChecked()) {
        emit is_checked();
        usart_window->show();
    } else {
        emit usart_close();
        usart_window->close();
    }
}
