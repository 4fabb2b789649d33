// Any number a cell can hold, in every layout the viewer reads, under
// every radio: each row shows the number converted to the unit beside it
// to the digits shown, or is marked unreadable; the graph and the
// statistics are those of the rows shown (viewer_check). The expected
// texts are worked out here on digit strings (big_decimal.h), from the
// model's definition, not with the program's arithmetic:
//   a reading is held to 15 significant digits and 15 decimals (rounded
//   once, half away from zero, at the coarser; then without its ending
//   zeros), as written when it has no more; 10^15 and more, "inf", "nan"
//   and a number cell no double holds are unreadable.
// Bounds the generator reaches past: 15 significant digits, 15 decimals,
// 10^15, a double's range (1e-324 to 1.8e308, subnormals), the 18 decimals
// and 20 digits a shown value has at most, and the reader's 1,024
// characters in a cell (a longer cell refuses the file).
// Beside the numbers: a row's unit or mode from the family's, another text
// ("K", "°C") or none (each row is on the graph or told); a row's time over
// 1900 to 9999 (the key axis holds 1970-01-01 00:00:00 to 2106-02-07
// 06:28:15 UTC, the 32-bit seconds: a step past each end), time 0 as a
// window writes it, and a date that does not read; a book of one number
// in every row (a constant series at 10^15 and at its unit's finest, whose
// axis must keep some width after any unit's conversion).
#include "big_decimal.h"
#include "unit_expect.h"
#include "generated.h"
#include "import_data/import_data.h"
#include "testkit.h"
#include "viewer_check.h"
#include "workbook/workbook.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <memory>
#include <sys/stat.h>

using big_decimal::Big;
using unit_expect::Family;
using unit_expect::Unit;
using unit_expect::family_of;
using unit_expect::find;

namespace {

using Rows = QList<QStringList>;

struct Book
{
    QString title;
    Rows rows;                  // from row 2: headers, then records
    QVector<QVector<bool>> numbers;   // cells written as number cells
};

// What the reader gives for a number cell holding d: its shortest digits
// written out without an exponent, zero without a sign.
QString number_cell_text(double d)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    Big b;
    big_decimal::parse(QString::fromLatin1(buf, int(r.ptr - buf)), &b);
    const QString t = big_decimal::text(b, std::max(0LL, -b.exp));
    return d == 0 ? "0" : t;   // a spreadsheet shows -0 as 0
}

// The model: a cell's number as the viewer holds it; false when it cannot.
bool held(const Big &x, Big *out)
{
    const Big t = big_decimal::trimmed(x);
    const long long whole = big_decimal::whole_digits(t);
    if (whole > 15)
        return false;
    const long long kept = 15 - std::max(0LL, whole);
    if (-x.exp <= kept) {
        *out = x;
        return true;
    }
    const Big r = big_decimal::trimmed(big_decimal::round_at(x, kept));
    if (big_decimal::whole_digits(r) > 15)
        return false;
    *out = r;
    return true;
}

