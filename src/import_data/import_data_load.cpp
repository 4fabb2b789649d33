// Loading: the rows of the sheet read on opening into the table, the graphs
// and the statistics, in the unit chosen.
#include "import_data.h"
#include "ui_import_data.h"
#include "viewer_table.h"
#include "viewer_text.h"
#include "viewer_units.h"
#include "frame/decimal.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace viewer_text;

// ------------------------------------------------------------ loading

void import_data::load_data()
{
    // A model the view follows row by row loads far slower: take it from the
    // view while it fills, and show it again at the end.
    QTableView *view = ui->import_table;
    const bool shown = table_model && view->model() == table_model;
    if (shown)
        view->setModel(nullptr);
    if (model_type == QLatin1String("KQ240"))
        KQ240_load_table();
    else if (model_type == QLatin1String("KQ257"))
        KQ257_load_table();
    else if (model_type == QLatin1String("KQ263"))
        KQ263_load_table();
    else if (model_type == QLatin1String("KQ278"))
        KQ278_load_table();
    else if (model_type == QLatin1String("KQ285"))
        KQ285_load_table();
    else if (model_type == QLatin1String("KQ186"))
        KQ186_load_table();
    else if (model_type == QLatin1String("KQ174"))
        KQ174_load_table();
    if (table_model)
        table_model->end();
    if (shown)
        show_table();
}

// The rows ... listed: at most ten of them, the rest as an ellipsis.
static QString row_list(const QStringList &rows, int count)
{
    return rows.join(QStringLiteral(", ")) + (count > rows.size() ? QStringLiteral(", …") : QString());
}

QString import_data::notice() const
{
    // Every listed row is in the graph and the statistics, or said here.
    QStringList parts;
    if (m_unreadable > 0)
        parts << tr("%n reading(s) cannot be shown, marked \"unreadable\" in their rows and left out of the graph and "
                    "statistics: a number of 10^15 or more, or no finite number (rows %1).",
                    nullptr, m_unreadable)
                     .arg(row_list(m_unreadable_rows, m_unreadable));
    if (m_unknown_unit.count > 0)
        parts << tr("%n row(s) in a unit the viewer does not know are shown as written and left out of the graph "
                    "and statistics (rows %1).",
                    nullptr, m_unknown_unit.count)
                     .arg(row_list(m_unknown_unit.rows, m_unknown_unit.count));
    if (m_untimed.count > 0)
        parts << tr("%n row(s) with a reading have no place on the graph's axis (a record without a time, a date "
                    "before 1970 or after 2106 or one that does not read, or no record number): listed and counted "
                    "in the statistics, not drawn (rows %1).",
                    nullptr, m_untimed.count)
                     .arg(row_list(m_untimed.rows, m_untimed.count));
    return parts.join(QLatin1Char('\n'));
}

void import_data::ToldRows::add(int row)
{
    if (row == last)
        return;   // one row, however many of its cells
    last = row;
    ++count;
    if (rows.size() < 10)
        rows << QString::number(row);
}

void import_data::show_table()
{
    QItemSelectionModel *old = ui->import_table->selectionModel();
    ui->import_table->setModel(table_model);
    delete old;
    fit_table();
}

bool import_data::begin_load(int graphs, const QVector<int> &unit_columns)
{
    if (!table_model)
        return false;
    channel_data.resize(graphs);
    m_box_decimals.fill(0, graphs);
    m_shown.fill(frame::ShownStatistics(), graphs);
    QStringList headers;
    for (int c = 0; c < m_sheet.column_count(); ++c)
        // A unit column stands under its value's merged heading.
        headers << (unit_columns.contains(c + 1) ? QString() : m_sheet.cell(2, c + 1));
    table_model->begin(headers, m_sheet.rows().size());
    return true;
}

