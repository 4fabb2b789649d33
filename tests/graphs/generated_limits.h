#ifndef GENERATED_LIMITS_H
#define GENERATED_LIMITS_H

// Alarm limits as the window generators draw them: a pair of quarters of
// the unit the limits are typed in, anywhere between two bounds; mostly
// the upper above the lower, now and then the other way round (the
// windows take a pair as it is entered). Then widened (widen_limits) over
// what a limit box takes, typed through the menu dialog (type_limits):
//
// Field: a QDoubleSpinBox of the menu (src/menu_dialog/menu_dialog.ui),
// two decimals, -65535.00 to 200000.00. Bounds in src/ it crosses:
// k_limit_decimals (data_statistics.h, the decimals a limit is compared
// at) by readings with more (KQ278's thousandths) and by a reading's own
// value typed as the limit; the old "no limit" values +-65535 (typed as
// limits now); a float's hundredths, lost above 131072 (the signals carry
// doubles): 131072.01 and 199999.99 among the ends.
#include "decimal_expect.h"
#include "window_kit.h"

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

// Each limit of `limits` now and then moved anywhere a box takes it, to one
// of its ends or old special values, or to a reading's own value as its
// limit compares it (`seen`, rounded to the box's two decimals). Drawn from
// a generator of its own seeded by the pair, so the seeds' other steps
// stay as they were.
inline void widen_limits(QVector<Limits> &limits, const QVector<decimal_expect::Dec> &seen)
{
    using namespace decimal_expect;
    static const qint64 ends[] = {-6553500, 20000000, 6553500, -6553499, 6553499, 13107201, 19999999, 0};
    for (int k = 0; k < limits.size(); ++k)
        for (Dec *v : {&limits[k].upper, &limits[k].lower}) {
            QRandomGenerator g(quint32(qint64(v->m) * 7919 + k * 104729 + 17));
            const int r = g.bounded(20);
            if (r < 11)
                continue;
            if (r < 14) {
                *v = dec(-6553500 + qint64(g.generate64() % quint64(20000000 + 6553500 + 1)), 2);
            } else if (r < 16 || seen.isEmpty()) {
                *v = dec(ends[g.bounded(int(sizeof ends / sizeof ends[0]))], 2);
            } else {
                const Dec own = dec(rounded(seen.at(g.bounded(seen.size())), 2));
                if (!less(own, dec(-6553500, 2)) && !less(dec(20000000, 2), own))
                    *v = own;
            }
        }
}

// The menu's boxes of pairs `numbers`: UP_alarm_data_n, down_alarm_data_n.
inline QStringList limit_boxes(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString("UP_alarm_data_%1").arg(n) << QString("down_alarm_data_%1").arg(n);
    return out;
}

// A limit as its box shows it.
inline QString box_text(decimal_expect::Dec d)
{
    return decimal_expect::rounded(d, 2);
}

// Limits typed through the window's menu dialog as the operator does:
// `boxes` the upper and lower box of each pair, in the pairs' order; none:
// the alarm box unchecked. The polling period chosen is an hour, so that
// the readings stay the test's. The first fault, if any.
inline QString type_limits(QDialog *menu, const QStringList &boxes, const QVector<Limits> &limits)
{
    if (auto *period = menu->findChild<QComboBox *>(QStringLiteral("updataStamp")))
        period->setCurrentIndex(7);   // "1H"
    if (limits.isEmpty()) {
        menu->findChild<QAbstractButton *>(QStringLiteral("T_checkBox"))->setChecked(false);
        menu->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        return QString();
    }
    QStringList entries;
    for (int k = 0; k < limits.size() && 2 * k + 1 < boxes.size(); ++k)
        entries << boxes[2 * k] + "=" + box_text(limits[k].upper) << boxes[2 * k + 1] + "=" + box_text(limits[k].lower);
    return window_kit::type_limits(menu, entries);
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