// The first number of a text and where it is, in the forms a window or
// another program writes: "-2", "4.000m/s", "1.5e-3", ".5". Empty for none
// and for a date.
QString first_number(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("-?(?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QString after = text.mid(m.capturedEnd());
    // A date or a time: "2024-01-01", "12:00:00", "1/2/2024".
    if (QRegularExpression(QStringLiteral("^[-:/][0-9]")).match(after).hasMatch())
        return {};
    const QRegularExpressionMatch e = QRegularExpression(QStringLiteral("^[eE][-+]?[0-9]+")).match(after);
    return m.captured(0) + (e.hasMatch() ? e.captured(0) : QString());
}

QString unreadable(const QString &cell)
{
    return "unreadable: " + (cell.size() > 24 ? cell.left(24) + QChar(0x2026) : cell);
}

enum class Kind { Missing, Text, Number, Unreadable };

// A cell as the viewer reads it: its kind and, for a number, the value held.
Kind kind_of(const QString &cell, bool thermometer, Big *x)
{
    if (cell == "NULL" || (thermometer && cell == QString::fromUtf8("无数据")))
        return Kind::Missing;
    if (cell == "#NUM!")
        return Kind::Unreadable;
    const QString lower = cell.trimmed().toLower();
    for (const char *w : {"inf", "-inf", "+inf", "infinity", "-infinity", "+infinity", "nan", "-nan", "+nan"})
        if (lower == w)
            return Kind::Unreadable;
    const QString n = first_number(cell);
    Big b;
    if (n.isEmpty() || !big_decimal::parse(n, &b))
        return Kind::Text;
    return held(b, x) ? Kind::Number : Kind::Unreadable;
}

// The text of a row's value cell, `cell` as the reader gives it, written
// in `from` and shown in `to` (either unknown: as held).
QString expected_value(const QString &cell, bool thermometer, const Family &f, const Unit *from, const Unit *to,
                       int at_least = -1)
{
    Big x;
    switch (kind_of(cell, thermometer, &x)) {
    case Kind::Missing:
        return "NULL";
    case Kind::Text:
        return cell;
    case Kind::Unreadable:
        return unreadable(cell);
    case Kind::Number:
        break;
    }
    if (at_least >= 0)   // shown as held, with at least these decimals
        return big_decimal::text(x, std::max<long long>(at_least, big_decimal::significant_decimals(x)));
    if (!from || !to)
        return big_decimal::text(x, std::max(0LL, -x.exp));
    const long long decimals = to->decimals + std::max(0LL, big_decimal::significant_decimals(x) - from->decimals);
    // ((x - off_from) · den_from / num_from) · num_to / den_to + off_to
    Big n = big_decimal::times(big_decimal::times(big_decimal::add(x, big_decimal::of(-from->offset)), from->den),
                               to->num);
    n = big_decimal::add(n, big_decimal::of(to->offset * qint64(from->num) * qint64(to->den)));
    const Big v = big_decimal::divided(n, from->num * to->den, decimals, f.cut || to->cut_into);
    return big_decimal::text(v, decimals);
}

}

class tst_viewer_numbers : public QObject
{
    Q_OBJECT
    std::unique_ptr<testkit::ProgramDir> m_dir;
    int m_books = 0;

    QString write(const Book &b)
    {
        return unit_expect::write_book(m_dir->file(QStringLiteral("numbers%1.xlsx").arg(++m_books)), b.title, b.rows,
                                       [&](int r, int c) {
                                           return r < b.numbers.size() && c < b.numbers[r].size() && b.numbers[r][c];
                                       });
    }

    // The cell as the viewer's reader gives it back.
    static QString read_back(const Book &b, int r, int c)
    {
        const QString cell = b.rows[r].value(c);
        if (r < b.numbers.size() && c < b.numbers[r].size() && b.numbers[r][c]) {
            // The writer keeps 16 significant digits ("%.16G"): the largest
            // double rounds past the range and reads as no number.
            char xml[64];
            std::snprintf(xml, sizeof xml, "%.16G", cell.toDouble());
            const double d = std::strtod(xml, nullptr);
            return std::isfinite(d) ? number_cell_text(d) : "#NUM!";
        }
        return cell;
    }

    static QString checked_radio(import_data &v)
    {
        for (QRadioButton *r : v.findChild<QGroupBox *>("groupBox")->findChildren<QRadioButton *>())
            if (r->isChecked())
                return r->text();
        return {};
    }

