#ifndef TEXT_CHECKS_H
#define TEXT_CHECKS_H

#include <QString>
#include <QStringList>

class QWidget;

namespace textcheck {

// A widget's path of object names below its window, for messages.
QString where(const QWidget *w);

// Every shown caption, button, radio, group title and table heading of the
// window gets the room its text needs in one line per line break (an
// elided or wrapped text counts as clipped), and no two sibling widgets
// cover each other. One line per fault.
QStringList check_window(QWidget *top);

// Every cell text of the window's tables (all rows) in one line within its
// column, and every shown line edit's text within its box, each measured
// with its own font. One line per column or box at fault.
QStringList check_contents(QWidget *top);

// Words of Latin letters left in `text` once the `allowed` texts (unit
// symbols, names written on the instrument) are taken out of it.
QStringList latin_words(QString text, QStringList allowed);

// Lets posted layout requests run.
void settle(QWidget *w);

}

#endif
