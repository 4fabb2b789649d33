#ifndef FRAME_DECIMAL_H
#define FRAME_DECIMAL_H

#include "data_process/data_statistics.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// Readings as the instruments count them (tenths, hundredths, ...),
// converted, averaged and rounded to the decimals shown in integers, so
// that a tie such as 1.15 shown with one decimal is 1.2 and not the 1.1 of
// its binary neighbour 1.1499999.
namespace frame {

// Exact integers for decimal conversions (here, in the viewer and in the
// pressure window's units).
using Wide = __int128;
// 10^38 is the largest power of ten below 2^127: power_of_ten(n) is exact
// for 0 <= n <= k_max_power and is held to that range (a caller bounds its
// scales first; none may lean on the clamp).
constexpr int k_max_power = 38;
Wide power_of_ten(int n);
// The greatest common divisor, not negative.
Wide common_divisor(Wide a, Wide b);
// units · 10^-decimals written out: "-0.05", "12.300"; no sign on zero.
QString units_text(Wide units, int decimals);
// The double nearest units · 10^-decimals: the number of units_text.
double units_value(Wide units, int decimals);

// The value num / den, den > 0. Not `ok`: a value that is not finite or
// too large for exact integers; texts then fall back to the double.
struct Exact
{
    __int128 num = 0;
    __int128 den = 1;
    bool ok = true;
    double fallback = 0;   // the value as a double, for the fallback
};

// The most decimals an Exact is made with from a count or a double. A
// reading below 10^18 at this scale, times a factor of a few digits, or
// summed over fewer than 2^31 readings, stays far below 2^127; a larger
// scale gives a value that is not `ok`.
constexpr int k_max_scale = 18;

// count · 10^-scale.
Exact exact_count(qint64 count, int scale);
// A reading held as a double that stands for a decimal of at most `scale`
// decimals (the double nearest it, or a float of it): that decimal.
Exact exact_reading(double value, int scale);
// The decimal a float stands for: the shortest that reads back as the same
// float. Not `ok` when not finite or beyond Wide (above 10^29 or with more
// than 37 decimals).
Exact exact_float(float value);
// a × a decimal factor written out ("3.28", "196.85").
Exact exact_times(const Exact &a, const char *factor);
// ℃ to ℉: · 1.8 + 32.
Exact exact_fahrenheit(const Exact &celsius);
// The mean of readings of at most `scale` decimals.
Exact exact_mean(const QVector<double> &readings, int scale);
// The same for a channel's samples, through its running sum.
Exact running_mean(const STATISTICS_ITEM &item, int scale);

// Rounded half away from zero to `decimals`.
QString rounded_text(const Exact &a, int decimals);
// The double nearest that rounded decimal: printed with `decimals` (as a
// dial does) it gives the same digits.
double rounded_value(const Exact &a, int decimals);
// The double nearest the value (graphs, statistics).
double nearest(const Exact &a);

// num / den (den > 0) in whole 10^-decimals, rounded half away from zero or
// cut toward zero, by long division: no product is formed past 10 · den.
// False (and *units untouched) when den is 10^37 or more, decimals is
// negative, or the result does not fit Wide.
bool quotient_units(Wide num, Wide den, int decimals, bool cut, Wide *units);

// A number as a spreadsheet holds a value read from a cell: at most
// k_significant significant digits and k_max_decimals decimals, so below
// 10^15 in size: units · 10^-scale, |units| < 10^15, 0 <= scale <= 15.
constexpr int k_significant = 15;
constexpr int k_max_decimals = 15;
struct Reading
{
    qint64 units = 0;
    int scale = 0;
};

enum class ReadResult {
    Read,         // a number the model holds
    NoNumber,     // the text is no number
    Unreadable,   // a number it cannot hold: 10^15 or more, or no finite number ("inf", "nan")
};

// The whole text as a number: [+-]digits[.digits][(e|E)[+-]digits] (".5"
// and "5." too), of any length. One held as written keeps its decimals
// ("12.50": 1250, 2); one with more digits than the model holds is rounded
// once, half away from zero, at the coarser of its 15th significant digit
// and its 15th decimal, and keeps no zeros at its end, as a spreadsheet
// shows it ("3.3000000000000003": 33, 1). No sign on zero.
ReadResult read_reading(const QString &text, Reading *out);
ReadResult read_reading(const char *text, int size, Reading *out);
// A number cell's double, by its shortest digits (those a spreadsheet shows).
ReadResult read_reading(double value, Reading *out);

// The largest value that is shown in a unit, and the most decimals it is
// shown with: a reading (below 10^15) times the largest factor between two
// units of one quantity (bar to Pa: 10^5), at its decimals and three more.
// A shown value below 10^20 at 18 decimals is below 10^38 < 2^127.
constexpr int k_shown_digits = 20;
constexpr int k_shown_decimals = 18;

// Statistics of shown values (units · 10^-decimals, decimals <=
// k_shown_decimals, below 10^k_shown_digits): the extremes and the mean,
// exact, whatever their number (below 2^31) and scales.
class ShownStatistics
{
public:
    // False (and nothing added) for a value past the bounds above.
    bool add(Wide units, int decimals);
    int count() const { return m_count; }
    // Rounded half away from zero to `decimals` (at most k_shown_decimals);
    // empty when no value was added.
    QString max_text(int decimals) const;
    QString min_text(int decimals) const;
    QString mean_text(int decimals) const;

private:
    Wide m_max = 0, m_min = 0;        // in 10^-k_shown_decimals
    Wide m_whole = 0, m_fraction = 0; // the sum: whole units and 10^-k_shown_decimals
    int m_count = 0;
};

}

#endif
