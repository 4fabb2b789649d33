/*
 * Window of the KQ240 temperature meter over a serial link, with one, two or four channels
 * depending on the variant. A real-time answer is one word per channel in signed tenths of a
 * degree, and a stored answer is a run of such records. Each reading is kept in ℃ in the cells'
 * user data, in the rt_celsius and save_celsius stores, and in statistics records 0 to 7, which
 * are checked against the limits; everything on screen goes through shown(), so set_unit can
 * redraw all that has arrived. The graphs are built once, on the first Start or Upload, so
 * get_KQ240x must have set the variant before then.
 */
#include "KQ240_interface/kq240_interface.h"
#include "ui_kq240_interface.h"

#include "common/app_env.h"
#include "frame/decimal.h"
#include "frame/compact_item.h"
#include "frame/hid_window.h"
#include "frame/model_frame.h"
#include "frame/row_value.h"
#include "frame/plot_painter.h"
#include "frame/series.h"
#include "menu_dialog/menu_dialog.h"
#include "usart_interface/usart_interface.h"

#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>
#include <QToolTip>

#include <cmath>

namespace {

// 1.8 as a float holds it, widened to double; only celsius_to_unit uses it.
const double k_f18 = double(1.8f);
const int k_invalid_raw = 28000;   // 2800.0 ℃: the instrument's "no reading"
// Pen of channel k: CH1 red, CH2 blue, CH3 green, CH4 cyan.
const Qt::GlobalColor k_pens[4] = {Qt::red, Qt::blue, Qt::green, Qt::cyan};

const char *k_radio_style =
    "QRadioButton::indicator {width:12px;height:12px;border-radius:7px;border-style:solid;"
    "border-width:1px;border-color:black;}QRadioButton::indicator:checked {background-color:red;}"
    "QRadioButton::indicator:unchecked {background-color:white;}";

double tenths(quint16 raw)
{
    // Signed: 0xFFF6 is -10, so -1.0. The division is done in float and then widened, so the
    // double is float's nearest value to the tenth, not double's.
    return double(float(qint16(raw)) / 10.0f);
}

bool valid_raw(quint16 raw)
{
    // Compared signed, so 0xFFF6 (-1.0) passes while every word from 28000 up to 32767 is
    // rejected.
    return qint16(raw) < k_invalid_raw;
}

}

