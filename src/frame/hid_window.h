#ifndef FRAME_HID_WINDOW_H
#define FRAME_HID_WINDOW_H

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>

class QCustomPlot;
class QMainWindow;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
struct STATISTICS_ITEM;

// What the HID model windows (KQ285, KQ291, KQ263, KQ278, KQ186, KQ174)
// share beyond ModelFrame: their time graphs, their table rows and their
// statistics boxes.
namespace frame {

class ModelFrame;
class Series;

// Instrument time stamps: seconds since 1970, low word first. Built
// unsigned, so times past 2038 do not turn negative.
inline quint32 time_from_words(quint16 low, quint16 high)
{
    return quint32(high) << 16 | low;
}

// The time a reading is shown and drawn at: the instrument's stamp, or the
// PC's clock when the stamp is 0 (none). Taken once per reading, so that
// its row and its point never fall on different seconds.
quint32 stamp_or_now(quint32 stamp);

// Stored answers are records of `record` words back to back: the number of
// words that make whole records. An incomplete record at the end is not
// read past its end, only logged.
int whole_record_words(int words, int record);

// One graph on a date-time axis, named `name` in the legend and on the
// value axis.
void setup_time_plot(QCustomPlot *plot, const QString &name);

// A real-time point at `key`: the first since clearing sets rt_start_time;
// the key axis follows the time span, the value axis the visible data
// (widened by a tenth when `margin`); replotted in the next event-loop pass.
void add_realtime_point(ModelFrame &frame, Series *series, quint32 key, double value, bool margin = false);
// A stored point: the axis runs from the oldest record to the newest, so
// save_start_time is one end whichever order the records come in. Not
// replotted; finish_stored does that once after the last record. A record
// of time 0 is not plotted (its row still shows).
void add_stored_point(ModelFrame &frame, Series *series, quint32 key, double value, bool margin = false);
void finish_stored(ModelFrame &frame);

// The same for a reading kept in the instrument's terms with its mode
// (Series::add_reading): drawn, and true, only when of the mode shown.
bool add_realtime_reading(ModelFrame &frame, Series *series, quint32 key, double reading, int mode = 0,
                          bool margin = false);
bool add_stored_reading(ModelFrame &frame, Series *series, quint32 key, double reading, int mode = 0,
                        bool margin = false);
// After a unit or mode change: the graph shows the kept readings of `mode`
// through `to_shown`, its axes fitted to them, and `item` (when given)
// holds the same values, so graph and statistics agree with what is shown.
void show_series_as(ModelFrame &frame, Series *series, int mode, const std::function<double(double)> &to_shown,
                    STATISTICS_ITEM *item, bool realtime, bool margin = false);
// A real-time reading after data_update: `alarm`, its result, marks the
// table's last row; a reading of a mode not `shown` (a code no control
// shows) leaves the item the statistics of the series' values in view,
// its alarm still counted.
void count_reading(STATISTICS_ITEM &item, quint8 alarm, bool shown, const Series *series, QTableWidget *table);
// The item's extremes, mean and samples made those of `values`; limits and
// alarm counts stay (nothing is compared, no sound plays).
void refill_statistics(STATISTICS_ITEM &item, const QVector<double> &values);

// Appends a row: the time as local "hh:mm:ss yyyy-MM-dd", the value text
// and the window's third-column text; with `scroll` the table shows its last
// row from the next event-loop pass. Returns the row.
int append_row(QTableWidget *table, quint32 time, const QString &value, const QString &unit, bool scroll);
// A value cell's text. A number the viewer's model holds (decimal.h:
// read_reading) shows as written; one it cannot hold (no finite number, 10^15
// or more) shows "unreadable: <its start>", as the viewer shows that cell,
// and keeps the number for the workbook (workbook_text), so the viewer marks
// the same row. Such a reading is in no graph and no box: its window's
// conversion gives NaN for it (Series draws and counts no NaN).
void set_value_text(QTableWidgetItem *item, const QString &number, const QWidget *table);
// Whether the viewer's model holds `number` ("12.5", "-0.001"; a text that
// is no number at all counts as held: it is shown as it stands).
bool holds_number(const QString &number);
// The text a workbook takes for a cell.
QString workbook_text(const QTableWidgetItem *item);
// The value cells marked unreadable written again in the language now loaded.
void remark_unreadable(QTableWidget *table);
// Colours the value cell of `row` as an alarm (read back by exports).
void mark_alarm(QTableWidget *table, int row);
// A value cell keeps the reading it was written from, so that a unit
// change shows its row in the new unit too (and a workbook holds what the
// boxes are worked from, not a reading cut to another unit's decimals).
void keep_reading(QTableWidget *table, int row, const QVariant &reading);
// Every row that keeps its reading, written again: `text(reading)` and `unit`.
void show_rows_in(QTableWidget *table, const std::function<QString(const QVariant &)> &text, const QString &unit);

// MAX_T_label, MIN_T_label, AVG_T_label and `unit`; with `counters` also
// upper_count and lower_count. The item's samples are the rows' values, of
// `scale` decimals (row_value.h); the boxes show box_decimals(scale), or
// `shown` decimals when given.
void show_statistics(QMainWindow *window, const STATISTICS_ITEM &item, const QString &unit, bool counters,
                     int scale, int shown = -1);
// upper_count and lower_count alone, for a window that counts its alarms
// on another item than the one it shows.
void show_counters(QMainWindow *window, const STATISTICS_ITEM &item);

}

#endif