    // Each row's value cells against the model, under the radio on view.
    static QString check_rows(import_data &v, const Book &b, bool clicked)
    {
        const QAbstractItemModel *m = v.findChild<QTableView *>("import_table")->model();
        const QString model = v.model();
        const Family &f = family_of(model);
        const QString radio = checked_radio(v);
        // The tachometer lists the rows of the mode chosen, all under ALL.
        QVector<int> rows;
        for (int r = 1; r < b.rows.size(); ++r)
            if (model != "KQ174" || radio.isEmpty() || radio == "ALL" || b.rows[r].value(2) == radio)
                rows << r;
        if (!m || m->rowCount() != rows.size())
            return QStringLiteral("%1 table rows for %2 records").arg(m ? m->rowCount() : -1).arg(rows.size());
        const bool stored_speed = model == "KQ278" && b.rows.first().size() == 3;
        for (int t = 0; t < rows.size(); ++t) {
            const int r = rows[t];
            const QStringList &row = b.rows[r];
            QVector<QPair<int, QString>> want;   // table column, text
            if (model == "KQ174" || model == "KQ285") {
                want << qMakePair(1, expected_value(read_back(b, r, 1), false, f, nullptr, nullptr));
            } else if (model == "KQ240") {
                const Unit *from = find(f, row.last());
                for (int c = 1; c < row.size() - 1; ++c) {
                    const QString shown = m->index(t, c).data().toString();
                    const Unit *to = nullptr;
                    for (const Unit &u : f.units)
                        if (shown.endsWith(QString::fromUtf8(u.name)))
                            to = &u;
                    const QString cell = read_back(b, r, c);
                    Big x;
                    const Kind k = kind_of(cell, true, &x);
                    QString text = expected_value(cell, true, f, from, to ? to : from);
                    if (k == Kind::Number && from)
                        text += QString::fromUtf8((to ? to : from)->name);
                    else if (k == Kind::Number)
                        text = cell + row.last();
                    want << qMakePair(c, text);
                }
            } else if (stored_speed) {
                const QString cell = read_back(b, r, 1);
                const QString shown = m->index(t, 1).data().toString();
                const Unit *from = nullptr, *to = nullptr;
                for (const Unit &u : f.units) {
                    if (cell.endsWith(QString::fromUtf8(u.name)) && (!from || strlen(u.name) > strlen(from->name)))
                        from = &u;
                    if (shown.endsWith(QString::fromUtf8(u.name)) && (!to || strlen(u.name) > strlen(to->name)))
                        to = &u;
                }
                Big x;
                const Kind k = kind_of(cell, false, &x);
                QString text = expected_value(cell, false, f, from, to ? to : from);
                if (k == Kind::Number)
                    text = from ? text + QString::fromUtf8((to ? to : from)->name) : cell;
                want << qMakePair(1, text);
            } else {
                // A value and its unit in the next column; the humidity as held, to the hundredth.
                const Unit *from = find(f, row.value(2));
                const Unit *to = find(f, m->index(t, 2).data().toString());
                const QString cell = read_back(b, r, 1);
                Big x;
                const Kind k = kind_of(cell, false, &x);
                want << qMakePair(1, k == Kind::Number && !from ? cell : expected_value(cell, false, f, from, to));
                if (model == "KQ257")
                    want << qMakePair(3, expected_value(read_back(b, r, 3), false, f, nullptr, nullptr, 2));
                // A radio of the family puts every row that converts in its unit.
                if (clicked && k == Kind::Number && from && find(f, radio) && m->index(t, 2).data().toString() != radio)
                    return QStringLiteral("row %1 in %2 under the radio %3").arg(t).arg(m->index(t, 2).data().toString(), radio);
            }
            for (const auto &w : want) {
                const QString shown = m->index(t, w.first).data().toString();
                if (shown != w.second)
                    return QStringLiteral("row %1 column %2 under %3: \"%4\", expected \"%5\" (cell \"%6\")")
                        .arg(t).arg(w.first).arg(radio, shown.left(80), w.second.left(80), read_back(b, r, w.first).left(80));
            }
        }
        return {};
    }

