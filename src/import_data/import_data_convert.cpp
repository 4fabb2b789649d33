// Numbers, dates and units of the viewer's cells.
#include "import_data.h"
#include "viewer_text.h"

#include <QDateTime>
#include <QRegExp>

namespace viewer_text {

// Shared texts of the viewer's cells; a value cell equal to k_null, or to k_no_data in a
// thermometer file, is read as missing.
const QString k_null = QStringLiteral("NULL");
const QString k_no_data = QStringLiteral("无数据");
const QString k_celsius = QStringLiteral("℃");
const QString k_fahrenheit = QStringLiteral("℉");

namespace {

// The fixed character places checked in parse and date_shape follow this format: colons at 2 and
// 5, a space at 8, dashes at 13 and 16.
const QString k_date_format = QStringLiteral("hh:mm:ss yyyy-MM-dd");

// Reads `count` digits from `from` into *value, leaving it untouched on any other character; the
// caller must check the text's length first.
bool digits(const QString &t, int from, int count, int *value)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

bool from_qt(const QString &text, qint64 *seconds)
{
    const QDateTime t = QDateTime::fromString(text, k_date_format);
    if (!t.isValid())
        return false;
    *seconds = t.toSecsSinceEpoch();
    return true;
}

}

bool LocalTimes::parse(const QString &text, quint32 *seconds)
{
    qint64 s = 0;
    int h, mi, se, y, mo, d;
    // The fast path only takes text of exactly this shape; anything else, or a date or time out of
    // range, goes to QDateTime.
    const bool plain = text.size() == 19 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')
                       && text.at(8) == QLatin1Char(' ') && text.at(13) == QLatin1Char('-')
                       && text.at(16) == QLatin1Char('-') && digits(text, 0, 2, &h) && digits(text, 3, 2, &mi)
                       && digits(text, 6, 2, &se) && digits(text, 9, 4, &y) && digits(text, 14, 2, &mo)
                       && digits(text, 17, 2, &d);
    const QDate date = plain ? QDate(y, mo, d) : QDate();
    const QTime time = plain ? QTime(h, mi, se) : QTime();
    if (date.isValid() && time.isValid()) {
        // The clock reading counted as seconds from the epoch as if no zone applied; the zone's
        // offset is added below.
        const qint64 naive = (date.toJulianDay() - 2440588) * 86400 + h * 3600 + mi * 60 + se;
        // One key per quarter hour of each day: with h = 10, minutes 7 and 14 both give mi / 15 =
        // 0 and share a key, while minute 15 gives the next one.
        const qint64 quarter = (date.toJulianDay() * 24 + h) * 4 + mi / 15;
        const auto it = m_offsets.constFind(quarter);
        if (it != m_offsets.constEnd()) {
            s = naive + *it;
        } else {
            // The first text of a quarter hour goes through Qt's local-time conversion, and the
            // offset it shows is cached for later texts of that quarter, so each one costs two
            // lookups instead of a full parse.
            if (!from_qt(text, &s))
                return false;
            m_offsets.insert(quarter, s - naive);
        }
    } else if (!from_qt(text, &s)) {
        return false;
    }
    // A result before the epoch or beyond 32 bits is refused instead of wrapped by the cast.
    if (s < 0 || s > qint64(0xFFFFFFFFu))
        return false;
    *seconds = quint32(s);
    return true;
}

bool date_shape(const QString &text)
{
    int ignored = 0;
    return text.size() == 19 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')
           && text.at(8) == QLatin1Char(' ') && text.at(13) == QLatin1Char('-') && text.at(16) == QLatin1Char('-')
           && digits(text, 0, 2, &ignored) && digits(text, 3, 2, &ignored) && digits(text, 6, 2, &ignored)
           && digits(text, 9, 4, &ignored) && digits(text, 14, 2, &ignored) && digits(text, 17, 2, &ignored);
}

bool no_time(const QString &text)
{
    // Read without a zone: the text says what the writer's clock read.
    int h = 0, mi = 0, se = 0, y = 0, mo = 0, d = 0;
    // Only years 1969 and 1970 can lie near zero.
    if (!date_shape(text) || !digits(text, 9, 4, &y) || (y != 1969 && y != 1970))
        return false;
    digits(text, 0, 2, &h);
    digits(text, 3, 2, &mi);
    digits(text, 6, 2, &se);
    digits(text, 14, 2, &mo);
    digits(text, 17, 2, &d);
    const QDate date(y, mo, d);
    if (!date.isValid() || !QTime(h, mi, se).isValid())
        return false;
    const qint64 s = (date.toJulianDay() - 2440588) * 86400 + h * 3600 + mi * 60 + se;
    // A zero time written under a zone offset between −12 and +14 hours lands in this window, so
    // it counts as a record without a time.
    return s >= -12 * 3600 && s <= 14 * 3600;
}

}

using namespace viewer_text;

// The first pattern that matches at the leftmost place, as the viewer has
// always read a cell; a plain decimal, the usual cell, reads the same
// without the pattern.
QVector<double> import_data::extract_numbers(const QString &text)
{
    QVector<double> numbers;
    {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?
        const int n = text.size();
        int i = 0;
        if (i < n && text.at(i) == QLatin1Char('-'))
            ++i;
        const int int_start = i;
        while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
            ++i;
        const int int_len = i - int_start;
        // A leading zero before more digits ("012") fails the fast path.
        bool ok = int_len > 0 && !(int_len > 1 && text.at(int_start) == QLatin1Char('0'));
        if (ok && i < n) {
            // A point must have digits after it: "1." fails the fast path, "-12.5" passes and
            // returns {-12.5}.
            ok = text.at(i) == QLatin1Char('.') && i + 1 < n;
            for (++i; ok && i < n; ++i)
                ok = text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9';
        }
        if (ok) {
            numbers.append(text.toDouble());
            return numbers;
        }
    }
    // Text the fast path refuses, such as "12.5kPa", is scanned for every match left to right.
    static const QRegExp pattern(QStringLiteral("-?[1-9]\\d*\\.\\d*|0+.[0-9]+|-?0\\.\\d*[1-9]\\d*|-?\\d+"),
                                 Qt::CaseSensitive, QRegExp::RegExp);
    QRegExp rx = pattern;
    int pos = 0;
    while ((pos = rx.indexIn(text, pos)) != -1) {
        const int len = rx.matchedLength();
        numbers.append(rx.cap(0).toDouble());
        // Moving on by at least one character keeps an empty match from looping forever.
        pos += len > 0 ? len : 1;
    }
    return numbers;
}

const QStringList &import_data::pressure_units()
{
    // The index order here is the one pressure_convert's factor table uses.
    static const QStringList units = {"Pa",      "hPa",     "kPa",   "bar",   "mbar",  "psi",   "mmHg",
                                      "inHg",    "kg/cm^2", "oz/in^2", "inH2O", "ftH2O", "mmH2O", "cmH2O"};
    return units;
}

float import_data::pressure_convert(float x, quint8 from, quint8 to)
{
    // Each factor is that unit's amount in one pascal.
    static const float factor[] = {1.0f,         0.01f,     0.001f,     0.00001f,    0.01f,
                                   0.0001450377f, 0.00750062f, 0.0002953f, 0.0000101972f, 0.0023206f,
                                   0.00401463f,  0.000334553f, 0.101972f,  0.0101972f};
    // An index past the 14 units gives 0 rather than reading past the table.
    if (from > 13 || to > 13)
        return 0.0f;
    // Dividing by `from` gives pascals, then multiplying converts: 1000 Pa to kPa is 1000 / 1 *
    // 0.001 = 1.
    return x / factor[from] * factor[to];
}
