// Exact unit conversion of the numbers the windows wrote: the decimal text
// of a cell and the decimal factors, in integer arithmetic, so that a value
// exact in the unit shown prints exactly.
#include "viewer_units.h"

#include "frame/decimal.h"

#include <cmath>
#include <cstdlib>

namespace viewer_units {

namespace {

using Big = frame::Wide;

Unit unit(const char *text, qint64 num, qint64 den, int decimals, qint64 offset = 0)
{
    return Unit{QString::fromUtf8(text), num, den, offset, decimals};
}

}

const Family &temperature(int decimals)
{
    static const Family one{{unit("℃", 1, 1, 1), unit("℉", 18, 10, 1, 32)}, Rounding::Nearest};
    static const Family two{{unit("℃", 1, 1, 2), unit("℉", 18, 10, 2, 32)}, Rounding::Nearest};
    return decimals == 1 ? one : two;
}

const Family &speed()
{
    // The anemometer window's own factors; "km/s" is how this viewer once
    // named its km/h values, still read as such.
    static const Family f{{unit("m/s", 1, 1, 3), unit("ft/s", 328, 100, 3), unit("km/h", 36, 10, 3),
                           unit("knots", 194, 100, 3), unit("mile/h", 224, 100, 3), unit("ft/m", 19685, 100, 3),
                           unit("km/s", 36, 10, 3)},
                          Rounding::Nearest};
    return f;
}

const Family &light()
{
    // Hundredths, as the window's rows; it cuts lux to whole hundredths of fc.
    static const Family f = [] {
        Family light{{unit("lux", 1, 1, 2), unit("fc", 100, 1076, 2)}, Rounding::Nearest};
        light.units[1].cut_into = true;
        return light;
    }();
    return f;
}

const Family &pressure()
{
    // The pressure window cuts its readings to these decimals.
    static const Family f{{unit("Pa", 1, 1, 0), unit("hPa", 1, 100, 1), unit("kPa", 1, 1000, 2),
                           unit("bar", 1, 100000, 3), unit("mbar", 1, 100, 1),
                           unit("psi", 1450377, 10000000000LL, 3), unit("mmHg", 750062, 100000000, 1),
                           unit("inHg", 2953, 10000000, 2), unit("kg/cm^2", 101972, 10000000000LL, 3),
                           unit("oz/in^2", 23206, 10000000, 2), unit("inH2O", 401463, 100000000, 2),
                           unit("ftH2O", 334553, 1000000000, 2), unit("mmH2O", 101972, 1000000, 0),
                           unit("cmH2O", 101972, 10000000, 1), unit("kg/cm²", 101972, 10000000000LL, 3),
                           unit("oz/in²", 23206, 10000000, 2)},
                          Rounding::Cut};
    return f;
}

const Unit *find(const Family &family, const QString &text)
{
    const QString t = text.trimmed();
    for (const Unit &u : family.units)
        if (u.text == t)
            return &u;
    return nullptr;
}

const Unit *find_suffix(const Family &family, const QString &text)
{
    // The longest unit that ends the text: "km/h" before a shorter one.
    const Unit *best = nullptr;
    for (const Unit &u : family.units)
        if (text.endsWith(u.text) && (!best || u.text.size() > best->text.size()))
            best = &u;
    return best;
}

static bool digit(const QString &text, int i)
{
    return i >= 0 && i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9';
}

QString number_text(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        // "-2", "2", "-.5", ".5": a point starts a number only before a digit and after none.
        const bool point = text.at(i) == QLatin1Char('.') && digit(text, i + 1) && !digit(text, i - 1);
        const bool minus = text.at(i) == QLatin1Char('-')
                           && (digit(text, i + 1) || (text.mid(i + 1, 1) == QLatin1String(".") && digit(text, i + 2)));
        if (!minus && !point && !digit(text, i))
            continue;
        int j = minus ? i + 1 : i;
        while (digit(text, j))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('.') && digit(text, j + 1)) {
            ++j;
            while (digit(text, j))
                ++j;
        }
        // A date or a time ("2024-01-01", "12:00:00", "1/2/2024") is no
        // reading, whatever digits it starts with.
        if (digit(text, j + 1)
            && (text.at(j) == QLatin1Char(':') || text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('/')))
            return QString();
        // An exponent belongs to the number ("1E+25" is no 1).
        if (j < n && (text.at(j) == QLatin1Char('E') || text.at(j) == QLatin1Char('e'))) {
            int k = j + 1;
            if (k < n && (text.at(k) == QLatin1Char('-') || text.at(k) == QLatin1Char('+')))
                ++k;
            if (digit(text, k)) {
                while (digit(text, k))
                    ++k;
                j = k;
            }
        }
        return text.mid(i, j - i);
    }
    return QString();
}

int significant_decimals(const frame::Reading &reading)
{
    int s = reading.scale;
    for (qint64 u = reading.units; s > 0 && u % 10 == 0; u /= 10)
        --s;
    return reading.units == 0 ? 0 : s;
}

bool convert(const frame::Reading &reading, const Unit &from, const Unit &to, int decimals, Rounding rounding,
             QString *shown, frame::Wide *units, int *used)
{
    using frame::Wide;
    if (decimals < 0)
        decimals = reading.scale;
    if (decimals > frame::k_shown_decimals)
        return false;
    // value = ((x - off_from) · den_from / num_from) · num_to / den_to + off_to, x = units / 10^scale:
    // n / d with n = (units - off_from · 10^s) · den_from · num_to + off_to · d, d = 10^s · num_from · den_to.
    // A reading below 10^15 at 15 decimals and the units' factors below
    // 10^11 keep n below 10^34 and d below 10^32; checked all the same.
    const Wide ps = frame::power_of_ten(reading.scale);
    Wide n = 0, d = 0, t = 0, off = 0;
    if (reading.scale > frame::k_max_decimals
        || __builtin_mul_overflow(Wide(from.offset), ps, &off) || __builtin_sub_overflow(Wide(reading.units), off, &n)
        || __builtin_mul_overflow(n, Wide(from.den), &n) || __builtin_mul_overflow(n, Wide(to.num), &n)
        || __builtin_mul_overflow(ps, Wide(from.num), &d) || __builtin_mul_overflow(d, Wide(to.den), &d) || d <= 0
        || __builtin_mul_overflow(Wide(to.offset), d, &t) || __builtin_add_overflow(n, t, &n))
        return false;
    Wide q = 0;
    if (!frame::quotient_units(n, d, decimals, rounding == Rounding::Cut, &q))
        return false;
    const Wide bound = frame::power_of_ten(frame::k_shown_digits + decimals);
    if (q > bound || q < -bound)
        return false;
    *shown = frame::units_text(q, decimals);
    *units = q;
    if (used)
        *used = decimals;
    return true;
}

}
