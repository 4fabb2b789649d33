#include "KQ263_interface/kq263_words.h"

#include "frame/decimal.h"

namespace kq263 {

bool decode_realtime(const QQueue<quint16> &words, bool fc, Reading *out)
{
    if (words.size() < 3)
        return false;
    const qint32 lux = qint32(quint32(words[1]) << 16 | words[0]);
    const qint32 raw = shown_hundredths(lux, fc);
    out->lux = lux;
    out->raw = raw;
    out->value = float(raw) / 100.0f;
    out->whole = int(out->value);
    return true;
}

qint32 shown_hundredths(qint32 lux, bool fc)
{
    // ÷ 10.76 in integers: exact, and cut toward zero as before
    return fc ? qint32(qint64(lux) * 100 / 1076) : lux;
}

QString table_text(qint32 raw)
{
    return frame::units_text(raw, 2);
}

Band gauge_band(float value, int light_unit)
{
    // The fc bounds are the meter's own, not the lux bounds converted; a
    // band is chosen by them too, so the needle and the value under it show
    // the reading. Past the second band the scale spans one decade from its
    // start.
    if (light_unit == 0) {
        if (value < 1000.0f)
            return {0, 1000};
        if (value < 100000.0f)
            return {1000, 100000};
        return {100000, 1000000};
    }
    if (value < 1831.0f)
        return {0, 1831};
    if (value < 180031.0f)
        return {1831, 180031};
    return {180031, 1800310};
}

}