double import_data::row_key(const QString &text, bool thermometer, bool key_as_text, QString *item) const
{
    if (has_date) {
        *item = text;
        quint32 t = 0;
        // A date that does not read (or lies outside the 32-bit seconds),
        // and time 0 of a record without a time, have no place on the time
        // axis: the row is shown and counted, not plotted.
        return m_times.parse(text, &t) && !no_time(text) ? double(t) : std::numeric_limits<double>::quiet_NaN();
    }
    const bool missing = text == k_null || (thermometer && text == k_no_data);
    const QVector<double> n = extract_numbers(text);
    if (missing)
        *item = k_null;
    else if (key_as_text || n.isEmpty())
        *item = text;
    else
        *item = QString::number(n.first(), 'g', 6);
    // A key without a number places no point on the graph.
    return n.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : n.first();
}

void import_data::set_item(int row, int col, const QString &text)
{
    table_model->set(row, col, text);
}

void import_data::add_value(int channel, double key, frame::Wide units, int decimals, int box_decimals)
{
    const double value = frame::units_value(units, decimals);
    row_values.append(value);
    m_row_has_reading = true;
    if (channel >= statistics.items.size() || channel >= channel_data.size() || channel >= m_shown.size())
        return;   // a column beyond the viewer's channels
    if (channel < m_box_decimals.size())
        m_box_decimals[channel] = std::max(m_box_decimals[channel], box_decimals);
    // Within the bounds by the conversion that made it.
    m_shown[channel].add(units, decimals);
    if (std::isfinite(key))
        channel_data[channel].append(QCPGraphData(key, value));
}

void import_data::mark_unreadable(int row, int column, const QString &cell, QString *shown)
{
    // A cell may hold up to the reader's limit: the row shows its start.
    const QString start = cell.size() > 24 ? cell.left(24) + QChar(0x2026) : cell;
    *shown = tr("unreadable: %1").arg(start);
    if (m_told)
        return;
    ++m_unreadable;
    if (m_unreadable_rows.size() < 10)
        m_unreadable_rows << QString::number(row);
    // Told once per cell on opening, at most a page of lines in the log.
    if (m_unreadable <= 20)
        qWarning() << "row" << row << "column" << column << "holds a number the viewer cannot hold (15 digits"
                   << "before the point at most, finite), shown as unreadable:" << start;
}

void import_data::finish_load(int graphs)
{
    last_key = std::isfinite(m_last_key_read) ? key_bits(m_last_key_read) : 10;
    for (int k = 0; k < graphs && k < 4 && k < channel_data.size(); ++k) {
        // Rows of one time keep their order, as one by one.
        std::stable_sort(channel_data[k].begin(), channel_data[k].end(),
                         [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; });
        graph_data[k].clear();
        graph_data[k].add(channel_data[k], true);
    }
}

// A box widens to show its whole text, and keeps that room for the next.
static void fit_box(QLineEdit *box)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    const QMargins tm = box->textMargins();
    // The line edit's own 2 px each side of the text, its cursor and a
    // pixel beside it, and one for the text's fractional width.
    const int cursor = box->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, box);
    const QSize text(box->fontMetrics().horizontalAdvance(box->text()) + tm.left() + tm.right() + 2 * 2 + cursor + 2,
                     box->fontMetrics().height());
    const int need = box->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, box).width();
    if (need <= box->minimumWidth())
        return;
    box->setMaximumWidth(std::max(box->maximumWidth(), need));
    box->setMinimumWidth(need);
}

void import_data::show_statistics(int channel, int precision, const QString &suffix)
{
    QLineEdit *boxes[4][3] = {
        {ui->lineEdit_41, ui->lineEdit_33, ui->lineEdit_39},
        {ui->lineEdit_30, ui->lineEdit_34, ui->lineEdit_38},
        {ui->lineEdit_32, ui->lineEdit_35, ui->lineEdit_40},
        {ui->lineEdit_29, ui->lineEdit_36, ui->lineEdit_37},
    };
    if (channel < 0 || channel >= 4 || channel >= statistics.items.size())
        return;
    const frame::ShownStatistics &s = m_shown.value(channel);
    // A value shown finer than the boxes' decimals: MAX or MIN may be it.
    precision = std::min(std::max(precision, m_box_decimals.value(channel)), frame::k_shown_decimals);
    const QString texts[3] = {s.max_text(precision), s.min_text(precision), s.mean_text(precision)};
    for (int g = 0; g < 3; ++g) {
        QLineEdit *box = boxes[channel][g];
        if (!box)
            continue;
        box->setText(s.count() == 0 ? k_null : texts[g] + suffix);
        fit_box(box);
        box->setCursorPosition(0);   // a text wider than the box keeps its digits in view
    }
}