    // The first fault of the book in the viewer, opened and under each
    // radio; empty when it holds.
    QString fault(const Book &b)
    {
        import_data v(nullptr, write(b));
        for (const QStringList &row : b.rows)
            for (const QString &cell : row)
                if (cell.size() > 1024)
                    return v.refusal().isEmpty() ? "a cell past 1,024 characters, not refused" : QString();
        if (!v.refusal().isEmpty())
            return "refused: " + v.refusal();
        QString f = check_rows(v, b, false);
        if (!f.isEmpty())
            return "as opened: " + f;
        // Every cell marked is told, with their number.
        const QAbstractItemModel *m = v.findChild<QTableView *>("import_table")->model();
        int marked = 0;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                marked += m->index(r, c).data().toString().startsWith("unreadable: ");
        if ((marked == 0) == v.notice().contains(" cannot be shown")
            || (marked && !v.notice().startsWith(QString::number(marked) + " ")))
            return QStringLiteral("%1 cells marked unreadable, the notice: \"%2\"").arg(marked).arg(v.notice());
        QString stats = viewer_check::check_view(v);
        if (stats.isEmpty())
            stats = viewer_check::check_told(v);
        if (!stats.isEmpty())
            return "as opened: " + stats;
        const QList<QRadioButton *> radios = v.findChild<QGroupBox *>("groupBox")->findChildren<QRadioButton *>();
        for (QRadioButton *r : radios) {
            r->click();
            f = check_rows(v, b, true);
            if (f.isEmpty())
                f = viewer_check::check_view(v);
            if (!f.isEmpty())
                return QStringLiteral("after %1: %2").arg(r->text(), f);
        }
        return {};
    }

    static QString listing(const Book &b)
    {
        QStringList out{b.title};
        for (int r = 0; r < b.rows.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < b.rows[r].size(); ++c)
                cells << (b.rows[r][c].size() > 60 ? b.rows[r][c].left(60) + "…" : b.rows[r][c])
                             + (r < b.numbers.size() && c < b.numbers[r].size() && b.numbers[r][c] ? " (number)" : "");
            out << cells.join(" | ");
        }
        return out.join('\n');
    }

    static Book generate(quint32 seed);

