/*
 * Feeds device readings into a window's plots, tables and statistics labels. Each reading enters a
 * Series through add_realtime_* or add_stored_*, and fit_realtime or fit_stored then fit the axes
 * and record the first key as the frame's start time. append_row keeps the raw reading in the
 * value cell, and for text that cannot be read it also keeps the original under a second role, so
 * show_rows_in, remark_unreadable and workbook_text can redraw or export the cell later.
 * Statistics are rebuilt from a series' values by refill_statistics and shown by show_statistics.
 */
#include "frame/hid_window.h"
#include "frame/compact_item.h"

#include "common/app_env.h"
#include "data_process/data_statistics.h"
#include "frame/decimal.h"
#include "frame/model_frame.h"
#include "frame/plot_painter.h"
#include "frame/row_value.h"
#include "frame/steady_label.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>

namespace frame {

namespace {

// Value axis to the data in view, a little (or with `margin` a tenth)
// beyond it on each side; a range narrower than 1 is opened to 1 around
// its centre.
void fit_value_axis(QCPGraph *graph, bool margin)
{
    // With `margin`, the pad is the float 0.1 widened to double (about 0.100000001); otherwise it
    // is k_value_pad.
    ModelFrame::fit_values(graph->valueAxis(), margin ? double(0.1f) : ModelFrame::k_value_pad);
}

// Finds the label by object name anywhere below the window, and skips a missing label without a
// message.
void set_label(QMainWindow *window, const char *name, const QString &text)
{
    if (auto *label = window->findChild<QLabel *>(QLatin1String(name)))
        set_steady_text(label, text);
}

}

// A stamp of 0 stands for "no device time" and is replaced by the application's current time in
// seconds.
quint32 stamp_or_now(quint32 stamp)
{
    return stamp != 0 ? stamp : quint32(app_env::now().toSecsSinceEpoch());
}

// Rounds down to whole records; for example, 25 words with 8-word records gives 24 and logs 1
// leftover word. `record` must not be zero.
int whole_record_words(int words, int record)
{
    const int whole = words / record * record;
    if (whole != words)
        qDebug() << "stored answer ends in an incomplete record of" << words - whole << "words";
    return whole;
}

// Sets the y range to 0–20 and then raises its lower bound, giving 5–20 before any data arrives.
// Dragging and zooming act on all four axes.
void setup_time_plot(QCustomPlot *plot, const QString &name)
{
    if (!plot)
        return;
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes);
    plot->legend->setVisible(true);
    plot->legend->setBrush(QBrush(QColor(255, 255, 255, 230)));
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignRight | Qt::AlignBottom);
    QCPGraph *graph = plot->addGraph(plot->xAxis, plot->yAxis);
    graph->setPen(QPen(Qt::red));
    graph->setName(name);
    plot->xAxis->setRange(0, 20);
    plot->yAxis->setRange(0, 20);
    plot->yAxis->setRangeLower(5);
    plot->xAxis->setTickLength(0, 5);
    plot->xAxis->setSubTickLength(0, 3);
    plot->yAxis->setLabel(name);
    ModelFrame::keep_points_in_sight(plot);
    ModelFrame::set_date_ticker(plot);
    const QList<QCPAxis *> axes = {plot->xAxis2, plot->yAxis2, plot->yAxis, plot->xAxis};
    plot->axisRect()->setRangeDragAxes(axes);
    plot->axisRect()->setRangeZoomAxes(axes);
}

// The first key becomes rt_start_time only while that is still 0. The key axis is rescaled to the
// visible data before apply_time_span narrows it to the time span. The replot is deferred through
// replot_soon.
static void fit_realtime(ModelFrame &frame, Series *series, quint32 key, bool margin)
{
    if (frame.rt_start_time == 0) {
        frame.rt_start_time = key;
        qDebug() << frame.rt_start_time;
    }
    QCPGraph *graph = series->graph();
    if (!graph)
        return;
    graph->rescaleKeyAxis(true);
    frame.apply_time_span(key);
    fit_value_axis(graph, margin);
    replot_soon(series->plot());
}

