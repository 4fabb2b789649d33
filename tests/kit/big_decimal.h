#ifndef BIG_DECIMAL_H
#define BIG_DECIMAL_H

// Decimals of any length for the tests' expected values, on digit strings:
// a number written in any form, converted by a unit's integer factors and
// rounded or cut, summed and averaged, with no bound the program's 128-bit
// arithmetic has. Slow and plain on purpose.
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <string>

namespace big_decimal {

// digits · 10^exp; digits without leading zeros ("" is zero).
struct Big
{
    bool negative = false;
    std::string digits;
    long long exp = 0;
};

inline bool is_zero(const Big &a)
{
    return a.digits.empty();
}

inline Big normal(Big a)
{
    size_t i = 0;
    while (i < a.digits.size() && a.digits[i] == '0')
        ++i;
    a.digits.erase(0, i);
    if (a.digits.empty())
        a.negative = false;   // a zero keeps its places: "0.000"
    return a;
}

// A text wholly a number: [+-]digits[.digits][(e|E)[+-]digits], ".5", "5.".
// False for anything else.
inline bool parse(const QString &text, Big *out)
{
    const std::string t = text.toStdString();
    size_t i = 0;
    Big a;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        a.negative = t[i++] == '-';
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (t[i] < '0' || t[i] > '9')
            break;
        any = true;
        a.digits += t[i];
        if (point)
            --a.exp;
    }
    if (!any)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            minus = t[i++] == '-';
        const size_t first = i;
        long long e = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            e = std::min(e * 10 + (t[i] - '0'), 1000000000LL);
        if (i == first)
            return false;
        a.exp += minus ? -e : e;
    }
    if (i != t.size())
        return false;
    *out = normal(a);
    return true;
}

// Decimals after the point as written: the places below 10^0.
inline long long decimals_written(const QString &text)
{
    const std::string t = text.toStdString();
    size_t i = 0;
    long long places = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == '.')
            point = true;
        else if (t[i] >= '0' && t[i] <= '9') {
            if (point)
                ++places;
        } else if (t[i] != '+' && t[i] != '-')
            break;
    }
    long long e = 0;
    bool minus = false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            minus = t[i++] == '-';
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            e = std::min(e * 10 + (t[i] - '0'), 1000000000LL);
    }
    return std::max(0LL, places + (minus ? e : -e));
}

// Digits before the point (0 for a value below 1 and for zero).
inline long long whole_digits(const Big &a)
{
    return is_zero(a) ? 0 : std::max(0LL, (long long)a.digits.size() + a.exp);
}

// Written out with exactly `decimals` decimals (a value with more is cut);
// no sign on a zero.
inline QString text(const Big &a, long long decimals)
{
    std::string d = a.digits;
    long long e = a.exp;
    if (d.empty()) {
        // zero: only the places asked
    } else if (e > -decimals) {
        d.append(size_t(e + decimals), '0');
    } else if (e < -decimals) {
        const long long drop = -decimals - e;
        d = drop >= (long long)d.size() ? std::string() : d.substr(0, d.size() - size_t(drop));
    }
    while ((long long)d.size() <= decimals)
        d.insert(0, "0");
    if (decimals > 0)
        d.insert(d.size() - size_t(decimals), ".");
    const bool zero = d.find_first_not_of("0.") == std::string::npos;
    return QString::fromStdString((a.negative && !zero ? "-" : "") + d);
}

// Rounded half away from zero (or cut toward zero) at 10^-decimals.
inline Big round_at(const Big &a, long long decimals, bool cut = false)
{
    if (a.exp >= -decimals || is_zero(a))
        return a;
    const long long drop = -decimals - a.exp;
    Big r;
    r.negative = a.negative;
    r.exp = -decimals;
    const bool up = !cut && drop <= (long long)a.digits.size() && a.digits[a.digits.size() - size_t(drop)] >= '5';
    r.digits = drop >= (long long)a.digits.size() ? std::string() : a.digits.substr(0, a.digits.size() - size_t(drop));
    if (up) {
        int i = int(r.digits.size()) - 1;
        for (; i >= 0 && r.digits[size_t(i)] == '9'; --i)
            r.digits[size_t(i)] = '0';
        if (i >= 0)
            ++r.digits[size_t(i)];
        else
            r.digits.insert(0, "1");
    }
    return normal(r);
}

// Without the zeros that end it (the same value).
inline Big trimmed(Big a)
{
    while (!a.digits.empty() && a.digits.back() == '0') {
        a.digits.pop_back();
        ++a.exp;
    }
    a = normal(a);
    if (is_zero(a))
        a.exp = 0;
    return a;
}

