#ifndef VIEWER_UNITS_H
#define VIEWER_UNITS_H

#include "frame/decimal.h"

#include <QString>
#include <QVector>

// The units the model windows write, and the exact conversion of a cell's
// decimal number between two units of one quantity.
namespace viewer_units {

// A value in the unit is base * num / den + offset (base: ℃, m/s, lux, Pa).
struct Unit
{
    QString text;
    qint64 num;
    qint64 den;
    qint64 offset;
    int decimals;   // as the window shows the unit
    // A value converted into this unit is cut, as the window cuts it.
    bool cut_into = false;
};

enum class Rounding { Nearest, Cut };

struct Family
{
    QVector<Unit> units;
    Rounding rounding;
};

const Family &temperature(int decimals);
const Family &speed();
const Family &light();
const Family &pressure();

// The unit a text names, or the unit at its end ("4.000m/s"); null when none.
const Unit *find(const Family &family, const QString &text);
const Unit *find_suffix(const Family &family, const QString &text);

// The first number written in a text ("-2", "23.63", "4.000m/s", "1.5e-3",
// ".5"), its exponent with it; empty when none (a date or a time is none).
QString number_text(const QString &text);

// A reading in `from`, converted to `to` exactly and then rounded or cut
// to `decimals` (negative: its own), in one step. `shown` is the value
// written out, `units` the same in 10^-decimals. False when the value does
// not fit the shown bounds of frame::ShownStatistics (no table unit takes
// a reading there).
bool convert(const frame::Reading &reading, const Unit &from, const Unit &to, int decimals, Rounding rounding,
             QString *shown, frame::Wide *units, int *used = nullptr);

// The decimals a reading has without the zeros that end them.
int significant_decimals(const frame::Reading &reading);
}

#endif
