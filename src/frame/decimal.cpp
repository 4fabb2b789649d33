#include "frame/decimal.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace frame {

namespace {

constexpr Wide ten(int n)
{
    return n <= 0 ? Wide(1) : 10 * ten(n - 1);
}

// Far below Wide's range even after a factor and a mean of many readings.
constexpr double k_limit = 1e18;
// 10 · den must fit: the long division multiplies a remainder below den by 10.
constexpr Wide k_max_den = ten(37);

Exact not_exact(double value)
{
    Exact e;
    e.ok = false;
    e.fallback = value;
    return e;
}

Exact reduced(Wide num, Wide den)
{
    const Wide g = common_divisor(num, den);
    Exact e;
    e.num = g > 1 ? num / g : num;
    e.den = g > 1 ? den / g : den;
    e.fallback = double(e.num) / double(e.den);
    return e;
}

Wide magnitude(Wide v)
{
    return v < 0 ? -v : v;
}

// The most a Wide holds, and the least, kept off so that its negation fits.
constexpr Wide k_wide_max = Wide((~(unsigned __int128)0) >> 1);

}

Wide power_of_ten(int n)
{
    n = n < 0 ? 0 : n > k_max_power ? k_max_power : n;
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

Wide common_divisor(Wide a, Wide b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        const Wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

namespace {

// units · 10^-decimals written into buf (room for 80 characters: a Wide
// has at most 39 digits, decimals are held below 40); its length.
int write_units(Wide units, int decimals, char *buf)
{
    decimals = std::max(0, std::min(decimals, 39));
    const bool negative = units < 0;
    // The digits of -units, taken one at a time from a negative number, so
    // that the least Wide writes too; from the end of the buffer back.
    char digits[80];
    int at = 80;
    Wide v = negative ? units : -units;
    int count = 0;
    do {
        digits[--at] = char('0' - int(v % 10));
        v /= 10;
        ++count;
    } while (v < 0);
    while (count <= decimals) {
        digits[--at] = '0';
        ++count;
    }
    int n = 0;
    if (negative && units != 0)
        buf[n++] = '-';
    const int whole = count - decimals;
    std::memcpy(buf + n, digits + at, size_t(whole));
    n += whole;
    if (decimals > 0) {
        buf[n++] = '.';
        std::memcpy(buf + n, digits + at + whole, size_t(decimals));
        n += decimals;
    }
    return n;
}

}

QString units_text(Wide units, int decimals)
{
    char buf[82];
    return QString::fromLatin1(buf, write_units(units, decimals, buf));
}

double units_value(Wide units, int decimals)
{
    char buf[82];
    const int n = write_units(units, decimals, buf);
    double d = 0;
    std::from_chars(buf, buf + n, d);
    return d;
}

bool quotient_units(Wide num, Wide den, int decimals, bool cut, Wide *units)
{
    if (den <= 0 || den >= k_max_den || decimals < 0 || num < -k_wide_max)
        return false;
    const bool negative = num < 0;
    Wide q = magnitude(num) / den;
    Wide r = magnitude(num) % den;
    for (int i = 0; i < decimals; ++i) {
        r *= 10;
        if (__builtin_mul_overflow(q, Wide(10), &q) || __builtin_add_overflow(q, r / den, &q))
            return false;
        r %= den;
    }
    if (!cut && 2 * r >= den && __builtin_add_overflow(q, Wide(1), &q))
        return false;
    *units = negative ? -q : q;
    return true;
}

Exact exact_count(qint64 count, int scale)
{
    if (scale < 0 || scale > k_max_scale)
        return not_exact(double(count) / std::pow(10.0, scale));
    return reduced(count, power_of_ten(scale));
}

Exact exact_reading(double value, int scale)
{
    if (scale < 0 || scale > k_max_scale)
        return not_exact(value);
    const double scaled = value * std::pow(10.0, scale);
    if (!std::isfinite(scaled) || std::fabs(scaled) > k_limit)
        return not_exact(value);
    return reduced(Wide(std::llround(scaled)), power_of_ten(scale));
}

Exact exact_float(float value)
{
    if (!std::isfinite(value))
        return not_exact(double(value));
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    if (r.ec != std::errc())
        return not_exact(double(value));
    *r.ptr = '\0';
    // d.ddddddddde±x: at most nine digits.
    Wide m = 0;
    int power = 0;
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    bool point = false;
    for (; *p && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        m = m * 10 + (*p - '0');
        if (point)
            --power;
    }
    if (*p == 'e')
        power += std::atoi(p + 1);
    if (negative)
        m = -m;
    if (power >= 0)
        return power > 29 ? not_exact(double(value)) : reduced(m * power_of_ten(power), 1);
    return -power > 37 ? not_exact(double(value)) : reduced(m, power_of_ten(-power));
}

Exact exact_times(const Exact &a, const char *factor)
{
    if (!a.ok)
        return not_exact(a.fallback * std::atof(factor));
    Wide m = 0;
    int scale = 0;
    bool point = false;
    bool negative = false;
    for (const char *p = factor; *p; ++p) {
        if (*p == '-')
            negative = true;
        else if (*p == '.')
            point = true;
        else if (*p >= '0' && *p <= '9' && m < power_of_ten(17)) {
            m = m * 10 + (*p - '0');
            if (point)
                ++scale;
        } else {
            return not_exact(a.fallback * std::atof(factor));
        }
    }
    Wide num = 0, den = 0;
    if (__builtin_mul_overflow(a.num, negative ? -m : m, &num)
        || __builtin_mul_overflow(a.den, power_of_ten(scale), &den))
        return not_exact(a.fallback * std::atof(factor));
    return reduced(num, den);
}

Exact exact_fahrenheit(const Exact &celsius)
{
    Wide num = 0, offset = 0, den = 0;
    if (!celsius.ok || __builtin_mul_overflow(celsius.num, Wide(9), &num)
        || __builtin_mul_overflow(celsius.den, Wide(160), &offset) || __builtin_add_overflow(num, offset, &num)
        || __builtin_mul_overflow(celsius.den, Wide(5), &den))
        return not_exact(celsius.fallback * 1.8 + 32);
    return reduced(num, den);
}

// Adds readings[from..] to `sum`, kept at `scale`.
static void add_readings(EXACT_SUM &sum, const QVector<double> &readings, int scale)
{
    if (sum.scale != scale || sum.counted > readings.size())
        sum = EXACT_SUM();
    sum.scale = scale;
    if (scale < 0 || scale > k_max_scale)
        sum.exact = false;
    const Wide unit = power_of_ten(scale);
    for (int i = sum.counted; i < readings.size(); ++i) {
        const double r = readings[i];
        sum.plain += r;
        if (!sum.exact)
            continue;
        const Exact e = exact_reading(r, scale);
        const Wide units = e.num * (unit / e.den);
        long long next = 0;
        if (e.ok && units == Wide(qint64(units)) && !__builtin_add_overflow(sum.sum, qint64(units), &next))
            sum.sum = next;
        else
            sum.exact = false;
    }
    sum.counted = readings.size();
}

static Exact mean_of(const EXACT_SUM &sum)
{
    if (sum.counted == 0)
        return Exact();
    if (!sum.exact)
        return not_exact(sum.plain / sum.counted);
    return reduced(Wide(sum.sum), power_of_ten(sum.scale) * sum.counted);
}

Exact exact_mean(const QVector<double> &readings, int scale)
{
    EXACT_SUM sum;
    add_readings(sum, readings, scale);
    return mean_of(sum);
}

Exact running_mean(const STATISTICS_ITEM &item, int scale)
{
    add_readings(item.sum, item.samples, scale);
    return mean_of(item.sum);
}

// num / den (den > 0) rounded half away from zero to `decimals`, written
// out digit by digit: any number of decimals.
static QString quotient_text(Wide num, Wide den, int decimals)
{
    const bool negative = num < 0;
    Wide r = magnitude(num) % den;
    QString digits = units_text(magnitude(num) / den, 0);
    for (int i = 0; i < decimals; ++i) {
        r *= 10;
        digits.append(QChar('0' + int(r / den)));
        r %= den;
    }
    if (2 * r >= den) {   // carried up from the last digit
        int i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == '0' || c == '.'; });
    return negative && !zero ? QLatin1Char('-') + digits : digits;
}

QString rounded_text(const Exact &a, int decimals)
{
    // A few hundred decimals are more than any double has.
    decimals = std::max(0, std::min(decimals, 400));
    if (!a.ok || a.den <= 0 || a.den >= k_max_den || a.num < -k_wide_max)
        return QString::number(nearest(a), 'f', decimals);
    return quotient_text(a.num, a.den, decimals);
}

double rounded_value(const Exact &a, int decimals)
{
    if (!a.ok)
        return nearest(a);
    return rounded_text(a, decimals).toDouble();
}

double nearest(const Exact &a)
{
    return a.ok ? double(a.num) / double(a.den) : a.fallback;
}

// ------------------------------------------------------------ readings

namespace {

inline ushort code_of(QChar c) { return c.unicode(); }
inline ushort code_of(char c) { return uchar(c); }

// read_reading over any run of characters, without a copy of them: the
// viewer reads every cell of a sheet through it.
template <typename Ch>
ReadResult read_chars(const Ch *text, int n, Reading *out)
{
    int i = 0;
    bool negative = false;
    if (i < n && (code_of(text[i]) == '-' || code_of(text[i]) == '+'))
        negative = code_of(text[i++]) == '-';
    // No finite number: a number all the same, one the model cannot hold.
    const auto rest_is = [&](const char *word) {
        const int len = int(std::strlen(word));
        if (n - i != len)
            return false;
        for (int k = 0; k < len; ++k) {
            ushort c = code_of(text[i + k]);
            if (c >= 'A' && c <= 'Z')
                c = ushort(c - 'A' + 'a');
            if (c != uchar(word[k]))
                return false;
        }
        return true;
    };
    if (rest_is("inf") || rest_is("infinity") || rest_is("nan"))
        return ReadResult::Unreadable;
    // The digits without the zeros that lead them (where they start, and
    // how many), and the power of ten of the last: the value is digits ·
    // 10^power. Digits run on across the point.
    qint64 power = 0;
    int first_digit = -1, digit_count = 0, point_at = -1;
    bool any = false, point = false;
    for (; i < n; ++i) {
        const ushort c = code_of(text[i]);
        if (c == '.' && !point) {
            point = true;
            point_at = i;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        if (point)
            --power;   // a text is at most 2^31 characters: no overflow
        if (c != '0' || digit_count > 0) {
            if (digit_count == 0)
                first_digit = i;
            ++digit_count;
        }
    }
    if (!any)
        return ReadResult::NoNumber;
    // The k-th significant digit's value.
    const auto digit = [&](int k) {
        int at = first_digit + k;
        if (point_at >= first_digit && at >= point_at)
            ++at;
        return int(code_of(text[at]) - '0');
    };
    // The first `count` significant digits as a number (count <= 18).
    const auto leading = [&](int count) {
        qint64 v = 0;
        for (int k = 0; k < count; ++k)
            v = v * 10 + digit(k);
        return v;
    };
    if (i < n && (code_of(text[i]) == 'e' || code_of(text[i]) == 'E')) {
        ++i;
        bool minus = false;
        if (i < n && (code_of(text[i]) == '-' || code_of(text[i]) == '+'))
            minus = code_of(text[i++]) == '-';
        const int first = i;
        qint64 exponent = 0;
        // Held far past any text's length: 10^-1e9 is 0 and 10^1e9 too large whatever the digits.
        for (; i < n && code_of(text[i]) >= '0' && code_of(text[i]) <= '9'; ++i)
            exponent = std::min<qint64>(exponent * 10 + (code_of(text[i]) - '0'), 1000000000);
        if (i == first)
            return ReadResult::NoNumber;
        power += minus ? -exponent : exponent;
    }
    if (i != n)
        return ReadResult::NoNumber;
    const qint64 written = std::max<qint64>(0, -power);   // decimals as written
    Reading r;
    if (digit_count == 0) {   // zero: its places as written, none once rounded
        r.scale = written <= k_max_decimals ? int(written) : 0;
        *out = r;
        return ReadResult::Read;
    }
    const qint64 whole = qint64(digit_count) + power;   // digits before the point
    if (whole > k_significant)
        return ReadResult::Unreadable;
    const qint64 kept = k_significant - std::max<qint64>(0, whole);   // decimals the model keeps
    if (written <= kept) {
        // As written: at most 15 digits, and 10^power (power >= 0) only on a
        // number of fewer digits before the point than 15.
        qint64 units = leading(digit_count);
        for (qint64 p = power; p > 0; --p)
            units *= 10;
        r.units = negative ? -units : units;
        r.scale = int(written);
        *out = r;
        return ReadResult::Read;
    }
    // Rounded once at 10^-kept; the digits kept are at most 15.
    const qint64 keep = qint64(digit_count) - (written - kept);
    qint64 units = keep > 0 ? leading(int(keep)) : 0;
    if (keep >= 0 && keep < digit_count && digit(int(keep)) >= 5)
        ++units;
    int scale = int(kept);
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    // A carry to 10^15 (999999999999999.5) leaves no decimal: past the model.
    if (units >= qint64(1000000000000000LL))
        return ReadResult::Unreadable;
    r.units = negative && units != 0 ? -units : units;
    r.scale = scale;
    *out = r;
    return ReadResult::Read;
}

}

ReadResult read_reading(const QString &text, Reading *out)
{
    return read_chars(text.constData(), text.size(), out);
}

ReadResult read_reading(const char *text, int size, Reading *out)
{
    return read_chars(text, size, out);
}

ReadResult read_reading(double value, Reading *out)
{
    if (!std::isfinite(value))
        return ReadResult::Unreadable;
    // Its shortest digits, as a spreadsheet shows the number.
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return read_chars(buf, int(r.ptr - buf), out);
}

// ------------------------------------------------------------ statistics

namespace {

constexpr Wide k_shown_unit = ten(k_shown_decimals);

// A shown value at k_shown_decimals, rounded half away from zero to `decimals`.
QString aligned_text(Wide aligned, int decimals)
{
    decimals = std::max(0, std::min(decimals, k_shown_decimals));
    Wide units = 0;
    quotient_units(aligned, power_of_ten(k_shown_decimals - decimals), 0, false, &units);
    return units_text(units, decimals);
}

}

bool ShownStatistics::add(Wide units, int decimals)
{
    if (decimals < 0 || decimals > k_shown_decimals)
        return false;
    const Wide step = power_of_ten(k_shown_decimals - decimals);
    const Wide bound = power_of_ten(k_shown_digits + decimals);   // 10^20 at these decimals
    if (magnitude(units) > bound || m_count == std::numeric_limits<int>::max())
        return false;
    const Wide aligned = units * step;   // at most 10^38
    if (m_count == 0 || aligned > m_max)
        m_max = aligned;
    if (m_count == 0 || aligned < m_min)
        m_min = aligned;
    // Whole units and their fraction apart: each below 10^20 and 10^18, so
    // 2^31 of them sum far inside Wide.
    m_whole += aligned / k_shown_unit;
    m_fraction += aligned % k_shown_unit;
    ++m_count;
    return true;
}

QString ShownStatistics::max_text(int decimals) const
{
    return m_count ? aligned_text(m_max, decimals) : QString();
}

QString ShownStatistics::min_text(int decimals) const
{
    return m_count ? aligned_text(m_min, decimals) : QString();
}

QString ShownStatistics::mean_text(int decimals) const
{
    if (!m_count)
        return QString();
    decimals = std::max(0, std::min(decimals, k_shown_decimals));
    // The sum as whole + fraction · 10^-18 with both of one sign.
    Wide whole = m_whole + m_fraction / k_shown_unit;
    Wide fraction = m_fraction % k_shown_unit;
    if (whole > 0 && fraction < 0) {
        --whole;
        fraction += k_shown_unit;
    } else if (whole < 0 && fraction > 0) {
        ++whole;
        fraction -= k_shown_unit;
    }
    const bool negative = whole < 0 || fraction < 0;
    whole = magnitude(whole);
    fraction = magnitude(fraction);
    // |sum| / count: whole part, then the fraction at 10^-18 with what is
    // left of the whole (below count, so below 2^31 · 10^18).
    const Wide n = m_count;
    const Wide q_whole = whole / n;
    const Wide rest = (whole % n) * k_shown_unit + fraction;
    const Wide q_fraction = rest / n;   // below 10^18
    const Wide left = rest % n;         // the mean is q_whole + (q_fraction + left / n) · 10^-18
    const Wide step = power_of_ten(k_shown_decimals - decimals);
    Wide units = q_whole * power_of_ten(decimals) + q_fraction / step;
    // What is cut off, against half a unit at `decimals`, in 1 / (n · 10^18).
    const Wide below = (q_fraction % step) * n + left;
    if (2 * below >= step * n)
        ++units;
    return units_text(negative ? -units : units, decimals);
}

}
