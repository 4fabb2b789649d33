// Generated workbooks in the windows' layouts, opened in the viewer: every
// record in the table as written, and under every radio one mode per graph
// and statistics, each record of it one point (none for a record without a
// time) and counted, as viewer_check works out from the table; a record off
// every graph told. Drawn past: the 32-bit seconds of the key axis (dates
// from 1901 to 9999, a second inside and outside each end), units and modes
// no window writes, modes mixed under "ALL".
#include "import_data/import_data.h"
#include "generated.h"
#include "testkit.h"
#include "unit_expect.h"
#include "viewer_check.h"
#include "workbook/workbook.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

using Rows = QList<QStringList>;

// One workbook: its title and rows from row 2 (headers, then records).
struct Book
{
    QString title;
    Rows rows;
    bool numbers = false;   // readings in number cells, as other programs write them
};

QString at(int seconds)
{
    return QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(seconds).toString("hh:mm:ss yyyy-MM-dd");
}

// Time 0 as a window wrote it here, and as one in another zone did.
const QStringList k_no_times = {QDateTime::fromSecsSinceEpoch(0).toString("hh:mm:ss yyyy-MM-dd"),
                                "19:00:00 1969-12-31", "08:00:00 1970-01-01"};

Book generate(quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto pick = [&](const QStringList &l) { return l.at(int(rng.bounded(quint32(l.size())))); };
    static const QStringList models = {"KQ174", "KQ285", "KQ291", "KQ263", "KQ186", "KQ257", "KQ240", "KQ278"};
    const QString model = pick(models);
    Book b;
    b.title = model + " datasheet";
    QStringList modes;
    QString header;
    if (model == "KQ174") {
        modes = QStringList{"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};
        if (rng.bounded(4) == 0)
            modes << "RPM";   // another program's name for a mode
        header = rng.bounded(2) ? "num" : "Date";
        b.rows << QStringList{header, "Value", "Unit"};
    } else if (model == "KQ285" || model == "KQ291") {
        modes = QStringList{"dbA", "dbC", "dbZ"};
        // Another program's texts: weightings with their time weighting,
        // levels no meter of ours names; more than a meter has.
        if (rng.bounded(4) == 0)
            modes << QStringList{"dbA F", "dbA S", "dbC F", "dbC S", "dbZ F", "dbZ S", "LAeq", "LCpeak", "dB(A)", "A"};
        b.rows << QStringList{"Date", "Decibels", "weight"};
    } else if (model == "KQ263") {
        modes = QStringList{"lux", "fc"};
        b.rows << QStringList{"Date", "light value", "unit"};
    } else if (model == "KQ186") {
        modes = QStringList{"Pa", "kPa", "mbar", "psi"};
        b.rows << QStringList{"Date", "Pressure", "unit"};
    } else if (model == "KQ278") {
        // The stored page: record numbers, the unit after the speed.
        modes = QStringList{"m/s", "km/h", "ft/s", "knots"};
        b.rows << QStringList{"num", "speed value", "temp value"};
    } else {
        modes = QStringList{"℃", "℉"};
        b.rows << (model == "KQ257" ? QStringList{"Date", "Temperature", "", "Humidity", ""}
                                    : QStringList{"Date", "CH1", "CH2", "CH3", "CH4", "Unit"}.mid(0, 1)
                                          + QStringList{"CH1", "CH2", "CH3", "CH4"}.mid(0, 1 + int(rng.bounded(4)))
                                          + QStringList{"Unit"});
    }
    // Modes mixed only where a mode is no unit: a unit is converted.
    const bool mixed = (model == "KQ174" || model == "KQ285" || model == "KQ291") && rng.bounded(3) != 0;
    const QString one = pick(modes);
    const int count = int(rng.bounded(modes.size() > 6 ? 40 : 14));
    // Another program writes some readings finer than the window writes
    // their unit: a few more digits, the last not 0.
    const auto finer = [&](const QString &number) {
        if (number == "NULL" || rng.bounded(6) != 0)
            return number;
        QString digits;
        for (int n = int(rng.bounded(3)); n > 0; --n)
            digits += QChar('0' + int(rng.bounded(10)));
        return number + (number.contains('.') ? "" : ".") + digits + QChar('1' + int(rng.bounded(9)));
    };
    const bool newest_first = rng.bounded(2);
    for (int i = 0; i < count; ++i) {
        QString time = at(newest_first ? (count - i) * 7 : i * 7);
        const quint32 fate = rng.bounded(20);
        if (fate == 0)
            time = pick(k_no_times);
        else if (fate == 1)
            time = pick(QStringList{"not a date", "12:00:00 2024-02-30", ""});
        else if (fate == 3)   // past either end of the 32-bit seconds (1970 to 2106), or just inside
            time = pick(QStringList{"12:00:00 1969-06-01", "23:59:59 1901-12-13", "06:28:15 2106-02-07",
                                    "06:28:16 2106-02-07", "12:00:00 2107-01-01", "00:00:00 9999-12-31",
                                    "00:00:01 1970-01-02"});
        if (fate == 2 && b.rows.size() > 1) {
            b.rows << b.rows.last();   // the same record twice
            continue;
        }
        QString mode = mixed ? pick(modes) : one;
        if (!modes.contains("lux") && !modes.contains("Pa") && !modes.contains("℃") && rng.bounded(25) == 0)
            mode.clear();   // a record naming no mode
        else if (rng.bounded(30) == 0)   // a unit no window writes
            mode = pick(QStringList{"K", "°C", "hPa2", "lx"});
        const int tenths = int(rng.bounded(20000)) - (model == "KQ257" ? 5000 : 0);
        // With the decimals the window writes the unit with.
        const int decimals = mode == "Pa" ? 0 : mode == "kPa" ? 2 : mode == "psi" ? 3 : 1;
        const QString value = finer(
            rng.bounded(16) == 0 ? "NULL" : QString::number(tenths / 10.0 * (decimals == 3 ? 0.01 : 1), 'f', decimals));
        if (model == "KQ257") {
            b.rows << QStringList{time, value, mode, finer(QString::number(rng.bounded(1000) / 10.0, 'f', 1)), "%RH"};
        } else if (model == "KQ278") {
            b.rows << QStringList{QString::number(i + 1),
                                  value == "NULL" ? value : finer(QString::number(tenths / 1000.0, 'f', 3)) + mode,
                                  QString::number(rng.bounded(400) / 10.0, 'f', 1) + "℃"};
        } else if (model == "KQ240") {
            QStringList row{time};
            for (int c = 1; c < b.rows.first().size() - 1; ++c)
                row << (rng.bounded(10) == 0 ? "NULL" : finer(QString::number(int(rng.bounded(3000)) / 10.0 - 50, 'f', 1)));
            b.rows << row + QStringList{mode};
        } else
            b.rows << QStringList{time, value, mode};
    }
    // A number cell reads back as its shortest decimal ("12.50" as 12.5).
    b.numbers = rng.bounded(4) == 0;
    for (int r = 1; b.numbers && r < b.rows.size(); ++r)
        for (int c = 1; c < b.rows[r].size(); ++c) {
            bool ok = false;
            const double d = b.rows[r][c].toDouble(&ok);
            if (ok)
                b.rows[r][c] = QString::number(d, 'f', QLocale::FloatingPointShortest);
        }
    return b;
}

}