private slots:
    void initTestCase()
    {
        m_dir.reset(new testkit::ProgramDir);
        // Thousands of books each log their unreadable cells: past QtTest's
        // count of messages. What is checked is on screen.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
                fprintf(stderr, "%s\n", qPrintable(text));
        });
    }
    void cleanupTestCase() { m_dir.reset(); }

    // The faults found, each a fixed workbook: a column of readings in one
    // unit beside an ordinary one.
    void found_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("numbers");
        const auto at = [](int s) {
            return QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(s).toString("hh:mm:ss yyyy-MM-dd");
        };
        const auto pair = [&](const QString &unit, const QStringList &values) {
            Rows rows{{"Date", "value", "unit"}};
            for (int i = 0; i < values.size(); ++i)
                rows << QStringList{at(i), values[i], unit};
            return rows;
        };
        QTest::newRow("1e-130 number cell") << "KQ263 datasheet" << pair("lux", {"1e-130", "42.5"}) << true;
        QTest::newRow("1e-45 beside 42.5") << "KQ263 datasheet" << pair("lux", {"1e-45", "42.5"}) << true;
        QTest::newRow("60-decimal text") << "KQ186 datasheet"
                                         << pair("kPa", {"41." + QString(60, '5'), "42.5"}) << false;
        QTest::newRow("128 decimals in text") << "KQ257 datasheet"
                                              << Rows{{"Date", "Temperature", "", "Humidity", ""},
                                                      {at(0), "0." + QString(127, '0') + "1", "℃", "50.0", "%RH"}}
                                              << false;
        QTest::newRow("40 significant digits") << "KQ186 datasheet"
                                               << pair("Pa", {"1234567890.123456789012345678901234567890", "1.5"})
                                               << false;
        QTest::newRow("400-digit text") << "KQ263 datasheet" << pair("lux", {"1" + QString(399, '3'), "12.5"})
                                        << false;
        // Read back from another program's number cell as these digits; the
        // writer here keeps 16 of them, so written as text.
        QTest::newRow("3.3000000000000003 kPa") << "KQ186 datasheet" << pair("kPa", {"3.3000000000000003", "3.3"})
                                                << false;
        QTest::newRow("0.30000000000000004 ℃ as text")
            << "KQ257 datasheet"
            << Rows{{"Date", "Temperature", "", "Humidity", ""}, {at(0), "0.30000000000000004", "℃", "50.0", "%RH"},
                    {at(1), "20.5", "℃", "51.0", "%RH"}}
            << false;
        QTest::newRow("1e308") << "KQ285 datasheet" << pair("dbA", {"1e308", "55.5"}) << true;
        QTest::newRow("largest double in m/s") << "KQ278 datasheet"
                                               << Rows{{"Date", "speed", "unit", "temp", "unit"},
                                                       {at(0), "1.7976931348623157e308", "m/s", "20.0", "℃"},
                                                       {at(1), "4.5", "m/s", "20.0", "℃"}}
                                               << true;
        QTest::newRow("subnormal and -0") << "KQ240 datasheet"
                                          << Rows{{"Date", "CH1", "CH2", "Unit"},
                                                  {at(0), "4.9e-324", "-0", "℃"},
                                                  {at(1), "-2.2250738585072014e-308", "21.5", "℃"}}
                                          << true;
        QTest::newRow("inf and nan texts") << "KQ174 datasheet" << pair("m", {"inf", "-Infinity", "nan", "12.5"})
                                           << false;
    }
    void found()
    {
        QFETCH(QString, title);
        QFETCH(Rows, rows);
        QFETCH(bool, numbers);
        Book b{title, rows, {}};
        b.numbers.resize(rows.size());
        for (int r = 1; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                bool ok = false;
                rows[r][c].toDouble(&ok);
                b.numbers[r].append(numbers && c > 0 && ok);
            }
        const QString f = fault(b);
        QVERIFY2(f.isEmpty(), qPrintable(f + "\n" + listing(b)));
    }

    // A pipe named like a workbook is refused at once, not waited on.
    void fifo_refused()
    {
        const QString path = m_dir->file("pipe.xlsx");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        import_data v(nullptr, path);
        QVERIFY2(v.refusal().contains("not a regular file"), qPrintable(v.refusal()));
        workbook::Sheet sheet;
        QString error;
        QVERIFY(!workbook::read_first_sheet(path, &sheet, &error));
        QVERIFY2(error.contains("not a regular file"), qPrintable(error));
        QFile::remove(path);
    }

    // Seeds that once failed, then SENSAVO_SEEDS=N more (testkit::seeds).
    // A failing book is cut to its fewest records, with the shortest
    // numbers, that still fail.
    void generated()
    {
        for (quint32 seed : testkit::seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 134, 152, 1722})) {
            const Book b = generate(seed);
            const auto run_case = [&](const QVector<Record> &records) {
                Book cut{b.title, {b.rows.first()}, {b.numbers.value(0)}};
                for (const Record &r : records) {
                    cut.rows << r.cells;
                    cut.numbers << r.numbers;
                }
                const QString f = fault(cut);
                return f.isEmpty() ? f : f + "\n" + listing(cut);
            };
            QVector<Record> records;
            for (int r = 1; r < b.rows.size(); ++r)
                records << Record{b.rows[r], b.numbers.value(r)};
            const QString report = testkit::failing_case<Record>("book", seed, "generated", records, run_case, 60,
                                                                 &Record::simpler);
            QVERIFY2(report.isEmpty(), qPrintable(report));
        }
    }

private:
    // A record of a generated book, as the shrinker takes it: its cells and
    // which of them are number cells.
    struct Record
    {
        QStringList cells;
        QVector<bool> numbers;
        // The same record with one cell's number shorter, or in a text cell.
        static QVector<Record> simpler(const Record &r)
        {
            QVector<Record> out;
            for (int c = 1; c < r.cells.size(); ++c) {
                const bool number = c < r.numbers.size() && r.numbers[c];
                if (number) {
                    out << r;
                    out.last().numbers[c] = false;
                }
                for (const QString &n : testkit::simpler_numbers(r.cells[c])) {
                    bool ok = false;
                    const double d = n.toDouble(&ok);
                    if (number && !(ok && std::isfinite(d)))
                        continue;
                    out << r;
                    out.last().cells[c] = n;
                }
            }
            return out;
        }
    };
};

