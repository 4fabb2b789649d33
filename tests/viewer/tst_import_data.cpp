/*
 * Drives the import_data viewer end to end under Qt Test. Each case builds an xlsx workbook,
 * through workbook::Writer, a frame export layout, openpyxl, or sheet XML zipped by python3, and
 * constructs the viewer on that path. It then reads back the model, the table, the MAX/MIN/AVG
 * boxes, the unit radios and the QCustomPlot graphs, finding each by object name. Radios are
 * clicked to drive unit conversions. Chooser answers and box watchers are set up before the click
 * that opens a dialog, so dialogs are answered and recorded without a user. Every generated file
 * goes into one program folder under a counter-numbered name, so data rows never overwrite each
 * other's files.
 */
#include "import_data/import_data.h"
#include "file_oprate/file_oprate.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ285_interface/kq285_words.h"
#include "general_instrument.h"
#include "frame/model_frame.h"
#include "testkit.h"
#include "text_checks.h"
#include "disk_faults.h"
#include "workbook/workbook.h"

#include "sound_rig.h"
#include "viewer_check.h"
#include "window_kit.h"
#include "../tools/tools_kit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QTranslator>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Shared between capture() and LogCapture. A QtMessageHandler is a plain function pointer and
// carries no state of its own, so the list it appends to has to live in a global slot.
QStringList *g_log = nullptr;
// The handler that was active before the capture began. ~LogCapture puts it back, so later cases
// log as they did before.
QtMessageHandler g_previous = nullptr;

// Appends every message, whatever its type, to the current list. It does not forward messages to
// the earlier handler, so captured lines are not printed while a capture is alive.
void capture(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (g_log)
        *g_log << msg;
}

// Scope guard for log capture: while it lives, every Qt message lands in lines. Only one may be
// alive at a time, because both globals are single slots.
struct LogCapture
{
    QStringList lines;
    LogCapture()
    {
        g_log = &lines;
        // g_log is pointed at lines before the handler is installed, so even the first captured
        // message already has a list to go to.
        g_previous = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        // The earlier handler is restored before the list pointer is cleared. capture() also
        // checks for a null list.
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
    }
    // Substring match over every captured line. Callers can look for the fixed part of a message
    // without knowing the path or number it also carries.
    bool has(const QString &part) const
    {
        for (const QString &l : lines)
            if (l.contains(part))
                return true;
        return false;
    }
};

using Rows = QList<QStringList>;
// Three date-times one second apart, in the 'hh:mm:ss yyyy-MM-dd' text form that local_seconds
// parses. Expected table cells and first keys are built from them.
const QString T0 = QStringLiteral("12:00:00 2024-01-01");
const QString T1 = QStringLiteral("12:00:01 2024-01-01");
const QString T2 = QStringLiteral("12:00:02 2024-01-01");

// A sheet of text cells: row 1 the title, then the given rows from row 2.
void text_rows(workbook::Writer &w, const QString &title, const Rows &rows)
{
    // Cells are 1-based: row 1 column 1 is A1, which the viewer reads as the model title. Table
    // row r lands on sheet row r + 2. Every cell is written as text, so cases that need numeric
    // cells call write_number instead.
    w.write_string(1, 1, title);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            w.write_string(r + 2, c + 1, rows[r][c]);
}

// A model window's table with the given headers and rows of cell texts.
std::unique_ptr<QTableWidget> window_table(const QStringList &headers, const Rows &rows)
{
    // The row count comes from rows and the column count from headers. A row shorter than headers
    // leaves its later cells with no item at all.
    std::unique_ptr<QTableWidget> t(new QTableWidget(rows.size(), headers.size()));
    t->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return t;
}

// Reads one shown row of the viewer's table as display texts. A row past the end gives an empty
// list, so a QCOMPARE fails with a readable difference rather than an invalid index. It assumes a
// QTableView named import_table exists.
QStringList table_row(const import_data &v, int row)
{
    const QAbstractItemModel *m = v.findChild<QTableView *>("import_table")->model();
    QStringList out;
    if (!m || row >= m->rowCount())
        return out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->index(row, c).data().toString();
    return out;
}

// Horizontal header captions in column order, as the model reports them. The list is empty when
// the view has no model.
QStringList headers(const import_data &v)
{
    const auto *m = v.findChild<QTableView *>("import_table")->model();
    QStringList out;
    for (int c = 0; m && c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Returns -1 for a view with no model, so an expected count of 0 tells an empty model apart from
// no model.
int table_rows(const import_data &v)
{
    const auto *m = v.findChild<QTableView *>("import_table")->model();
    return m ? m->rowCount() : -1;
}

// MAX, MIN, AVG boxes of a channel (1 to 4); "-" for a box that was removed.
QStringList boxes(const import_data &v, int channel)
{
    // Object names of the MAX, MIN and AVG line edits, one row per channel in order 1 to 4.
    // channel must be 1 to 4, because it indexes this table directly.
    static const char *names[4][3] = {{"lineEdit_41", "lineEdit_33", "lineEdit_39"},
                                      {"lineEdit_30", "lineEdit_34", "lineEdit_38"},
                                      {"lineEdit_32", "lineEdit_35", "lineEdit_40"},
                                      {"lineEdit_29", "lineEdit_36", "lineEdit_37"}};
    QStringList out;
    for (const char *n : names[channel - 1]) {
        const auto *e = v.findChild<QLineEdit *>(n);
        // A missing box gives "-" instead of a text. This lets set_up count how many channels a
        // model's set-up keeps.
        out << (e ? e->text() : QStringLiteral("-"));
    }
    return out;
}

// Each radio under the widget named groupBox, in child order, with '*' after the checked one, e.g.
// {"℃*", "℉"}. A model with no unit choice gives an empty list.
QStringList radios(const import_data &v)
{
    QStringList out;
    for (QRadioButton *r : v.findChild<QWidget *>("groupBox")->findChildren<QRadioButton *>())
        out << r->text() + (r->isChecked() ? "*" : "");
    return out;
}

// Searches every radio of the viewer, not only those in groupBox, by exact text. A miss logs a
// warning and returns null, which the callers' QVERIFY(r) turns into a failure.
QRadioButton *radio(import_data &v, const QString &text)
{
    for (QRadioButton *r : v.findChildren<QRadioButton *>())
        if (r->text() == text)
            return r;
    qWarning() << "no radio" << text;
    return nullptr;
}

// The graph widget named import_plot, or null when the viewer has none.
QCustomPlot *plot(import_data &v)
{
    return v.findChild<QCustomPlot *>("import_plot");
}

// The first point of a laid-out plot that touches or crosses the frame line
// or stands under the legend, described; empty when every point is clear.
QString point_out_of_sight(QCustomPlot *p)
{
    // An immediate replot lays the plot out at the widget's current size, so the axis rect, the
    // legend rect and coordToPixel below reflect what is on screen now.
    p->replot(QCustomPlot::rpImmediateRefresh);
    const QRect frame = p->axisRect()->rect();
    // The legend only counts when it is really visible. Otherwise its rectangle stays empty, and
    // an empty QRectF contains no point.
    const bool legend_shown = p->legend && p->legend->realVisibility();
    const QRectF legend = legend_shown ? QRectF(p->legend->outerRect()) : QRectF();
    for (int k = 0; k < p->graphCount(); ++k) {
        const QCPGraph *g = p->graph(k);
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
            // Each point is mapped through its own graph's key and value axes, since graphs may
            // sit on different value axes.
            const double x = g->keyAxis()->coordToPixel(it->key), y = g->valueAxis()->coordToPixel(it->value);
            const QString where = QString("graph %1, point %2 at %3 px, %4 px").arg(k).arg(it->value).arg(x).arg(y);
            // A point must lie more than one pixel inside every edge. For a frame at left 50 and
            // width 400, x must be strictly between 51 and 449, so a point on the frame line or
            // one pixel in is reported.
            if (!(x > frame.left() + 1 && x < frame.left() + frame.width() - 1 && y > frame.top() + 1
                  && y < frame.top() + frame.height() - 1))
                return QString("%1: on or beyond the frame %2,%3 %4x%5")
                    .arg(where).arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height());
            // A point inside the frame but under the legend's outer rectangle is reported too.
            // Only the first offending point is described.
            if (legend_shown && legend.contains(x, y))
                return QString("%1: under the legend %2,%3 %4x%5")
                    .arg(where).arg(legend.left()).arg(legend.top()).arg(legend.width()).arg(legend.height());
        }
    }
    // An empty string means every point of every graph is clear of the frame and the legend.
    return {};
}

// Seconds since the epoch for a time text read in local time, cast to quint32 so it compares
// directly with first_time().
quint32 local_seconds(const QString &text)
{
    return quint32(QDateTime::fromString(text, "hh:mm:ss yyyy-MM-dd").toSecsSinceEpoch());
}

QByteArray run_python(const QString &script, const QStringList &args)
{
    QProcess p;
    // The script goes after -c and args follow it, so inside the script sys.argv[1] is args[0] and
    // sys.argv[0] is '-c'.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Not finishing within 60 s, or a nonzero exit, only logs the script's stderr. The caller
    // still gets whatever stdout there was, and the missing or partial workbook then fails the
    // case that opens it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return p.readAllStandardOutput();
}

}

// Each private slot is one Qt Test case, and a *_data slot feeds the slot of the same name. All
// generated workbooks share one program folder made in initTestCase.
class tst_import_data : public QObject
{
    Q_OBJECT
    std::unique_ptr<testkit::ProgramDir> m_dir;
    // Counter shared by book, endless_book, bomb_book and other_program_files. It keeps every
    // generated file name new within a run, even across data rows of the same case.
    int m_books = 0;

    // Runs fill on a fresh writer and saves it under the next numbered name. A failed save is only
    // logged and the path is still returned, so the failure shows up when the viewer reads that
    // path.
    QString book(const std::function<void(workbook::Writer &)> &fill)
    {
        workbook::Writer w;
        fill(w);
        const QString path = m_dir->file(QStringLiteral("book%1.xlsx").arg(++m_books));
        QString error;
        // The save error text goes to the log, where a failing case's output shows it.
        if (!w.save(path, &error))
            qWarning() << error;
        return path;
    }
    QString text_book(const QString &title, const Rows &rows)
    {
        return book([&](workbook::Writer &w) { text_rows(w, title, rows); });
    }
    // A thermometer title, then `unit` repeated to `bytes` of sheet XML in a
    // deflated archive of a few hundred kilobytes.
    QString endless_book(const QString &unit, bool in_one_row, qint64 bytes)
    {
        // Numbered from the same counter as book(), so these files never clash with ordinary
        // workbooks.
        const QString path = m_dir->file(QStringLiteral("endless%1.xlsx").arg(++m_books));
        // The sheet part is streamed: first the head with A1's title, then chunks of about 1 MiB
        // of unit, repeated size // len(chunk) + 1 times, so the part holds at least bytes of
        // repeated XML, then the tail. With in_one_row the units are cells inside one row 2;
        // otherwise each unit is a row of its own. Level-9 deflate keeps the archive small while
        // the sheet inflates large.
        run_python(QStringLiteral(
                       "import sys, zipfile\n"
                       "unit, one_row, size = sys.argv[2], sys.argv[3] == '1', int(sys.argv[4])\n"
                       "head = ('<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">'\n"
                       "        '<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>KQ240 datasheet</t></is></c></row>')\n"
                       "if one_row: head += '<row r=\"2\">'\n"
                       "tail = ('</row>' if one_row else '') + '</sheetData></worksheet>'\n"
                       "chunk = (unit * ((1 << 20) // len(unit))).encode()\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
                       "with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
                       "    f.write(head.encode())\n"
                       "    for _ in range(size // len(chunk) + 1): f.write(chunk)\n"
                       "    f.write(tail.encode())\n"
                       "z.close()\n"),
                   {path, unit, in_one_row ? "1" : "0", QString::number(bytes)});
        return path;
    }

    // A thermometer title and cells that name shared strings or hold a long
    // text, `bytes` of it, in a deflated archive of a megabyte or less:
    // "shared", a table of endless short strings for two cells; "long
    // string", the second string that long; "cell", one inline string.
    QString bomb_book(const QString &kind, qint64 bytes)
    {
        // For 'shared', the strings part holds 'Date' and then copies of one time string, 30000
        // per chunk, written size // len(chunk) times. That lists far more strings than the two
        // cells use. For 'long string', string 1 alone is size characters of 'a'.
        const QString path = m_dir->file(QStringLiteral("bomb%1.xlsx").arg(++m_books));
        // For 'cell', the sheet part is streamed as size >> 20 blocks of 1 MiB of 'a' plus size &
        // 0xFFFFF more, which makes exactly size characters. For example, 100000000 gives 95
        // blocks and 385280 more. Otherwise the sheet is small: A2 and B2 name strings 0 and 1.
        run_python(QStringLiteral(
                       "import sys, zipfile\n"
                       "kind, size = sys.argv[2], int(sys.argv[3])\n"
                       "ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
                       "head = ('<worksheet xmlns=\"%s\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">'\n"
                       "        '<is><t>KQ240 datasheet</t></is></c></row><row r=\"2\">' % ns)\n"
                       "tail = '</row></sheetData></worksheet>'\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
                       "if kind == 'cell':\n"
                       "    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
                       "        f.write((head + '<c r=\"A2\" t=\"inlineStr\"><is><t>').encode())\n"
                       "        for _ in range(size >> 20): f.write(b'a' * (1 << 20))\n"
                       "        f.write(b'a' * (size & 0xFFFFF))\n"
                       "        f.write(('</t></is></c>' + tail).encode())\n"
                       "else:\n"
                       "    z.writestr('xl/worksheets/sheet1.xml', head + '<c r=\"A2\" t=\"s\"><v>0</v></c>'\n"
                       "               '<c r=\"B2\" t=\"s\"><v>1</v></c>' + tail)\n"
                       "    with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as f:\n"
                       "        f.write(('<sst xmlns=\"%s\"><si><t>Date</t></si>' % ns).encode())\n"
                       "        if kind == 'shared':\n"
                       "            chunk = b'<si><t>12:00:00 2024-01-01</t></si>' * 30000\n"
                       "            for _ in range(size // len(chunk)): f.write(chunk)\n"
                       "        else:\n"
                       "            f.write(b'<si><t>' + b'a' * size + b'</t></si>')\n"
                       "        f.write(b'</sst>')\n"
                       "z.close()\n"),
                   {path, kind, QString::number(bytes)});
        return path;
    }

private slots:
    // One program folder for the whole run. Every path below is taken from it, so a case can rely
    // on its own files staying until cleanupTestCase resets it.
    void initTestCase() { m_dir.reset(new testkit::ProgramDir); }
    void cleanupTestCase() { m_dir.reset(); }