bool import_data::load_rows(bool thermometer, bool key_as_text, const std::function<bool(int)> &keep,
                            const std::function<bool(int, int, double)> &values)
{
    int table_row = 0;
    m_last_key_read = std::numeric_limits<double>::quiet_NaN();
    const QVector<int> rows = m_sheet.rows();
    for (int r : rows) {
        if (r < 3)
            continue;
        row_values.clear();
        if (keep && !keep(r))
            continue;
        QString item;
        const double key = row_key(m_sheet.cell(r, 1), thermometer, key_as_text, &item);
        set_item(table_row, 0, item);
        row_values.append(key);
        if (std::isfinite(key))
            m_last_key_read = key;
        m_row_has_reading = false;
        if (!values(table_row, r, key))
            return false;
        if (!m_told && m_row_has_reading && !std::isfinite(key))
            m_untimed.add(r);
        ++table_row;
    }
    return true;
}


// ------------------------------------------------------------ value cells

// What a value cell holds.
enum class Held { Missing, Text, Number, Unreadable };

// A value cell as the sheet holds it: a number cell's double (its text is
// made only where it is shown as written), else its text.
struct ValueCell
{
    bool is_number = false;
    double number = 0;
    QString text;
    QString written() const { return is_number ? workbook::number_text(number) : text; }
};

static ValueCell value_cell(const workbook::Sheet &sheet, int row, int col)
{
    ValueCell v;
    v.is_number = sheet.number(row, col, &v.number);
    if (!v.is_number)
        v.text = sheet.cell(row, col);
    return v;
}

// A cell's reading; Text for a cell without a number (shown as it is),
// Unreadable for a number the model cannot hold (10^15 or more, "inf",
// "nan", or a number cell the workbook could not read, "#NUM!").
static Held read_cell(const ValueCell &value, bool thermometer, frame::Reading *reading)
{
    // A number cell is read from its double, without a text of it.
    if (value.is_number)
        return frame::read_reading(value.number, reading) == frame::ReadResult::Read ? Held::Number : Held::Unreadable;
    const QString &cell = value.text;
    if (cell == k_null || (thermometer && cell == k_no_data))
        return Held::Missing;
    const QString number = viewer_units::number_text(cell);
    frame::ReadResult result = frame::read_reading(number.isEmpty() ? cell.trimmed() : number, reading);
    if (cell == QLatin1String("#NUM!"))
        result = frame::ReadResult::Unreadable;
    return result == frame::ReadResult::Read         ? Held::Number
           : result == frame::ReadResult::Unreadable ? Held::Unreadable
                                                     : Held::Text;
}

// The number of a value cell written in `from`, in `to` with the decimals
// the window shows that unit with, and as many more as the cell holds
// beyond its own unit's (another program's finer reading stays whole). A
// unit the viewer does not know (either of them null) leaves the number
// as held. `shown`: the text of the cell; `units`/`decimals` the value
// shown. `finer`: the decimals shown when more than `to` has, else 0.
static Held value_in(const ValueCell &cell, bool thermometer, const viewer_units::Family &family,
                     const viewer_units::Unit *from, const viewer_units::Unit *to, QString *shown,
                     frame::Wide *units, int *decimals, int *finer = nullptr)
{
    if (finer)
        *finer = 0;
    frame::Reading r;
    const Held held = read_cell(cell, thermometer, &r);
    if (held != Held::Number) {
        *shown = held == Held::Missing ? k_null : cell.written();
        return held;
    }
    if (!from || !to) {
        *shown = frame::units_text(r.units, r.scale);
        *units = r.units;
        *decimals = r.scale;
        return held;
    }
    const int beyond = std::max(0, viewer_units::significant_decimals(r) - from->decimals);
    const viewer_units::Rounding rounding = to->cut_into ? viewer_units::Rounding::Cut : family.rounding;
    if (!viewer_units::convert(r, *from, *to, to->decimals + beyond, rounding, shown, units, decimals))
        return Held::Unreadable;
    if (finer && *decimals > to->decimals)
        *finer = *decimals;
    return held;
}