// Keys outside the time axis are rejected before save_start_time can take them. Unlike the live
// path, this path does not replot.
static void fit_stored(ModelFrame &frame, Series *series, quint32 key, bool margin)
{
    if (!ModelFrame::on_time_axis(key))
        return;
    if (frame.save_start_time == 0) {
        frame.save_start_time = key;
        qDebug() << frame.save_start_time;
    }
    QCPGraph *graph = series->graph();
    if (!graph)
        return;
    ModelFrame::set_key_range(graph->keyAxis(), series->data());
    fit_value_axis(graph, margin);
}

void add_realtime_point(ModelFrame &frame, Series *series, quint32 key, double value, bool margin)
{
    series->add(double(key), value);
    fit_realtime(frame, series, key, margin);
}

// The key is checked here before adding, so an off-axis key adds no point; fit_stored then checks
// the same key again.
void add_stored_point(ModelFrame &frame, Series *series, quint32 key, double value, bool margin)
{
    if (!ModelFrame::on_time_axis(key))
        return;
    series->add(double(key), value);
    fit_stored(frame, series, key, margin);
}

// Returns false when the series rejects the reading, and in that case the axes are left untouched.
bool add_realtime_reading(ModelFrame &frame, Series *series, quint32 key, double reading, int mode, bool margin)
{
    if (!series->add_reading(double(key), reading, mode))
        return false;
    // The span ends at the newest point: a reading with none (no number)
    // leaves the graph where it was.
    fit_realtime(frame, series, series->isEmpty() ? key : quint32(series->newest_key()), margin);
    return true;
}

// Whether the key is on the time axis is passed to add_reading, and fit_stored independently skips
// off-axis keys.
bool add_stored_reading(ModelFrame &frame, Series *series, quint32 key, double reading, int mode, bool margin)
{
    if (!series->add_reading(double(key), reading, mode, ModelFrame::on_time_axis(key)))
        return false;
    fit_stored(frame, series, key, margin);
    return true;
}

void show_series_as(ModelFrame &frame, Series *series, int mode, const std::function<double(double)> &to_shown,
                    STATISTICS_ITEM *item, bool realtime, bool margin)
{
    // Statistics are recomputed from the series' values as shown after the change of mode.
    series->show_as(mode, to_shown);
    if (item)
        refill_statistics(*item, series->values());
    if (series->isEmpty() || !series->graph()) {
        replot_soon(series->plot());
        return;
    }
    // `last` is used only on the stored branch.
    const quint32 last = quint32(series->last_key());
    if (realtime) {
        // The newest point's time, not the latest key: a clock set back
        // put the newest reading before others.
        fit_realtime(frame, series, quint32(series->newest_key()), margin);
    } else {
        fit_stored(frame, series, last, margin);
        replot_soon(series->plot());
    }
}

// The alarm marks the table's last row, so the reading's row must already have been appended. When
// `shown` is false, the statistics are rebuilt from all of the series' values.
void count_reading(STATISTICS_ITEM &item, quint8 alarm, bool shown, const Series *series, QTableWidget *table)
{
    if (alarm != DATA_STATISTICS::NO_ALARM)
        mark_alarm(table, table->rowCount() - 1);
    if (!shown)
        refill_statistics(item, series->values());
}

// The extremes start at ±65535 so that the first sample can replace both of them.
void refill_statistics(STATISTICS_ITEM &item, const QVector<double> &values)
{
    item.max = -65535.0;
    item.min = 65535.0;
    item.mean = 0.0;
    item.samples.clear();
    item.sum = EXACT_SUM();
    for (double x : values)
        add_sample(item, x);
}

void finish_stored(ModelFrame &frame)
{
    if (frame.read_plot)
        frame.read_plot->replot(QCustomPlot::rpRefreshHint);
    if (frame.read_table_data) {
        frame.read_table_data->scrollToBottom();
        frame.read_table_data->show();
    }
}

// Writes the time, the value and the unit into columns 0 to 2 of a new last row, and returns that
// row's index. The time is formatted from epoch seconds in local time.
int append_row(QTableWidget *table, quint32 time, const QString &value, const QString &unit, bool scroll)
{
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    table->setItem(row, 0, new compact_item(
        QDateTime::fromSecsSinceEpoch(qint64(time)).toString(QStringLiteral("hh:mm:ss yyyy-MM-dd"))));
    auto *value_item = new compact_item(QString());
    set_value_text(value_item, value, table);
    table->setItem(row, 1, value_item);
    table->setItem(row, 2, new compact_item(unit));
    if (scroll) {
        table->scrollToBottom();
        table->show();
    }
    return row;
}

