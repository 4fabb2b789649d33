#ifndef CELL_DATES_H
#define CELL_DATES_H

// Inside the workbook module only: cells that hold a date as a number, as
// spreadsheet programs write them (a serial day count shown through a date
// format), read as the date-time text the model windows write.
#include <QString>
#include <QVector>

#include <unzip.h>

#include "archive_member.h"

namespace workbook {
namespace dates {

// A number format shows a date or a time: a built-in one of those, or a
// code with day, month, year, hour or second fields in its first section.
bool is_date_format(int id, const QString &code);

// Serial days since the workbook's epoch (1899-12-30, with the 1900
// calendar's false 29 February; 1904-01-01 with date1904) as
// "hh:mm:ss yyyy-MM-dd", to the nearest second; empty past the calendar.
QString serial_text(double serial, bool date1904);

// An ISO 8601 date cell's text the same way; empty when it does not read.
QString iso_text(const QString &value);

// One flag per cell format of the styles member: true where it shows dates.
// A missing member leaves none; false with a reason for a broken one.
bool read_date_styles(unzFile zip, const QString &member, const member::Bounds &bounds, QVector<bool> *date_styles,
                      QString *why);

}
}

#endif