// A number shown as held, with at least the given decimals (none: as
// held). `shown_decimals`: those it is shown with.
static Held plain_value(const ValueCell &cell, int decimals, QString *shown, frame::Wide *units,
                        int *shown_decimals)
{
    static const viewer_units::Unit same{QString(), 1, 1, 0, 0};
    frame::Reading r;
    const Held held = read_cell(cell, false, &r);
    if (held != Held::Number) {
        *shown = held == Held::Missing ? k_null : cell.written();
        return held;
    }
    const int d = decimals < 0 ? r.scale : std::max(decimals, viewer_units::significant_decimals(r));
    if (!viewer_units::convert(r, same, same, d, viewer_units::Rounding::Nearest, shown, units, shown_decimals))
        return Held::Unreadable;
    return held;
}

// Shows a value cell of a row written in `row_unit` and keeps its value for
// the graph and statistics: in the unit chosen on the viewer, else the
// table in the row's own unit (as the window showed it) and the graph and
// statistics in one unit for the whole file, `unit`.
bool import_data::unit_cell(const ValueCell &cell, const viewer_units::Family &family, const QString &row_unit,
                            int channel, double key, bool thermometer, QString *shown, QString *shown_unit,
                            int row, int column)
{
    using viewer_units::Unit;
    const Unit *from = viewer_units::find(family, row_unit);
    const Unit *chosen = viewer_units::find(family, display_unit);
    if (!chosen && !viewer_units::find(family, unit) && from)
        unit = from->text;   // a file without a known unit in row 3: the first row's
    const Unit *kept = chosen ? chosen : viewer_units::find(family, unit);
    const Unit *to = chosen ? chosen : from;
    frame::Wide units = 0;
    int decimals = 0, finer = 0;
    Held held = value_in(cell, thermometer, family, from, to, shown, &units, &decimals, &finer);
    // A row in a unit the viewer does not know (or in none) is shown as
    // written; its number is in no unit the graph and statistics hold.
    *shown_unit = chosen && from ? display_unit : row_unit;
    if (held == Held::Number && from && kept != to) {
        QString ignored;
        held = value_in(cell, thermometer, family, from, kept, &ignored, &units, &decimals, &finer);
    }
    if (held == Held::Unreadable) {
        mark_unreadable(row, column, cell.written(), shown);
        return false;
    }
    if (held == Held::Number && !from) {
        *shown = cell.written();
        if (!m_told)
            m_unknown_unit.add(row);
    }
    if (held != Held::Number || !from)
        return held == Held::Number;
    add_value(channel, key, units, decimals, finer);
    return true;
}

void import_data::KQ240_load_table()
{
    if (!begin_load(4))
        return;
    const int cols = m_sheet.column_count();
    const viewer_units::Family &family = viewer_units::temperature(1);
    load_rows(true, false, nullptr, [&](int table_row, int r, double key) {
        // Each row converts from the unit written in it.
        const QString row_unit = m_sheet.cell(r, cols);
        for (int c = 2; c <= cols - 1; ++c) {
            QString shown, shown_unit;
            if (unit_cell(value_cell(m_sheet, r, c), family, row_unit, c - 2, key, true, &shown, &shown_unit, r, c))
                shown += shown_unit;
            set_item(table_row, c - 1, shown);
        }
        return true;
    });
    finish_load(4);
    for (int ch = 0; ch < 4; ++ch)
        show_statistics(ch, 1, unit);
    KQ240_set_plot();
}

