// The reading side of the workbook module: the first sheet of an xlsx,
// streamed from the archive into a table of the cells it holds.
#include "workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <unzip.h>

#include "archive_member.h"
#include "cell_dates.h"
#include "sheet_scan.h"

namespace workbook {

using detail::k_sheet_cols;
using member::Bounds;
using member::MemberDevice;
using member::Zip;
using member::device_fault;
using member::open_member;
using member::parse_member;

// The reader's way into a sheet: cells that name a shared string are put in
// place first and given their text once the table is read.
class SheetFill
{
public:
    explicit SheetFill(Sheet *sheet) : m_sheet(sheet) {}
    int put(int row, int col, const QString &text) { return m_sheet->put(row, col, text); }
    int put_number(int row, int col, double value) { return m_sheet->put_number(row, col, value); }
    void give_text(int pos, const QString &text) { m_sheet->m_cells[pos].text = text; }
    const detail::SheetCell &cell(int pos) const { return m_sheet->m_cells[pos]; }

private:
    Sheet *m_sheet;
};

namespace {

// "xl/" + target, with "../" and "./" resolved; an absolute target is
// taken from the archive's root.
QString resolve_target(const QString &base_dir, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(base_dir + QLatin1Char('/') + target);
}

// Column number of a reference such as "AB12" (1-based), 0 when none.
int column_of(const std::string &ref)
{
    int col = 0;
    for (const char c : ref) {
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        if (col > k_sheet_cols)
            return 0;
    }
    return col;
}

// The row of a reference, 0 when it has none that reads (as QString::toInt
// reads the digits after the letters: a sign, no spaces).
int row_of(const std::string &ref)
{
    size_t i = 0;
    while (i < ref.size() && std::isalpha(uchar(ref[i])))
        ++i;
    int row = 0;
    const char *first = ref.data() + i;
    const char *last = ref.data() + ref.size();
    if (first < last && *first == '+')
        ++first;
    const std::from_chars_result r = std::from_chars(first, last, row);
    return r.ec == std::errc() && r.ptr == last && first < last ? row : 0;
}

// A cell's number as QString::toDouble reads its text (spaces around it, a
// sign); false when it reads as none or as no finite number.
bool read_number(const std::string &v, double *out)
{
    const char *first = v.data();
    const char *last = first + v.size();
    while (first < last && std::isspace(uchar(*first)))
        ++first;
    while (last > first && std::isspace(uchar(last[-1])))
        --last;
    const char *digits = first < last && *first == '+' && last - first > 1 && first[1] != '-' ? first + 1 : first;
    double d = 0;
    const std::from_chars_result r = std::from_chars(digits, last, d);
    if (r.ec == std::errc() && r.ptr == last && digits < last && std::isfinite(d)) {
        *out = d;
        return true;
    }
    // Forms the quick reader leaves (out of range, "inf"): as before, by text.
    bool ok = false;
    d = QString::fromUtf8(v.data(), int(v.size())).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

// Appends the text of the current element, children's included, to text;
// false once text is past max characters (0: no limit), or on an element
// where only text may be (when only_text).
bool element_text(QXmlStreamReader &xml, int max, bool only_text, QString *text)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (only_text) {
                xml.raiseError(QStringLiteral("Expected character data."));
                return true;
            }
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters() || xml.isEntityReference()) {
            text->append(xml.text());
            if (max > 0 && text->size() > max)
                return false;
        }
    }
    return true;
}

// Text of the current element with every <t> inside it, phonetic runs left
// out; false once it is past max characters.
bool collect_text(QXmlStreamReader &xml, int max, QString *text)
{
    int depth = 1;
    bool in_phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                in_phonetic = true;
            else if (xml.name() == QLatin1String("t") && !in_phonetic) {
                // reads the end tag as well
                if (!element_text(xml, max, false, text))
                    return false;
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                in_phonetic = false;
        }
    }
    return true;
}

// "AB12" for row 12, column 28.
QString cell_name(int row, int col)
{
    QString letters;
    for (; col > 0; col = (col - 1) / 26)
        letters.prepend(QChar('A' + (col - 1) % 26));
    return letters + QString::number(row);
}

}

