#ifndef DECIMAL_EXPECT_H
#define DECIMAL_EXPECT_H

// Expected values of the tests worked out in decimal, in integers: what a
// reading converted to a unit and rounded or cut to the decimals shown is.
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace decimal_expect {

// A decimal m / 10^s in integers.
struct Dec
{
    __int128 m = 0;
    int s = 0;
};

inline Dec dec(const char *text)
{
    Dec d;
    bool negative = false, point = false;
    for (const char *p = text; *p; ++p) {
        if (*p == '-')
            negative = true;
        else if (*p == '.')
            point = true;
        else {
            d.m = d.m * 10 + (*p - '0');
            if (point)
                ++d.s;
        }
    }
    if (negative)
        d.m = -d.m;
    return d;
}

inline Dec dec(qint64 m, int s)
{
    return Dec{m, s};
}

inline __int128 ten(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

inline Dec mul(Dec a, Dec b)
{
    return Dec{a.m * b.m, a.s + b.s};
}

inline Dec add(Dec a, Dec b)
{
    const int s = qMax(a.s, b.s);
    return Dec{a.m * ten(s - a.s) + b.m * ten(s - b.s), s};
}

inline QString text_of(__int128 scaled, int decimals)
{
    const bool negative = scaled < 0;
    __int128 v = negative ? -scaled : scaled;
    QString digits;
    do {
        digits.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    while (digits.size() <= decimals)
        digits.prepend('0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, '.');
    return negative && scaled != 0 ? "-" + digits : digits;
}

// Cut toward zero to `decimals`.
inline QString cut(Dec a, int decimals)
{
    const __int128 v = decimals >= a.s ? a.m * ten(decimals - a.s) : a.m / ten(a.s - decimals);
    return text_of(v, decimals);
}

// Rounded half away from zero to `decimals`.
inline QString rounded(Dec a, int decimals)
{
    if (decimals >= a.s)
        return text_of(a.m * ten(decimals - a.s), decimals);
    const __int128 div = ten(a.s - decimals);
    const __int128 mag = ((a.m < 0 ? -a.m : a.m) + div / 2) / div;
    return text_of(a.m < 0 ? -mag : mag, decimals);
}

// The mean of decimals whose count divides a power of ten (2, 4, 5, ...).
inline Dec mean_of(const QVector<Dec> &values)
{
    Dec sum;
    for (const Dec &v : values)
        sum = add(sum, v);
    int k = 0;
    while (ten(k) % values.size() != 0)
        ++k;
    return Dec{sum.m * (ten(k) / values.size()), sum.s + k};
}

// A shown text read back as a decimal.
inline Dec dec(const QString &text)
{
    return dec(text.toLatin1().constData());
}

// Less than, whatever the two scales.
inline bool less(Dec a, Dec b)
{
    const int s = qMax(a.s, b.s);
    return a.m * ten(s - a.s) < b.m * ten(s - b.s);
}

// The mean of any number of decimals, rounded half away from zero.
inline QString mean_rounded(const QVector<Dec> &values, int decimals)
{
    Dec sum;
    for (const Dec &v : values)
        sum = add(sum, v);
    const __int128 num = sum.m * ten(decimals), den = ten(sum.s) * values.size();
    const __int128 mag = (2 * (num < 0 ? -num : num) + den) / (2 * den);
    return text_of(num < 0 ? -mag : mag, decimals);
}

inline double as_double(Dec a)
{
    return text_of(a.m, a.s).toDouble();
}

}

#endif
