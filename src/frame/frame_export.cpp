// Table and picture export, picture and table printing.
#include "frame/model_frame.h"

#include "common/safe_file.h"
#include "frame/hid_window.h"
#include "frame/paged_table.h"
#include "workbook/workbook.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTableWidget>

#include <cmath>

namespace frame {

namespace {

// Process-wide replacement for the save dialog, set through set_save_name_hook and read by
// ask_save_name. While it holds a callable, no file dialog opens for any frame.
ModelFrame::SaveNameHook g_save_name_hook;

// Returns the header text of column `col`, or an empty string when the column has no header item,
// so a missing header becomes an empty cell instead of a null dereference.
QString header_text(const QTableWidget *table, int col)
{
    const QTableWidgetItem *h = table->horizontalHeaderItem(col);
    return h ? h->text() : QString();
}

// The fill of an alarm cell: its solid background colour, else none.
QColor item_fill(const QTableWidgetItem *item)
{
    const QVariant v = item->data(Qt::BackgroundRole);
    // Only a solid brush counts as a fill. A gradient or patterned brush, or an item with no
    // background data, yields an invalid QColor.
    if (v.canConvert<QBrush>()) {
        const QBrush b = v.value<QBrush>();
        return b.style() == Qt::SolidPattern ? b.color() : QColor();
    }
    return QColor();
}

// An alarm is recognised only by an exact match with the solid red brush that mark_alarm sets. Any
// other shade of red, or another brush style, is not an alarm.
bool is_alarm(const QTableWidgetItem *item)
{
    return item->background() == QBrush(Qt::red, Qt::SolidPattern);
}

// Writes `text` as a number cell when it converts in full to a double, and as a string cell
// otherwise; for example, "23.5" becomes the number 23.5, while "23.5 x" stays text.
void write_value(workbook::Writer &w, int row, int col, const QString &text, const QColor &fill)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok && std::isfinite(v))   // "inf" and "nan" stay the text they were
        w.write_number(row, col, v, fill);
    else
        w.write_string(row, col, text, fill);
}

}

// Puts the title in workbook row 1 and the headings in row 2. Table row r goes to workbook row r+3
// and column c to column c+1, so row 0, column 0 lands at (3,1). Every cell, numbers included, is
// written as a string.
void write_text_layout(workbook::Writer &w, const QTableWidget *table, const QString &title, bool colour_alarms)
{
    w.write_string(1, 1, QStringLiteral("%1 datasheet").arg(title));
    const int cols = table->columnCount();
    for (int c = 0; c < cols; ++c)
        w.write_string(2, c + 1, header_text(table, c));
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < cols; ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            // A missing item still gets an empty cell at its place in the grid.
            if (!item) {
                w.write_string(r + 3, c + 1, QString());
                continue;
            }
            // Only the alarm red is carried over, and only when colour_alarms is set; any other
            // background of the item is dropped in this layout.
            const QColor fill = colour_alarms && is_alarm(item) ? QColor(Qt::red) : QColor();
            w.write_string(r + 3, c + 1, workbook_text(item), fill);
        }
    }
}

// Uses the same title and heading rows, plus a "Unit" heading after the last column. Rows before
// start_row are skipped, and a negative start_row counts as 0. The first kept row lands on
// workbook row 3; for example, start_row 5 puts table row 5 in row 3 and table row 7 in row 5.
void write_unit_column_layout(workbook::Writer &w, const QTableWidget *table, const QString &title, int start_row)
{
    static const QString celsius = QStringLiteral("℃");
    static const QString fahrenheit = QStringLiteral("℉");
    w.write_string(1, 1, QStringLiteral("%1 datasheet").arg(title));
    const int cols = table->columnCount();
    for (int c = 0; c < cols; ++c)
        w.write_string(2, c + 1, header_text(table, c));
    w.write_string(2, cols + 1, QStringLiteral("Unit"));
    const int first = std::max(start_row, 0);
    for (int r = first; r < table->rowCount(); ++r) {
        const int row = 3 + (r - first);
        // Starts empty for each row, and each value column ending in ℃ or ℉ overwrites it. The
        // last such column therefore decides the row's unit cell, and a row with no sign gets an
        // empty unit.
        QString unit;
        for (int c = 0; c < cols; ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            if (!item) {
                w.write_string(row, c + 1, QString());
                continue;
            }
            const QColor fill = item_fill(item);
            QString text = workbook_text(item);
            // The first column is written as its text and is never searched for a number or unit.
            if (c == 0) {
                w.write_string(row, 1, text, fill);
                continue;
            }
            // The value is cut at the sign before it is written; for example, "21.4℃" becomes
            // "21.4" and then a number cell, with ℃ as the row's unit.
            if (text.endsWith(celsius)) {
                unit = celsius;
                text = text.left(text.indexOf(celsius));
            } else if (text.endsWith(fahrenheit)) {
                unit = fahrenheit;
                text = text.left(text.indexOf(fahrenheit));
            }
            write_value(w, row, c + 1, text, fill);
        }
        w.write_string(row, cols + 1, unit);
    }
}

