#ifndef FRAME_ROW_VALUE_H
#define FRAME_ROW_VALUE_H

#include "frame/decimal.h"

#include <QString>
#include <QVector>

class QTableWidget;
struct STATISTICS_ITEM;

// A reading as its row shows it, and the boxes beside the rows. Every
// window rounds a reading once, in decimal, to its row's decimals; the
// row's text, the graph's point and the boxes' sample are that one value,
// so MAX, MIN and AVG are the statistics of what the rows show (never a
// reading rounded for the row and again for a box, nor a box worked from a
// digit no row shows).
namespace frame {

struct RowValue
{
    QString text;    // the number, without unit
    double value;    // the double nearest it
};
RowValue row_value(const Exact &reading, int decimals);

// The decimals of the boxes beside rows of `row_decimals`: two, or the
// rows' own when they have more.
int box_decimals(int row_decimals);

// A sample for a box: extremes and mean; no limit compared, no sound.
void add_sample(STATISTICS_ITEM &item, double value);

// The readings a column's cells keep (Qt::UserRole), top to bottom; a
// cell without one ("NULL") gives none.
QVector<double> kept_readings(const QTableWidget *table, int column);

// The box texts of an item whose samples are row values of `row_decimals`
// (empty without samples), with `shown` decimals (-1: box_decimals).
struct BoxTexts
{
    QString max, min, avg;
};
BoxTexts box_texts(const STATISTICS_ITEM &item, int row_decimals, int shown = -1);

}

#endif