class tst_viewer_records : public QObject
{
    Q_OBJECT
    std::unique_ptr<testkit::ProgramDir> m_dir;
    int m_books = 0;

    QString write(const Book &b)
    {
        return unit_expect::write_book(m_dir->file(QStringLiteral("records%1.xlsx").arg(++m_books)), b.title, b.rows,
                                       [&](int r, int c) {
                                           bool number = false;
                                           b.rows[r][c].toDouble(&number);
                                           return b.numbers && r > 0 && c > 0 && number;
                                       });
    }

    // The first fault of the book in the viewer; empty when it holds. With
    // SENSAVO_SHOT_DIR set, a picture of the viewer as opened, for a look.
    QString fault(const Book &b, const QString &shot = QString())
    {
        import_data v(nullptr, write(b));
        if (!shot.isEmpty() && !qEnvironmentVariableIsEmpty("SENSAVO_SHOT_DIR")) {
            v.resize(1200, 760);
            v.show();
            if (QTest::qWaitForWindowExposed(&v)) {
                v.grab().save(QDir(qEnvironmentVariable("SENSAVO_SHOT_DIR")).filePath(shot + ".png"));
            }
        }
        const QAbstractItemModel *m = v.findChild<QTableView *>("import_table")->model();
        if (!m || m->rowCount() != b.rows.size() - 1)
            return QStringLiteral("%1 table rows for %2 records").arg(m ? m->rowCount() : -1).arg(b.rows.size() - 1);
        // Every record as written, its time among them; a reading and its
        // mode as written where nothing converts them, and in a unit, as
        // opened, the number written (whole, padded to the unit's decimals).
        const bool as_written = v.model() == "KQ174" || v.model() == "KQ285";
        QVector<int> values{1};
        if (v.model() == "KQ257")
            values << 3;
        for (int c = 2; v.model() == "KQ240" && c < b.rows.first().size() - 1; ++c)
            values << c;
        for (int r = 1; r < b.rows.size(); ++r)
            for (int c = 0; c < (as_written ? 3 : 1 + values.last()); ++c) {
                const QString shown = m->index(r - 1, c).data().toString();
                const bool same = c == 0 || as_written ? shown == b.rows[r][c]
                                                       : !values.contains(c) || number(shown) == number(b.rows[r][c]);
                if (!same)
                    return QStringLiteral("row %1 column %2 shows \"%3\", written \"%4\"")
                        .arg(r - 1).arg(c).arg(shown, b.rows[r][c]);
            }
        return viewer_check::check_every_radio(v);
    }