// Plain decimal digits, as many as the double needs to come back the same:
// a reader of the text never meets an exponent it could take for a number
// of its own ("1e+25" read as 1). A value that is no finite number (out of
// range, as 1e400, or no number at all) reads as "#NUM!", as spreadsheets
// show it: a cell no reader takes for a number.
QString number_text(const QString &v)
{
    const QString t = v.trimmed();
    if (t.isEmpty())
        return v;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return number_text(ok ? d : std::numeric_limits<double>::quiet_NaN());
}

QString number_text(double d)
{
    if (!std::isfinite(d))
        return QStringLiteral("#NUM!");
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

bool special_file(const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile() || info.isDir())
        return false;
    if (why)
        *why = QCoreApplication::translate("workbook", "%1 is not a regular file (a pipe, a device or a socket)").arg(path);
    return true;
}

bool read_first_sheet(const QString &path, Sheet *sheet, QString *error, const ReadLimits &limits)
{
    QString why;
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        *sheet = Sheet();   // nothing half-read reaches the caller
        return false;
    };
    *sheet = Sheet();
    if (special_file(path, &why))
        return fail(why);
    if (!QFileInfo(path).isFile())
        return fail(QCoreApplication::translate("workbook", "%1 does not exist").arg(path));

    Zip zip;
    zip.handle = unzOpen64(QFile::encodeName(path).constData());
    if (!zip.handle)
        return fail(QCoreApplication::translate("workbook", "%1 is not an xlsx workbook (not a zip archive)").arg(path));

    // The first sheet named by the workbook, through its relationship.
    QString sheet_member;
    QString styles_member = QStringLiteral("xl/styles.xml");
    QString rel_id;
    bool date1904 = false;
    const QString workbook_member = QStringLiteral("xl/workbook.xml");
    if (open_member(zip.handle, workbook_member, &why)) {
        parse_member(zip.handle, workbook_member, &why, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd() && rel_id.isEmpty()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("workbookPr")) {
                    const QStringRef v = xml.attributes().value(QLatin1String("date1904"));
                    date1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (xml.name() == QLatin1String("sheet")) {
                    for (const QXmlStreamAttribute &a : xml.attributes())
                        if (a.name() == QLatin1String("id"))
                            rel_id = a.value().toString();
                }
            }
            return true;
        });
        // A sheet found before a fault further on is enough.
        if (!rel_id.isEmpty())
            why.clear();
        const QString rels_member = QStringLiteral("xl/_rels/workbook.xml.rels");
        if (why.isEmpty() && !rel_id.isEmpty() && open_member(zip.handle, rels_member, &why)) {
            parse_member(zip.handle, rels_member, &why, [&](QXmlStreamReader &rels) {
                bool styles_found = false;
                while (!rels.atEnd() && (sheet_member.isEmpty() || !styles_found)) {
                    if (rels.readNext() != QXmlStreamReader::StartElement
                        || rels.name() != QLatin1String("Relationship"))
                        continue;
                    const QXmlStreamAttributes a = rels.attributes();
                    const QString target = resolve_target(QStringLiteral("xl"), a.value(QLatin1String("Target")).toString());
                    if (a.value(QLatin1String("Id")) == rel_id) {
                        sheet_member = target;
                    } else if (!styles_found && a.value(QLatin1String("Type")).endsWith(QLatin1String("/styles"))) {
                        styles_member = target;
                        styles_found = true;
                    }
                }
                return true;
            });
            if (!sheet_member.isEmpty())
                why.clear();
        }
    }
    if (!why.isEmpty())
        return fail(why);
    if (sheet_member.isEmpty())
        sheet_member = QStringLiteral("xl/worksheets/sheet1.xml");

    if (!open_member(zip.handle, sheet_member, &why))
        return fail(why.isEmpty() ? QCoreApplication::translate("workbook", "%1 holds no worksheet").arg(path) : why);
    unzCloseCurrentFile(zip.handle);

    // A text past what a window writes, or a run of bytes no parser should
    // have to hold (a dozen bytes a character, room for a tag), is refused
    // as it comes.
    Bounds bounds;
    if (limits.max_text > 0)
        bounds.max_run = qint64(limits.max_text) * 12 + 4096;
    const auto too_long = [&](const QString &ref) {
        why = QCoreApplication::translate("workbook", "%1: cell %2 holds a text longer than %3 characters")
                  .arg(sheet_member, ref)
                  .arg(limits.max_text);
    };

    // Numbers shown as dates are dates: which cell formats show them.
    QVector<bool> date_styles;
    if (!dates::read_date_styles(zip.handle, styles_member, bounds, &date_styles, &why))
        return fail(why);
    if (!open_member(zip.handle, sheet_member, &why))
        return fail(why.isEmpty() ? QCoreApplication::translate("workbook", "%1 holds no worksheet").arg(path) : why);

    SheetFill fill(sheet);
    // Cells that name a shared string: their place and the string's number.
    struct SharedUse
    {
        int pos;
        int index;
    };
    QVector<SharedUse> uses;
    qint64 string_cells = 0;
    // The same text in a column row after row (a unit) is kept once: its
    // bytes as read, and the text made of them.
    QVector<QString> last_in_column(64);
    std::vector<std::string> last_bytes(64);
    bool saw_sheet_data = false;
    int row = 0;
    int col = 0;
    const auto start_row = [&](const std::string &r) {
        int n = 0;
        const std::from_chars_result got = std::from_chars(r.data(), r.data() + r.size(), n);
        const bool ok = !r.empty() && got.ec == std::errc() && got.ptr == r.data() + r.size();
        row = ok && n > 0 ? n : row + 1;
        col = 0;
    };
    // Moves to a cell's place (its reference, else after the one before);
    // false, with the reason, once the sheet goes past the limits.
    qint64 cells_seen = 0;
    const auto place_cell = [&](const std::string &ref) {
        const int c = ref.empty() ? 0 : column_of(ref);
        col = c > 0 ? c : col + 1;
        const int r = ref.empty() ? 0 : row_of(ref);
        if (r > 0)
            row = r;
        if (row <= 0)
            row = 1;
        ++cells_seen;
        if (limits.max_cells > 0 && cells_seen > limits.max_cells)
            why = QCoreApplication::translate("workbook", "%1 has more than %2 cells").arg(sheet_member).arg(limits.max_cells);
        else if (limits.max_rows > 0 && row > limits.max_rows)
            why = QCoreApplication::translate("workbook", "%1 has a cell in row %2, past row %3").arg(sheet_member).arg(row).arg(limits.max_rows);
        else if (limits.max_columns > 0 && col > limits.max_columns)
            why = QCoreApplication::translate("workbook", "%1 has a cell in column %2, past column %3")
                      .arg(sheet_member)
                      .arg(col)
                      .arg(limits.max_columns);
        else
            return true;
        return false;
    };
    // A cell written again in place no longer waits for a shared string.
    const auto placed = [&](int pos) {
        if (pos >= 0 && !uses.isEmpty() && uses.constLast().pos == pos)
            uses.removeLast();
        return pos;
    };
    const auto put = [&](const QString &text) { return placed(fill.put(row, col, text)); };
    // A text cell; bytes: its UTF-8, when the text is made of them.
    const auto put_text = [&](QString text, const std::string *bytes) {
        if (col <= last_in_column.size()) {
            QString &last = last_in_column[col - 1];
            if (last == text)
                text = last;
            else
                last = text;
            last_bytes[size_t(col - 1)] = bytes ? *bytes : std::string();
        }
        put(text);
    };
    const auto is = [](const std::string &type, const char *name) { return type == name; };
    // style: the cell's format number, -1 for none; value in UTF-8.
    const auto put_cell = [&](const std::string &ref, const std::string &type, int style, const std::string &value) {
        if (!place_cell(ref))
            return false;
        if (is(type, "s")) {
            bool ok = false;
            const int i = QByteArray::fromRawData(value.data(), int(value.size())).trimmed().toInt(&ok);
            if (!ok || i < 0) {
                why = QCoreApplication::translate("workbook", "%1: cell %2 names a missing shared string").arg(sheet_member, cell_name(row, col));
                return false;
            }
            ++string_cells;
            const int pos = put(QString());
            if (pos >= 0)
                uses.append(SharedUse{pos, i});
            return true;
        }
        if (is(type, "inlineStr") || is(type, "str") || is(type, "e")) {
            // A text as the row before it in its column costs no new text.
            if (col <= last_in_column.size() && !value.empty() && last_bytes[size_t(col - 1)] == value)
                put(last_in_column[col - 1]);
            else
                put_text(QString::fromUtf8(value.data(), int(value.size())), &value);
            return true;
        }
        QString text;
        if (is(type, "b")) {
            text = QByteArray::fromRawData(value.data(), int(value.size())).trimmed() == "1" ? QStringLiteral("TRUE")
                                                                                             : QStringLiteral("FALSE");
        } else if (is(type, "d")) {
            // Dates belong to the time column; elsewhere the cell is kept as written.
            const QString written = QString::fromUtf8(value.data(), int(value.size()));
            if (col == 1)
                text = dates::iso_text(written);
            if (text.isEmpty())
                text = written;
        } else {
            // A reading shown through a date format elsewhere is still the reading.
            double d = 0;
            const bool number = read_number(value, &d);
            if (col == 1 && style >= 0 && style < date_styles.size() && date_styles[style])
                text = dates::serial_text(number ? d : 0.0, date1904);
            const bool blank = QByteArray::fromRawData(value.data(), int(value.size())).trimmed().isEmpty();
            if (text.isEmpty() && blank) {
                text = QString::fromUtf8(value.data(), int(value.size()));   // no number: as written
            } else if (text.isEmpty()) {
                // Kept as the number itself: its text is made only if asked.
                if (!number) {
                    put_text(QStringLiteral("#NUM!"), nullptr);
                    return true;
                }
                placed(fill.put_number(row, col, d));
                if (col <= last_in_column.size()) {
                    last_in_column[col - 1] = QString();
                    last_bytes[size_t(col - 1)].clear();
                }
                return true;
            }
        }
        put_text(text, nullptr);
        return true;
    };

    // The quick scan first; what it does not know the XML reader reads.
    scan::Events events;
    events.max_text = limits.max_text;
    events.sheet_data = [&] { saw_sheet_data = true; };
    events.row = start_row;
    events.cell = [&](const scan::Cell &c) {
        if (!c.has_value)
            return place_cell(c.ref);
        int style = -1;
        if (!c.style.empty()) {
            const std::from_chars_result got = std::from_chars(c.style.data(), c.style.data() + c.style.size(), style);
            if (got.ec != std::errc() || got.ptr != c.style.data() + c.style.size())
                style = -1;
        }
        return put_cell(c.ref, c.type, style, c.value);
    };
    // A sheet that says it spans more cells than allowed is refused before
    // its cells are read (a sheet that says less is held to the limits as
    // it is read).
    events.dimension = [&](const std::string &ref) {
        const size_t colon = ref.find(':');
        const std::string first = ref.substr(0, colon);
        const std::string last = colon == std::string::npos ? first : ref.substr(colon + 1);
        const qint64 rows = qint64(row_of(last)) - row_of(first) + 1;
        const qint64 cols = qint64(column_of(last)) - column_of(first) + 1;
        if (row_of(first) <= 0 || column_of(first) <= 0 || rows <= 0 || cols <= 0 || limits.max_cells <= 0
            || rows * cols <= limits.max_cells)
            return true;
        why = QCoreApplication::translate("workbook", "%1 spans %2 rows of %3 columns (%4), more than %5 cells")
                  .arg(sheet_member)
                  .arg(rows)
                  .arg(cols)
                  .arg(QString::fromStdString(ref))
                  .arg(limits.max_cells);
        return false;
    };
    {
        MemberDevice device(zip.handle, bounds.max_run);
        device.open(QIODevice::ReadOnly);
        scan::Cell long_cell;
        const scan::Result quick = scan::scan_sheet(
            [&](char *data, int max) { return int(device.read(data, max)); }, events, &long_cell);
        unzCloseCurrentFile(zip.handle);
        if (quick == scan::Result::Stopped)
            return fail(why);
        if (quick == scan::Result::TooLong) {
            too_long(long_cell.ref.empty() ? cell_name(row, col + 1) : QString::fromStdString(long_cell.ref));
            return fail(why);
        }
        if (quick == scan::Result::Damaged)
            return fail(device_fault(sheet_member, device, bounds));
        if (quick == scan::Result::Done && !saw_sheet_data)
            return fail(QCoreApplication::translate("workbook", "%1 holds no sheet data").arg(sheet_member));
        if (quick != scan::Result::Done) {
            *sheet = Sheet();
            uses.clear();
            string_cells = 0;
            last_in_column.fill(QString());
            std::fill(last_bytes.begin(), last_bytes.end(), std::string());
            saw_sheet_data = false;
            row = col = 0;
            cells_seen = 0;
        }
        if (quick != scan::Result::Done && !open_member(zip.handle, sheet_member, &why))
            return fail(why.isEmpty() ? QCoreApplication::translate("workbook", "%1 holds no worksheet").arg(path) : why);
        if (quick != scan::Result::Done) {
            const bool parsed = parse_member(zip.handle, sheet_member, &why, [&](QXmlStreamReader &xml) {
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == QLatin1String("sheetData")) {
                        saw_sheet_data = true;
                    } else if (xml.name() == QLatin1String("row")) {
                        start_row(xml.attributes().value(QLatin1String("r")).toString().toStdString());
                    } else if (xml.name() == QLatin1String("c")) {
                        const QXmlStreamAttributes attrs = xml.attributes();
                        const QStringRef ref = attrs.value(QLatin1String("r"));
                        const QStringRef type = attrs.value(QLatin1String("t"));
                        bool styled = false;
                        const int style = attrs.value(QLatin1String("s")).toInt(&styled);
                        QString value;
                        bool has_value = false;
                        // The cell's children: <v>, <is>, <f>.
                        while (!xml.atEnd()) {
                            xml.readNext();
                            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                                break;
                            if (!xml.isStartElement())
                                continue;
                            bool within = true;
                            if (xml.name() == QLatin1String("v")) {
                                value.clear();
                                within = element_text(xml, limits.max_text, true, &value);
                                has_value = true;
                            } else if (xml.name() == QLatin1String("is")) {
                                value.clear();
                                within = collect_text(xml, limits.max_text, &value);
                                has_value = true;
                            }
                            if (!within) {
                                too_long(ref.isEmpty() ? cell_name(row, col + 1) : ref.toString());
                                return false;
                            }
                        }
                        if (!has_value) {
                            if (!place_cell(ref.toString().toStdString()))
                                return false;
                            continue;
                        }
                        if (!put_cell(ref.toString().toStdString(), type.toString().toStdString(), styled ? style : -1,
                                      value.toStdString()))
                            return false;
                    }
                }
                return true;
            }, bounds);
            if (!parsed)
                return fail(why);
            if (!saw_sheet_data)
                return fail(QCoreApplication::translate("workbook", "%1 holds no sheet data").arg(sheet_member));
        }
    }
    if (string_cells == 0)
        return true;   // inline strings need no table

    // The shared strings, read after the sheet: a window's writer lists only
    // strings its cells use, so a table far longer than the cells naming one
    // is refused before it costs more than they do.
    const qint64 most_strings = limits.max_unused_strings >= 0 ? string_cells + limits.max_unused_strings : 0;
    Bounds shared_bounds = bounds;
    if (most_strings > 0 && bounds.max_run > 0)
        shared_bounds.budget = (most_strings + 1) * bounds.max_run;
    QVector<QString> shared;
    const QString shared_member = QStringLiteral("xl/sharedStrings.xml");
    if (open_member(zip.handle, shared_member, &why)) {
        parse_member(zip.handle, shared_member, &why, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("si"))
                    continue;
                if (most_strings > 0 && shared.size() >= most_strings) {
                    why = QCoreApplication::translate("workbook", "%1 lists more than %2 strings, for %3 cells that name one")
                              .arg(shared_member)
                              .arg(most_strings)
                              .arg(string_cells);
                    return false;
                }
                QString text;
                if (!collect_text(xml, limits.max_text, &text)) {
                    why = QCoreApplication::translate("workbook", "%1: string %2 is longer than %3 characters")
                              .arg(shared_member)
                              .arg(shared.size())
                              .arg(limits.max_text);
                    return false;
                }
                shared.append(text);
            }
            return true;
        }, shared_bounds);
    }
    if (!why.isEmpty())
        return fail(why);
    for (const SharedUse &u : uses) {
        if (u.index >= shared.size()) {
            const detail::SheetCell &c = fill.cell(u.pos);
            return fail(QCoreApplication::translate("workbook", "%1: cell %2 names a missing shared string")
                            .arg(sheet_member, cell_name(c.row, c.col)));
        }
        fill.give_text(u.pos, shared[u.index]);
    }
    return true;
}

}