// Sets up the frame, the serial link and its signals, series and ℃ stores for all four channels,
// and sixteen statistics records; the graphs themselves wait for set_up_plots.
KQ240_INTERFACE::KQ240_INTERFACE(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::KQ240_INTERFACE)
{
    ui->setupUi(this);

    frame::Config config;
    config.model_title = QStringLiteral("KQ240");
    config.layout = frame::TableLayout::UnitColumn;
    config.rt_table_file = QStringLiteral("save_upload_table.xlsx");
    config.stored_picture_file = QStringLiteral("RT_data.bmp");
    config.table_cancel_rt[0] = config.table_cancel_stored[0] = "please choose path";
    config.table_cancel_rt[1] = config.table_cancel_stored[1] = "";
    config.picture_cancel[0] = "please choose path";
    config.preview_bmp_slot = SLOT(KQ240_preview_BMP(QPrinter*));
    config.preview_table_slot = SLOT(KQ240_preview_table(QPrinter*));
    frame::Hooks hooks;
    hooks.retranslate = [this] { ui->retranslateUi(this); };
    hooks.send_command = [this](int cmd) { emit HID_command(cmd); };
    hooks.clear_model = [this] { clear_model(); };
    hooks.page_shown = [this] { show_page_statistics(); };
    m_frame = new frame::ModelFrame(this, config, hooks);
    m_frame->base_init();

    // Owned here and deleted in the destructor; set_device_path opens its port.
    link = new usart_interface;
    // The read signals carry no words: get_rt_data and get_save_data take them from the link's
    // rt_list and read_list and empty those queues.
    connect(this, &KQ240_INTERFACE::HID_command, link, QOverload<int>::of(&usart_interface::slot_send_data));
    connect(link, &usart_interface::usart_connect_status, this, &KQ240_INTERFACE::device_status_update);
    connect(link, &usart_interface::get_RTdata, this, &KQ240_INTERFACE::get_rt_data);
    connect(link, &usart_interface::get_read_data, this, &KQ240_INTERFACE::get_save_data);

    ui->RT_plot->replot();
    // The graphs themselves come with the first Start or Upload (the
    // variant decides how many); the stores exist from now on.
    for (int k = 0; k < 4; ++k)
        rt_channel_data[k] = m_frame->add_series(ui->RT_plot, k);
    for (int k = 0; k < 4; ++k)
        save_channel_data[k] = m_frame->add_series(ui->read_plot, k);
    for (int k = 0; k < 4; ++k) {
        // The ℃ values the series are redrawn from when the unit changes; clear_model empties them
        // with the data.
        rt_celsius[k].reset(new QCPGraphDataContainer);
        save_celsius[k].reset(new QCPGraphDataContainer);
    }
    // 0-3 real time, 4-7 stored, in ℃ for the limits; 8-15 the same
    // channels as their rows show them, for the fields.
    for (int i = 0; i < 16; ++i) {
        statistics.add_channel();
        // One decimal for every record, as the rows show readings.
        statistics.set_decimals(i, 1);   // tenths
    }

    // Built at its first opening: most runs never open it.
    m_frame->set_menu(0, [this](Menu_dialog *menu_dialog) {
        connect(menu_dialog, &Menu_dialog::send_stamp, this, &KQ240_INTERFACE::set_stamp_slot);
        connect(menu_dialog, &Menu_dialog::send_T_reset, this, &KQ240_INTERFACE::threshold_reset);
        // Connected by signature strings, so a mismatch is only reported at run time.
        connect(menu_dialog, SIGNAL(send_limit_signal(QVector<double>)), this, SLOT(set_limit_slot(QVector<double>)));
    });

    ui->radioButton->setChecked(true);
    // Starts in ℃, matching radioButton checked above; set_unit changes both together.
    unit_index = 0;
    unit_text = QStringLiteral("℃");
    ui->radioButton->setVisible(true);
    ui->radioButton_2->setVisible(true);
    ui->radioButton->setStyleSheet(QLatin1String(k_radio_style));
    ui->radioButton_2->setStyleSheet(QLatin1String(k_radio_style));
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
}

KQ240_INTERFACE::~KQ240_INTERFACE()
{
    delete link;   // closes the port
    link = nullptr;
    delete ui;
}

int KQ240_INTERFACE::channel_count() const
{
    // Follows the variant: C has four channels, B two, and A or an unset variant one.
    if (variant == QLatin1String("KQ240C"))
        return 4;
    if (variant == QLatin1String("KQ240B"))
        return 2;
    return 1;
}

void KQ240_INTERFACE::get_KQ240x(QString type)
{
    qDebug() << "get_KQ240x" << type;
    // An unrecognised type leaves the variant as it was, and so the channel count and column
    // layout.
    if (type == QLatin1String("KQ240"))
        variant = QStringLiteral("KQ240C");
    else if (type == QLatin1String("KQ2401"))
        variant = QStringLiteral("KQ240A");
    else if (type == QLatin1String("KQ2402"))
        variant = QStringLiteral("KQ240B");
}

void KQ240_INTERFACE::set_device_path(QString path)
{
    qDebug() << "set_device_path" << path;
    // The link's own port: closed first if open, so that it can take the new name.
    QSerialPort *port = link->serial;
    const bool reopen = port->isOpen();
    if (reopen)
        port->close();
    link->port_name = path;
    // Serial settings are set only on a first connection; a reconnection keeps whatever the link
    // holds.
    if (!reopen) {
        link->baud_rate = 9600;
        link->parity_index = 0;
        link->data_bits_index = 3;
        link->stop_bits_index = 0;
        link->flow_control_index = 0;
    }
    // A configuration failure is reported, but the open is still tried.
    if (!link->port_config(port))
        QMessageBox::critical(this, tr("error"), tr("serial error"), QMessageBox::Ok);
    if (!port->open(QIODevice::ReadWrite)) {
        QMessageBox::critical(this, tr("Error"), tr("serial not existence or used by other"), QMessageBox::Ok);
        return;
    }
    // A reconnection returns after its notice, so the buffer size and is_open are set only on the
    // first successful open.
    if (reopen) {
        QMessageBox::critical(this, tr("information"), tr("serial re connected"), QMessageBox::Ok);
        return;
    }
    port->setReadBufferSize(512);
    link->is_open = true;
}