// Each column after the first takes two workbook columns, a value followed by its unit, under one
// merged heading. Column j maps to workbook columns 2j and 2j+1, so j=1 goes to columns 2–3 and
// j=2 to columns 4–5, while column 0 stays in column 1.
void write_unit_pairs_layout(workbook::Writer &w, const QTableWidget *table, const QString &title)
{
    // The signs are tried in this order, and the first match is taken.
    static const QString units[] = {QStringLiteral("%RH"), QStringLiteral("℃"), QStringLiteral("℉")};
    w.write_string(1, 1, QStringLiteral("%1 datasheet").arg(title));
    const int cols = table->columnCount();
    for (int j = 0; j < cols; ++j)
        w.write_string(2, j + 1, header_text(table, j));
    w.write_string(2, 1, header_text(table, 0));
    // Each merged heading cell spans the value column and the unit column of one table column, and
    // the heading is written into its left cell.
    for (int j = 1; j < cols; ++j) {
        w.merge(2, 2 * j, 2, 2 * j + 1);
        w.write_string(2, 2 * j, header_text(table, j));
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        const int row = 3 + r;
        for (int j = 0; j < cols; ++j) {
            const QTableWidgetItem *item = table->item(r, j);
            // A missing item blanks both cells of its pair, or the single cell for the first
            // column.
            if (!item) {
                if (j == 0) {
                    w.write_string(row, 1, QString());
                } else {
                    w.write_string(row, 2 * j, QString());
                    w.write_string(row, 2 * j + 1, QString());
                }
                continue;
            }
            const QColor fill = item_fill(item);
            const QString text = workbook_text(item);
            if (j == 0) {
                w.write_string(row, 1, text, fill);
                continue;
            }
            const QString *unit = nullptr;
            for (const QString &u : units)
                if (text.endsWith(u)) {
                    unit = &u;
                    break;
                }
            // With a unit, the value before the sign goes to the left cell, as a number when it
            // converts, and the sign goes to the right cell. Without a unit, the whole text is
            // written into both cells.
            if (unit) {
                write_value(w, row, 2 * j, text.left(text.indexOf(*unit)), fill);
                w.write_string(row, 2 * j + 1, *unit, fill);
            } else {
                w.write_string(row, 2 * j, text, fill);
                w.write_string(row, 2 * j + 1, text, fill);
            }
        }
    }
}

// A fill_workbook hook in m_hooks replaces the layouts entirely and never receives start_row.
// Otherwise the configured layout decides: Text colours alarms only for the live table (!stored),
// UnitColumn is the only layout that uses start_row, and UnitPairs writes every row.
void ModelFrame::fill_workbook(workbook::Writer &writer, const QTableWidget *table, bool stored, int start_row) const
{
    if (m_hooks.fill_workbook) {
        m_hooks.fill_workbook(writer, table, stored);
        return;
    }
    switch (m_config.layout) {
    case TableLayout::Text:
        write_text_layout(writer, table, m_config.model_title, !stored);
        break;
    case TableLayout::UnitColumn:
        write_unit_column_layout(writer, table, m_config.model_title, start_row);
        break;
    case TableLayout::UnitPairs:
        write_unit_pairs_layout(writer, table, m_config.model_title);
        break;
    }
}

