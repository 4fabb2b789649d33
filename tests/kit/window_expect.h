#ifndef WINDOW_EXPECT_H
#define WINDOW_EXPECT_H

// What a model window must show, worked out by the tests on their own:
// the local time text of a row in the zone the test process runs in (an
// offset table and a civil calendar of its own, not Qt's time zones), the
// statistics boxes of a list of shown values, a graph against the values
// it must hold. Every check returns the first fault as text, empty when
// it holds, so that a generated case can be run again while it is cut down.
#include "decimal_expect.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtNumeric>
#include <qcustomplot.h>

#include <algorithm>

namespace window_expect {

using namespace decimal_expect;

// Seconds east of UTC of the zones the generators run in (none keeps
// summer time in the years of their readings); TZ unset or unknown is UTC.
inline int zone_offset()
{
    const QByteArray tz = qgetenv("TZ");
    if (tz == "Asia/Shanghai")
        return 8 * 3600;
    if (tz == "Asia/Kolkata")
        return 5 * 3600 + 1800;
    if (tz == "America/Sao_Paulo")
        return -3 * 3600;
    return 0;
}

// "hh:mm:ss yyyy-MM-dd" of seconds since 1970 in the test's zone.
inline QString row_time_text(qint64 secs)
{
    const qint64 local = secs + zone_offset();
    qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const qint64 rest = local - days * 86400;
    // Civil date from days since 1970-01-01 (eras of 400 years).
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return QString::asprintf("%02d:%02d:%02d %04d-%02d-%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60),
                             int(y), int(m), int(d));
}

// The number at the start of a shown text ("12.50dBA" → "12.50").
inline QString number_of(const QString &text)
{
    static const QRegularExpression rx(QStringLiteral("^-?\\d+(\\.\\d+)?"));
    return rx.match(text.trimmed()).captured(0);
}

inline int decimals_of(const QString &number)
{
    const int dot = number.indexOf('.');
    return dot < 0 ? 0 : number.size() - dot - 1;
}

inline bool same(Dec a, Dec b)
{
    return !less(a, b) && !less(b, a);
}

struct Extremes
{
    Dec hi, lo;
};

inline Extremes extremes(const QVector<Dec> &values)
{
    Extremes e{values[0], values[0]};
    for (const Dec &v : values) {
        if (less(e.hi, v))
            e.hi = v;
        if (less(v, e.lo))
            e.lo = v;
    }
    return e;
}

// The MAX, MIN and AVG boxes of the values the rows show: each the
// figure rounded half away from zero to the box's own decimals, which
// are at least `decimals` (the rows'); a maximum or minimum is a row's
// value exactly. `unit` follows the number directly.
inline QString check_boxes(const QString &max, const QString &min, const QString &avg, const QVector<Dec> &values,
                           int decimals, const QString &unit)
{
    const Extremes e = extremes(values);
    const QString texts = max + " " + min + " " + avg;
    const struct
    {
        const char *name;
        QString text;
        bool extreme;
        Dec value;
    } boxes[] = {{"MAX", max, true, e.hi}, {"MIN", min, true, e.lo}, {"AVG", avg, false, Dec()}};
    for (const auto &b : boxes) {
        const QString n = number_of(b.text);
        const int d = decimals_of(n);
        QString want;
        if (n.isEmpty() || d < decimals)
            want = b.extreme ? rounded(b.value, decimals) : mean_rounded(values, decimals);
        else if (b.extreme)
            want = rounded(b.value, d);
        else
            want = mean_rounded(values, d);
        if (n != want || b.text.trimmed() != n + unit || (b.extreme && !same(dec(want), b.value)))
            return QString("boxes %1: %2 should read %3%4 (rows' decimals %5)").arg(texts, b.name, want, unit).arg(decimals);
    }
    return QString();
}

// A viewer's box against the statistic it stands for: the figure rounded
// to the box's decimals.
inline bool box_is(const QString &text, const Dec &exact_value)
{
    const QString n = number_of(text);
    return !n.isEmpty() && n == rounded(exact_value, decimals_of(n));
}
inline bool mean_box_is(const QString &text, const QVector<Dec> &values)
{
    const QString n = number_of(text);
    return !n.isEmpty() && n == mean_rounded(values, decimals_of(n));
}

// The graph holds these values, in any order, each within `tolerance`
// (a graph may hold a value finer than its row, or in single precision);
// every point lies inside the value axis, and inside the key axis when
// it is no older than `span` seconds before `last` (a time span shows the
// last stretch only; negative: every point). `last` is the key the window
// ends its time span at; NaN: this graph's newest point. A graph of one of
// several channels may have no point at the newest key the axis follows.
inline QString check_graph(const QCPGraph *g, QVector<Dec> values, double tolerance, double span = -1,
                           double last = qQNaN())
{
    QVector<double> drawn, want;
    const QCPRange keys = g->keyAxis()->range(), vals = g->valueAxis()->range();
    if (qIsNaN(last)) {
        last = -1e300;
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
            last = qMax(last, it->key);
    }
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        drawn << it->value;
        const bool recent = it->key <= last && (span < 0 || it->key >= last - span);
        if ((recent && !keys.contains(it->key)) || (recent && !vals.contains(it->value)))
            return QString("point %1,%2 out of view (keys %3..%4, values %5..%6)")
                .arg(it->key, 0, 'f', 0).arg(it->value).arg(keys.lower, 0, 'f', 0).arg(keys.upper, 0, 'f', 0)
                .arg(vals.lower).arg(vals.upper);
    }
    for (const Dec &v : values)
        want << as_double(v);
    std::sort(want.begin(), want.end());
    std::sort(drawn.begin(), drawn.end());
    bool ok = want.size() == drawn.size();
    for (int i = 0; ok && i < want.size(); ++i)
        ok = qAbs(want[i] - drawn[i]) <= tolerance + 1e-7 * qMax(1.0, qAbs(want[i]));   // single precision
    if (ok)
        return QString();
    QStringList w, d;
    for (double v : want)
        w << QString::number(v);
    for (double v : drawn)
        d << QString::number(v);
    return QString("the graph holds %1, the rows of the mode shown with a time %2").arg(d.join(' '), w.join(' '));
}