// ------------------------------------------------------------------ frame slots

void KQ240_INTERFACE::status_reflash() { m_frame->status_reflash(); }
void KQ240_INTERFACE::device_status_update(int status) { m_frame->device_status_update(status); }
void KQ240_INTERFACE::on_language_Button_released() { m_frame->language_switch(); }
void KQ240_INTERFACE::on_language_Button_clicked() {}
void KQ240_INTERFACE::on_start_button_clicked() {}
void KQ240_INTERFACE::on_Pause_Button_clicked() { m_frame->pause(); }
void KQ240_INTERFACE::get_rt_data_cmd_slot() { m_frame->request_rt_data(); }
void KQ240_INTERFACE::set_stamp_slot(int time_stamp) { m_frame->set_stamp(time_stamp); }
void KQ240_INTERFACE::threshold_reset() { statistics.reset_limit(); }
void KQ240_INTERFACE::on_timestamp_currentIndexChanged(int) { m_frame->time_span_changed(); }
void KQ240_INTERFACE::on_meun_Button_clicked() { m_frame->run_menu(); }
Menu_dialog *KQ240_INTERFACE::menu_part() const { return m_frame->menu(); }
void KQ240_INTERFACE::on_File_Button_clicked() { m_frame->open_file_dialog(); }
void KQ240_INTERFACE::on_printing_Button_clicked() { m_frame->open_print_dialog(); }
void KQ240_INTERFACE::on_help_Button_clicked() { m_frame->open_help(); }
void KQ240_INTERFACE::receive_data_over() { m_frame->close_wait_box(); }
// The whole real-time table, from row 0.
void KQ240_INTERFACE::SAVE_table_Slot() { SAVE_table_Slot_WithIndex(0); }
void KQ240_INTERFACE::SAVE_table_Slot_WithIndex(int startIndex) { m_frame->save_table(startIndex); }
void KQ240_INTERFACE::SAVE_BMP_Slot() { m_frame->save_picture(); }
void KQ240_INTERFACE::Printf_BMP_Slot() { m_frame->print_picture(); }
void KQ240_INTERFACE::Printf_table_Slot() { m_frame->print_table(); }
void KQ240_INTERFACE::KQ240_preview_BMP(QPrinter *printer) { m_frame->paint_picture(printer); }
void KQ240_INTERFACE::KQ240_preview_table(QPrinter *printer) { m_frame->paint_table(printer); }

// Kept in the settings as start_index and synced at once: Start writes the rows already in the
// table, the clear button writes 0.
void KQ240_INTERFACE::write_start_index(int value)
{
    m_frame->replace_settings();
    m_frame->settings()->setValue(QStringLiteral("start_index"), value);
    m_frame->settings()->sync();
}

void KQ240_INTERFACE::set_up_plots()
{
    // Runs once, so a variant set after the first Start or Upload changes neither the graphs nor
    // the hidden columns.
    if (plots_ready)
        return;
    KQ240_plot_widget_init(ui->RT_plot, true, tr("Temperature"), QString());
    KQ240_plot_widget_init(ui->read_plot, false, tr("Temperature"), QString());
    QHeaderView *header = ui->RT_table_data->horizontalHeader();
    // Column 0 is the time: A keeps column 1 only, B columns 1 and 2, C all four at their own
    // widths.
    if (variant == QLatin1String("KQ240A")) {
        header->setSectionResizeMode(QHeaderView::Stretch);
        for (int c = 2; c <= 4; ++c)
            ui->RT_table_data->setColumnHidden(c, true);
    } else if (variant == QLatin1String("KQ240B")) {
        header->setSectionResizeMode(QHeaderView::Stretch);
        for (int c = 3; c <= 4; ++c)
            ui->RT_table_data->setColumnHidden(c, true);
    }
    frame::ModelFrame::fit_date_column(ui->RT_table_data);
    plots_ready = true;
    // Hands the series, which may already hold points taken before this call, to the graphs just
    // built.
    m_frame->attach_series();
}