// Keeps the reading in the value cell's UserRole, so show_rows_in can later redraw the cell in
// another unit or mode.
void keep_reading(QTableWidget *table, int row, const QVariant &reading)
{
    if (QTableWidgetItem *item = table->item(row, 1))
        item->setData(Qt::UserRole, reading);
}

// Rows without a kept reading or a unit cell are left unchanged.
void show_rows_in(QTableWidget *table, const std::function<QString(const QVariant &)> &text, const QString &unit)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *value = table->item(row, 1);
        QTableWidgetItem *unit_item = table->item(row, 2);
        const QVariant reading = value ? value->data(Qt::UserRole) : QVariant();
        if (!reading.isValid() || !unit_item)
            continue;
        set_value_text(value, text(reading), table);
        unit_item->setText(unit);
    }
}

namespace {
// Holds the original text of a value that cannot be read; the role is left invalid when the value
// was readable.
constexpr int k_workbook_text_role = Qt::UserRole + 1;
}

bool holds_number(const QString &number)
{
    Reading r;
    return read_reading(number, &r) != ReadResult::Unreadable;
}

// A readable number is shown as it is and clears any kept text. Other text is kept whole for
// export, and the cell shows at most 24 characters plus "…"; for example, a 30-character text
// shows its first 24.
void set_value_text(QTableWidgetItem *item, const QString &number, const QWidget *table)
{
    if (holds_number(number)) {
        item->setData(k_workbook_text_role, QVariant());
        item->setText(number);
        return;
    }
    // In the window's own translation context, as its other texts.
    const QByteArray context(table->window()->metaObject()->className());
    const QString start = number.size() > 24 ? number.left(24) + QChar(0x2026) : number;
    item->setData(k_workbook_text_role, number);
    item->setText(QCoreApplication::translate(context.constData(), "unreadable: %1").arg(start));
}

// Rebuilds the display text of each kept unreadable value, so its prefix follows the current
// translation of the window's context.
void remark_unreadable(QTableWidget *table)
{
    if (!table)
        return;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem *item = table->item(row, 1)) {
            const QVariant kept = item->data(k_workbook_text_role);
            if (kept.isValid())
                set_value_text(item, kept.toString(), table);
        }
}

// Exports the full original text of an unreadable value rather than its shortened display.
QString workbook_text(const QTableWidgetItem *item)
{
    const QVariant kept = item->data(k_workbook_text_role);
    return kept.isValid() ? kept.toString() : item->text();
}

// Only the value column is marked; is_alarm in frame_export.cpp recognises exactly this brush.
void mark_alarm(QTableWidget *table, int row)
{
    if (QTableWidgetItem *item = table->item(row, 1))
        item->setData(Qt::BackgroundRole, QBrush(Qt::red, Qt::SolidPattern));
}

void show_statistics(QMainWindow *window, const STATISTICS_ITEM &item, const QString &unit, bool counters,
                     int scale, int shown)
{
    // No readings (a unit or mode without any yet): empty boxes, not the
    // extremes' starting values.
    const bool none = item.samples.isEmpty();
    // `scale` and `shown` only shape the texts that box_texts produces.
    const BoxTexts box = box_texts(item, scale, shown);
    set_label(window, "MAX_T_label", none ? QString() : box.max + unit);
    set_label(window, "MIN_T_label", none ? QString() : box.min + unit);
    set_label(window, "AVG_T_label", none ? QString() : box.avg + unit);
    if (counters)
        show_counters(window, item);
}

// With 'g' and a precision of 6, counts above 999999 switch to exponent form; for example, 1234567
// shows as "1.23457e+06".
void show_counters(QMainWindow *window, const STATISTICS_ITEM &item)
{
    set_label(window, "upper_count", QString::number(item.high_count, 'g', 6));
    set_label(window, "lower_count", QString::number(item.low_count, 'g', 6));
}

}