    // The leading number of a text, without the zeros that end its
    // decimals; the text itself when it holds none.
    static QString number(const QString &text)
    {
        static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?"));
        QString n = re.match(text).captured(0);
        if (n.isEmpty())
            return text;
        if (n.contains('.')) {
            while (n.endsWith('0'))
                n.chop(1);
            if (n.endsWith('.'))
                n.chop(1);
        }
        return n == "-0" ? "0" : n;
    }

    static QString listing(const Book &b)
    {
        QStringList out{b.title + (b.numbers ? " (readings in number cells)" : "")};
        for (const QStringList &r : b.rows)
            out << r.join(" | ");
        return out.join('\n');
    }

private slots:
    void initTestCase() { m_dir.reset(new testkit::ProgramDir); }
    void cleanupTestCase() { m_dir.reset(); }

    // The faults found, each a fixed workbook.
    void found_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<Rows>("rows");
        // Under ALL the boxes' labels name the mode they hold.
        QTest::newRow("four modes, opened on ALL")
            << "KQ174 datasheet"
            << Rows{{"Date", "Value", "Unit"},      {at(0), "1.9", "m"},        {at(1), "1493.8", "Contact RPM"},
                    {at(2), "120.5", "m/min"},      {at(3), "3.0", "m"},        {at(4), "400.2", "ft/min"},
                    {at(5), "1480.0", "Contact RPM"}};
        QTest::newRow("dbA and dbC rows")
            << "KQ285 datasheet"
            << Rows{{"Date", "Decibels", "weight"}, {at(0), "55.0", "dbA"}, {at(1), "60.1", "dbC"},
                    {at(2), "57.5", "dbA"}, {at(3), "62.4", "dbC"}};
        for (const QString &model : QStringList{"KQ257", "KQ285", "KQ186", "KQ174"}) {
            const QString unit = model == "KQ285" ? "dbA" : model == "KQ186" ? "kPa" : "m";
            const Rows rows = model == QLatin1String("KQ257")
                                  ? Rows{{"Date", "Temperature", "", "Humidity", ""},
                                         {k_no_times[0], "20.5", "℃", "40.0", "%RH"},
                                         {at(0), "21.5", "℃", "41.0", "%RH"},
                                         {at(10), "22.0", "℃", "42.5", "%RH"}}
                                  : Rows{{"Date", "value", "unit"},
                                         {at(0), "21.5", unit},
                                         {k_no_times[0], "20.5", unit},
                                         {at(10), "22.0", unit}};
            QTest::newRow(qPrintable(model + ", a record of time 0")) << model + " datasheet" << rows;
        }
        // Time 0 written in a zone west of this one does not read here.
        QTest::newRow("num heading, first date unreadable")
            << "KQ174 datasheet"
            << Rows{{"num", "Value", "Unit"}, {k_no_times[1], "12.5", "m"}, {at(0), "13.5", "m"}, {at(3600), "14.5", "m"}};
        // Another program's readings, finer than the window writes them.
        QTest::newRow("finer Pa")
            << "KQ186 datasheet"
            << Rows{{"Date", "Pressure", "unit"}, {at(0), "1325.1", "Pa"}, {at(1), "1325", "Pa"}, {at(2), "1324.55", "Pa"}};
        QTest::newRow("finer lux")
            << "KQ263 datasheet"
            << Rows{{"Date", "light value", "unit"}, {at(0), "0.000123", "lux"}, {at(1), "12.3", "lux"}};
        // A mean that ends in 5 at the boxes' next decimal: -9.975.
        QTest::newRow("mean on a tie")
            << "KQ257 datasheet"
            << Rows{{"Date", "Temperature", "", "Humidity", ""}, {at(0), "-289.7", "℃", "35.2", "%RH"},
                    {at(7), "612.0", "℃", "39.6", "%RH"}, {at(14), "-482.3", "℃", "66.9", "%RH"},
                    {at(21), "120.1", "℃", "47.8", "%RH"}};
        QTest::newRow("eleven weightings")
            << "KQ285 datasheet"
            << Rows{{"Date", "Decibels", "weight"}, {at(0), "50.1", "dbA F"}, {at(1), "50.2", "dbA S"},
                    {at(2), "50.3", "dbC F"},       {at(3), "50.4", "dbC S"}, {at(4), "50.5", "dbZ F"},
                    {at(5), "50.6", "dbZ S"},       {at(6), "50.7", "LAeq"},  {at(7), "50.8", "LCpeak"},
                    {at(8), "50.9", "dB(A)"},       {at(9), "51.0", "A"},     {at(10), "51.1", "weighting 11"}};
        QTest::newRow("a mode of no radio")
            << "KQ174 datasheet"
            << Rows{{"Date", "Value", "Unit"}, {at(0), "12.5", "m"}, {at(1), "1500.0", "RPM"}, {at(2), "13.5", "m"}};
        // Rows off the graph and the boxes, or off the graph, are told.
        QTest::newRow("30.0K in a KQ240 sheet")
            << "KQ240 datasheet"
            << Rows{{"Date", "CH1", "Unit"}, {at(0), "21.5", "℃"}, {at(1), "30.0", "K"}, {at(2), "22.5", "℃"}};
        QTest::newRow("dated before 1970 and after 2106")
            << "KQ263 datasheet"
            << Rows{{"Date", "light value", "unit"}, {"12:00:00 1969-06-01", "12.50", "lux"},
                    {at(0), "13.50", "lux"}, {"12:00:00 2107-01-01", "14.50", "lux"}};
        // 999999999999999000 Pa once clicked: doubles 128 apart there.
        QTest::newRow("999999999999999 kPa, constant")
            << "KQ186 datasheet"
            << Rows{{"Date", "Pressure", "unit"}, {at(0), "999999999999999", "kPa"},
                    {at(1), "999999999999999", "kPa"}, {at(2), "999999999999999", "kPa"}};
        QTest::newRow("num heading, a word for a date")
            << "KQ174 datasheet"
            << Rows{{"num", "Value", "Unit"}, {"not a date", "12.5", "m"}, {at(0), "13.5", "m"}};
    }
    void found()
    {
        QFETCH(QString, title);
        QFETCH(Rows, rows);
        const Book b{title, rows};
        const QString f = fault(b, QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_"));
        QVERIFY2(f.isEmpty(), qPrintable(f + "\n" + listing(b)));
    }

    // Seeds 1 to 60 are the fixed ones. A failing book is cut to its
    // fewest records, with the smallest numbers, that still fail.
    void generated()
    {
        QList<quint32> fixed;
        for (quint32 s = 1; s <= 60; ++s)
            fixed << s;
        for (quint32 seed : testkit::seeds(fixed)) {
            const Book b = generate(seed);
            const auto run_case = [&](const QVector<Record> &records) {
                Book cut{b.title, {b.rows.first()}, b.numbers};
                for (const Record &r : records)
                    cut.rows << r.cells;
                const QString f = fault(cut);
                return f.isEmpty() ? f : f + "\n" + listing(cut);
            };
            QVector<Record> records;
            for (int r = 1; r < b.rows.size(); ++r)
                records << Record{b.rows[r]};
            const QString report = testkit::failing_case<Record>("book", seed, "generated", records, run_case, 60,
                                                                 &Record::simpler);
            QVERIFY2(report.isEmpty(), qPrintable(report));
        }
    }

private:
    // A record of a generated book, as the shrinker takes it.
    struct Record
    {
        QStringList cells;
        // The same record with one reading's number smaller.
        static QVector<Record> simpler(const Record &r)
        {
            QVector<Record> out;
            for (int c = 1; c < r.cells.size(); ++c)
                for (const QString &n : testkit::simpler_numbers(r.cells[c])) {
                    out << r;
                    out.last().cells[c] = n;
                }
            return out;
        }
    };
};

QTEST_MAIN(tst_viewer_records)
#include "tst_viewer_records.moc"