void KQ240_INTERFACE::on_start_button_clicked(bool checked)
{
    // The row count before this run's first row.
    write_start_index(ui->RT_table_data->rowCount());
    set_up_plots();
    m_frame->start(checked);
}

void KQ240_INTERFACE::on_upload_Button_clicked(bool checked)
{
    set_up_plots();
    m_frame->upload(checked);
    m_frame->lock_after_upload();
}

void KQ240_INTERFACE::on_data_export_Button_clicked()
{
    // Everything is cleared first, so the start index returns to 0 with an empty table.
    m_frame->clear_all_data();
    write_start_index(0);
}

// ------------------------------------------------------------------ readings

void KQ240_INTERFACE::clear_model()
{
    // The frame's clear hook: without emptying the ℃ stores, a later unit change would redraw
    // points of cleared data.
    statistics.reset_all();
    for (int k = 0; k < 4; ++k) {
        rt_celsius[k]->clear();
        save_celsius[k]->clear();
    }
}

// A reading as its row shows it, in the unit shown: tenths, rounded once
// in decimal. Graph and fields take this value too.
double KQ240_INTERFACE::shown(double celsius) const
{
    // The ℃ reading is made an exact tenth first, converted to ℉ in exact decimals when unit_index
    // is not 0, then rounded once to a tenth, so the row, its point and its statistics agree.
    const frame::Exact c = frame::exact_reading(celsius, 1);
    return frame::row_value(unit_index != 0 ? frame::exact_fahrenheit(c) : c, 1).value;
}

// A reading's cell keeps its ℃ value for unit changes (none: "NULL").
QTableWidgetItem *KQ240_INTERFACE::reading_item(double celsius, double shown) const
{
    // Only stored rows use this; real-time cells get their ℃ value afterwards, in get_rt_data.
    auto *item = new compact_item(reading_text(shown));
    if (!std::isnan(celsius))
        item->setData(Qt::UserRole, celsius);
    return item;
}

QString KQ240_INTERFACE::reading_text(double value) const
{
    // NaN shows as the translated NULL with no unit; any other value shows one decimal followed by
    // ℃ or ℉.
    if (std::isnan(value))
        return tr("NULL");
    return QString::number(value, 'f', 1) + unit_text;
}

// channel picks the column of fields, 0 to 3; record is the ℃ record (0-3 real time, 4-7 stored),
// and record + 8 supplies the figures shown.
void KQ240_INTERFACE::show_channel_stats(int channel, int record)
{
    QLineEdit *max_field[4] = {ui->lineEdit_9, ui->lineEdit_10, ui->lineEdit_11, ui->lineEdit_12};
    QLineEdit *min_field[4] = {ui->lineEdit_13, ui->lineEdit_14, ui->lineEdit_15, ui->lineEdit_16};
    QLineEdit *avg_field[4] = {ui->lineEdit_17, ui->lineEdit_18, ui->lineEdit_19, ui->lineEdit_20};
    // Remembers which page the fields show, so set_unit refreshes the same one.
    fields_stored = record >= 4;
    // The rows' tenths, with their decimals: an average of -39.65 ℃ shows -39.7 ℃.
    const frame::BoxTexts box = frame::box_texts(statistics.items[record + 8], 1, 1);
    // With no samples the unit is left off.
    const QString unit = statistics.items[record + 8].samples.isEmpty() ? QString() : unit_text;
    max_field[channel]->setText(box.max + unit);
    min_field[channel]->setText(box.min + unit);
    avg_field[channel]->setText(box.avg + unit);
}

// The fields of the page in view: a turn of the page shows its own rows'
// figures, none for a channel without a reading there.
void KQ240_INTERFACE::show_page_statistics()
{
    const int first = m_frame->stored_page_shown() ? 4 : 0;
    // Only the variant's channels; fields of the others keep their text.
    for (int k = 0; k < channel_count(); ++k)
        show_channel_stats(k, first + k);
    fields_stored = first != 0;
}

