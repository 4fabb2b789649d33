#include "KQ186_interface/kq186_units.h"

#include "frame/decimal.h"
#include "frame/hid_window.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace kq186 {

namespace {

const Unit k_units[unit_count] = {
    {"kPa", "0.001", 2},
    {"hPa", "0.01", 1},
    {"Pa", nullptr, 0},
    {"mbar", "0.01", 1},
    {"bar", "0.00001", 3},
    {"psi", "0.0001450377", 3},
    {"oz/in^2", "0.0023206", 2},
    {"kg/cm^2", "0.0000101972", 3},
    {"inH2O", "0.00401463", 2},
    {"inHg", "0.0002953", 2},
    {"ftH2O", "0.000334553", 2},
    {"mmHg", "0.00750062", 1},
    {"mmH2O", "0.101972", 0},
    {"cmH2O", "0.0101972", 1},
};

// The reading in `u`, cut toward zero to `decimals`: the decimal the float
// stands for times the unit's factor, in exact integers (frame/decimal.h).
// Not finite, or too large for exact integers: no text (far beyond any
// pressure the meter reads, and no number the viewer holds).
bool cut_text(const Unit *u, int decimals, float pa, QString *text)
{
    // Below a millionth of a pascal (subnormals among them) every unit
    // shows 0 at its decimals: the factors are at most 1, the decimals 3.
    if (std::fabs(pa) < 1e-6f) {
        *text = frame::units_text(0, decimals);
        return true;
    }
    frame::Exact e = frame::exact_float(pa);
    if (u && u->factor)
        e = frame::exact_times(e, u->factor);
    frame::Wide units = 0;
    if (!e.ok || !frame::quotient_units(e.num, e.den, decimals, true, &units))
        return false;
    *text = frame::units_text(units, decimals);
    return true;
}

float from_bits(quint16 low, quint16 high)
{
    const quint32 bits = quint32(high) << 16 | low;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}

const Unit *unit(int index)
{
    return index >= 0 && index < unit_count ? &k_units[index] : nullptr;
}

QString unit_name(int index)
{
    const Unit *u = unit(index);
    return QString::fromUtf8(u ? u->name : "Pa");
}

int unit_decimals(int index)
{
    const Unit *u = unit(index);
    return u ? u->decimals : 0;
}

QString convert_text(int index, float pa)
{
    if (std::isnan(pa))
        return QStringLiteral("nan");
    if (std::isinf(pa))
        return pa > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const int decimals = unit_decimals(index);
    QString text;
    if (!cut_text(unit(index), decimals, pa, &text)) {
        const Unit *u = unit(index);
        const double factor = u && u->factor ? QByteArray(u->factor).toDouble() : 1.0;
        text = QString::number(std::trunc(double(pa) * factor * std::pow(10.0, decimals)) / std::pow(10.0, decimals),
                               'f', decimals);
    }
    return text;
}

double convert(int index, float pa)
{
    const QString text = convert_text(index, pa);
    return frame::holds_number(text) && std::isfinite(pa) ? text.toDouble()
                                                          : std::numeric_limits<double>::quiet_NaN();
}

bool decode_realtime(const QQueue<quint16> &words, RealTime *out)
{
    if (words.size() < 5)
        return false;
    out->time = frame::time_from_words(words[0], words[1]);
    out->pa = from_bits(words[2], words[3]);
    out->unit = int(qint16(words[4]));
    return true;
}

QVector<Stored> decode_stored(const QQueue<quint16> &words)
{
    QVector<Stored> records;
    const int whole = frame::whole_record_words(words.size(), 4);
    for (int i = 0; i < whole; i += 4) {
        Stored s;
        s.time = frame::time_from_words(words[i], words[i + 1]);
        s.pa = from_bits(words[i + 2], words[i + 3]);
        records.push_back(s);
    }
    return records;
}

}