// A number from the whole domain, as a text a cell may hold.
static QString draw_number(QRandomGenerator &rng, int unit_decimals)
{
    const auto digits = [&](int n, bool lead) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar('0' + int(i == 0 && lead ? 1 + rng.bounded(9) : rng.bounded(10)));
        return s;
    };
    const QString sign = rng.bounded(4) == 0 ? "-" : rng.bounded(20) == 0 ? "+" : "";
    switch (rng.bounded(16)) {
    case 0:   // tiny, to below the smallest subnormal
        return sign + digits(1, true) + "." + digits(int(rng.bounded(17)), false) + "e-"
               + QString::number(16 + rng.bounded(320));
    case 1:   // huge, past the largest double now and then
        return sign + digits(1, true) + "." + digits(int(rng.bounded(17)), false) + "e+"
               + QString::number(12 + rng.bounded(300));
    case 2:   // long decimals
        return sign + digits(1 + int(rng.bounded(6)), true) + "." + digits(14 + int(rng.bounded(130)), false);
    case 3:   // 15 to 40 significant digits around the point
    {
        const int n = 15 + int(rng.bounded(26));
        const int point = int(rng.bounded(quint32(n + 1)));
        const QString d = digits(n, true);
        return sign + (point == 0 ? "0." + d : point == n ? d : d.left(point) + "." + d.mid(point));
    }
    case 4:   // exponent forms
        return sign + digits(1 + int(rng.bounded(4)), true) + (rng.bounded(2) ? "." + digits(1 + int(rng.bounded(4)), false) : "")
               + (rng.bounded(2) ? "e" : "E") + (rng.bounded(2) ? "-" : rng.bounded(2) ? "+" : "")
               + QString::number(rng.bounded(20));
    case 5:   // at the bounds: 10^15, half at the 15th digit or decimal
        return sign + QStringList{"999999999999999", "999999999999999.4", "999999999999999.5", "1000000000000000",
                                  "0.0000000000000005", "0.00000000000000049", "0.000000000000001",
                                  "99999999999999.95", "9.999999999999995", "4.9e-324", "1.7976931348623157e308",
                                  "2.2250738585072014e-308", "0.1e16", "123456789012345.6"}
                                      .at(int(rng.bounded(14)));
    case 6:   // zeros
        return QStringList{"0", "-0", "-0.000", "0e5", "+0.0", "0.000000000000000000000"}.at(int(rng.bounded(6)));
    case 7:   // far past an instrument's range
        return sign + digits(7 + int(rng.bounded(8)), true) + "." + digits(int(rng.bounded(4)), false);
    case 8:   // hundreds of digits
        return sign + digits(100 + int(rng.bounded(900)), true);
    case 9:   // no finite number
        return QStringList{"inf", "-inf", "Infinity", "-Infinity", "nan", "NaN", "+inf"}.at(int(rng.bounded(7)));
    case 10:
        return "." + digits(1 + int(rng.bounded(20)), false);
    default:   // an instrument's reading, with its unit's decimals or a few more
        return sign + QString::number(rng.bounded(30000) / 10.0, 'f', unit_decimals + int(rng.bounded(3)));
    }
}

