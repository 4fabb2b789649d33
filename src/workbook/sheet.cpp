// The sheet the reader fills: the cells present only, in row order once
// looked at.
#include "workbook.h"

#include <algorithm>

namespace workbook {

using detail::k_sheet_cols;
using detail::k_sheet_rows;

void Sheet::set(int row, int col, const QString &text)
{
    // The position put returns is dropped: a cell off the sheet is ignored without notice.
    put(row, col, text);
}

void Sheet::set_number(int row, int col, double value)
{
    put_number(row, col, value);
}

int Sheet::place(int row, int col)
{
    // Zero, negative or past-the-grid indexes give -1 and store nothing.
    if (row < 1 || col < 1 || row > k_sheet_rows || col > k_sheet_cols)
        return -1;
    if (!m_cells.isEmpty()) {
        Cell &last = m_cells.last();
        // Only the newest cell is compared: A1, A1 reuses one slot, but A1, B1, A1 appends a
        // second A1 that build_index later collapses.
        if (row == last.row && col == last.col)
            return int(m_cells.size()) - 1;   // the same cell again costs no room
        if (row < last.row || (row == last.row && col < last.col))
            m_sorted = false;
    }
    m_cells.append(Cell{row, quint16(col), false, 0.0, QString()});
    // Any append invalidates the index; the next look-up rebuilds it.
    m_index.clear();
    // Never shrinks: a duplicate later collapsed still counted toward the extent.
    m_last_row = std::max(m_last_row, row);
    m_last_col = std::max(m_last_col, col);
    return int(m_cells.size()) - 1;
}

int Sheet::put(int row, int col, const QString &text)
{
    const int pos = place(row, col);
    if (pos >= 0) {
        Cell &c = m_cells[pos];
        // A reused slot is fully overwritten, so a number rewritten as text keeps no number.
        c.is_number = false;
        c.number = 0;
        c.text = text;
    }
    return pos;
}

int Sheet::put_number(int row, int col, double value)
{
    const int pos = place(row, col);
    if (pos >= 0) {
        Cell &c = m_cells[pos];
        c.is_number = true;
        c.number = value;
        c.text = QString();
    }
    return pos;
}

// Cells in row then column order, a later write of a cell winning; then one
// index entry per row that holds a cell.
void Sheet::build_index() const
{
    // An empty sheet keeps an empty index, so each look-up comes back here and returns at once.
    if (!m_index.isEmpty() || m_cells.isEmpty())
        return;
    if (!m_sorted) {
        // The stable sort keeps write order among equal cells, so the pass below keeps the last
        // write: writes (2,1,"a"), (1,1,"b"), (2,1,"c") sort to b, a, c and row 2 keeps "c".
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        int kept = 0;
        for (int i = 0; i < m_cells.size(); ++i) {
            if (kept > 0 && m_cells[kept - 1].row == m_cells[i].row && m_cells[kept - 1].col == m_cells[i].col)
                m_cells[kept - 1] = m_cells[i];
            else
                m_cells[kept++] = m_cells[i];
        }
        m_cells.resize(kept);
        m_sorted = true;
    }
    // Cells are now sorted by row, so each row's first cell starts a new entry.
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_index.isEmpty() || m_cells[i].row != m_index.constLast().row)
            m_index.append(RowStart{m_cells[i].row, i});
}

// Position in the cells of the row's first cell, and one past its last; an
// empty span for a row without cells.
std::pair<int, int> Sheet::span(int row) const
{
    build_index();
    // Binary search over the index, which is sorted by row.
    const auto it = std::lower_bound(m_index.cbegin(), m_index.cend(), row,
                                     [](const RowStart &s, int r) { return s.row < r; });
    if (it == m_index.cend() || it->row != row)
        return {0, 0};
    const auto next = it + 1;
    // A row ends where the next indexed row begins, the last row at the end of the cells.
    return {it->first, next == m_index.cend() ? int(m_cells.size()) : next->first};
}

const Sheet::Cell *Sheet::find(int row, int col) const
{
    const std::pair<int, int> s = span(row);
    const auto begin = m_cells.cbegin() + s.first;
    const auto end = m_cells.cbegin() + s.second;
    // Within a row cells are sorted by column and unique, so a binary search finds the one cell.
    const auto it = std::lower_bound(begin, end, col, [](const Cell &c, int k) { return c.col < k; });
    return it != end && it->col == col ? &*it : nullptr;
}

QString Sheet::cell(int row, int col) const
{
    const Cell *c = find(row, col);
    return !c ? QString() : c->is_number ? number_text(c->number) : c->text;
}

bool Sheet::number(int row, int col, double *value) const
{
    const Cell *c = find(row, col);
    if (!c || !c->is_number)
        return false;
    *value = c->number;
    return true;
}

QStringList Sheet::row(int row) const
{
    const std::pair<int, int> s = span(row);
    QStringList out;
    for (int i = s.first; i < s.second; ++i) {
        // Pads with empty strings so item col-1 holds column col: cells in columns 2 and 5 give
        // ["", x, "", "", y]; nothing follows the last cell.
        while (out.size() < m_cells[i].col - 1)
            out.append(QString());
        out.append(m_cells[i].is_number ? number_text(m_cells[i].number) : m_cells[i].text);
    }
    return out;
}

QVector<int> Sheet::rows() const
{
    build_index();
    QVector<int> out;
    out.reserve(m_index.size());
    for (const RowStart &s : m_index)
        out.append(s.row);
    return out;
}

}
