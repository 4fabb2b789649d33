#ifndef STORED_CHECK_H
#define STORED_CHECK_H

// What a stored page must hold after an upload, however its answer was
// cut, lost or delayed: every row is a record the instrument sent, whole,
// in its own columns, in the order sent; every record not shown is told in
// a "Records lost" box. Counted from the boxes' texts, independently of
// the code that wrote them.

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace stored_check {

struct Told
{
    qint64 lost = 0;          // records counted one by one
    qint64 after_first = -1;  // nothing after the first n records could be read (-1: no such loss)
    bool upload_again = false;
};

inline qint64 number_in(const QString &text, const QString &pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The "Records lost" boxes among `texts` ("title|text" each).
inline Told told(const QStringList &texts)
{
    Told t;
    for (const QString &box : texts) {
        if (!box.startsWith(QLatin1String("Records lost|")))
            continue;
        for (const QString &line : box.mid(13).split('\n')) {
            t.lost += number_in(line, QStringLiteral("lost in transfer: (\\d+) record"));
            t.lost += number_in(line, QStringLiteral("ended inside a record: (\\d+) record"));
            t.lost += number_in(line, QStringLiteral("after the upload had ended: (\\d+) record"));
            if (line.contains(QLatin1String("after its first"))) {
                const qint64 n = number_in(line, QStringLiteral("after its first (\\d+) record"));
                t.after_first = t.after_first < 0 ? n : qMin(t.after_first, n);
            }
            if (line.contains(QLatin1String("Upload again")))
                t.upload_again = true;
        }
    }
    return t;
}

// Whether `shown` (the record numbers of the rows, from 0, in row order)
// and what was told account for all `total` records, no row out of place.
inline QString accounted(const QVector<qint64> &shown, const Told &t, qint64 total)
{
    for (int i = 1; i < shown.size(); ++i)
        if (shown[i] <= shown[i - 1])
            return QStringLiteral("row %1 shows record %2 after record %3").arg(i + 1).arg(shown[i]).arg(shown[i - 1]);
    if (!shown.isEmpty() && (shown.first() < 0 || shown.last() >= total))
        return QStringLiteral("a row shows no record sent");
    const qint64 horizon = t.after_first >= 0 ? t.after_first : total;
    qint64 below = 0;
    for (qint64 s : shown)
        if (s < horizon)
            ++below;
    if (below != shown.size())
        return QStringLiteral("rows after the loss told at record %1").arg(horizon);
    // Records before the horizon not shown are each counted; those after
    // it are told as a whole.
    const bool exact = t.after_first < 0;
    if (exact ? below + t.lost != total : below + t.lost < horizon)
        return QStringLiteral("%1 rows and %2 told of %3 records").arg(below).arg(t.lost).arg(horizon);
    if (below < total && !t.upload_again)
        return QStringLiteral("records missing, and no \"Upload again\"");
    return QString();
}

}

#endif
