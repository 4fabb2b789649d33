#ifndef DATA_STATISTICS_H
#define DATA_STATISTICS_H

#include <QString>
#include <QVector>
#include <QtGlobal>

// One channel: extremes and mean since the last reset, alarm counts, limits.
// +-65535 are what the extremes show before the first value and what a
// limit holds while none is set. Neither bounds a reading: the first value
// after a reset becomes max and min whatever its size. "No limit" is a state
// of its own (never set, or reset), not a value: a limit typed as 65535 is
// a limit like any other.
// The exact sum behind an average, kept by frame::running_mean at the scale
// it is asked for and caught up with the readings added since, so the mean
// of a long run costs only its new readings.
struct EXACT_SUM
{
    int scale = -1;        // none yet
    int counted = 0;       // samples summed
    qint64 sum = 0;        // in 10^-scale
    bool exact = true;     // false once a reading had no exact decimal (or too large a sum)
    double plain = 0.0;    // the plain sum, for that fallback
};

constexpr int k_default_row_decimals = 2;

struct STATISTICS_ITEM
{
    double max = -65535.0;
    double min = 65535.0;
    double mean = 0.0;
    QVector<double> samples;
    mutable EXACT_SUM sum;   // reset with the samples
    double high_count = 0.0;
    double low_count = 0.0;
    double upper_limit = 65535.0;
    double lower_limit = -65535.0;
    bool limits_set = false;   // false: no limit, whatever the two hold
    // The decimals the item's readings are shown with in their rows: a
    // reading is compared with the limits as its row shows it.
    int decimals = k_default_row_decimals;
};

// The decimals of the limit boxes: a limit is compared as typed there.
constexpr int k_limit_decimals = 2;

// A reading as a row of `decimals` shows it (rounded half away from zero)
// against a limit as a box of k_limit_decimals holds it: -1 below, 0 equal,
// 1 above; 0 for a reading that is no number (it raises no alarm).
int compare_with_limit(double reading, int decimals, double limit);

// Per-window table of channel records, used from the GUI thread only.
// Indices are not checked: owners address only the records they added.
class DATA_STATISTICS
{
public:
    enum : quint8 { NO_ALARM = 0, LOW_ALARM = 1, HIGH_ALARM = 2 };

    static const QString LOW_SOUND;    // ":/res/sound/lowalarm.WAV"
    static const QString HIGH_SOUND;   // ":/res/sound/highalarm.WAV"

    DATA_STATISTICS() = default;

    void add_channel();
    void set_limit(int index, double upper, double lower);
    // The decimals the rows show the readings of `index` with.
    void set_decimals(int index, int decimals);
    void reset_limit();
    quint8 data_update(int index, double x);
    void reset_all();
    void reset_channel(quint16 index);

    QVector<STATISTICS_ITEM> items;
};

#endif
