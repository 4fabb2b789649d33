/*
 * Keeps every cell's text in one flat vector, row after row, so cell (row, col) sits at row times
 * the column count plus col. begin() resets the model and hides the rows, set() grows the table on
 * demand, and end() trims spare room, closes the reset and announces the headers. The readers
 * check bounds before they index.
 */
#include "viewer_table.h"

#include <QSet>

int viewer_table::rowCount(const QModelIndex &parent) const
{
    // While filling, the view is told there are no rows, so cells set between begin() and end()
    // stay unseen until the reset ends.
    return parent.isValid() || m_filling ? 0 : m_rows;
}

int viewer_table::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant viewer_table::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return text(index.row(), index.column());
}

QVariant viewer_table::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers[section]) : QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

void viewer_table::begin(const QStringList &headers, int rows_expected)
{
    beginResetModel();
    m_filling = true;
    m_headers = headers;
    m_cells.clear();
    m_cells.reserve(rows_expected * headers.size());
    m_rows = 0;
}

void viewer_table::set(int row, int col, const QString &text)
{
    const int cols = m_headers.size();
    if (row < 0 || col < 0 || col >= cols)
        return;
    // A row past the end grows the block up to it. With 3 columns and 2 rows, set(4, 1, t) makes 5
    // rows and 15 cells, and the new cells are empty.
    if (row >= m_rows) {
        m_rows = row + 1;
        m_cells.resize(m_rows * cols);
    }
    m_cells[row * cols + col] = text;
}

void viewer_table::end()
{
    // The flag pairs each endResetModel with the beginResetModel of begin(). A second end() does
    // nothing.
    if (!m_filling)
        return;
    m_cells.squeeze();
    m_filling = false;
    endResetModel();
    if (!m_headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, m_headers.size() - 1);
}

void viewer_table::clear()
{
    begin(QStringList());
    end();
}

QString viewer_table::text(int row, int col) const
{
    const int cols = m_headers.size();
    if (row < 0 || row >= m_rows || col < 0 || col >= cols)
        return QString();
    return m_cells[row * cols + col];
}

int viewer_table::widest_text(int col, const QFontMetrics &fm) const
{
    const int cols = m_headers.size();
    if (col < 0 || col >= cols)
        return 0;
    // Picks the digit of largest advance in this font, with '0' kept on ties.
    QChar wide('0');
    for (char d = '1'; d <= '9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(wide))
            wide = QChar(d);
    // Texts differing in digits alone are measured once: a column of a
    // million readings holds a few shapes.
    QSet<QString> shapes;
    int widest = 0;
    for (int r = 0; r < m_rows; ++r) {
        // With '8' as the widest digit, "12.5" and "98.1" both become "88.8" and are measured
        // once.
        QString shape = m_cells[r * cols + col];
        for (QChar &c : shape)
            if (c.isDigit())
                c = wide;
        if (!shapes.contains(shape)) {
            widest = qMax(widest, fm.horizontalAdvance(shape));
            shapes.insert(shape);
        }
    }
    return widest;
}