void KQ240_INTERFACE::show_counters()
{
    QLineEdit *up_field[4] = {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4};
    QLineEdit *down_field[4] = {ui->lineEdit_5, ui->lineEdit_6, ui->lineEdit_7, ui->lineEdit_8};
    // All four columns whatever the variant, from ℃ records 0 to 3: only real-time alarm counts
    // are shown.
    for (int k = 0; k < 4; ++k) {
        // Counts are doubles; 'g' shows a whole count without decimals.
        up_field[k]->setText(QString::number(statistics.items[k].high_count, 'g', 6));
        down_field[k]->setText(QString::number(statistics.items[k].low_count, 'g', 6));
    }
}

void KQ240_INTERFACE::get_rt_data()
{
    // A reference: words are taken from, and cleared in, the link's own queue.
    QQueue<quint16> &words = link->rt_list;
    const int channels = channel_count();
    // An answer carries one word per channel of the variant.
    if (words.size() < channels) {
        words.clear();
        return;
    }
    quint16 raw[4] = {0, 0, 0, 0};
    double celsius[4];
    double shown[4];
    for (int k = 0; k < 4; ++k) {
        // takeFirst runs only for channels the variant has. For the others raw stays 0, which
        // valid_raw would accept, so every later loop stops at channels. Example for KQ240B with
        // words 231 and 28000: channel 1 is 23.1, channel 2 NULL, channels 3 and 4 NaN.
        if (k < channels && valid_raw(raw[k] = words.takeFirst())) {
            celsius[k] = tenths(raw[k]);
            shown[k] = this->shown(celsius[k]);
        } else {
            celsius[k] = shown[k] = std::nan("");   // absent channel or invalid reading
        }
    }
    // Words beyond the variant's count go with the rest.
    words.clear();

    // The clock read once: the row and the points at the same second.
    const quint32 now = quint32(app_env::now().toSecsSinceEpoch());
    // Absent and invalid channels pass NaN, which the plot skips.
    KQ240_set_rt_data_plot(now, shown[0], shown[1], shown[2], shown[3]);
    for (int k = 0; k < channels; ++k)
        if (!std::isnan(celsius[k]))
            rt_celsius[k]->add(QCPGraphData(now, celsius[k]));   // the reading's time, not the latest key
    add_rt_table_row(now, shown[0], shown[1], shown[2], shown[3]);

    const int row = ui->RT_table_data->rowCount() - 1;
    // Cells of invalid or absent channels keep no ℃ value, so convert_table leaves their NULL
    // text.
    for (int k = 0; k < 4; ++k)
        if (!std::isnan(celsius[k]))
            ui->RT_table_data->item(row, k + 1)->setData(Qt::UserRole, celsius[k]);
    for (int k = 0; k < channels; ++k) {
        if (!valid_raw(raw[k]))
            continue;
        // Limits are checked on the ℃ value whatever unit is shown; a non-zero result paints the
        // cell red.
        const quint8 r = statistics.data_update(k, tenths(raw[k]));
        if (k == 0)
            qDebug() << "channel 1 alarm" << r;
        if (r != 0)
            ui->RT_table_data->item(row, k + 1)->setBackground(QBrush(Qt::red, Qt::SolidPattern));
        // The value as the row shows it feeds record k + 8, behind the fields.
        frame::add_sample(statistics.items[k + 8], shown[k]);
        show_channel_stats(k, k);
    }
    show_counters();
}

void KQ240_INTERFACE::add_rt_table_row(quint32 time, double s1, double s2, double s3, double s4)
{
    QTableWidget *table = ui->RT_table_data;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    // Time as hh:mm:ss followed by the date.
    table->setItem(row, 0, new compact_item(
        QDateTime::fromSecsSinceEpoch(qint64(time)).toString(QStringLiteral("hh:mm:ss yyyy-MM-dd"))));
    const double s[4] = {s1, s2, s3, s4};
    // Four cells even for fewer channels; set_up_plots hides the extra columns.
    for (int k = 0; k < 4; ++k)
        table->setItem(row, k + 1, new compact_item(reading_text(s[k])));
    table->scrollToBottom();
    table->show();
}

