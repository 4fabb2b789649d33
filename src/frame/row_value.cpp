/*
 * Turns a reading into the text and value its row shows, and builds the boxes' extremes, mean and
 * texts from those row values.
 */
#include "frame/row_value.h"

#include "data_process/data_statistics.h"

#include <QTableWidget>

#include <algorithm>

namespace frame {

RowValue row_value(const Exact &reading, int decimals)
{
    return RowValue{rounded_text(reading, decimals), rounded_value(reading, decimals)};
}

int box_decimals(int row_decimals)
{
    // Rows of 1 decimal give boxes 2; rows of 3 give boxes 3.
    return std::max(2, row_decimals);
}

void add_sample(STATISTICS_ITEM &item, double value)
{
    item.samples.append(value);
    // The first sample sets both extremes, whatever max and min held before.
    if (item.samples.size() == 1 || value > item.max)
        item.max = value;
    if (item.samples.size() == 1 || value < item.min)
        item.min = value;
    // Running mean: with mean 2 over samples 1 and 3, a third sample of 5 gives 2 + (5 - 2) / 3 =
    // 3.
    item.mean += (value - item.mean) / item.samples.size();
}

QVector<double> kept_readings(const QTableWidget *table, int column)
{
    QVector<double> out;
    for (int row = 0; row < table->rowCount(); ++row)
        if (const QTableWidgetItem *item = table->item(row, column)) {
            const QVariant reading = item->data(Qt::UserRole);
            // A cell without a kept reading adds nothing, so the result can be shorter than the
            // column.
            if (reading.isValid())
                out.append(reading.toDouble());
        }
    return out;
}

BoxTexts box_texts(const STATISTICS_ITEM &item, int row_decimals, int shown)
{
    if (item.samples.isEmpty())
        return BoxTexts();
    const int d = shown < 0 ? box_decimals(row_decimals) : shown;
    return BoxTexts{rounded_text(exact_reading(item.max, row_decimals), d),
                    rounded_text(exact_reading(item.min, row_decimals), d),
                    rounded_text(running_mean(item, row_decimals), d)};
}

}