Book tst_viewer_numbers::generate(quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto pick = [&](const QStringList &l) { return l.at(int(rng.bounded(quint32(l.size())))); };
    const QString model = pick({"KQ174", "KQ285", "KQ263", "KQ186", "KQ257", "KQ240", "KQ278", "KQ278s"});
    Book b;
    b.title = model.left(5) + " datasheet";
    const Family &f = family_of(model.left(5));
    QStringList units;
    for (const Unit &u : f.units)
        units << QString::fromUtf8(u.name);
    if (model == "KQ174")
        units = QStringList{"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};
    else if (model == "KQ285")
        units = QStringList{"dbA", "dbC"};
    const bool numbers = rng.bounded(2);
    const int count = 1 + int(rng.bounded(8));
    QString one = pick(units);
    // A unit or mode no window writes, now and then; none at all too.
    const auto other_unit = [&] { return pick({"K", QString::fromUtf8("°C"), "", "m/h", "lx"}); };
    if (rng.bounded(10) == 0)
        units << other_unit();
    if (rng.bounded(25) == 0)
        one = other_unit();
    const auto time = [&](int i) {
        const QDateTime utc(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        switch (rng.bounded(24)) {
        case 0:   // the ends of the 32-bit seconds, and a second past each
            return QDateTime::fromSecsSinceEpoch(QList<qint64>{-1, 0, 1, 4294967295LL, 4294967296LL}.at(
                                                     int(rng.bounded(5))))
                .toString("hh:mm:ss yyyy-MM-dd");
        case 1:   // any time from 1900 to 9999
            return utc.addSecs(qint64(rng.generate64() % Q_UINT64_C(252000000000)) - Q_INT64_C(2208988800))
                .toLocalTime()
                .toString("hh:mm:ss yyyy-MM-dd");
        case 2:   // time 0 of a record without a time, in this zone and others
            return pick({QDateTime::fromSecsSinceEpoch(0).toString("hh:mm:ss yyyy-MM-dd"), "19:00:00 1969-12-31",
                         "08:00:00 1970-01-01"});
        case 3:
            return pick({"not a date", "12:00:00 2024-02-30", "", "25:00:00 2024-01-01"});
        default:
            return QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(i * 7).toString("hh:mm:ss yyyy-MM-dd");
        }
    };
    // One number in every row, now and then: a constant series.
    const QString constant = rng.bounded(12) == 0 ? pick({"999999999999999", "-999999999999999", "123456789012345.6",
                                                           "0.000000000000001", "100000000000000"})
                                                  : QString();
    const auto value = [&](const QString &unit) {
        if (!constant.isEmpty())
            return constant;
        if (rng.bounded(12) == 0)
            return QString("NULL");
        if (rng.bounded(200) == 0)
            return QString(1025, '7');   // past the reader's cell length
        const Unit *u = find(f, unit);
        return draw_number(rng, u ? u->decimals : 1);
    };
    if (model == "KQ240") {
        const int channels = 1 + int(rng.bounded(4));
        b.rows << (QStringList{"Date", "CH1", "CH2", "CH3", "CH4"}.mid(0, 1 + channels) + QStringList{"Unit"});
        for (int i = 0; i < count; ++i) {
            QStringList row{time(i)};
            for (int c = 0; c < channels; ++c)
                row << value("℃");
            b.rows << row + QStringList{rng.bounded(3) ? one : pick(units)};
        }
    } else if (model == "KQ257") {
        b.rows << QStringList{"Date", "Temperature", "", "Humidity", ""};
        for (int i = 0; i < count; ++i)
            b.rows << QStringList{time(i), value("℃"), rng.bounded(3) ? one : pick(units), value("%RH"), "%RH"};
    } else if (model == "KQ278s") {
        b.rows << QStringList{"num", "speed value", "temp value"};
        for (int i = 0; i < count; ++i) {
            const QString u = rng.bounded(3) ? one : pick(units);
            const QString v = value(u);
            b.rows << QStringList{QString::number(i + 1), v == "NULL" ? v : v + u, "20.0℃"};
        }
    } else if (model == "KQ278") {
        b.rows << QStringList{"Date", "speed", "unit", "temp", "unit"};
        for (int i = 0; i < count; ++i)
            b.rows << QStringList{time(i), value(one), one, "20.0", "℃"};
    } else {
        b.rows << QStringList{"Date", "value", "unit"};
        const bool mixed = (model == "KQ174" || model == "KQ285") && rng.bounded(2);
        for (int i = 0; i < count; ++i) {
            const QString u = mixed || rng.bounded(4) == 0 ? pick(units) : one;
            b.rows << QStringList{time(i), value(u), u};
        }
    }
    b.numbers.resize(b.rows.size());
    for (int r = 1; r < b.rows.size(); ++r)
        for (int c = 0; c < b.rows[r].size(); ++c) {
            bool ok = false;
            const double d = b.rows[r][c].toDouble(&ok);
            b.numbers[r].append(numbers && c > 0 && ok && std::isfinite(d) && rng.bounded(4) != 0);
        }
    return b;
}

QTEST_MAIN(tst_viewer_numbers)
#include "tst_viewer_numbers.moc"