void KQ240_INTERFACE::KQ240_set_rt_data_plot(quint32 time, double s1, double s2, double s3, double s4)
{
    const double key = double(time);
    // The first point of a run fixes the frame's start time; 0 means not yet set.
    if (m_frame->rt_start_time == 0) {
        m_frame->rt_start_time = quint32(key);
        qDebug() << "rt start time" << m_frame->rt_start_time;
    }
    const double s[4] = {s1, s2, s3, s4};
    const int channels = channel_count();
    for (int k = 0; k < channels; ++k)
        if (!std::isnan(s[k]))
            rt_channel_data[k]->add(key, s[k]);
    // Before the graphs exist, points are kept in the series but nothing is scaled or drawn.
    if (!plots_ready)
        return;
    // The visible time span follows the newest key.
    m_frame->apply_time_span(quint32(key));
    fit_rt_values();
    frame::replot_soon(ui->RT_plot);
}

void KQ240_INTERFACE::fit_rt_values()
{
    QCPAxis *left = ui->RT_plot->yAxis;
    // Reset first so the range comes only from the data: the first channel replaces it, the others
    // only enlarge it, each counting points in the visible key range.
    left->setRange(-0.5, 0.5);
    for (int k = 0; k < channel_count(); ++k)
        if (QCPGraph *g = rt_channel_data[k]->graph())
            g->rescaleValueAxis(k != 0, true);
    frame::ModelFrame::margin_axis(left);
}

void KQ240_INTERFACE::get_save_data()
{
    // Closed on every stored answer, even an empty one.
    m_frame->close_wait_box();
    QQueue<quint16> &words = link->read_list;
    if (words.isEmpty())
        return;
    qDebug() << "stored words" << words.size();
    // Stored points take keys 1, 2, 3 and so on; the reset numbers each upload from 1.
    m_frame->save_start_time = 0;
    const int channels = channel_count();
    // For KQ240B, five words make two records; the loop stops before the fifth and the clear below
    // drops it.
    if (words.size() % channels != 0)
        qDebug() << "stored answer ends inside a record; dropped" << words.size() % channels << "words";
    while (words.size() >= channels) {
        quint16 raw[4] = {0, 0, 0, 0};
        // A channel the variant does not have shows "NULL", as in real time.
        double t[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
        for (int k = 0; k < channels; ++k) {
            raw[k] = words.takeFirst();
            t[k] = valid_raw(raw[k]) ? tenths(raw[k]) : std::nan("");
        }
        KQ240_set_save_data_plot(t[0], t[1], t[2], t[3]);
        add_read_table_row(t[0], t[1], t[2], t[3]);
        for (int k = 0; k < channels; ++k) {
            if (!valid_raw(raw[k]))
                continue;
            statistics.data_update(k + 4, t[k]);
            // Records 12 to 15 hold stored readings as their rows show them.
            frame::add_sample(statistics.items[k + 12], shown(t[k]));
            show_channel_stats(k, k + 4);
        }
    }
    words.clear();
    // A channel with no reading among the records shows no figures (not
    // those of an earlier upload).
    if (m_frame->stored_page_shown())
        show_page_statistics();

    // Graphs not built yet: points wait in the series and nothing is drawn.
    if (plots_ready) {
        frame::ModelFrame::fit_keys(ui->read_plot->xAxis);
        fit_save_values();
        ui->read_plot->replot(QCustomPlot::rpRefreshHint);
    }
    ui->read_table_data->show();
}

void KQ240_INTERFACE::fit_save_values()
{
    QCPAxis *left = ui->read_plot->yAxis;
    left->setRange(-0.5, 0.5);
    for (int k = 0; k < channel_count(); ++k)
        if (QCPGraph *g = save_channel_data[k]->graph())
            g->rescaleValueAxis(k != 0, true);
    frame::ModelFrame::margin_axis(left);
}

void KQ240_INTERFACE::add_read_table_row(double t1, double t2, double t3, double t4)
{
    QTableWidget *table = ui->read_table_data;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    // Stored rows are numbered from 1 instead of timed.
    table->setItem(row, 0, new compact_item(QString::number(row + 1)));
    const double t[4] = {t1, t2, t3, t4};
    for (int k = 0; k < 4; ++k)
        table->setItem(row, k + 1, reading_item(t[k], std::isnan(t[k]) ? t[k] : shown(t[k])));
    table->scrollToBottom();
}

void KQ240_INTERFACE::KQ240_set_save_data_plot(double t1, double t2, double t3, double t4)
{
    // Pre-increment, so the first record of an upload has key 1.
    const double key = ++m_frame->save_start_time;
    const double t[4] = {t1, t2, t3, t4};
    for (int k = 0; k < channel_count(); ++k) {
        if (std::isnan(t[k]))
            continue;
        // ℃ kept for set_unit; the series takes the shown value.
        save_celsius[k]->add(QCPGraphData(key, t[k]));
        save_channel_data[k]->add(key, shown(t[k]));
    }
}

void KQ240_INTERFACE::KQ240_plot_widget_init(QCustomPlot *plot, bool date_axis, const QString &y_label,
                                             const QString &)
{
    qDebug() << "widget_init" << variant;
    ui->polt->setCurrentIndex(0);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes);
    plot->legend->setVisible(true);
    plot->legend->setBrush(QColor(255, 255, 255, 230));
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignBottom);
    // One graph per channel of the variant at this moment; set_up_plots runs once, so none is
    // added later.
    for (int k = 0; k < channel_count(); ++k) {
        QCPGraph *g = plot->addGraph(plot->xAxis, plot->yAxis);
        g->setName(QStringLiteral("CH%1").arg(k + 1));
        g->setPen(QPen(k_pens[k]));
    }
    plot->xAxis->setRange(0, 20);
    plot->yAxis->setRange(0, 20);
    // After the 0 to 20 range this leaves 5 to 20.
    plot->yAxis->setRangeLower(5);
    plot->xAxis->setTickLength(0, 5);
    plot->xAxis->setSubTickLength(0, 3);
    plot->yAxis->setLabel(y_label);
    frame::ModelFrame::keep_points_in_sight(plot);
    if (date_axis)
        frame::ModelFrame::set_date_ticker(plot);
    // All four axes drag and zoom together.
    plot->axisRect()->setRangeDragAxes({plot->yAxis2, plot->xAxis2, plot->yAxis, plot->xAxis});
    plot->axisRect()->setRangeZoomAxes({plot->yAxis2, plot->xAxis2, plot->yAxis, plot->xAxis});
    connect(plot, &QCustomPlot::mouseMove, this, &KQ240_INTERFACE::mouse_move);
    coord_text = new QCPItemText(plot);
    coord_text->setText(QStringLiteral("x: 0, y: 0"));
    coord_text->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Nothing moves or fills it: left visible it wrote "x: 0, y: 0" at the
    // graph's origin, over the curves and into saved pictures.
    coord_text->setVisible(false);
    tracer = new QCPItemTracer(plot);
    tracer->setStyle(QCPItemTracer::tsCrosshair);
    // At its default place the crosshair drew a black line along 0: it
    // shows once the operator points at the graph.
    tracer->setVisible(false);
}