// Decimals of the value without the zeros that end them.
inline long long significant_decimals(const Big &a)
{
    const Big t = trimmed(a);
    return is_zero(t) ? 0 : std::max(0LL, -t.exp);
}

inline Big aligned(const Big &a, long long exp)
{
    Big r = a;
    if (!is_zero(r) && r.exp > exp) {
        r.digits.append(size_t(r.exp - exp), '0');
        r.exp = exp;
    }
    return r;
}

// Magnitudes of one exponent: -1, 0, 1.
inline int compare_digits(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

inline int compare(const Big &x, const Big &y)
{
    const Big a = normal(x), b = normal(y);
    const int sa = is_zero(a) ? 0 : a.negative ? -1 : 1;
    const int sb = is_zero(b) ? 0 : b.negative ? -1 : 1;
    if (sa != sb || sa == 0)
        return sa < sb ? -1 : sa > sb ? 1 : 0;
    const long long e = std::min(a.exp, b.exp);
    const Big aa = normal(aligned(a, e)), bb = normal(aligned(b, e));
    const int m = compare_digits(aa.digits, bb.digits);
    return sa > 0 ? m : -m;
}

inline std::string add_digits(const std::string &a, const std::string &b)
{
    std::string r;
    int carry = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int s = (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) + (i < b.size() ? b[b.size() - 1 - i] - '0' : 0)
                      + carry;
        r.insert(r.begin(), char('0' + s % 10));
        carry = s / 10;
    }
    return r;
}

// a - b for a >= b.
inline std::string sub_digits(const std::string &a, const std::string &b)
{
    std::string r;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int s = (a[a.size() - 1 - i] - '0') - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0) - borrow;
        borrow = s < 0;
        if (s < 0)
            s += 10;
        r.insert(r.begin(), char('0' + s));
    }
    return r;
}

inline Big add(const Big &x, const Big &y)
{
    if (is_zero(x))
        return y;
    if (is_zero(y))
        return x;
    const long long e = std::min(x.exp, y.exp);
    const Big a = aligned(x, e), b = aligned(y, e);
    Big r;
    r.exp = e;
    if (a.negative == b.negative) {
        r.digits = add_digits(a.digits, b.digits);
        r.negative = a.negative;
    } else {
        const Big na = normal(a), nb = normal(b);
        const int m = compare_digits(na.digits, nb.digits);
        if (m == 0)
            return Big();
        r.digits = m > 0 ? sub_digits(na.digits, nb.digits) : sub_digits(nb.digits, na.digits);
        r.negative = m > 0 ? a.negative : b.negative;
    }
    return normal(r);
}

inline Big of(qint64 v)
{
    Big r;
    r.negative = v < 0;
    r.digits = std::to_string(v < 0 ? -(unsigned long long)v : (unsigned long long)v);
    return normal(r);
}

inline Big times(const Big &a, quint64 m)
{
    if (is_zero(a) || m == 0)
        return Big();
    std::string r;
    unsigned __int128 carry = 0;
    for (size_t i = 0; i < a.digits.size(); ++i) {
        const unsigned __int128 s = (unsigned __int128)(a.digits[a.digits.size() - 1 - i] - '0') * m + carry;
        r.insert(r.begin(), char('0' + int(s % 10)));
        carry = s / 10;
    }
    while (carry) {
        r.insert(r.begin(), char('0' + int(carry % 10)));
        carry /= 10;
    }
    Big out = a;
    out.digits = r;
    return normal(out);
}

// a / d (d > 0), rounded half away from zero (or cut) to `decimals`.
inline Big divided(const Big &a, quint64 d, long long decimals, bool cut = false)
{
    if (is_zero(a))
        return Big();
    // Digits at 10^-(decimals + 1) at least, then long division.
    Big x = aligned(a, std::min(a.exp, -(decimals + 1)));
    std::string q;
    unsigned __int128 rem = 0;
    for (char c : x.digits) {
        rem = rem * 10 + (c - '0');
        q += char('0' + int(rem / d));
        rem %= d;
    }
    Big r;
    r.negative = a.negative;
    r.digits = q;
    r.exp = x.exp;
    // Whatever is left below the last digit only matters for a cut: the
    // digit at 10^-(decimals + 1) and beyond decide a rounding, and a
    // remainder there is below half of that digit's unit only when cut.
    return round_at(normal(r), decimals, cut);
}

}

#endif