// The hook is file-global, so it applies to every ModelFrame. Setting an empty hook brings the
// file dialog back.
void ModelFrame::set_save_name_hook(SaveNameHook hook)
{
    g_save_name_hook = std::move(hook);
}

// Returns the chosen path, or an empty string when the user cancels or the hook returns one. The
// suffix is added only when the name has none, so "run1" becomes "run1.xlsx" while "run1.csv" is
// kept as it is.
QString ModelFrame::ask_save_name(const QString &proposed, const QString &filter, const QString &suffix) const
{
    QString path;
    if (g_save_name_hook) {
        path = g_save_name_hook(proposed, filter);
    } else {
        QWidget holder;   // the dialog's parent is never shown; it goes with this call
        path = QFileDialog::getSaveFileName(&holder, tr_window("choose file"), proposed, filter);
    }
    // The dialog does not add the filter's suffix on every platform.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

// Saves whichever table page is shown: read_table_data for the stored page, RT_table_data
// otherwise. A null table returns without any message. Cancelling shows the configured cancel box
// for that page.
void ModelFrame::save_table(int start_row)
{
    const bool stored = stored_page_shown();
    const QTableWidget *table = stored ? read_table_data : RT_table_data;
    if (!table)
        return;
    const QString path = ask_save_name(stored ? m_config.stored_table_file : m_config.rt_table_file,
                                       tr_window("Images (*.xlsx)"), QStringLiteral(".xlsx"));
    if (path.isEmpty()) {
        // A two-entry array of C strings, holding the box title and then its text. An entry whose
        // first character is zero leaves that part of the box blank instead of being translated.
        const char *const *box = stored ? m_config.table_cancel_stored : m_config.table_cancel_rt;
        QMessageBox::warning(nullptr, *box[0] ? tr_window(box[0]) : QString(),
                             *box[1] ? tr_window(box[1]) : QString(), QMessageBox::Ok);
        return;
    }
    workbook::Writer writer;
    // The workbook is built only after a path has been chosen. A failed save is logged and shown
    // with the writer's error text.
    fill_workbook(writer, table, stored, start_row);
    QString error;
    if (!writer.save(path, &error)) {
        qDebug() << "xlsx not saved" << path << error;
        QMessageBox::warning(nullptr, tr_window("warning"),
                             tr_window("The table could not be saved:") + QStringLiteral("\n") + path
                                 + QStringLiteral("\n") + error,
                             QMessageBox::Ok);
    }
}

// Chooses the file name and default from the page shown. Unlike save_table, both pages share one
// cancel box.
void ModelFrame::save_picture()
{
    const bool stored = stored_page_shown();
    const QString path = ask_save_name(stored ? m_config.stored_picture_file : m_config.rt_picture_file,
                                       tr_window("Images (*.bmp)"), QStringLiteral(".bmp"));
    if (path.isEmpty()) {
        const char *const *box = m_config.picture_cancel;
        QMessageBox::warning(nullptr, *box[0] ? tr_window(box[0]) : QString(),
                             *box[1] ? tr_window(box[1]) : QString(), QMessageBox::Ok);
        return;
    }
    // The stored graph as a bmp at five times its size and 96 dpi; the live
    // one as shown, in the format its name gives.
    QImage picture;
    // If the page shown has no plot, `picture` is still a null image when it is passed to
    // save_image below.
    if (stored && read_plot) {
        picture = read_plot->toPixmap(0, 0, 5.0).toImage();
        // QImage keeps its resolution per metre, so 96 dots per inch divided by 0.0254 metres per
        // inch gives int(3779.5…) = 3779.
        const int dots_per_metre = int(96 / 0.0254);
        picture.setDotsPerMeterX(dots_per_metre);
        picture.setDotsPerMeterY(dots_per_metre);
    } else if (!stored && plotwidget) {
        QPixmap pm(plotwidget->size());
        plotwidget->render(&pm, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        picture = pm.toImage();
    }
    QString error;
    // The stored picture is always written as bmp. For the live one, the nullptr format lets the
    // file name's suffix choose.
    if (safe_file::save_image(path, picture, &error, stored ? "bmp" : nullptr)) {
        qDebug() << "bmp  creator";
        return;
    }
    qDebug() << "bmp not creator" << path << error;
    QMessageBox::warning(nullptr, tr_window("warning"),
                         tr_window("The picture could not be saved:") + QStringLiteral("\n") + path
                             + QStringLiteral("\n") + error,
                         QMessageBox::Ok);
}

// Sets up an A4 landscape printer with 5 mm margins and opens a preview. The page is drawn by the
// window slot named in preview_bmp_slot, connected through the string-based syntax; without that
// slot, nothing is connected to paintRequested.
void ModelFrame::print_picture()
{
    // Printer resolution: the page holds a screen-sized picture, so a
    // high-resolution page would only cost memory and time.
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    // The printer and the preview live on this stack frame, and exec() blocks until the preview
    // closes, so both stay valid for every paint request.
    QPrintPreviewDialog preview(&printer, m_window);
    preview.setMinimumHeight(320);
    preview.setWindowFlags(preview.windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (m_config.preview_bmp_slot)
        connect(&preview, SIGNAL(paintRequested(QPrinter*)), m_window, m_config.preview_bmp_slot);
    preview.exec();
}

void ModelFrame::paint_picture(QPrinter *printer)
{
    // Printed from the picture in memory; the file is written as before for
    // whoever looks for it, but a failure to write it costs no page.
    QPixmap picture;
    // The live plot is captured anew on each paint request; read_plot is never used here,
    // whichever page is shown.
    if (plotwidget) {
        picture = QPixmap(plotwidget->size());
        plotwidget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // The path is relative, so the file lands in the process's current working directory.
    if (!picture.save(QStringLiteral("rt_temp.bmp"), "bmp"))
        qDebug() << "rt_temp.bmp not written";

    QPainter painter;
    // If the printer cannot be opened, nothing is drawn and no box is shown; the failure is only
    // logged.
    if (!painter.begin(printer)) {
        qDebug() << "failed to open file, is it writable?";
        return;
    }
    // With no live plot, the warning comes after the painter has begun, so the painter is ended
    // before returning.
    if (picture.isNull()) {
        QMessageBox::warning(nullptr, tr_window("warning"), tr_window("bmp not exist"), QMessageBox::Ok);
        painter.end();
        return;
    }
    // The paint rectangle is measured in device pixels at the printer's resolution. The picture is
    // scaled to fit with its aspect ratio kept and anchored top left; for example, 800×400 on a
    // 1000×700 page becomes 1000×500.
    const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
    painter.drawPixmap(0, 0, picture.scaled(page, Qt::KeepAspectRatio, Qt::FastTransformation));
    painter.end();
}

// Opens a table preview at screen resolution in the native format, without a parent window. The
// pages are drawn by the slot named in preview_table_slot.
void ModelFrame::print_table()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(tr_window("Print Preview"));
    preview.setWindowFlags(preview.windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (m_config.preview_table_slot)
        connect(&preview, SIGNAL(paintRequested(QPrinter*)), m_window, m_config.preview_table_slot);
    preview.exec();
}

// Describes the table on the page shown as a PrintedTable, and print_paged_table lays it out on
// pages.
void ModelFrame::paint_table(QPrinter *printer)
{
    const bool stored = stored_page_shown();
    const QTableWidget *table = stored ? read_table_data : RT_table_data;
    if (!table)
        return;
    PrintedTable t;
    t.title = QStringLiteral("%1 datasheet").arg(m_config.model_title);
    // Only columns with a header item add a heading, so `headings` can be shorter than `columns`.
    for (int c = 0; c < table->columnCount(); ++c)
        if (const QTableWidgetItem *h = table->horizontalHeaderItem(c))
            t.headings << h->text();
    t.rows = table->rowCount();
    t.columns = table->columnCount();
    // The lambdas hold the raw table pointer. They are called only inside print_paged_table below,
    // while the table still exists.
    t.text = [table](int r, int c) {
        const QTableWidgetItem *item = table->item(r, c);
        return item ? item->text() : QString();
    };
    if (!stored)   // alarms are coloured on the real-time page only
        t.alarm = [table](int r, int c) {
            const QTableWidgetItem *item = table->item(r, c);
            return item && is_alarm(item);
        };
    print_paged_table(printer, t);
}

}
