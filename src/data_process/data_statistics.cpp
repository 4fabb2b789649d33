#include "data_statistics.h"

#include "common/app_env.h"
#include "frame/decimal.h"

#include <cmath>

const QString DATA_STATISTICS::LOW_SOUND = QStringLiteral(":/res/sound/lowalarm.WAV");
const QString DATA_STATISTICS::HIGH_SOUND = QStringLiteral(":/res/sound/highalarm.WAV");

void DATA_STATISTICS::add_channel()
{
    items.append(STATISTICS_ITEM());
}

void DATA_STATISTICS::set_limit(int index, double upper, double lower)
{
    STATISTICS_ITEM &item = items[index];
    item.upper_limit = upper;
    item.lower_limit = lower;
    item.limits_set = true;
}

void DATA_STATISTICS::set_decimals(int index, int decimals)
{
    items[index].decimals = decimals;
}

int compare_with_limit(double reading, int decimals, double limit)
{
    if (std::isnan(reading))
        return 0;
    // Both as decimals: the reading at its row's decimals, the limit at the
    // box's (a limit sent as a float, 25.3 as 25.2999992, is the 25.30 typed).
    const frame::Exact r = frame::exact_reading(reading, decimals);
    const frame::Exact l = frame::exact_reading(limit, k_limit_decimals);
    if (!r.ok || !l.ok) {
        // Beyond exact integers (or infinite): far from any typed limit.
        const double a = frame::rounded_value(r, decimals);
        return a < limit ? -1 : a > limit ? 1 : 0;
    }
    // r.num / r.den against l.num / l.den, both dens positive powers of ten
    // (reduced): cross products stay below 2^127 for readings below 10^18.
    const frame::Wide left = r.num * l.den, right = l.num * r.den;
    return left < right ? -1 : left > right ? 1 : 0;
}

void DATA_STATISTICS::reset_limit()
{
    for (STATISTICS_ITEM &item : items) {
        item.high_count = 0.0;
        item.low_count = 0.0;
        item.upper_limit = 65535.0;
        item.lower_limit = -65535.0;
        item.limits_set = false;
    }
}

quint8 DATA_STATISTICS::data_update(int index, double x)
{
    STATISTICS_ITEM &item = items[index];
    // The starting extremes are no readings (max below min until the first
    // value): the first value replaces both, even beyond them (70,000 rpm).
    const bool first = item.max < item.min && !std::isnan(x);
    item.samples.append(x);
    if (x > item.max || first)
        item.max = x;
    if (x < item.min || first)
        item.min = x;
    item.mean = (x - item.mean) / double(item.samples.size()) + item.mean;

    if (!item.limits_set)
        return NO_ALARM;
    // The low test comes first: a value below the lower limit is never
    // also counted as high, even with inverted limits.
    if (compare_with_limit(x, item.decimals, item.lower_limit) < 0) {
        item.low_count += 1.0;
        app_env::play_sound(LOW_SOUND);
        return LOW_ALARM;
    }
    if (compare_with_limit(x, item.decimals, item.upper_limit) > 0) {
        item.high_count += 1.0;
        app_env::play_sound(HIGH_SOUND);
        return HIGH_ALARM;
    }
    return NO_ALARM;
}

void DATA_STATISTICS::reset_channel(quint16 index)
{
    // Everything but the limits starts again.
    STATISTICS_ITEM fresh;
    fresh.upper_limit = items[index].upper_limit;
    fresh.lower_limit = items[index].lower_limit;
    fresh.limits_set = items[index].limits_set;
    fresh.decimals = items[index].decimals;
    items[index] = fresh;
}

void DATA_STATISTICS::reset_all()
{
    for (int i = 0; i < items.size(); ++i)
        reset_channel(quint16(i));
}