// Every visible graph of `plot`: each point of the span before the latest
// time (a point's, or `newest`, the newest reading's; every point when
// `span` < 0) and the point at `newest`, inside the key axis and the
// graph's own value axis, left or right. A value that is no number draws
// no point.
inline QString check_in_view(const QCustomPlot *plot, double span, double newest = qQNaN())
{
    double latest = qIsNaN(newest) ? -1e300 : newest;
    for (int k = 0; k < plot->graphCount(); ++k)
        for (auto it = plot->graph(k)->data()->constBegin(); it != plot->graph(k)->data()->constEnd(); ++it)
            latest = qMax(latest, it->key);
    for (int k = 0; k < plot->graphCount(); ++k) {
        const QCPGraph *g = plot->graph(k);
        if (!g->visible())
            continue;
        const QCPRange keys = g->keyAxis()->range(), values = g->valueAxis()->range();
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
            if (qIsNaN(it->value) || (span >= 0 && it->key < latest - span && it->key != newest))
                continue;
            if (!keys.contains(it->key) || !values.contains(it->value))
                return QString("graph %1 (%2 axis): point %3,%4 out of view (keys %5..%6, values %7..%8)")
                    .arg(k)
                    .arg(g->valueAxis() == plot->yAxis2 ? "right" : "left")
                    .arg(it->key, 0, 'f', 0)
                    .arg(it->value, 0, 'g', 17)
                    .arg(keys.lower, 0, 'f', 0)
                    .arg(keys.upper, 0, 'f', 0)
                    .arg(values.lower, 0, 'g', 17)
                    .arg(values.upper, 0, 'g', 17);
        }
    }
    return QString();
}

}

#endif
