/*
 * Turns spreadsheet date cells into "hh:mm:ss yyyy-MM-dd" text. read_date_styles walks the styles
 * member once: it collects custom codes from numFmt elements, then adds one flag per xf inside
 * cellXfs, built by is_date_format, so flag i belongs to the i-th xf. An xf whose id has no code
 * seen before it falls back to the built-in table. serial_text converts a day count and iso_text
 * an ISO 8601 string, both to the nearest second.
 */
#include "cell_dates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <cmath>

namespace workbook {
namespace dates {

namespace {

// The built-in formats of dates and times, those of East Asian locales too.
bool built_in_date(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// More cell formats than any spreadsheet program allows (64,000).
const int k_max_styles = 65536;

}

bool is_date_format(int id, const QString &code)
{
    // codes.value gives an empty code for an id never listed, so only the built-in table decides
    // then.
    if (code.isEmpty())
        return built_in_date(id);
    // Literal text, escaped characters, colours and locales say nothing of
    // the fields; elapsed time ([h], [mm], [ss]) is time.
    bool quoted = false;
    // Worked cases: "yyyy-mm-dd" returns true at 'y'; "0.00" reaches the end and returns false;
    // "\"d\"0" skips the quoted d and returns false; "[h]:mm" returns true inside the bracket.
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char(';'))
            return false;   // the first section alone: the others repeat it or are text
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Skips the next character: the escaped literal after '\\', or the fill or padding
            // character after '*' or '_'.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i);
            // An unclosed bracket is not read as a date.
            if (end < 0)
                return false;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Counts as elapsed time only when every character is the same one of h, m or s after
            // lower-casing: "[hh]" and "[S]" do, "[red]" does not.
            if (!inside.isEmpty() && (inside.count(inside.at(0)) == inside.size())
                && QStringLiteral("hms").contains(inside.at(0)))
                return true;
            i = end;
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

QString serial_text(double serial, bool date1904)
{
    // 2958465 is 9999-12-31, the last day a spreadsheet shows.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QString();
    // Rounds before splitting into days, so a serial just under a whole day gives midnight of the
    // next day, never 24:00:00; 45000.5 gives days 45000 and 43200 seconds, so 12:00:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    const qint64 days = seconds / 86400;
    QDate epoch(1904, 1, 1);
    if (!date1904)
        epoch = days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate date = epoch.addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    // The serial bound only fits the 1900 epoch; from 1904 the same count lands past 9999, which
    // this catches.
    if (!date.isValid() || date.year() > 9999)
        return QString();
    return time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString iso_text(const QString &value)
{
    const QString v = value.trimmed();
    QDateTime t = QDateTime::fromString(v, Qt::ISODateWithMs);
    if (!t.isValid()) {
        // Text that does not parse as a date-time is tried as a bare date, read as midnight.
        const QDate d = QDate::fromString(v, Qt::ISODate);
        if (!d.isValid())
            return QString();
        t = QDateTime(d, QTime(0, 0));
    }
    // The date and time as written, whatever zone they name, to the
    // nearest second.
    t = t.addMSecs(500);
    const QDate date = t.date();
    const QTime time(t.time().hour(), t.time().minute(), t.time().second());
    if (date.year() < 1 || date.year() > 9999)
        return QString();
    return time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
}

bool read_date_styles(unzFile zip, const QString &name, const member::Bounds &bounds, QVector<bool> *date_styles,
                      QString *why)
{
    date_styles->clear();
    // Assumes why is empty on entry: a missing member leaves it empty and returns true with no
    // flags, a broken one returns false with its reason.
    if (!member::open_member(zip, name, why))
        return why->isEmpty();
    QHash<int, QString> codes;
    return member::parse_member(zip, name, why, [&](QXmlStreamReader &xml) {
        // Only ever 0 or 1: marks being inside cellXfs, so xf elements elsewhere in the member add
        // no flag.
        int depth_in_xfs = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                return true;   // what follows names no number format
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                // Caps both tables so a member of endless entries cannot grow them without bound.
                if (codes.size() >= k_max_styles) {
                    *why = QCoreApplication::translate("workbook", "%1 holds more than %2 number formats").arg(name).arg(k_max_styles);
                    return false;
                }
                // A repeated numFmtId replaces its earlier code; a missing or non-numeric id reads
                // as 0.
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                depth_in_xfs = 1;
            } else if (depth_in_xfs > 0 && xml.name() == QLatin1String("xf")) {
                if (date_styles->size() >= k_max_styles) {
                    *why = QCoreApplication::translate("workbook", "%1 holds more than %2 cell formats").arg(name).arg(k_max_styles);
                    return false;
                }
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                date_styles->append(is_date_format(id, codes.value(id)));
            }
        }
        return true;
    }, bounds);
}

}
}
