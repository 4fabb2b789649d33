#ifndef VIEWER_CHECK_H
#define VIEWER_CHECK_H

// What a viewer (import_data) with a workbook loaded must show, worked out
// from its own table and nothing else, in decimal arithmetic:
// - graph k holds one point per table row of the mode (or unit) on view
//   that has a reading in channel k's column and a time on the time axis
//   (a date that reads, not time 0 of a record without a time), at that
//   row's key and shown value, and no other point;
// - channel k's MAX/MIN/AVG are those rows' (time 0 and unreadable dates
//   included: they are records), the shown values' extremes and mean
//   rounded half away from zero to the boxes' decimals (a value's own
//   when it is shown finer than the window writes its unit); "NULL" for none;
// - one mode per graph: the checked mode radio's, else the mode of the
//   first row with a reading;
// - every record can be seen: each mode of a row with a reading is on
//   view under some radio (check_every_radio), or is told (check_told);
// - every point inside both axes of the graph, each axis of some width.
#include <QString>
#include <QStringList>

class import_data;

namespace viewer_check {

// The first fault of the view as it stands; empty when it holds.
QString check_view(import_data &v);

// As opened, every listed row with a reading is on a graph or told in the
// notice, with their count: a reading in a unit the viewer does not know
// (or naming no mode beside rows that name one), and one whose time or
// record number has no place on the key axis.
QString check_told(import_data &v);

// check_view as opened, then after a click on each unit or mode radio in
// turn (top to bottom), then that every mode of the opened table was on
// view once. The first fault, with the radio it came under.
QString check_every_radio(import_data &v);

// The radios of the unit group, top to bottom; "*" marks the checked one.
QStringList radio_texts(import_data &v);

}

#endif