void import_data::KQ257_load_table()
{
    if (!begin_load(2))
        return;
    const viewer_units::Family &family = viewer_units::temperature(2);
    load_rows(false, true, nullptr, [&](int table_row, int r, double key) {
        QString shown, shown_unit;
        const bool number = unit_cell(value_cell(m_sheet, r, 2), family, m_sheet.cell(r, 3), 0, key, false, &shown,
                                      &shown_unit, r, 2);
        set_item(table_row, 1, shown);
        set_item(table_row, 2, number ? shown_unit : m_sheet.cell(r, 3));
        frame::Wide v = 0;
        int decimals = 0;
        const Held humidity = plain_value(value_cell(m_sheet, r, 4), 2, &shown, &v, &decimals);
        if (humidity == Held::Number)
            add_value(1, key, v, decimals, decimals);
        else if (humidity == Held::Unreadable)
            mark_unreadable(r, 4, m_sheet.cell(r, 4), &shown);
        set_item(table_row, 3, shown);
        set_item(table_row, 4, m_sheet.cell(r, 5));
        return true;
    });
    finish_load(2);
    // To the hundredth, as the window's boxes and the rows show them.
    show_statistics(0, 2, unit);
    show_statistics(1, 2, QStringLiteral("%RH"));
    KQ257_set_plot();
}

// A value in column 2 with its unit in column 3.
void import_data::load_unit_pairs(const viewer_units::Family &family)
{
    if (!begin_load(1))
        return;
    load_rows(false, false, nullptr, [&](int table_row, int r, double key) {
        QString shown, shown_unit;
        const bool number = unit_cell(value_cell(m_sheet, r, 2), family, m_sheet.cell(r, 3), 0, key, false, &shown,
                                      &shown_unit, r, 2);
        set_item(table_row, 1, shown);
        set_item(table_row, 2, number ? shown_unit : m_sheet.cell(r, 3));
        return true;
    });
    finish_load(1);
}

void import_data::KQ263_load_table()
{
    load_unit_pairs(viewer_units::light());
    show_statistics(0, 2, unit);
    single_set_plot();
}

bool import_data::speed_split_layout() const
{
    // The real-time page writes value and unit in two columns each.
    return m_sheet.column_count() >= 5 || viewer_units::find(viewer_units::speed(), m_sheet.cell(3, 3));
}

void import_data::KQ278_load_table()
{
    const bool split = speed_split_layout();
    if (!begin_load(1, split ? QVector<int>{3, 5} : QVector<int>()))
        return;
    const viewer_units::Family &family = viewer_units::speed();
    load_rows(false, false, nullptr, [&](int table_row, int r, double key) {
        QString shown, shown_unit;
        if (split) {
            const bool number = unit_cell(value_cell(m_sheet, r, 2), family, m_sheet.cell(r, 3), 0, key, false, &shown,
                                          &shown_unit, r, 2);
            set_item(table_row, 1, shown);
            set_item(table_row, 2, number ? shown_unit : m_sheet.cell(r, 3));
            set_item(table_row, 3, m_sheet.cell(r, 4));
            set_item(table_row, 4, m_sheet.cell(r, 5));
            return true;
        }
        // A stored row carries its unit after the value.
        const ValueCell cell = value_cell(m_sheet, r, 2);
        const viewer_units::Unit *u = cell.is_number ? nullptr : viewer_units::find_suffix(family, cell.text);
        if (unit_cell(cell, family, u ? u->text : QString(), 0, key, false, &shown, &shown_unit, r, 2))
            shown += shown_unit;
        set_item(table_row, 1, shown);
        set_item(table_row, 2, m_sheet.cell(r, 3));
        return true;
    });
    finish_load(1);
    // To the thousandth, as the rows and the window's boxes.
    show_statistics(0, 3, unit);
    single_set_plot();
}

