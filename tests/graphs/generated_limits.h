#ifndef GENERATED_LIMITS_H
#define GENERATED_LIMITS_H

// Alarm limits as the window generators draw them: a pair of quarters of
// the unit the limits are typed in, anywhere between two bounds; mostly
// the upper above the lower, now and then the other way round (the
// windows take a pair as it is entered).
#include "decimal_expect.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

namespace generated {

struct Limits
{
    decimal_expect::Dec upper, lower;
};

// `lo` and `hi` in quarters.
inline Limits limit_pair(QRandomGenerator &g, int lo, int hi)
{
    int a = g.bounded(lo, hi), b = g.bounded(lo, hi);
    if ((a < b) != (g.bounded(6) == 0))
        std::swap(a, b);
    return Limits{decimal_expect::dec(25 * a, 2), decimal_expect::dec(25 * b, 2)};
}

// A limits step as a failing case prints it: " [upper..lower ...]", " [off]".
inline QString limits_text(const QVector<Limits> &limits)
{
    QStringList out;
    for (const Limits &l : limits)
        out << decimal_expect::text_of(l.upper.m, l.upper.s) + ".." + decimal_expect::text_of(l.lower.m, l.lower.s);
    return " [" + (out.isEmpty() ? QStringLiteral("off") : out.join(' ')) + "]";
}

}

#endif