void KQ240_INTERFACE::mouse_move(QMouseEvent *event)
{
    QCustomPlot *plot = ui->RT_plot;
    // Pixel position rounded to whole pixels, used both for the key and for the crosshair.
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // The tooltip always reads RT_plot's axis and graphs, whichever plot sent the move.
    const double key = plot->xAxis->pixelToCoord(x);
    QString tip;
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QSharedPointer<QCPGraphDataContainer> data = plot->graph(i)->data();
        if (data->isEmpty())
            continue;
        // With the expanded range this is the point just below the key: pointing at 100.5 between
        // points at 99 and 101 gives 99, 1.5 away, which is shown; points 2 or more away are not.
        const auto it = data->findBegin(key, true);
        if (it == data->constEnd() || std::fabs(it->key - key) >= 2)
            continue;
        // Key read as seconds since 1970, the real-time keys; value as the series holds it, in the
        // shown unit.
        tip += QStringLiteral("CH%1 %2 ").arg(i + 1).arg(QDateTime::fromSecsSinceEpoch(qint64(it->key))
                                                            .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
               + tr("Value:") + QStringLiteral(" %1\n").arg(it->value);
    }
    // An empty tip hides any tooltip showing.
    QToolTip::showText(plot->mapToGlobal(QPoint(x, y)), tip, plot);
    // The crosshair of the graph pointed at follows the pointer.
    QCustomPlot *pointed = qobject_cast<QCustomPlot *>(sender());
    if (!pointed)
        pointed = plot;
    // Every tracer on the sending plot moves to the pointer's pixel and becomes visible.
    for (int i = 0; i < pointed->itemCount(); ++i)
        if (auto *cross = qobject_cast<QCPItemTracer *>(pointed->item(i))) {
            cross->position->setPixelPosition(QPointF(x, y));
            cross->setVisible(true);
        }
    if (pointed != plot)
        pointed->replot(QCustomPlot::rpRefreshHint);
    plot->replot(QCustomPlot::rpRefreshHint);
}

