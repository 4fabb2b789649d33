#ifndef SHEET_SCAN_H
#define SHEET_SCAN_H

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

// Inside the workbook module only: a quick reader of worksheet XML as
// spreadsheet writers lay it out (elements, attributes, the five entities,
// character references, comments). Anything else it does not guess at: it
// answers Unknown and the caller reads the member with the full XML reader.
namespace workbook {
namespace scan {

// TooLong: a cell's text past the longest allowed (Cell has its reference).
enum class Result { Done, Unknown, Stopped, Damaged, TooLong };

// One cell as the sheet gives it: its reference, type and style attributes
// and the text of its <v> or <is> in UTF-8, references resolved; has_value
// false for a cell with neither. Held in strings that keep their room from
// cell to cell: a sheet of a million cells costs no allocation a cell.
struct Cell
{
    std::string ref;
    std::string type;
    std::string style;
    std::string value;
    bool has_value = false;
};

struct Events
{
    std::function<void()> sheet_data;
    std::function<void(const std::string &r)> row;   // the row's r attribute, maybe empty
    std::function<bool(const Cell &)> cell;         // false stops the scan (Stopped)
    // The sheet's <dimension ref="A1:I1048574">, as written; false stops
    // the scan (Stopped): a sheet that says it is too large is not read.
    std::function<bool(const std::string &ref)> dimension;
    int max_text = 0;                               // characters in a cell's text; 0: no limit
};

// Characters (UTF-16 units, as QString counts them) of UTF-8 text.
int utf16_length(const std::string &utf8);

// Reads up to max bytes of the member into data; 0 at its end, <0 on damage.
using Read = std::function<int(char *data, int max)>;

// too_long, when given, gets the cell whose text was too long.
Result scan_sheet(const Read &read, const Events &events, Cell *too_long = nullptr);

}
}

#endif