    // Model, unit, date column and start time from A1, A2, A3, B3, C3.
    void recognition_data()
    {
        QTest::addColumn<Rows>("rows");   // A1, then rows from row 2
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("date");
        QTest::addColumn<QString>("start");

        // Each row gives A1's title, the header row and one data row. Several titles carry a
        // different code from the model they must resolve to, so the expected model, not the
        // title's text, is what v.model() is compared with.
        QTest::newRow("KQ240") << Rows{{"KQ240 datasheet"}, {"Date", "CH1", "Unit"}, {T0, "23.5℃", "℃"}}
                               << "KQ240" << "℃" << true << T0;
        QTest::newRow("temperature") << Rows{{"temperature log"}, {"num"}, {"1", "70.1℉"}} << "KQ240" << "℉"
                                     << false << "";
        QTest::newRow("KQ257 and KQ240") << Rows{{"KQ257 KQ240"}, {"Date"}, {""}} << "KQ240" << "" << true << "";
        QTest::newRow("WRX-4") << Rows{{"WRX-4 datasheet"}, {"日期"}, {T1, "23.5"}} << "KQ257" << "" << true << T1;
        QTest::newRow("WPL-3") << Rows{{"WPL-3"}, {"Date"}, {T0, "107.6", "lux"}} << "KQ263" << "lux" << true << T0;
        QTest::newRow("WVT-8 km/s") << Rows{{"WVT-8 datasheet"}, {"num"}, {T0, "3.250km/s"}} << "KQ278" << "km/s"
                                    << true << T0;
        QTest::newRow("KQ278 m/s") << Rows{{"KQ278 datasheet"}, {"num"}, {T0, "3.250m/s"}} << "KQ278" << "m/s"
                                   << true << T0;
        QTest::newRow("KQ278 bare") << Rows{{"KQ278 datasheet"}, {"Date"}, {T0, "3.250", "m/s"}} << "KQ278" << "m/s"
                                    << true << T0;
        QTest::newRow("KQ291") << Rows{{"KQ291 datasheet"}, {"Date"}, {T0, "61.2", "dbA"}} << "KQ285" << "dbA"
                               << true << T0;
        QTest::newRow("WBNQ-5") << Rows{{"WBNQ-5"}, {"Date"}, {T0, "61.2", "dbC"}} << "KQ285" << "dbC" << true << T0;
        QTest::newRow("KQ186") << Rows{{"KQ186 datasheet"}, {"Date"}, {T0, "1.5", "mbar"}} << "KQ186" << "mbar"
                               << true << T0;
        QTest::newRow("KQ174") << Rows{{"KQ174 datasheet"}, {"Date"}, {T0, "1.5", "m/min"}} << "KQ174" << "m/min"
                               << true << T0;
        // A lower-case title gives no model, yet the Date header and the start time are still read
        // from the rows.
        QTest::newRow("lower case") << Rows{{"kq240 datasheet"}, {"Date"}, {T0}} << "" << "" << true << T0;
        QTest::newRow("date lower case") << Rows{{"KQ285 datasheet"}, {"date"}, {T0, "1", "dbA"}} << "KQ285"
                                         << "dbA" << true << T0;
        // A date in another text form still makes a date column, but first_time stays 0.
        QTest::newRow("date not parsed") << Rows{{"KQ285 datasheet"}, {"Date"}, {"2024-01-01 12:00", "1", "dbA"}}
                                         << "KQ285" << "dbA" << true << "";
    }
    void recognition()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, model);
        QFETCH(QString, unit);
        QFETCH(bool, date);
        QFETCH(QString, start);
        // rows[0][0] is the title and the rest start at sheet row 2. So rows[1] is the header row
        // the date column is looked for in.
        import_data v(nullptr, text_book(rows[0][0], rows.mid(1)));
        QCOMPARE(v.model(), model);
        QCOMPARE(v.date_column(), date);
        // An empty start means no readable first time, which the viewer reports as 0.
        QCOMPARE(v.first_time(), start.isEmpty() ? 0u : local_seconds(start));
        // The thermometer's loader takes its unit from the rows, the
        // tachometer's from its mode radios.
        if (model != QLatin1String("KQ240") && model != QLatin1String("KQ174"))
            QCOMPARE(v.value_unit(), unit);
        QVERIFY(v.read_error().isEmpty());
    }

    // What each model's set-up leaves in the group "set" and the statistics groups.
    void set_up_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("radio_texts");
        QTest::addColumn<int>("channels");   // channels whose boxes remain
        QTest::addColumn<int>("graphs");
        // Each title is opened with a Date header and no readings, so what shows comes from the
        // set-up alone. The thermometer keeps four channels and draws four graphs. The light meter
        // keeps two channels of boxes but draws one graph. The first radio of a list is checked
        // only where '*' marks it.
        QTest::newRow("KQ240") << "KQ240 datasheet" << QStringList{"℃", "℉"} << 4 << 4;
        QTest::newRow("KQ257") << "WRX-4 datasheet" << QStringList{"℃", "℉"} << 2 << 2;
        QTest::newRow("KQ263") << "KQ263 datasheet" << QStringList{"lux", "fc"} << 2 << 1;
        QTest::newRow("KQ278") << "WVT-8 datasheet" << QStringList{"m/s", "km/h", "ft/s", "mile/h", "knots", "ft/m"} << 1
                               << 1;
        QTest::newRow("KQ285") << "KQ285 datasheet" << QStringList{} << 1 << 1;
        QTest::newRow("KQ186") << "KQ186 datasheet"
                               << QStringList{"Pa*",  "hPa",   "kPa",    "bar",    "mbar",  "psi",   "mmHg",
                                              "inHg", "kg/cm²", "oz/in²", "inH2O", "ftH2O", "mmH2O", "cmH2O"}
                               << 1 << 1;
        QTest::newRow("KQ174") << "KQ174 datasheet"
                               << QStringList{"m", "m/min", "ft/min", "Contact RPM", "Photo RPM", "ALL*"} << 1 << 1;
        // An unknown title keeps all four channels of boxes and a list of speed radios, but draws
        // no graph.
        QTest::newRow("unknown") << "XYZ datasheet" << QStringList{"m/s", "km/h", "ft/s", "mile/h", "knots"} << 4
                                 << 0;
    }
    void set_up()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, radio_texts);
        QFETCH(int, channels);
        QFETCH(int, graphs);
        // A header row alone gives no readings, so radios, boxes and graph count come from the
        // model's set-up only.
        import_data v(nullptr, text_book(title, {{"Date"}}));
        QCOMPARE(radios(v), radio_texts);
        for (int ch = 1; ch <= 4; ++ch)
            QCOMPARE(boxes(v, ch).contains("-"), ch > channels);
        QCOMPARE(plot(v)->graphCount(), graphs);
    }

    // Workbooks written by the frame's export layouts, as the KQ240, KQ257,
    // KQ285 and KQ291 windows write them.
    void window_workbooks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("first_row");
        QTest::addColumn<QStringList>("channel1");
        QTest::addColumn<QStringList>("channel2");

        // Channel 2 holds NULL then 25.0, and NULL is left out of the statistics, so MAX, MIN and
        // AVG are all 25.0. Channel 1 holds 23.5 and 24.5, giving 24.5, 23.5 and their mean 24.0.
        // The Unit column shows empty because the unit travels inside each reading.
        auto kq240 = window_table({"Date", "CH1", "CH2", "CH3", "CH4"},
                                  {{T0, "23.5℃", "NULL", "20.0℃", "21.0℃"}, {T1, "24.5℃", "25.0℃", "NULL", "NULL"}});
        QTest::newRow("KQ240") << book([&](workbook::Writer &w) { frame::write_unit_column_layout(w, kq240.get(), "KQ240", 0); })
                               << "KQ240" << QStringList{T0, "23.5℃", "NULL", "20.0℃", "21.0℃", ""}
                               << QStringList{"24.5℃", "23.5℃", "24.0℃"} << QStringList{"25.0℃", "25.0℃", "25.0℃"};
        auto kq257 = window_table({"Date", "Temperature", "Humidity"},
                                  {{T0, "23.5℃", "45.0%RH"}, {T1, "NULL", "47.0%RH"}});
        // The pairs layout splits each reading into a value cell and a unit cell, shown with two
        // decimals. The NULL temperature is left out, so channel 1 holds 23.50 alone, and
        // humidity's mean of 45 and 47 is 46.00.
        QTest::newRow("KQ257") << book([&](workbook::Writer &w) { frame::write_unit_pairs_layout(w, kq257.get(), "WRX-4"); })
                               << "KQ257" << QStringList{T0, "23.50", "℃", "45.00", "%RH"}
                               << QStringList{"23.50℃", "23.50℃", "23.50℃"} << QStringList{"47.00%RH", "45.00%RH", "46.00%RH"};
        auto kq285 = window_table({"Date", "Decibels", "Frequency weighting"},
                                  {{T0, "49.5", kq285::table_unit(0)}, {T1, "60.5", kq285::table_unit(0)}});
        // The text layout writes the unit from kq285::table_unit(0), which the table shows as dbA.
        // The sound level has one channel, so channel 2's boxes are all gone.
        QTest::newRow("KQ285") << book([&](workbook::Writer &w) { frame::write_text_layout(w, kq285.get(), "KQ285", true); })
                               << "KQ285" << QStringList{T0, "49.5", "dbA"} << QStringList{"60.50", "49.50", "55.00"}
                               << QStringList{"-", "-", "-"};
        auto kq291 = window_table({"Date", "DB value", "weight unit"}, {{T2, "61.25", "dbC"}});
        // A title carrying another code loads as the sound level model. One row makes MAX, MIN and
        // AVG equal, each 61.25 shown with two decimals.
        QTest::newRow("KQ291") << book([&](workbook::Writer &w) { frame::write_text_layout(w, kq291.get(), "KQ291", true); })
                               << "KQ285" << QStringList{T2, "61.25", "dbC"} << QStringList{"61.25", "61.25", "61.25"}
                               << QStringList{"-", "-", "-"};
    }
    void window_workbooks()
    {
        QFETCH(QString, path);
        QFETCH(QString, model);
        QFETCH(QStringList, first_row);
        QFETCH(QStringList, channel1);
        QFETCH(QStringList, channel2);
        import_data v(nullptr, path);
        QCOMPARE(v.model(), model);
        QVERIFY(v.date_column());
        QCOMPARE(v.first_time(), local_seconds(first_row[0]));
        QCOMPARE(table_row(v, 0), first_row);
        QCOMPARE(boxes(v, 1), channel1);
        QCOMPARE(boxes(v, 2), channel2);
        // dataCount is checked first so that constBegin() on the next line points at a real point.
        QVERIFY(plot(v)->graph(0)->dataCount() > 0);
        QCOMPARE(plot(v)->graph(0)->data()->constBegin()->key, double(local_seconds(first_row[0])));
    }

    // The layouts of the windows still being built, written as their pages say,
    // and unit conversion through the radios.
    void conversion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("choice");   // radio text, empty for none
        QTest::addColumn<QStringList>("first_row");
        QTest::addColumn<QStringList>("channel1");

        const QString kq263 = text_book("KQ263 datasheet", {{"Date", "light value", "unit"}, {T0, "107.6", "lux"}});
        // With no radio clicked the reading keeps the unit it was written in, with the light
        // meter's two decimals: 107.6 becomes 107.60.
        QTest::newRow("KQ263 lux") << kq263 << "" << QStringList{T0, "107.60", "lux"}
                                   << QStringList{"107.60lux", "107.60lux", "107.60lux"};
        // 107.6 lux / 10.76 = 10.00 fc. The unit cell follows the choice.
        QTest::newRow("KQ263 fc") << kq263 << "fc" << QStringList{T0, "10.00", "fc"}
                                  << QStringList{"10.00fc", "10.00fc", "10.00fc"};
        // Light in hundredths, as the window writes it; lux in fc cut as the
        // window cuts it: 123.49 / 10.76 = 11.4767.
        const QString hundredths =
            text_book("KQ263 datasheet", {{"Date", "light value", "unit"}, {T0, "123.49", "lux"}});
        QTest::newRow("KQ263 hundredths") << hundredths << "" << QStringList{T0, "123.49", "lux"}
                                          << QStringList{"123.49lux", "123.49lux", "123.49lux"};
        // 11.4767 is cut to 11.47, not rounded to 11.48.
        QTest::newRow("KQ263 hundredths in fc") << hundredths << "fc" << QStringList{T0, "11.47", "fc"}
                                                << QStringList{"11.47fc", "11.47fc", "11.47fc"};

        // Real-time page: value and unit split under merged headers.
        const QString kq278_rt = book([](workbook::Writer &w) {
            // text_rows puts 'speed value' in B2 and 'temp value' in C2. The writes below rewrite
            // B2 and merge it across C2, then write 'temp value' into D2 and merge it across E2.
            // Each header then spans its value cell and its unit cell.
            text_rows(w, "WVT-8 datasheet", {{"Date", "speed value", "temp value"}});
            w.write_string(2, 2, "speed value");
            w.merge(2, 2, 2, 3);
            w.write_string(2, 4, "temp value");
            w.merge(2, 4, 2, 5);
            for (int c = 0; c < 5; ++c)
                w.write_string(3, c + 1, QStringList{T0, "3.250", "m/s", "21.5", "℃"}[c]);
        });
        QTest::newRow("KQ278 real-time") << kq278_rt << "" << QStringList{T0, "3.250", "m/s", "21.5", "℃"}
                                         << QStringList{"3.250m/s", "3.250m/s", "3.250m/s"};
        // 3.250 m/s × 3.6 = 11.700 km/h, keeping three decimals. The temperature pair is not
        // touched.
        QTest::newRow("KQ278 real-time km/h") << kq278_rt << "km/h" << QStringList{T0, "11.700", "km/h", "21.5", "℃"}
                                              << QStringList{"11.700km/h", "11.700km/h", "11.700km/h"};
        // The window's ft/m, chosen in the viewer as well.
        QTest::newRow("KQ278 real-time ft/m") << kq278_rt << "ft/m" << QStringList{T0, "639.763", "ft/m", "21.5", "℃"}
                                              << QStringList{"639.763ft/m", "639.763ft/m", "639.763ft/m"};
        // On the stored page, value and unit share one cell, as in '3.250m/s'. The second row's
        // NULLs add nothing to the statistics.
        const QString kq278_stored = text_book("WVT-8 datasheet", {{"num", "speed", "temp"}, {"1", "3.250m/s", "21.50℃"},
                                                                    {"2", "NULL", "NULL"}});
        // Converted cells keep the unit glued to the value as the stored page writes it, and the
        // temperature column stays as written.
        QTest::newRow("KQ278 stored knots") << kq278_stored << "knots" << QStringList{"1", "6.305knots", "21.50℃"}
                                            << QStringList{"6.305knots", "6.305knots", "6.305knots"};

        const QString kq186 = text_book("KQ186 datasheet", {{"Date", "Pressure", "unit"}, {T0, "1.500", "kPa"}});
        // '1.500' kPa shows as 1.50, the pressure unit's two decimals.
        QTest::newRow("KQ186 as written") << kq186 << "" << QStringList{T0, "1.50", "kPa"}
                                          << QStringList{"1.50kPa", "1.50kPa", "1.50kPa"};
        // 1.5 kPa is 1500 Pa, shown whole in the table and with two decimals in the boxes.
        QTest::newRow("KQ186 Pa") << kq186 << "Pa" << QStringList{T0, "1500", "Pa"}
                                  << QStringList{"1500.00Pa", "1500.00Pa", "1500.00Pa"};
        // 1.5 kPa is 15 mbar, shown with one decimal in the table.
        QTest::newRow("KQ186 mbar") << kq186 << "mbar" << QStringList{T0, "15.0", "mbar"}
                                    << QStringList{"15.00mbar", "15.00mbar", "15.00mbar"};
        // 1500 Pa is about 0.2176 psi, cut to three decimals: 0.217.
        QTest::newRow("KQ186 psi") << kq186 << "psi" << QStringList{T0, "0.217", "psi"}
                                   << QStringList{"0.217psi", "0.217psi", "0.217psi"};

        // B3 is a number cell, 20.0, shown as '20.0℃'. C3's text shows as NULL. D3's unit goes
        // into the readings, leaving the Unit column empty.
        const QString kq240 = book([](workbook::Writer &w) {
            text_rows(w, "KQ240 datasheet", {{"Date", "CH1", "CH2", "Unit"}});
            w.write_string(3, 1, T0);
            w.write_number(3, 2, 20.0);
            w.write_string(3, 3, "无数据");
            w.write_string(3, 4, "℃");
        });
        QTest::newRow("KQ240 as written") << kq240 << "" << QStringList{T0, "20.0℃", "NULL", ""}
                                          << QStringList{"20.0℃", "20.0℃", "20.0℃"};
        // A fifth channel column is shown and converted like the others, though only four channels
        // have boxes.
        QTest::newRow("KQ240 five channels")
            << text_book("KQ240 datasheet", {{"Date", "CH1", "CH2", "CH3", "CH4", "CH5", "Unit"},
                                             {T0, "1", "2", "3", "4", "5", "℃"}})
            << "" << QStringList{T0, "1.0℃", "2.0℃", "3.0℃", "4.0℃", "5.0℃", ""}
            << QStringList{"1.0℃", "1.0℃", "1.0℃"};
        // 20.0℃ × 1.8 + 32 = 68.0℉. The NULL cell stays NULL.
        QTest::newRow("KQ240 ℉") << kq240 << "℉" << QStringList{T0, "68.0℉", "NULL", ""}
                                 << QStringList{"68.0℉", "68.0℉", "68.0℉"};

        // Temperature sits over B2, C2 is empty and Humidity sits in D2, so each reading's value
        // and unit are in neighbouring cells, written here as number cells.
        const QString kq257 = book([](workbook::Writer &w) {
            text_rows(w, "WRX-4 datasheet", {{"Date", "Temperature", "", "Humidity"}});
            w.write_string(3, 1, T0);
            w.write_number(3, 2, 23.5);
            w.write_string(3, 3, "℃");
            w.write_number(3, 4, 45);
            w.write_string(3, 5, "%RH");
        });
        // 23.5℃ is 74.30℉. Humidity keeps its own unit and value.
        QTest::newRow("KQ257 ℉") << kq257 << "℉" << QStringList{T0, "74.30", "℉", "45.00", "%RH"}
                                 << QStringList{"74.30℉", "74.30℉", "74.30℉"};

        // Another program's values, written finer than the window writes
        // their unit: shown whole, and converted keeping as many more digits.
        const QString fine_pa = text_book("KQ186 datasheet", {{"Date", "Pressure", "unit"}, {T0, "1325.1", "Pa"}});
        QTest::newRow("finer Pa") << fine_pa << "" << QStringList{T0, "1325.1", "Pa"}
                                  << QStringList{"1325.10Pa", "1325.10Pa", "1325.10Pa"};
        // 1325.1 Pa is 13.251 hPa, cut to hPa's two decimals: 13.25.
        QTest::newRow("finer Pa in hPa") << fine_pa << "hPa" << QStringList{T0, "13.25", "hPa"}
                                         << QStringList{"13.25hPa", "13.25hPa", "13.25hPa"};
        const QString fine_lux = text_book("KQ263 datasheet", {{"Date", "light value", "unit"}, {T0, "0.000123", "lux"}});
        QTest::newRow("finer lux") << fine_lux << "" << QStringList{T0, "0.000123", "lux"}
                                   << QStringList{"0.000123lux", "0.000123lux", "0.000123lux"};
        // 0.000123 / 10.76 is about 0.0000114, kept to the six decimals it was written with:
        // 0.000011.
        QTest::newRow("finer lux in fc") << fine_lux << "fc" << QStringList{T0, "0.000011", "fc"}
                                         << QStringList{"0.000011fc", "0.000011fc", "0.000011fc"};
        const QString fine_c = text_book("KQ240 datasheet", {{"Date", "CH1", "Unit"}, {T0, "25.35", "℃"}});
        QTest::newRow("finer ℃") << fine_c << "" << QStringList{T0, "25.35℃", ""}
                                 << QStringList{"25.35℃", "25.35℃", "25.35℃"};
        // 25.35 × 1.8 + 32 = 77.63℉, keeping the two decimals it was written with.
        QTest::newRow("finer ℃ in ℉") << fine_c << "℉" << QStringList{T0, "77.63℉", ""}
                                      << QStringList{"77.63℉", "77.63℉", "77.63℉"};
        QTest::newRow("finer m/s") << text_book("WVT-8 datasheet", {{"num", "speed", "temp"}, {"1", "3.2505m/s", "21.5℃"}})
                                   << "" << QStringList{"1", "3.2505m/s", "21.5℃"}
                                   << QStringList{"3.2505m/s", "3.2505m/s", "3.2505m/s"};
        // Zeros past the unit's decimals carry nothing.
        QTest::newRow("trailing zeros") << text_book("KQ263 datasheet", {{"Date", "light value", "unit"}, {T0, "12.3000", "lux"}})
                                        << "" << QStringList{T0, "12.30", "lux"}
                                        << QStringList{"12.30lux", "12.30lux", "12.30lux"};
    }
    void conversion()
    {
        QFETCH(QString, path);
        QFETCH(QString, choice);
        QFETCH(QStringList, first_row);
        QFETCH(QStringList, channel1);
        import_data v(nullptr, path);
        // The checks below follow click() directly, with no event loop between them, so the
        // conversion must be complete when click() returns.
        if (!choice.isEmpty()) {
            QRadioButton *r = radio(v, choice);
            QVERIFY(r);
            r->click();
        }
        QCOMPARE(table_row(v, 0), first_row);
        QCOMPARE(boxes(v, 1), channel1);
    }

    // Rows in ℃ and in ℉ (a unit switched while recording): each row as
    // written, the graph and boxes in the first row's unit; a radio converts
    // each row from its own unit.
    // Files whose rows are in more than one unit: before any radio each row
    // shows its own unit; a radio converts each row from it.
    void mixed_unit_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("channel1");

        // B2:C2 and D2:E2 are merged over the value and unit pairs, as on the real-time page. The
        // two speed rows are written in different units.
        const QString kq278 = book([](workbook::Writer &w) {
            text_rows(w, "WVT-8 datasheet", {{"Date", "speed value", "speed value", "temp value", ""},
                                             {T0, "9.000", "km/h", "18.0", "℃"},
                                             {T1, "787.400", "ft/m", "18.5", "℃"}});
            w.merge(2, 2, 2, 3);
            w.merge(2, 4, 2, 5);
        });
        // Before any radio, the boxes use the first row's unit. 787.400 ft/m is 4.000 m/s, which
        // is 14.400 km/h, so MAX is 14.400, MIN 9.000 and AVG 11.700 km/h.
        QTest::newRow("KQ278 as written") << kq278 << "" << Rows{{T0, "9.000", "km/h", "18.0", "℃"},
                                                                 {T1, "787.400", "ft/m", "18.5", "℃"}}
                                          << QStringList{"14.400km/h", "9.000km/h", "11.700km/h"};
        // 9.000 km/h / 3.6 = 2.500 m/s, and 787.400 ft/m = 4.000 m/s. The temperature pairs are
        // not converted.
        QTest::newRow("KQ278 m/s") << kq278 << "m/s" << Rows{{T0, "2.500", "m/s", "18.0", "℃"},
                                                              {T1, "4.000", "m/s", "18.5", "℃"}}
                                   << QStringList{"4.000m/s", "2.500m/s", "3.250m/s"};
        QTest::newRow("KQ278 km/h") << kq278 << "km/h" << Rows{{T0, "9.000", "km/h", "18.0", "℃"},
                                                                {T1, "14.400", "km/h", "18.5", "℃"}}
                                    << QStringList{"14.400km/h", "9.000km/h", "11.700km/h"};
        // Two rows in Pa and two in kPa, all the same 250 Pa. This checks that a conversion comes
        // from each row's own unit.
        const QString kq186 = text_book("KQ186 datasheet", {{"Date", "Pressure", "unit"},
                                                            {T0, "250", "Pa"}, {T1, "250", "Pa"},
                                                            {T2, "0.25", "kPa"}, {"12:00:03 2024-01-01", "0.25", "kPa"}});
        // The rows keep their own texts, while the boxes, in the first row's Pa, all read 250.00.
        QTest::newRow("KQ186 as written") << kq186 << "" << Rows{{T0, "250", "Pa"}, {T1, "250", "Pa"},
                                                                 {T2, "0.25", "kPa"},
                                                                 {"12:00:03 2024-01-01", "0.25", "kPa"}}
                                          << QStringList{"250.00Pa", "250.00Pa", "250.00Pa"};
        QTest::newRow("KQ186 Pa") << kq186 << "Pa" << Rows{{T0, "250", "Pa"}, {T1, "250", "Pa"},
                                                           {T2, "250", "Pa"}, {"12:00:03 2024-01-01", "250", "Pa"}}
                                  << QStringList{"250.00Pa", "250.00Pa", "250.00Pa"};
        // Each unit with the window's decimals, cut as the window cuts; the
        // boxes with them too (two at least).
        QTest::newRow("KQ186 bar") << kq186 << "bar" << Rows{{T0, "0.002", "bar"}, {T1, "0.002", "bar"},
                                                             {T2, "0.002", "bar"}, {"12:00:03 2024-01-01", "0.002", "bar"}}
                                   << QStringList{"0.002bar", "0.002bar", "0.002bar"};
        // 250 Pa is about 0.0363 psi, cut to 0.036. 250 Pa in bar, 0.0025, was cut the same way to
        // 0.002.
        QTest::newRow("KQ186 psi") << kq186 << "psi" << Rows{{T0, "0.036", "psi"}, {T1, "0.036", "psi"},
                                                             {T2, "0.036", "psi"}, {"12:00:03 2024-01-01", "0.036", "psi"}}
                                   << QStringList{"0.036psi", "0.036psi", "0.036psi"};
        // The second row is written in fc. Until a radio is clicked each row keeps its own unit.
        const QString kq263 = text_book("KQ263 datasheet", {{"Date", "light value", "unit"},
                                                            {T0, "498.2", "lux"}, {T1, "46.3", "fc"}});
        // 46.30 fc is 498.188 lux.
        QTest::newRow("KQ263 as written") << kq263 << "" << Rows{{T0, "498.20", "lux"}, {T1, "46.30", "fc"}}
                                          << QStringList{"498.20lux", "498.19lux", "498.20lux"};
        // After lux, the fc row reads 498.19, and MIN in the boxes shows that value.
        QTest::newRow("KQ263 lux") << kq263 << "lux" << Rows{{T0, "498.20", "lux"}, {T1, "498.19", "lux"}}
                                   << QStringList{"498.20lux", "498.19lux", "498.20lux"};
        // 498.2 / 10.76 = 46.30, so both rows read 46.30 fc.
        QTest::newRow("KQ263 fc") << kq263 << "fc" << Rows{{T0, "46.30", "fc"}, {T1, "46.30", "fc"}}
                                  << QStringList{"46.30fc", "46.30fc", "46.30fc"};
    }
    void mixed_unit_files()
    {
        QFETCH(QString, path);
        QFETCH(QString, choice);
        QFETCH(Rows, rows);
        QFETCH(QStringList, channel1);
        import_data v(nullptr, path);
        if (!choice.isEmpty()) {
            QRadioButton *r = radio(v, choice);
            QVERIFY(r);
            r->click();
        }
        // The row count is compared first, so a lost or extra row is reported before any
        // row-by-row mismatch.
        QCOMPARE(table_rows(v), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(table_row(v, r), rows[r]);
        QCOMPARE(boxes(v, 1), channel1);
    }

    // Files whose points once fell outside the graph: every point inside
    // both visible axes, a lone point drawn as a dot.
    void every_point_in_view_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("choices");   // radios clicked one after the other
        const QString T3 = QStringLiteral("12:00:03 2024-01-01");
        // A lone point: its graph has no line to draw, and both axes must still open around it.
        QTest::newRow("one row") << "KQ285 datasheet" << Rows{{"Date", "v", "u"}, {T0, "61.2", "dbA"}} << QStringList{};
        QTest::newRow("one record") << "KQ240 datasheet" << Rows{{"num", "CH1", "Unit"}, {"1", "20.5", "℃"}}
                                    << QStringList{"℉"};
        // Three rows in one second give the same key to every point, so the key axis cannot take a
        // span from the keys. The Pa and kPa clicks then redraw the graph in each unit.
        QTest::newRow("same second") << "KQ186 datasheet"
                                     << Rows{{"Date", "p", "u"}, {T0, "250", "Pa"}, {T0, "300", "Pa"}, {T0, "1", "kPa"}}
                                     << QStringList{"Pa", "kPa"};
        // Keys fall row by row, so the key axis must follow the smallest and largest key, not the
        // first and last row.
        QTest::newRow("newest first") << "KQ263 datasheet"
                                      << Rows{{"Date", "l", "u"}, {T3, "40", "lux"}, {T1, "45", "lux"}, {T0, "50", "lux"}}
                                      << QStringList{"fc"};
        // ft/min matches no row. Clicking it and then m/min, ft/min again, ALL and m checks that
        // each switch, including one to an empty graph, lays out the axes anew.
        QTest::newRow("empty mode") << "KQ174 datasheet"
                                    << Rows{{"num", "Value", "Unit"}, {T0, "10.0", "m"}, {T1, "20.0", "m/min"},
                                            {T3, "30.0", "m/min"}}
                                    << QStringList{"ft/min", "m/min", "ft/min", "ALL", "m"};
    }
    void every_point_in_view()
    {
        QFETCH(QString, title);
        QFETCH(Rows, rows);
        QFETCH(QStringList, choices);
        import_data v(nullptr, text_book(title, rows));
        // Runs after opening and after each click. QVERIFY2 inside a lambda returns only from the
        // lambda, so the loop below tests currentTestFailed to stop at the first failing step.
        const auto check = [&](const QString &step) {
            const QCustomPlot *p = plot(v);
            for (int k = 0; k < p->graphCount(); ++k) {
                const QCPGraph *g = p->graph(k);
                const QCPRange x = g->keyAxis()->range(), y = g->valueAxis()->range();
                // No axis wider than a day around rows a few seconds apart.
                QVERIFY2(x.size() < 86400, qPrintable(step));
                for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
                    QVERIFY2(x.contains(it->key),
                             qPrintable(QString("%1: key %2 outside %3..%4").arg(step).arg(it->key).arg(x.lower).arg(x.upper)));
                    QVERIFY2(y.contains(it->value),
                             qPrintable(QString("%1: value %2 outside %3..%4").arg(step).arg(it->value).arg(y.lower).arg(y.upper)));
                }
                // A graph of one point draws no line, so it needs a scatter shape for the point to
                // show at all.
                if (g->dataCount() == 1)
                    QVERIFY2(g->scatterStyle().shape() != QCPScatterStyle::ssNone, qPrintable(step));
            }
        };
        check("opened");
        for (const QString &c : choices) {
            QRadioButton *r = radio(v, c);
            QVERIFY(r);
            r->click();
            check(c);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The unit radios read whole at the screen sizes the program runs on,
    // in both languages.
    void radio_texts_fit_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QSize>("screen");
        QTest::newRow("English 1280x800") << false << QSize(1280, 800);
        QTest::newRow("English 1024x768") << false << QSize(1024, 768);
        QTest::newRow("Chinese 1280x800") << true << QSize(1280, 800);
        QTest::newRow("Chinese 1024x768") << true << QSize(1024, 768);
    }
    void radio_texts_fit()
    {
        QFETCH(bool, chinese);
        QFETCH(QSize, screen);
        // Installed only for the Chinese rows and removed at the end, so its texts do not carry
        // over into later cases.
        QTranslator zh;
        if (chinese) {
            QVERIFY(zh.load(":/res/translator/Chinese.qm"));
            QCoreApplication::installTranslator(&zh);
        }
        for (const char *title : {"KQ174 datasheet", "KQ186 datasheet", "WVT-8 datasheet"}) {
            import_data v(nullptr, text_book(title, {{"Date", "v", "u"}, {T0, "1", "m"}}));
            // The window is made no larger than the screen, with 60 px of the height left over. A
            // window already smaller keeps its own size.
            v.resize(std::min(v.width(), screen.width()), std::min(v.height(), screen.height() - 60));
            v.show();
            QVERIFY(QTest::qWaitForWindowExposed(&v));
            // Each radio must be at least as wide as its own size hint, or part of its text would
            // not show.
            for (QRadioButton *r : v.findChild<QWidget *>("groupBox")->findChildren<QRadioButton *>())
                QVERIFY2(r->width() >= r->sizeHint().width(),
                         qPrintable(QString("%1 \"%2\": %3 of %4 px").arg(title, r->text()).arg(r->width())
                                        .arg(r->sizeHint().width())));
        }
        if (chinese)
            QCoreApplication::removeTranslator(&zh);
    }

    void kq240_rows_in_their_own_units()
    {
        const QString path = book([](workbook::Writer &w) {
            text_rows(w, "KQ240 datasheet", {{"Date", "CH1", "Unit"}, {T0, "20", "℃"}, {T1, "77.0", "℉"}});
        });
        // Opening a file whose rows mix ℃ and ℉ must raise no message box.
        testkit::BoxWatcher boxes_seen;
        import_data v(nullptr, path);
        QCOMPARE(boxes_seen.count(), 0);
        // The first row is in ℃ and the second in ℉, each shown in its own unit. The boxes take
        // the first row's unit: 77.0℉ is 25.0℃, so AVG is (20 + 25) / 2 = 22.5.
        QCOMPARE(table_row(v, 0), (QStringList{T0, "20.0℃", ""}));
        QCOMPARE(table_row(v, 1), (QStringList{T1, "77.0℉", ""}));
        QCOMPARE(boxes(v, 1), (QStringList{"25.0℃", "20.0℃", "22.5℃"}));
        // After ℉, 20℃ becomes 68.0℉, and AVG is (68 + 77) / 2 = 72.5.
        radio(v, "℉")->click();
        QCOMPARE(table_row(v, 0), (QStringList{T0, "68.0℉", ""}));
        QCOMPARE(table_row(v, 1), (QStringList{T1, "77.0℉", ""}));
        QCOMPARE(boxes(v, 1), (QStringList{"77.0℉", "68.0℉", "72.5℉"}));
    }

    void kq174_modes()
    {
        const QString path = text_book("KQ174 datasheet", {{"Date", "Value", "Unit"},
                                                           {T0, "10.0", "m"},
                                                           {T1, "20.0", "m/min"},
                                                           {T2, "70000.0", "ft/min"},
                                                           {"12:00:03 2024-01-01", "30.0", "m/min"}});
        // Counts alarm sounds from here on. Opening and switching modes must raise none.
        testkit::SoundCounter sounds;
        import_data v(nullptr, path);
        // "ALL" lists every row; the graph and the statistics hold one mode,
        // the first row's, and the axis says which.
        QCOMPARE(table_rows(v), 4);
        QCOMPARE(boxes(v, 1), (QStringList{"10.00", "10.00", "10.00"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 1);
        QCOMPARE(plot(v)->yAxis->label(), QStringLiteral("value (m)"));
        // An empty string from check_every_radio is the passing result.
        QCOMPARE(viewer_check::check_every_radio(v), QString());

        radio(v, "ft/min")->click();
        QCOMPARE(boxes(v, 1), (QStringList{"70000.00", "70000.00", "70000.00"}));
        QCOMPARE(sounds.total(), 0);   // 70000 is beyond 65535, but no limit is set
        QCOMPARE(plot(v)->yAxis->label(), QStringLiteral("value"));

        radio(v, "m/min")->click();
        // m/min keeps only its own two rows in the table, unlike ALL. Boxes and graph follow the
        // same two rows: MAX 30, MIN 20, AVG 25.
        QCOMPARE(table_rows(v), 2);
        QCOMPARE(table_row(v, 0), (QStringList{T1, "20.0", "m/min"}));
        QCOMPARE(table_row(v, 1), (QStringList{"12:00:03 2024-01-01", "30.0", "m/min"}));
        QCOMPARE(boxes(v, 1), (QStringList{"30.00", "20.00", "25.00"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 2);
        // The two rows' span, and a fiftieth of it either side.
        QVERIFY(qAbs(plot(v)->xAxis->range().lower - (local_seconds(T1) - 0.04)) < 1e-6);

        // ALL brings all four rows back into the table.
        radio(v, "ALL")->click();
        QCOMPARE(table_rows(v), 4);
    }

    // A file of several weightings: a radio each, the first row's checked;
    // the table keeps every row, the graph and statistics one weighting. A
    // file of one keeps the empty group.
    void kq285_weightings()
    {
        // A single weighting gives no radios at all. The boxes over 55.0 and 60.1 read MAX 60.10,
        // MIN 55.00 and AVG 57.55.
        import_data one(nullptr, text_book("KQ285 datasheet", {{"Date", "Decibels", "weight"},
                                                               {T0, "55.0", "dbC"},
                                                               {T1, "60.1", "dbC"}}));
        QCOMPARE(radios(one), QStringList{});
        QCOMPARE(boxes(one, 1), (QStringList{"60.10", "55.00", "57.55"}));

        import_data v(nullptr, text_book("KQ291 datasheet", {{"Date", "Decibels", "weight"},
                                                             {T0, "55.0", "dbC"},
                                                             {T1, "60.1", "dbA"},
                                                             {T2, "57.5", "dbC"}}));
        // dbC, the first row's weighting, comes first and is checked. The boxes cover the dbC rows
        // 55.0 and 57.5 only, so AVG is 56.25.
        QCOMPARE(radios(v), (QStringList{"dbC*", "dbA"}));
        QCOMPARE(boxes(v, 1), (QStringList{"57.50", "55.00", "56.25"}));
        // dbA holds one row: 60.10 in all three boxes and one graph point, while the table keeps
        // all three rows.
        radio(v, "dbA")->click();
        QCOMPARE(table_rows(v), 3);
        QCOMPARE(boxes(v, 1), (QStringList{"60.10", "60.10", "60.10"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 1);
        QCOMPARE(viewer_check::check_every_radio(v), QString());
    }

    // Axis fitting of the finishers.
    void axes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("first_key");
        QTest::addColumn<double>("last_key");
        // With no rows the value axis opens at -0.6 to 0.6 and the key axis at 0 to 10.
        QTest::newRow("no rows") << "KQ285 datasheet" << QStringList{} << -0.6 << 0.6 << 0.0 << 10.0;
        // Readings 10 to 30 span 20, and a tenth of that, 2, is added each side: 8 to 32.
        QTest::newRow("10 to 30") << "KQ285 datasheet" << QStringList{"10", "30", "20"} << 8.0 << 32.0 << 1.0 << 3.0;
        // For the light meter, a 0.5 span opens as 19.75 to 20.75, a width of 1 centred on 20.25.
        QTest::newRow("narrow") << "KQ263 datasheet" << QStringList{"20.0", "20.5"} << 19.75 << 20.75 << 1.0 << 2.0;
        // For the thermometer, a tenth of the 0.5 span, 0.05, is added each side: 19.95 to 20.55.
        QTest::newRow("KQ240 narrow") << "KQ240 datasheet" << QStringList{"20.0", "20.5"} << 19.95 << 20.55 << 1.0
                                      << 2.0;
    }
    void axes()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, values);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, first_key);
        QFETCH(double, last_key);
        // Each reading in a unit of its instrument.
        const QString unit = title.startsWith("KQ263") ? "lux" : "℃";
        // Keys come from the num column, 1 to n, so first_key and last_key in the data rows are
        // row numbers.
        Rows rows{{"num", "value", "Unit"}};
        for (int i = 0; i < values.size(); ++i)
            rows << QStringList{QString::number(i + 1), values[i], unit};
        import_data v(nullptr, text_book(title, rows));
        const QCPRange y = plot(v)->yAxis->range();
        QVERIFY2(qAbs(y.lower - lower) < 1e-3 && qAbs(y.upper - upper) < 1e-3,
                 qPrintable(QString("%1 .. %2").arg(y.lower).arg(y.upper)));
        // The key axis spans the rows' own keys.
        const double margin = values.size() > 1 ? 0.02 * (last_key - first_key) : 0;
        // With one row or none the margin is 0, so the key axis limits themselves are compared.
        QVERIFY(qAbs(plot(v)->xAxis->range().lower - (first_key - margin)) < 1e-9);
        QVERIFY(qAbs(plot(v)->xAxis->range().upper - (last_key + margin)) < 1e-9);
        // No readings leave every box of channel 1 reading NULL.
        if (values.isEmpty())
            QCOMPARE(boxes(v, 1), (QStringList{"NULL", "NULL", "NULL"}));
    }

    // Workbooks openpyxl wrote (inline strings, numbers as numbers).
    void workbook_from_another_program()
    {
        // A fixed name, written once per run by the script below.
        const QString path = m_dir->file("openpyxl.xlsx");
        run_python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "KQ186 datasheet"
ws.append(["Date", "Pressure", "unit"])
ws.append(["12:00:00 2024-01-01", 1.5, "kPa"])
ws.append(["12:00:01 2024-01-01", "NULL", "kPa"])
ws.append(["12:00:02 2024-01-01", 2.5, "kPa"])
wb.save(sys.argv[1])
)PY"),
                   {path});
        import_data v(nullptr, path);
        QCOMPARE(v.model(), QStringLiteral("KQ186"));
        QCOMPARE(v.value_unit(), QStringLiteral("kPa"));
        QCOMPARE(table_rows(v), 3);
        // The NULL cell stays as text in the table and adds nothing to the statistics.
        QCOMPARE(table_row(v, 1), (QStringList{T1, "NULL", "kPa"}));
        QCOMPARE(boxes(v, 1), (QStringList{"2.50kPa", "1.50kPa", "2.00kPa"}));
        radio(v, "hPa")->click();
        // 2.5 kPa is 25.0 hPa. The NULL row adds no point, so two of the three rows are graphed.
        QCOMPARE(table_row(v, 2), (QStringList{T2, "25.0", "hPa"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 2);
    }

    // Files that are no workbook of ours: a log line says why, the window stays
    // usable and empty, nothing crashes.
    // The anemometer's split real-time layout and a stored page whose
    // date-times are headed "num", as openpyxl writes them (numbers as
    // numbers, inline strings).
    void other_program_layouts()
    {
        const QString rt = m_dir->file("openpyxl_kq278.xlsx");
        const QString stored = m_dir->file("openpyxl_kq174.xlsx");
        run_python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "WVT-8 datasheet"
ws.append(["Date", "speed value", None, "temp value", None])
ws.merge_cells("B2:C2"); ws.merge_cells("D2:E2")
ws.append(["12:00:00 2024-01-01", 9, "km/h", 18.5, "℃"])
ws.append(["12:00:01 2024-01-01", 2.5, "m/s", 18.25, "℃"])
wb.save(sys.argv[1])
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "KQ174 datasheet"
ws.append(["num", "Value", "Unit"])
ws.append(["12:00:00 2024-01-01", 12.5, "m"])
ws.append(["12:00:02 2024-01-01", 1480, "Photo RPM"])
wb.save(sys.argv[2])
)PY"),
                   {rt, stored});
        import_data a(nullptr, rt);
        QCOMPARE(a.model(), QStringLiteral("KQ278"));
        // Merged header cells read as empty captions for the columns they cover.
        QCOMPARE(headers(a), (QStringList{"Date", "speed value", "", "temp value", ""}));
        // The number 9 written as a number shows with the anemometer's three decimals, while 18.5
        // keeps its own.
        QCOMPARE(table_row(a, 0), (QStringList{T0, "9.000", "km/h", "18.5", "℃"}));
        QCOMPARE(table_row(a, 1), (QStringList{T1, "2.500", "m/s", "18.25", "℃"}));
        // m/s converts only the speed pair: 9 km/h is 2.500 m/s, and the temperature stays as
        // written.
        radio(a, "m/s")->click();
        QCOMPARE(table_row(a, 0), (QStringList{T0, "2.500", "m/s", "18.5", "℃"}));
        QCOMPARE(boxes(a, 1), (QStringList{"2.500m/s", "2.500m/s", "2.500m/s"}));

        import_data b(nullptr, stored);
        // Date texts under a 'num' header still make a date column, and the first key is that
        // date.
        QVERIFY(b.date_column());
        QCOMPARE(b.first_time(), local_seconds(T0));
        QCOMPARE(table_row(b, 1), (QStringList{T2, "1480", "Photo RPM"}));
        QCOMPARE(plot(b)->graph(0)->data()->constBegin()->key, double(local_seconds(T0)));
    }

    // Files other programs wrote in the windows' layouts with openpyxl: date
    // cells, unreadable dates, texts that are no readings, rows in no unit
    // the viewer knows. The rows show as written or converted; the graph and
    // the statistics hold the readings of one unit alone, every point in
    // view and the key axis over the readable rows only.
    void other_program_files_data()
    {
        QTest::addColumn<QString>("script");      // fills ws (datetime as D)
        QTest::addColumn<QString>("choice");      // radio clicked first, or none
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("channel1");
        QTest::addColumn<QString>("checked");     // the radio checked on opening; "none"; empty: not checked
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("first_key");    // span of the readable rows' keys
        QTest::addColumn<double>("last_key");
        const QString T3 = QStringLiteral("12:00:03 2024-01-01");
        // Expected key bounds in local seconds, matched only against rows whose date parses.
        const double t0 = local_seconds(T0), t1 = local_seconds(T1), t2 = local_seconds(T2);
        // Date cells hold spreadsheet date values, and the viewer shows them in its own text form
        // as T0 to T2. The boxes over 49.5, 50.5 and 51 read MAX 51.00, MIN 49.50 and AVG 50.33.
        QTest::newRow("date cells, 1900 epoch")
            << "ws['A1'] = 'KQ285 datasheet'\n"
               "ws.append(['Date', 'Decibels', 'weight'])\n"
               "ws.append([D(2024, 1, 1, 12, 0, 0), 49.5, 'dbA'])\n"
               "ws.append([D(2024, 1, 1, 12, 0, 1), 50.5, 'dbA'])\n"
               "ws.append([D(2024, 1, 1, 12, 0, 2), 51, 'dbA'])\n"
            << "" << Rows{{T0, "49.5", "dbA"}, {T1, "50.5", "dbA"}, {T2, "51", "dbA"}}
            << QStringList{"51.00", "49.50", "50.33"} << "" << 3 << t0 << t2;
        // The same date-times under the 1904 epoch. Under ALL the graph holds only the first row's
        // mode, one point, so the key span is t0 to t0.
        QTest::newRow("date cells, 1904 epoch, headed num")
            << "wb.epoch = CALENDAR_MAC_1904\n"
               "ws['A1'] = 'KQ174 datasheet'\n"
               "ws.append(['num', 'Value', 'Unit'])\n"
               "ws.append([D(2024, 1, 1, 12, 0, 0), 12.5, 'm'])\n"
               "ws.append([D(2024, 1, 1, 12, 0, 2), 1480, 'Photo RPM'])\n"
            << "" << Rows{{T0, "12.5", "m"}, {T2, "1480", "Photo RPM"}} << QStringList{"12.50", "12.50", "12.50"}
            << "ALL" << 1 << t0 << t0;
        // Rows whose date gives no key (a text, a 30 February, the year 2200) keep their text and
        // still count in the boxes. MAX is 700, MIN 100, AVG 2130 / 6 = 355. Only T0, T1 and T2
        // get points.
        QTest::newRow("unreadable dates among good ones")
            << "ws['A1'] = 'KQ263 datasheet'\n"
               "ws.append(['Date', 'light value', 'unit'])\n"
               "for row in [['12:00:00 2024-01-01', 100], ['not a date', 500], ['12:00:01 2024-01-01', 110],\n"
               "            ['12:00:00 2024-02-30', 600], ['12:00:02 2024-01-01', 120], ['12:00:00 2200-01-01', 700]]:\n"
               "    ws.append(row + ['lux'])\n"
            << "" << Rows{{T0, "100.00", "lux"}, {"not a date", "500.00", "lux"}, {T1, "110.00", "lux"},
                          {"12:00:00 2024-02-30", "600.00", "lux"}, {T2, "120.00", "lux"},
                          {"12:00:00 2200-01-01", "700.00", "lux"}}
            << QStringList{"700.00lux", "100.00lux", "355.00lux"} << "" << 3 << t0 << t2;
        // Texts that cannot be held as a reading are shown with the prefix 'unreadable: ' and left
        // out. The boxes over 41.5 and 42.5 give 42.50, 41.50 and 42.00 from two points.
        QTest::newRow("texts past a number's range")
            << "ws['A1'] = 'KQ285 datasheet'\n"
               "ws.append(['Date', 'Decibels', 'weight'])\n"
               "for t, v in [('12:00:00', '41.5'), ('12:00:01', '1e400'), ('12:00:02', '42.5'), ('12:00:03', '1E+25')]:\n"
               "    ws.append([t + ' 2024-01-01', v, 'dbA'])\n"
            << "" << Rows{{T0, "41.5", "dbA"}, {T1, "unreadable: 1e400", "dbA"}, {T2, "42.5", "dbA"},
                          {T3, "unreadable: 1E+25", "dbA"}}
            << QStringList{"42.50", "41.50", "42.00"} << "" << 2 << t0 << t2;
        // A date format belongs to the time column: a reading shown
        // through one is still the reading.
        QTest::newRow("reading cell with a date format")
            << "ws['A1'] = 'KQ285 datasheet'\n"
               "ws.append(['Date', 'Decibels', 'weight'])\n"
               "ws.append(['12:00:00 2024-01-01', 41.5, 'dbA'])\n"
               "ws.append(['12:00:01 2024-01-01', 42.5, 'dbA'])\n"
               "ws['B3'].number_format = 'yyyy-mm-dd h:mm:ss'\n"
            << "" << Rows{{T0, "41.5", "dbA"}, {T1, "42.5", "dbA"}} << QStringList{"42.50", "41.50", "42.00"} << ""
            << 2 << t0 << t1;
        // After ℉, the row with no unit stays '25' and is left out: (68.0 + 71.6) / 2 = 69.8 from
        // two points.
        QTest::newRow("empty unit")
            << "ws['A1'] = 'KQ240 datasheet'\n"
               "ws.append(['Date', 'CH1', 'Unit'])\n"
               "ws.append(['12:00:00 2024-01-01', 20, '℃'])\n"
               "ws.append(['12:00:01 2024-01-01', 25, None])\n"
               "ws.append(['12:00:02 2024-01-01', 22, '℃'])\n"
            << "℉" << Rows{{T0, "68.0℉", ""}, {T1, "25", ""}, {T2, "71.6℉", ""}}
            << QStringList{"71.6℉", "68.0℉", "69.8℉"} << "" << 2 << t0 << t2;
        // 'mph' is no unit the anemometer knows, so its row stays as written. 4 m/s becomes 14.400
        // km/h and 6 becomes 21.600, giving AVG 18.000.
        QTest::newRow("unknown unit")
            << "ws['A1'] = 'WVT-8 datasheet'\n"
               "ws.append(['num', 'speed value', 'temp value'])\n"
               "ws.append([1, '4.000m/s', '20.0℃'])\n"
               "ws.append([2, '5.0mph', '21.0℃'])\n"
               "ws.append([3, '6.000m/s', '22.0℃'])\n"
            << "km/h" << Rows{{"1", "14.400km/h", "20.0℃"}, {"2", "5.0mph", "21.0℃"}, {"3", "21.600km/h", "22.0℃"}}
            << QStringList{"21.600km/h", "14.400km/h", "18.000km/h"} << "" << 2 << 1.0 << 3.0;
        // 20 oz/in² is 0.0878… kg/cm², cut to the window's three decimals;
        // the boxes show three too, as the window's do.
        QTest::newRow("C3 unit written with a superscript")
            << "ws['A1'] = 'KQ186 datasheet'\n"
               "ws.append(['Date', 'Pressure', 'unit'])\n"
               "ws.append(['12:00:00 2024-01-01', '1.500', 'kg/cm²'])\n"
               "ws.append(['12:00:01 2024-01-01', '20.00', 'oz/in²'])\n"
               "ws.append(['12:00:02 2024-01-01', '2.000', 'kg/cm²'])\n"
            << "" << Rows{{T0, "1.500", "kg/cm²"}, {T1, "20.00", "oz/in²"}, {T2, "2.000", "kg/cm²"}}
            << QStringList{"2.000kg/cm²", "0.087kg/cm²", "1.196kg/cm²"} << "kg/cm²" << 3 << t0 << t2;
        // An unknown unit in the first row leaves no radio checked. The Pa rows alone fill boxes
        // and graph, so the key span starts at t1.
        QTest::newRow("C3 unit unknown")
            << "ws['A1'] = 'KQ186 datasheet'\n"
               "ws.append(['Date', 'Pressure', 'unit'])\n"
               "ws.append(['12:00:00 2024-01-01', '1.5', 'atm'])\n"
               "ws.append(['12:00:01 2024-01-01', '250', 'Pa'])\n"
               "ws.append(['12:00:02 2024-01-01', '300', 'Pa'])\n"
            << "" << Rows{{T0, "1.5", "atm"}, {T1, "250", "Pa"}, {T2, "300", "Pa"}}
            << QStringList{"300.00Pa", "250.00Pa", "275.00Pa"} << "none" << 2 << t1 << t2;
        // Falling series: their last, lowest readings at the bottom right,
        // where a legend in the frame's corner would cover them; the
        // highest and lowest readings of each axis off its frame line.
        const auto at = [](int s) { return QStringLiteral("12:00:%1 2024-01-01").arg(s, 2, 10, QLatin1Char('0')); };
        // Eleven rows, CH1 falling from 30 to 10 in steps of 2 and each later channel one lower.
        // The boxes read 30.0, 10.0 and 20.0, and the last points sit lowest and rightmost.
        Rows falling;
        for (int i = 0; i < 11; ++i)
            falling << QStringList{at(i), QString("%1.0℃").arg(30 - 2 * i), QString("%1.0℃").arg(29 - 2 * i),
                                   QString("%1.0℃").arg(28 - 2 * i), QString("%1.0℃").arg(27 - 2 * i), ""};
        QTest::newRow("four falling channels")
            << "ws['A1'] = 'KQ240 datasheet'\n"
               "ws.append(['Date', 'CH1', 'CH2', 'CH3', 'CH4', 'Unit'])\n"
               "for i in range(11):\n"
               "    ws.append(['12:00:%02d 2024-01-01' % i] + [30 - 2 * i - c for c in range(4)] + ['℃'])\n"
            << "" << falling << QStringList{"30.0℃", "10.0℃", "20.0℃"} << "" << 11 << t0
            << double(local_seconds(at(10)));
        // Five rows: temperature rising 20 to 24 and humidity falling 60 to 40. Channel 1 gives
        // 24.00, 20.00 and 22.00.
        Rows humid;
        for (int i = 0; i < 5; ++i)
            humid << QStringList{at(i), QString("%1.00").arg(20 + i), "℃", QString("%1.00").arg(60 - 5 * i), "%RH"};
        QTest::newRow("rising temperature, falling humidity")
            << "ws['A1'] = 'WRX-4 datasheet'\n"
               "ws.append(['Date', 'Temperature', '', 'Humidity'])\n"
               "for i in range(5):\n"
               "    ws.append(['12:00:%02d 2024-01-01' % i, 20 + i, '℃', 60 - 5 * i, '%RH'])\n"
            << "" << humid << QStringList{"24.00℃", "20.00℃", "22.00℃"} << "" << 5 << t0
            << double(local_seconds(at(4)));
    }
    void other_program_files()
    {
        QFETCH(QString, script);
        QFETCH(QString, choice);
        QFETCH(Rows, rows);
        QFETCH(QStringList, channel1);
        QFETCH(QString, checked);
        QFETCH(int, points);
        QFETCH(double, first_key);
        QFETCH(double, last_key);
        const QString path = m_dir->file(QStringLiteral("other%1.xlsx").arg(++m_books));
        // The prelude gives the row's script D for datetime and the 1904 epoch constant. The
        // script fills ws, and the save line is appended after it.
        run_python(QStringLiteral("import sys, openpyxl\n"
                                  "from datetime import datetime as D\n"
                                  "from openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
                                  "wb = openpyxl.Workbook(); ws = wb.active\n")
                       + script + QStringLiteral("wb.save(sys.argv[1])\n"),
                   {path});
        import_data v(nullptr, path);
        QVERIFY2(v.read_error().isEmpty(), qPrintable(v.read_error()));
        // 'none' means no radio may be checked at all. Any other non-empty value names the radio
        // that must be checked on opening.
        if (checked == QLatin1String("none"))
            QVERIFY2(!radios(v).join(' ').contains('*'), qPrintable(radios(v).join(' ')));
        else if (!checked.isEmpty())
            QVERIFY2(radios(v).contains(checked + '*'), qPrintable(radios(v).join(' ')));
        if (!choice.isEmpty())
            radio(v, choice)->click();
        QCOMPARE(table_rows(v), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(table_row(v, r), rows[r]);
        QCOMPARE(boxes(v, 1), channel1);
        // Only graph 0's point count is checked. All graphs go through the range loop below.
        QCOMPARE(plot(v)->graph(0)->dataCount(), points);
        // An empty string from check_view is the passing result.
        QCOMPARE(viewer_check::check_view(v), QString());
        for (int k = 0; k < plot(v)->graphCount(); ++k) {
            const QCPGraph *g = plot(v)->graph(k);
            const QCPRange x = g->keyAxis()->range(), y = g->valueAxis()->range();
            for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
                QVERIFY2(x.contains(it->key),
                         qPrintable(QString("key %1 outside %2..%3").arg(it->key).arg(x.lower).arg(x.upper)));
                QVERIFY2(y.contains(it->value),
                         qPrintable(QString("value %1 outside %2..%3").arg(it->value).arg(y.lower).arg(y.upper)));
            }
        }
        // On screen: clear of the frame line and of the legend.
        v.show();
        // point_out_of_sight needs a shown widget, so that the axis rect and the legend have real
        // pixel positions.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const QString hidden = point_out_of_sight(plot(v));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        const QCPGraph *g = plot(v)->graph(0);
        const QCPRange x = g->keyAxis()->range();
        // The readable rows' span and a little room either side, no more.
        const double room = std::max(0.05 * (last_key - first_key), v.date_column() ? 60.0 : 2.0);
        QVERIFY2(x.lower <= first_key && x.upper >= last_key && x.lower >= first_key - room
                     && x.upper <= last_key + room,
                 qPrintable(QString("key axis %1..%2 for rows %3..%4").arg(x.lower, 0, 'f', 1).arg(x.upper, 0, 'f', 1)
                                .arg(first_key, 0, 'f', 1).arg(last_key, 0, 'f', 1)));
    }

    // A file the viewer refuses: it says why; opened through File -> Import
    // Data, the operator is told it could not be read and why, in the
    // program's language, and the empty viewer opens as before.
    // A file the viewer cannot show is told in a warning box, in the
    // program's language, and opens no window.
    void refused_file_is_told_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("choosable");   // the file chooser takes it (a folder it opens instead)
        // Plain text under an xlsx name, a folder under an xlsx name, an unknown title, and a path
        // never created.
        const QString not_zip = m_dir->file("refused.xlsx");
        QFile f(not_zip);
        f.open(QIODevice::WriteOnly);
        f.write("this is plain text, not a workbook");
        f.close();
        const QString folder = m_dir->file("folder.xlsx");
        QDir().mkpath(folder);
        const QString unknown = text_book("Report of March", {{"Date"}, {T0, "1"}});
        QTest::newRow("not a zip") << not_zip << "not a zip archive" << false << true;
        QTest::newRow("not a zip, Chinese") << not_zip << "不是 zip 压缩文件" << true << true;
        QTest::newRow("unknown title") << unknown << "Report of March" << false << true;
        QTest::newRow("unknown title, Chinese") << unknown << "Report of March" << true << true;
        QTest::newRow("folder") << folder << "is a folder" << false << false;
        QTest::newRow("folder, Chinese") << folder << "是文件夹" << true << false;
        // A path that does not exist cannot be chosen, so only the direct refusal text is checked.
        QTest::newRow("missing, Chinese") << m_dir->file("gone.xlsx") << "不存在" << true << false;
    }
    void refused_file_is_told()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(bool, chinese);
        QFETCH(bool, choosable);
        QTranslator zh;
        if (chinese) {
            QVERIFY(zh.load(":/res/translator/Chinese.qm"));
            QCoreApplication::installTranslator(&zh);
        }
        const auto untranslated = [&](const QString &text) {
            // The path and the file's own title are the file's; a cell is
            // named as the workbook names it; "xlsx" and "zip" name formats.
            return chinese ? textcheck::latin_words(text, {path, "Report of March", "A1", "xlsx", "zip"}) : QStringList();
        };
        // The direct viewer is destroyed at the end of this block, before the dialog opens another
        // one, so the top-level check below sees only what the dialog left.
        QString refusal;
        {
            import_data direct(nullptr, path);
            refusal = direct.refusal();
        }
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        QVERIFY2(untranslated(refusal).isEmpty(), qPrintable(refusal));
        if (choosable) {
            testkit::BoxWatcher seen;
            {
                // Checking the dialog's import_table box selects the import. The chooser answers
                // the file dialog that opens, and OK is pressed.
                File_oprate d(nullptr);
                d.findChild<QCheckBox *>("import_table")->setChecked(true);
                tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, path); });
                tools_kit::exec_and_press(d, QDialogButtonBox::Ok);
            }
            QCOMPARE(seen.count(), 1);
            // The box must start with the translated lead line, a newline and the path, and must
            // carry the reason somewhere after.
            const QString said = chinese ? QStringLiteral("无法读取该文件：") : QStringLiteral("The file could not be read:");
            QVERIFY2(seen.last().text.startsWith(said + "\n" + path) && seen.last().text.contains(reason),
                     qPrintable(seen.last().text));
            QVERIFY2(untranslated(seen.last().text).isEmpty(), qPrintable(seen.last().text));
            QCOMPARE(seen.last().icon, QMessageBox::Warning);
            // Nothing else: no empty viewer behind the box.
            QApplication::processEvents();
            // After the box's events are processed, no import_data window may remain at top level.
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY2(!qobject_cast<import_data *>(w), qPrintable(w->objectName()));
        }
        if (chinese)
            QCoreApplication::removeTranslator(&zh);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("read_error");

        const QString not_zip = m_dir->file("not_zip.xlsx");
        QFile f(not_zip);
        f.open(QIODevice::WriteOnly);
        f.write("this is plain text, not a workbook");
        f.close();
        QTest::newRow("not a zip") << not_zip << "not a zip archive" << true;

        const QString no_sheet = m_dir->file("no_sheet.xlsx");
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                  "z.writestr('[Content_Types].xml', '<Types/>')\n"
                                  "z.close()\n"),
                   {no_sheet});
        // A zip holding only a content-types part and no worksheet.
        QTest::newRow("zip without sheet") << no_sheet << "holds no worksheet" << true;

        const QString whole = text_book("KQ285 datasheet", {{"Date", "v", "u"}, {T0, "1", "dbA"}});
        QFile in(whole);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        in.close();
        const QString truncated = m_dir->file("truncated.xlsx");
        QFile out(truncated);
        out.open(QIODevice::WriteOnly);
        // The first half of a good workbook's bytes, a zip cut off midway.
        out.write(bytes.left(bytes.size() / 2));
        out.close();
        QTest::newRow("truncated") << truncated << "workbook not readable" << true;

        // read_error is false: the workbook reads, but its title matches no model.
        QTest::newRow("unknown title") << text_book("Report of March", {{"Date"}, {T0, "1"}})
                                       << "workbook of no known model" << false;
        // An empty sheet has no title, so there is no known model.
        QTest::newRow("empty sheet") << book([](workbook::Writer &) {}) << "workbook of no known model" << false;
        // A title and one cell in the sheet's last column: no view could show it.
        QTest::newRow("cell at XFD20000") << book([](workbook::Writer &w) {
            w.write_string(1, 1, "KQ240 datasheet");
            // Column 16384 is XFD, the last column a sheet allows.
            w.write_string(20000, 16384, "x");
        }) << "workbook not readable" << true;
        // Small archives of endless repeated cells: no export of a window,
        // refused once past what a window could have written.
        QTest::newRow("rows past the sheet's last")
            << endless_book("<row><c><v>1</v></c><c><v>2</v></c></row>", false, 1100000ll * 41)
            << "workbook not readable" << true;
        // The row unit above is 41 characters, so 1100000 × 41 bytes makes 1100000 rows, past the
        // sheet's 1048576. The cell unit here is 22 characters, so 8500000 × 22 bytes makes 8.5
        // million copies of B2 in one row.
        QTest::newRow("one cell written millions of times")
            << endless_book("<c r=\"B2\"><v>1</v></c>", true, 8500000ll * 22)
            << "workbook not readable" << true;
        // Small archives that inflate to hundreds of megabytes of text.
        QTest::newRow("shared strings far past the cells")
            << bomb_book("shared", 100000000) << "lists more than 1026 strings, for 2 cells" << true;
        // 100000000 characters in A2, streamed as 95 full 1 MiB blocks and 385280 more.
        QTest::newRow("one cell of 100 MB")
            << bomb_book("cell", 100000000) << "sheet1.xml holds a text or tag of more than" << true;
        // 2000 characters: past the 1024 in the message, yet a tiny file.
        QTest::newRow("cell of 2,000 characters")
            << bomb_book("cell", 2000) << "cell A2 holds a text longer than 1024 characters" << true;
        QTest::newRow("shared string of 2,000 characters")
            << bomb_book("long string", 2000) << "string 1 is longer than 1024 characters" << true;
    }
    void malformed()
    {
        QFETCH(QString, path);
        QFETCH(QString, log);
        QFETCH(bool, read_error);
        // The capture and the box watcher come first, so messages and boxes raised during
        // construction are seen.
        LogCapture capture;
        testkit::BoxWatcher seen;
        import_data v(nullptr, path);
        // Shown, so saving and printing below run on a visible, empty window.
        v.show();
        QVERIFY2(capture.has(log), qPrintable(capture.lines.join('\n')));
        QCOMPARE(!v.read_error().isEmpty(), read_error);
        QCOMPARE(v.model(), QString());
        QCOMPARE(table_rows(v), 0);
        QCOMPARE(plot(v)->graphCount(), 0);
        // The buttons still work on the empty window.
        const QString saved = m_dir->file(QStringLiteral("empty %1.xlsx").arg(QTest::currentDataTag()));
        tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, saved); });
        v.findChild<QPushButton *>("save_table")->click();
        QVERIFY(window_kit::print_preview_to_pdf([&] { v.findChild<QPushButton *>("print_table")->click(); },
                                                 m_dir->file("empty.pdf")));
        // No box at all: saving and printing an empty table must not warn. The chooser is met
        // once, by the save, since printing goes through the preview.
        QCOMPARE(seen.count(), 0);
        QCOMPARE(chooser.seen(), 1);
    }

    // Values stored as numbers read as the numbers they are, large or small.
    void numeric_cells()
    {
        import_data v(nullptr, book([](workbook::Writer &w) {
            text_rows(w, "KQ263 datasheet", {{"Date", "light value", "unit"}});
            const double values[] = {1000000, 0.000123, 123456.5};
            for (int i = 0; i < 3; ++i) {
                w.write_string(3 + i, 1, QStringList{T0, T1, T2}[i]);
                w.write_number(3 + i, 2, values[i]);
                w.write_string(3 + i, 3, "lux");
            }
        }));
        // 1000000 written as a number shows with two decimals, not in exponent form.
        QCOMPARE(table_row(v, 0), (QStringList{T0, "1000000.00", "lux"}));
        QCOMPARE(table_row(v, 1), (QStringList{T1, "0.000123", "lux"}));
        QCOMPARE(table_row(v, 2), (QStringList{T2, "123456.50", "lux"}));
        // at(1) is the second row's point. The boxes' AVG is (1000000 + 0.000123 + 123456.5) / 3 =
        // 374485.500041, with six decimals as MIN needs.
        QCOMPARE(plot(v)->graph(0)->data()->at(1)->value, 0.000123);
        // The boxes to the finest value's decimals: MIN is that value.
        QCOMPARE(boxes(v, 1),
                 (QStringList{"1000000.000000lux", "0.000123lux", "374485.500041lux"}));
        QCOMPARE(viewer_check::check_every_radio(v), QString());
    }

    // A workbook whose texts are shared strings, as LibreOffice saves one:
    // the viewer reads it whole, the table after the sheet.
    void shared_strings_workbook()
    {
        const QString path = m_dir->file("shared.xlsx");
        // Strings: 0 title, 1 Date, 2 Pressure, 3 unit, 4 kPa, then the times.
        const QStringList times{T0, T1, T2};
        QString xml = QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
                                     "<c r=\"C2\" t=\"s\"><v>3</v></c></row>");
        QString sst = QStringLiteral("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                     "<si><t>KQ186 datasheet</t></si><si><t>Date</t></si><si><t>Pressure</t></si>"
                                     "<si><t>unit</t></si><si><t>kPa</t></si>");
        for (int i = 0; i < times.size(); ++i) {
            // Time row i sits at sheet row i + 3 and names string 5 + i. Its B cell holds a plain
            // number, and its C cell names string 4.
            xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c><c r=\"B%1\"><v>%3</v></c>"
                                  "<c r=\"C%1\" t=\"s\"><v>4</v></c></row>")
                       .arg(i + 3)
                       .arg(5 + i)
                       .arg(QStringList{"1.5", "3.5", "2.5"}[i]);
            sst += QStringLiteral("<si><t>%1</t></si>").arg(times[i]);
        }
        xml += QStringLiteral("</sheetData></worksheet>");
        sst += QStringLiteral("</sst>");
        // sys.argv[2] is the sheet XML and sys.argv[3] the strings XML, each written as one zip
        // entry.
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                  "z.writestr('xl/sharedStrings.xml', sys.argv[3])\n"
                                  "z.writestr('xl/worksheets/sheet1.xml', sys.argv[2])\n"
                                  "z.close()\n"),
                   {path, xml, sst});
        import_data v(nullptr, path);
        QVERIFY2(v.read_error().isEmpty(), qPrintable(v.read_error()));
        QCOMPARE(v.model(), QStringLiteral("KQ186"));
        QCOMPARE(table_rows(v), 3);
        QCOMPARE(table_row(v, 1), (QStringList{T1, "3.50", "kPa"}));   // kPa at the window's two decimals
        QCOMPARE(boxes(v, 1), (QStringList{"3.50kPa", "1.50kPa", "2.50kPa"}));
    }

    // A numeric cell past what a number can hold is unreadable, as "NULL"
    // is: in no box and no graph point.
    void out_of_range_number_is_unreadable()
    {
        const QString path = m_dir->file("out_of_range.xlsx");
        const QStringList values{"1.5", "1e400", "2.5", "-1e400"};
        QString xml = QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>KQ186 datasheet</t></is></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Date</t></is></c>"
                                     "<c r=\"B2\" t=\"inlineStr\"><is><t>Pressure</t></is></c>"
                                     "<c r=\"C2\" t=\"inlineStr\"><is><t>unit</t></is></c></row>");
        // Cells without t hold the text in <v> as a number, so 1e400 reaches the viewer as a
        // numeric cell.
        for (int i = 0; i < values.size(); ++i)
            xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c><c r=\"B%1\"><v>%3</v></c>"
                                  "<c r=\"C%1\" t=\"inlineStr\"><is><t>kPa</t></is></c></row>")
                       .arg(i + 3)
                       .arg(QStringList{T0, T1, T2, "12:00:03 2024-01-01"}[i], values[i]);
        xml += QStringLiteral("</sheetData></worksheet>");
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                  "z.writestr('xl/worksheets/sheet1.xml', sys.argv[2])\n"
                                  "z.close()\n"),
                   {path, xml});
        import_data v(nullptr, path);
        QCOMPARE(v.model(), QStringLiteral("KQ186"));
        QCOMPARE(table_rows(v), 4);
        // ±1e400 lie beyond a double's range, so only 1.5 and 2.5 count: MAX 2.50, MIN 1.50, AVG
        // 2.00, and two points.
        QCOMPARE(boxes(v, 1), (QStringList{"2.50kPa", "1.50kPa", "2.00kPa"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 2);
    }

    // The model windows' files at the viewer's size: every column in view.
    void all_columns_in_view_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("thermometer, four channels")
            << text_book("KQ240 datasheet", {{"Date", "CH1 temperature", "CH2 temperature", "CH3 temperature",
                                              "CH4 temperature", "Unit"},
                                             {T0, "1234.5", "-123.4", "1234.5", "1234.5", "℃"}});
        QTest::newRow("thermo-hygrometer") << text_book("WRX-4 datasheet", {{"Date", "Temperature", "", "Humidity", ""},
                                                                            {T0, "23.5", "℃", "45.0", "%RH"}});
        QTest::newRow("anemometer") << text_book("WVT-8 datasheet", {{"Date", "speed value", "", "temp value", ""},
                                                                     {T0, "3.250", "m/s", "21.5", "℃"}});
        QTest::newRow("thermometer extremes") << text_book("KQ240 datasheet", {{"Date", "CH1", "CH2", "CH3", "CH4", "Unit"},
                                                                               {T0, "-328.0", "2501.6", "NULL", "77.5", "℉"}});
        QTest::newRow("tachometer") << text_book("KQ174 datasheet", {{"Date", "Value", "Unit"},
                                                                     {T0, "99999.9", "Contact RPM"}});
        QTest::newRow("pressure in inH2O") << text_book("KQ186 datasheet", {{"Date", "Value", "Unit"},
                                                                            {T0, "-80.29", "inH2O"}});
        QTest::newRow("anemometer stored in mile/h") << text_book("WVT-8 datasheet", {{"num", "speed", "temp"},
                                                                                      {"1", "67.108mile/h", "21.50℃"}});
        QTest::newRow("light written finer") << text_book("KQ263 datasheet", {{"Date", "light value", "unit"},
                                                                              {T0, "123456.000123", "lux"}});
    }
    void all_columns_in_view()
    {
        QFETCH(QString, path);
        import_data v(nullptr, path);
        // The size every column must fit at, with the window shown so the header gets real widths.
        v.resize(1270, 756);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QTest::qWait(100);   // the view lays out its header and bars after showing
        auto *view = v.findChild<QTableView *>("import_table");
        QHeaderView *header = view->horizontalHeader();
        const int last = header->count() - 1;
        QVERIFY(last > 0);
        // In view, or brought into view by a scroll bar that is shown.
        QScrollBar *bar = view->horizontalScrollBar();
        // If a horizontal bar is shown, scrolling it to the end brings the last section into view.
        if (bar->isVisible())
            bar->setValue(bar->maximum());
        // The right edge of the last column, in viewport coordinates after any scroll.
        const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
        QVERIFY2(right <= view->viewport()->width(),
                 qPrintable(QString("%1 > %2").arg(right).arg(view->viewport()->width())));
        // And no text elided or wrapped: every cell and box whole.
        const QStringList cut = textcheck::check_contents(&v);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        // Rows of one line each, so that as many as the table has room for show.
        const int line = QFontMetrics(view->font()).lineSpacing();
        // Less than two line spacings means each row takes one line.
        QVERIFY2(view->rowHeight(0) < 2 * line, qPrintable(QString("%1 px a row for a line of %2").arg(view->rowHeight(0)).arg(line)));
    }

    // Opening shows the busy cursor while the workbook is read.
    void busy_while_opening()
    {
        const QString path = text_book("KQ285 datasheet", {{"Date", "Decibels", "weight"}, {T0, "49.5", "dbA"}});
        // Static because the handler below is a captureless lambda, the only kind that converts to
        // QtMessageHandler.
        static Qt::CursorShape seen;
        seen = Qt::ArrowCursor;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
            // The cursor is sampled when a message starting with a quoted "model type is logged,
            // as qDebug prints a QString in quotes. If no such message comes while the override
            // cursor is set, seen stays ArrowCursor and the case fails.
            if (msg.startsWith(QLatin1String("\"model type")) && QApplication::overrideCursor())
                seen = QApplication::overrideCursor()->shape();
        });
        {
            // The viewer is destroyed at once, since only its construction is under test.
            import_data v(nullptr, path);
        }
        qInstallMessageHandler(previous);
        QCOMPARE(seen, Qt::WaitCursor);
        // No override cursor may be left set once opening is done.
        QVERIFY(!QApplication::overrideCursor());
    }

    // A row in the sheet's last line costs one row, not a million.
    void cell_in_the_last_row()
    {
        import_data v(nullptr, book([](workbook::Writer &w) {
            text_rows(w, "KQ285 datasheet", {{"Date", "Decibels", "weight"}, {T0, "49.5", "dbA"}});
            // Row 1048576 is the last a sheet allows. The rows between hold nothing and must not
            // become empty table rows.
            w.write_string(1048576, 1, T1);
            w.write_string(1048576, 2, "50.5");
            w.write_string(1048576, 3, "dbA");
        }));
        QCOMPARE(v.read_error(), QString());
        QCOMPARE(table_rows(v), 2);
        QCOMPARE(table_row(v, 1), (QStringList{T1, "50.5", "dbA"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 2);
    }

    // A week of readings at one a second, as a window exports it, opens whole.
    // Under the sanitizers a week outlasts the test's time limit: a day, still
    // past every 16-bit count.
    void week_of_readings_opens()
    {
#ifdef SENSAVO_SANITIZED
        // A day of readings, 86400 rows.
        const int rows = 86400;
#else
        // A week of readings: 7 × 86400 = 604800 rows.
        const int rows = 604800;
#endif
        import_data v(nullptr, book([&](workbook::Writer &w) {
            text_rows(w, "KQ285 datasheet", {{"Date", "Decibels", "weight"}});
            for (int r = 0; r < rows; ++r) {
                // Odd rows carry T1 and even rows T0, with values 40.5 + r % 50. The last row, r =
                // rows - 1, is odd for both counts and has r % 50 = 49, so it reads 89.5.
                w.write_string(3 + r, 1, r % 2 ? T1 : T0);
                w.write_number(3 + r, 2, 40.5 + r % 50);
                w.write_string(3 + r, 3, "dbA");
            }
        }));
        QCOMPARE(v.read_error(), QString());
        QCOMPARE(table_rows(v), rows);
        QCOMPARE(table_row(v, rows - 1), (QStringList{T1, "89.5", "dbA"}));
    }

    // A steady reading: the value axis opens around it, the same for 1,000
    // rows as for 10, whatever the model's fitting rule.
    void constant_series_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("thermometer") << "KQ240 datasheet";
        QTest::newRow("light meter") << "KQ263 datasheet";
        QTest::newRow("sound level") << "KQ285 datasheet";
    }
    void constant_series()
    {
        QFETCH(QString, title);
        QCPRange ranges[2];
        const int counts[2] = {10, 1000};
        for (int k = 0; k < 2; ++k) {
            Rows rows{{"num", "value", "Unit"}};
            for (int i = 0; i < counts[k]; ++i)
                rows << QStringList{QString::number(i + 1), "20.0", title.startsWith("KQ263") ? "lux" : "℃"};
            import_data v(nullptr, text_book(title, rows));
            QCOMPARE(plot(v)->graph(0)->dataCount(), counts[k]);
            ranges[k] = plot(v)->yAxis->range();
            // 20.0 must lie strictly inside the value range for both counts, and the two ranges
            // must then be equal.
            QVERIFY2(ranges[k].lower < 20.0 && ranges[k].upper > 20.0,
                     qPrintable(QString("%1 .. %2").arg(ranges[k].lower).arg(ranges[k].upper)));
        }
        QCOMPARE(ranges[1].lower, ranges[0].lower);
        QCOMPARE(ranges[1].upper, ranges[0].upper);
    }

    // Readings beyond 65535 with no limit ever set: the extremes are the
    // readings and no alarm sounds, once or per row.
    void large_readings_raise_no_alarm()
    {
        Rows rows{{"Date", "Value", "Unit"}};
        // Readings 70000, 71000 and 72000 repeat. Over i = 0..19, i % 3 gives seven 0s, seven 1s
        // and six 2s, so AVG is (20 × 70000 + 7 × 1000 + 6 × 2000) / 20 = 70950.
        for (int i = 0; i < 20; ++i)
            rows << QStringList{QStringLiteral("12:00:%1 2024-01-01").arg(i, 2, 10, QLatin1Char('0')),
                                QString::number(70000 + 1000 * (i % 3)), "Photo RPM"};
        testkit::SoundCounter sounds;
        import_data v(nullptr, text_book("KQ174 datasheet", rows));
        QCOMPARE(boxes(v, 1), (QStringList{"72000.00", "70000.00", "70950.00"}));
        QCOMPARE(sounds.total(), 0);
    }

    // Non-numeric value and key cells show their text and add nothing.
    void cells_without_numbers()
    {
        import_data v(nullptr, text_book("KQ285 datasheet", {{"num", "value", "weight"},
                                                             {"1", "abc", "dbA"},
                                                             {"two", "50", "dbA"},
                                                             {"3", "40", "dbA"}}));
        // 'abc' has no value and 'two' has no key. The boxes come from 50 and 40, the keyless row
        // still counting, and only row 3 has both a key and a value for a point.
        QCOMPARE(table_row(v, 0), (QStringList{"1", "abc", "dbA"}));
        QCOMPARE(table_row(v, 1), (QStringList{"two", "50", "dbA"}));
        QCOMPARE(boxes(v, 1), (QStringList{"50.00", "40.00", "45.00"}));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 1);   // the row without a key has no place on the graph
        // last_time is the last readable key, 3 from the num column.
        QCOMPARE(v.last_time(), 3);
    }

    // A date that does not parse still loads its row, with no place on the
    // graph: the last key is the last readable one.
    void row_with_a_bad_date()
    {
        import_data v(nullptr, text_book("KQ285 datasheet", {{"Date", "v", "u"}, {T0, "1", "dbA"}, {"yesterday", "2", "dbA"}}));
        QCOMPARE(table_row(v, 1), (QStringList{"yesterday", "2", "dbA"}));
        QCOMPARE(v.last_time(), qint32(local_seconds(T0)));
        QCOMPARE(plot(v)->graph(0)->dataCount(), 1);
        // The bad date must not become a key at the top of the 32-bit unsigned range.
        QVERIFY(!plot(v)->xAxis->range().contains(4294967295.0));
    }

    // A workbook that breaks after it was opened: a unit choice keeps the rows.
    // A unit choice converts what was read on opening: a file broken or gone
    // since then changes nothing, and is not read again.
    void unit_switch_reads_no_file()
    {
        const QString path = text_book("KQ263 datasheet", {{"Date", "light value", "unit"}, {T0, "107.6", "lux"}});
        import_data v(nullptr, path);
        // The file is overwritten after opening, so a later radio click can only succeed from what
        // was read on opening.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("gone");
        f.close();
        // Captured after construction, so only messages from the clicks count.
        LogCapture capture;
        radio(v, "fc")->click();
        QVERIFY(!capture.has("workbook not readable"));
        QCOMPARE(table_row(v, 0), (QStringList{T0, "10.00", "fc"}));
        // With the file gone entirely, switching back to lux still gives the reading as first
        // read, 107.60.
        QFile::remove(path);
        radio(v, "lux")->click();
        QCOMPARE(table_row(v, 0), (QStringList{T0, "107.60", "lux"}));
    }

    void saved_table_reads_back()
    {
        import_data v(nullptr, text_book("KQ285 datasheet", {{"Date", "Decibels", "weight"},
                                                             {T0, "49.5", "dbA"},
                                                             {T1, "NULL", "dbA"}}));
        const QString path = m_dir->file("saved");
        tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, path); });
        v.findChild<QPushButton *>("save_table")->click();
        QCOMPARE(chooser.seen(), 1);
        // The chooser's caption is checked as the save button sets it.
        QCOMPARE(chooser.caption(), QStringLiteral("choose file"));
        const QJsonObject d = window_kit::openpyxl_dump(path + ".xlsx");   // suffix added
        const QJsonObject cells = d["cells"].toObject();
        const QStringList refs = {"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"};
        const QStringList want = {"Date", "Decibels", "weight", T0, "49.5", "dbA", T1, "NULL", "dbA"};
        // Exactly nine cells, the header row and two rows with no title row, each stored as a
        // string, NULL included.
        QCOMPARE(cells.keys().size(), refs.size());
        for (int i = 0; i < refs.size(); ++i) {
            QCOMPARE(cells[refs[i]].toObject()["value"].toString(), want[i]);
            QCOMPARE(cells[refs[i]].toObject()["type"].toString(), QStringLiteral("s"));
        }
    }

    void save_failures_warn()
    {
        import_data v(nullptr, text_book("KQ285 datasheet", {{"Date", "v", "u"}, {T0, "1", "dbA"}}));
        testkit::BoxWatcher seen;
        {
            // Cancelling each chooser gives one 'no choose path' box per button.
            tools_kit::ChooserAnswer cancel([](QFileDialog *fd) { fd->reject(); });
            v.findChild<QPushButton *>("save_table")->click();
            v.findChild<QPushButton *>("save_bmp")->click();
        }
        QCOMPARE(seen.count(), 2);
        QCOMPARE(seen.boxes()[0].text, QStringLiteral("no choose path"));
        QCOMPARE(seen.boxes()[1].text, QStringLiteral("no choose path"));
        // A place nobody can write to, root included.
        tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, "/proc/sensavo_table.xlsx"); });
        v.findChild<QPushButton *>("save_table")->click();
        // The failed save raises the third box. wait_for lets it arrive after the click returns.
        QVERIFY(seen.wait_for(3));
        QCOMPARE(seen.last().title, QStringLiteral("warning"));
        QVERIFY(seen.last().text.startsWith("The table could not be saved:"));
    }

    void saved_picture()
    {
        import_data v(nullptr, text_book("KQ285 datasheet", {{"Date", "v", "u"}, {T0, "1", "dbA"}, {T1, "3", "dbA"}}));
        v.resize(1114, 553);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const QString path = m_dir->file("graph");
        tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, path); });
        v.findChild<QPushButton *>("save_bmp")->click();
        QImage picture(path + ".bmp");
        QVERIFY(!picture.isNull());
        // The picture is the size of the plot widget, not of the whole window.
        QCOMPARE(picture.size(), v.findChild<QWidget *>("plotwidget")->size());
    }

    // A picture save that cannot complete warns and keeps the earlier picture.
    void saved_picture_failure_keeps_the_earlier_file_data() { testkit::FaultyFolder::add_rows(); }
    // Data rows come from FaultyFolder::add_rows, and each fault is a different way the write
    // fails.
    void saved_picture_failure_keeps_the_earlier_file()
    {
        QFETCH(int, fault);
        import_data v(nullptr, text_book("KQ285 datasheet", {{"Date", "v", "u"}, {T0, "1", "dbA"}, {T1, "3", "dbA"}}));
        v.resize(1114, 553);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        testkit::FaultyFolder folder;
        const QString path = folder.file("graph.bmp");
        // An earlier picture is put in place first. After the failed save it must still be byte
        // for byte the same.
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault(fault), "graph.bmp", testkit::small_bmp()),
                 qPrintable(folder.how()));
        testkit::BoxWatcher seen;
        tools_kit::ChooserAnswer chooser([&](QFileDialog *fd) { tools_kit::choose(fd, path); });
        v.findChild<QPushButton *>("save_bmp")->click();
        // The chooser asks first whether to replace the earlier file.
        testkit::BoxRecord warning;
        // Keeps the last box titled warning. Boxes with other titles, such as the replace
        // question, are passed over.
        const auto warned = [&] {
            for (const testkit::BoxRecord &b : seen.boxes())
                if (b.title == QLatin1String("warning"))
                    warning = b;
            return !warning.title.isEmpty();
        };
        const bool told = testkit::wait_until(warned);
        QStringList boxes;
        for (const testkit::BoxRecord &b : seen.boxes())
            boxes << b.title + "|" + b.text;
        QVERIFY2(told, qPrintable(folder.how() + ": " + boxes.join(" / ")));
        QVERIFY(warning.text.startsWith("The picture could not be saved:\n" + path));
        // A full disk is told in the system's words.
        QVERIFY2(warning.text.endsWith(folder.system_reason()), qPrintable(warning.text));
        QCOMPARE(testkit::file_bytes(path), testkit::small_bmp());
        // No temporary file may be left beside the picture.
        QCOMPARE(folder.leftovers(), QStringList());
    }

    void printing()
    {
        import_data v(nullptr, text_book("KQ174 datasheet", {{"Date", "Value", "Unit"},
                                                             {T0, "12.5", "m/min"},
                                                             {T1, "13.5", "Photo RPM"}}));
        v.resize(1114, 553);
        v.show();
        const QString table_pdf = m_dir->file("table.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { v.findChild<QPushButton *>("print_table")->click(); },
                                                 table_pdf));
        // The printed table's text must hold the print title and cells from both rows.
        const QString text = window_kit::pdf_text(table_pdf);
        QVERIFY2(text.contains("import datasheet"), qPrintable(text));
        QVERIFY(text.contains("12.5") && text.contains("Photo RPM") && text.contains(T1));
        // Printing the table leaves import_html.html in the program folder.
        QVERIFY(QFile::exists(m_dir->file("import_html.html")));

        const QString picture_pdf = m_dir->file("picture.pdf");
        QVERIFY(window_kit::print_preview_to_pdf([&] { v.findChild<QPushButton *>("print_bmp")->click(); },
                                                 picture_pdf));
        // The printed graph is one image in the PDF.
        QCOMPARE(window_kit::pdf_image_count(picture_pdf), 1);
    }
    // Chinese texts on the form; unit and mode captions stay as the workbooks
    // write them, since loading compares them with the cells.
    void chinese_texts()
    {
        QTranslator zh;
        QVERIFY(zh.load(":/res/translator/Chinese.qm"));
        QCoreApplication::installTranslator(&zh);
        import_data v(nullptr, text_book("KQ174 datasheet", {{"Date", "Value", "Unit"},
                                                             {T0, "12.5", "Contact RPM"},
                                                             {T1, "13.5", "m"}}));
        // The translator is removed right after construction. The form's texts were set then, so
        // they stay translated.
        QCoreApplication::removeTranslator(&zh);
        QCOMPARE(v.findChild<QPushButton *>("print_table")->text(), QStringLiteral("打印表格"));
        QCOMPARE(v.findChild<QGroupBox *>("groupBox_11")->title(), QStringLiteral("最大值"));
        QCOMPARE(radios(v), (QStringList{"m", "m/min", "ft/min", "Contact RPM", "Photo RPM", "全部*"}));
        radio(v, "Contact RPM")->click();
        QCOMPARE(table_rows(v), 1);
        QCOMPARE(table_row(v, 0), (QStringList{T0, "12.5", "Contact RPM"}));
    }
    // The KQ285 window's own export, through a simulated meter, opens again.
    void kq285_window_export_opens()
    {
        const QString path = m_dir->file("kq285_window.xlsx");
        {
            int n = 0;
            // Each call builds words from n, which grows per call, so the two polls give two
            // different readings.
            auto meter = std::make_shared<hidsim::GeneralInstrument>(
                [&n](int) { return hidsim::Words{quint16(0x1000 + n), 0x5F5E, quint16(4950 + 100 * n++), 1, 2512}; },
                nullptr, 0);
            // The window runs at a fixed local date-time.
            rig::WindowOn<KQ285_INTERFACE, hidsim::GeneralInstrument> win(
                "KQ285", meter, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
            win.poll();
            win.poll();
            rig::SaveNames names(path);
            win.w->SAVE_table_Slot();
        }
        import_data v(nullptr, path);
        QCOMPARE(v.model(), QStringLiteral("KQ285"));
        QCOMPARE(v.value_unit(), QStringLiteral("dbC"));
        QVERIFY(v.date_column());
        // The expected keys are 1600000000 and one second later, not the window's set date.
        QCOMPARE(v.first_time(), 1600000000u);
        QCOMPARE(table_rows(v), 2);
        const QString second = QDateTime::fromSecsSinceEpoch(1600000001).toString("hh:mm:ss yyyy-MM-dd");
        // The second reading, 50.50 dbC, with two decimals.
        QCOMPARE(table_row(v, 1), (QStringList{second, "50.50", "dbC"}));
        QCOMPARE(boxes(v, 1), (QStringList{"50.50", "49.50", "50.00"}));
        QVERIFY(plot(v)->xAxis->range().contains(1600000001.0));
    }
};

// QTEST_MAIN makes a QApplication main here, which the widget cases need.
QTEST_MAIN(tst_import_data)
#include "tst_import_data.moc"