// ------------------------------------------------------------------ limits and units

void KQ240_INTERFACE::set_limit_slot(QVector<double> limit_data)
{
    // down 4, up 4, ... down 1, up 1: record k - 1 takes channel k's pair.
    for (int record = 0; record < 4 && limit_data.size() >= 2; ++record) {
        // takeLast gives the upper then the lower value. With eight values record 0 gets the last
        // pair; six values fill records 0 to 2 only, and records 4 to 7 never get limits here.
        const double upper = limit_data.takeLast();
        const double lower = limit_data.takeLast();
        statistics.set_limit(record, upper, lower);
    }
}

void KQ240_INTERFACE::on_radioButton_clicked() { set_unit(0); }
void KQ240_INTERFACE::on_radioButton_2_clicked() { set_unit(1); }

// Everything shown follows: each reading is kept in ℃ (cells, points and
// statistics), so rows and points taken before the switch join the new
// unit and an exported table has one unit throughout. The fields are the
// statistics of those rows; the alarm counts start again (limits stay).
void KQ240_INTERFACE::set_unit(int unit)
{
    unit_text = unit != 0 ? QStringLiteral("℉") : QStringLiteral("℃");
    unit_index = quint8(unit);
    // Cells first, each redrawn from its kept ℃ value.
    convert_table(ui->RT_table_data);
    convert_table(ui->read_table_data);
    for (int k = 0; k < 4; ++k) {
        // Series rebuilt from the ℃ stores through shown(), so earlier points move into the new
        // unit.
        rt_channel_data[k]->set_values(rt_celsius[k], [this](double c) { return shown(c); });
        save_channel_data[k]->set_values(save_celsius[k], [this](double c) { return shown(c); });
    }
    for (int i = 0; i < 8; ++i)   // counts shown from the next reading
        statistics.items[i].high_count = statistics.items[i].low_count = 0.0;
    // The fields' records are rebuilt from the cells' ℃ values as the new unit shows them, so
    // maximum, minimum and average match the rows.
    for (int k = 0; k < 4; ++k) {
        QVector<double> rt_values, stored_values;
        for (double c : frame::kept_readings(ui->RT_table_data, k + 1))
            rt_values.append(shown(c));
        for (double c : frame::kept_readings(ui->read_table_data, k + 1))
            stored_values.append(shown(c));
        frame::refill_statistics(statistics.items[k + 8], rt_values);
        frame::refill_statistics(statistics.items[k + 12], stored_values);
    }
    // The page the fields last showed; a channel without samples keeps its text.
    const int first = fields_stored ? 4 : 0;
    for (int k = 0; k < channel_count(); ++k)
        if (!statistics.items[first + k + 8].samples.isEmpty())
            show_channel_stats(k, first + k);
    // Before any graph exists nothing is scaled or drawn.
    if (!plots_ready)
        return;
    fit_rt_values();
    fit_save_values();
    ui->RT_plot->replot(QCustomPlot::rpRefreshHint);
    ui->read_plot->replot(QCustomPlot::rpRefreshHint);
}

void KQ240_INTERFACE::convert_table(QTableWidget *table)
{
    // Column 0, the time or row number, is skipped; cells without a kept ℃ value, such as NULL
    // ones, keep their text.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 1; c < table->columnCount(); ++c)
            if (QTableWidgetItem *item = table->item(r, c)) {
                const QVariant celsius = item->data(Qt::UserRole);
                if (celsius.isValid())
                    item->setText(reading_text(shown(celsius.toDouble())));
            }
}

double KQ240_INTERFACE::celsius_to_unit(double value, int unit)
{
    // Unlike shown(), no rounding to tenths and a float factor: 100 ℃ gives 211.999995…, not 212.
    return unit != 0 ? value * k_f18 + 32 : value;
}
