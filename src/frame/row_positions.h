#ifndef FRAME_ROW_POSITIONS_H
#define FRAME_ROW_POSITIONS_H

#include <QtGlobal>

class QTableView;

namespace frame {

// Rows appended to a table keep the positions of the rows before them.
// Qt's row header forgets every row's position at each insertion, and the
// next paint walks all rows to find them again: after a week of readings
// that is 600,000 rows a second. This gives the new rows their positions
// at once when the rows before are known and unchanged, and leaves every
// other change (rows inserted above, resized, hidden, moved) to Qt.
// It writes the header's private data, whose layout only the Qt it was
// built against is known to have: under any other Qt (`running`, the
// version of the Qt libraries loaded) it does nothing.
void keep_row_positions(QTableView *view, const char *running = qVersion());

}

#endif