// Readings shown as written, with the unit or weighting text beside them.
void import_data::load_plain(const std::function<bool(int)> &keep, const QString &mode)
{
    if (!begin_load(1))
        return;
    load_rows(false, false, keep, [&](int table_row, int r, double key) {
        QString shown;
        frame::Wide v = 0;
        int decimals = 0;
        // A reading of another mode is in the table only: a graph and its
        // statistics hold one mode.
        const Held held = plain_value(value_cell(m_sheet, r, 2), -1, &shown, &v, &decimals);
        const QString row_mode = m_sheet.cell(r, 3);
        // A row that names no mode beside rows that do is on no graph.
        const bool modeless = row_mode.isEmpty() && !modes_in_file().contains(QString());
        if (held == Held::Number && modeless && !m_told)
            m_unknown_unit.add(r);
        else if (held == Held::Number)
            m_row_has_reading = true;   // on its own mode's graph, or told
        if (held == Held::Number && row_mode == mode)
            add_value(0, key, v, decimals, decimals);
        else if (held == Held::Unreadable)
            mark_unreadable(r, 2, m_sheet.cell(r, 2), &shown);
        set_item(table_row, 1, shown);
        set_item(table_row, 2, m_sheet.cell(r, 3));
        return true;
    });
    finish_load(1);
}

QStringList import_data::modes_in_file() const
{
    // The sheet is read once, on opening.
    if (m_modes_known)
        return m_modes;
    m_modes_known = true;
    QStringList &modes = m_modes;
    bool unnamed = false;
    QSet<QString> seen;
    for (int r : m_sheet.rows()) {
        if (r < 3)
            continue;
        frame::Reading ignored;
        if (read_cell(value_cell(m_sheet, r, 2), false, &ignored) != Held::Number)
            continue;   // no reading, or one shown as unreadable
        const QString mode = m_sheet.cell(r, 3);
        unnamed = unnamed || mode.isEmpty();
        if (!mode.isEmpty() && !seen.contains(mode)) {
            seen.insert(mode);
            modes.append(mode);
        }
    }
    // Rows that name no mode are one only in a file where none does;
    // beside named ones they are shown as written, like a row of no unit.
    if (modes.isEmpty() && unnamed)
        modes.append(QString());
    return modes;
}

void import_data::KQ285_load_table()
{
    // The weighting chosen, or the file's one (or first).
    QString mode = modes_in_file().value(0);
    for (QRadioButton *r : m_mode_radios)
        if (r->isChecked())
            mode = r->text();
    load_plain(nullptr, mode);
    show_statistics(0, 2, QString());
    KQ285_set_plot();
}

void import_data::KQ186_load_table()
{
    load_unit_pairs(viewer_units::pressure());
    // As the window: two decimals, or the unit's three.
    const viewer_units::Unit *u = viewer_units::find(viewer_units::pressure(), unit);
    show_statistics(0, qMax(2, u ? u->decimals : 0), unit);
    KQ186_set_plot();
}

void import_data::KQ174_load_table()
{
    QRadioButton *modes[] = {ui->radioButton, ui->radioButton_2, ui->radioButton_3, ui->radioButton_4,
                             ui->radioButton_5};
    for (QRadioButton *r : modes)
        if (r && r->isChecked())
            unit = r->text();
    for (QRadioButton *r : m_mode_radios)
        if (r->isChecked())
            unit = r->text();
    if (extra_radios[0] && extra_radios[0]->isChecked())
        unit.clear();
    // "ALL" lists every row; its graph and statistics hold the first row's
    // mode, named on the value axis when the file holds several.
    const QStringList in_file = modes_in_file();
    const QString shown = unit.isEmpty() ? in_file.value(0) : unit;
    ui->import_plot->yAxis->setLabel(unit.isEmpty() && in_file.size() > 1
                                         ? QStringLiteral("%1 (%2)").arg(tr("value"), shown)
                                         : tr("value"));
    // Only the rows of the chosen mode, one after the other.
    load_plain([this](int r) { return unit.isEmpty() || m_sheet.cell(r, 3) == unit; }, shown);
    show_statistics(0, 2, QString());
    KQ174_set_plot();
}
