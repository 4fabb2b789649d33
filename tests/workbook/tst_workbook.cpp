/*
 * Tests workbook::Writer and workbook::read_first_sheet by checking their files against another
 * reader and feeding the reader archives built by hand. Files the writer saves are opened by
 * openpyxl through a python3 subprocess, and the k_dump script turns them into JSON for
 * comparison. Python's zipfile builds archives with chosen XML members to probe sheet lookup,
 * markup, numbers and dates. All files go into one temporary directory, and data-driven tests
 * number their files with a static counter so rows never share a path. The save tests check that
 * failures are reported, leave no ".part" file, and leave an earlier file unchanged.
 */
#include "workbook/workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "disk_faults.h"

#include <unistd.h>

// Runs a Python snippet with openpyxl (Debian's interpreter) and returns its stdout.
static QByteArray run_python(const QString &script, const QStringList &args, bool *ok)
{
    // Command-line arguments after the script become sys.argv[1:] inside Python, which is how each
    // script finds its path and inputs.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Python's stderr goes to the test log, so a traceback or missing openpyxl shows up beside the
    // failed check.
    if (!*ok)
        qWarning() << p.readAllStandardError();
    // Stdout is returned even when ok is false; each caller checks ok itself.
    return p.readAllStandardOutput();
}

// openpyxl's view of a workbook: every cell with its value, type and fill, and the merges.
static const char *k_dump = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and c.fill.patternType is None:
            continue
        cells[c.coordinate] = {
            "value": c.value, "type": c.data_type,
            "fill": c.fill.patternType, "rgb": str(c.fill.fgColor.rgb) if c.fill.patternType else None}
print(json.dumps({"cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                  "sheets": len(wb.worksheets)}))
)PY";

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the slot
// of the same name.
class tst_workbook : public QObject
{
    Q_OBJECT
private:
    // Shared by every test and removed with the test object, so tests give their files distinct
    // names inside it.
    QTemporaryDir m_dir;
    // Runs k_dump on a saved workbook and returns openpyxl's view as JSON.
    QJsonObject dump(const QString &path)
    {
        bool ok = false;
        const QByteArray out = run_python(QString::fromLatin1(k_dump), {path}, &ok);
        // A failed script gives an empty object, so later lookups yield null values and the
        // comparisons fail instead of crashing.
        if (!ok)
            return QJsonObject();
        // Output that is not valid JSON also ends up as an empty object.
        return QJsonDocument::fromJson(out).object();
    }

    // Row 1 of a one-row sheet: A1 as `text`, B1 the plain number 7.
    static void first_row_reads(const QString &path, const QString &text)
    {
        // On a failed check the QtTest macros return only from this helper, but the calling test
        // is still marked as failed.
        workbook::Sheet sheet;
        QString error;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        // Rows and columns count from 1, so cell(1, 2) is B1.
        QCOMPARE(sheet.cell(1, 1), text);
        QCOMPARE(sheet.cell(1, 2), QStringLiteral("7"));
    }

private slots:
    // Every test writes into m_dir, so nothing can run without it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Strings, numbers, a solid red fill and merges, as another reader sees them.
    // A merge that keeps the text under it: the merge is there for other
    // readers, and our reader still finds the covered text.
    void merge_can_keep_covered_text()
    {
        workbook::Writer w;
        w.write_string(2, 2, QStringLiteral("speed value"));
        w.write_string(2, 3, QStringLiteral("temp value"));
        w.merge(2, 2, 2, 3, true);
        w.write_string(3, 3, QStringLiteral("m/s"));
        const QString path = m_dir.filePath("kept.xlsx");
        QString error;
        QVERIFY2(w.save(path, &error), qPrintable(error));
        // The merge is stored in the file even though the covered cell keeps its value.
        QCOMPARE(dump(path)["merged"].toArray(), QJsonArray{QStringLiteral("B2:C2")});
        workbook::Sheet sheet;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        // Our reader does not blank out the cells under a merge.
        QCOMPARE(sheet.cell(2, 2), QStringLiteral("speed value"));
        QCOMPARE(sheet.cell(2, 3), QStringLiteral("temp value"));
        QCOMPARE(sheet.cell(3, 3), QStringLiteral("m/s"));
    }

    void written_workbook_reads_in_openpyxl()
    {
        workbook::Writer w;
        w.write_string(1, 1, QStringLiteral("WRX-4 datasheet"));
        w.write_string(2, 1, QStringLiteral("Date"));
        w.write_string(2, 2, QStringLiteral("Temp"));
        w.write_string(2, 3, QStringLiteral("Humi"));   // covered by the merge below: must vanish
        w.merge(2, 2, 2, 3);
        // A colour gives the cell a solid fill, which openpyxl reports as ARGB FFFF0000 below.
        w.write_number(3, 2, 23.5, QColor(Qt::red));
        w.write_string(3, 3, QStringLiteral("℃"), QColor(Qt::red));
        w.write_number(3, 4, -2.25);
        w.write_string(3, 5, QStringLiteral("温度 %RH"));
        w.write_string(3, 6, QString());                 // an empty string is no cell
        w.write_number(4, 1, 1);
        w.write_number(4, 1, 2);                         // a rewrite replaces the cell
        // Rows 6 and 7 have no cells before this merge, and B7 is written into it afterwards.
        w.merge(6, 1, 7, 2);                             // rows without cells of their own
        w.write_string(7, 2, QStringLiteral("covered"));
        w.write_string(8, 1, QStringLiteral("after"));
        w.write_string(1, 3, QStringLiteral("late"));    // written out of row order
        const QString path = m_dir.filePath("own.xlsx");
        QString error;
        QVERIFY2(w.save(path, &error), qPrintable(error));
        // A successful save leaves only the final file, with no ".part" file beside it.
        QVERIFY(!QFile::exists(path + ".part"));

        const QJsonObject d = dump(path);
        QVERIFY(!d.isEmpty());
        const QJsonObject cells = d["cells"].toObject();
        // The writer produces a workbook with a single worksheet.
        QCOMPARE(d["sheets"].toInt(), 1);
        QCOMPARE(cells["A1"].toObject()["value"].toString(), QStringLiteral("WRX-4 datasheet"));
        // openpyxl's data type "s" marks a string cell and "n" a number.
        QCOMPARE(cells["A1"].toObject()["type"].toString(), QStringLiteral("s"));
        QCOMPARE(cells["B2"].toObject()["value"].toString(), QStringLiteral("Temp"));
        QVERIFY(!cells.contains("C2"));
        QCOMPARE(cells["B3"].toObject()["type"].toString(), QStringLiteral("n"));
        QCOMPARE(cells["B3"].toObject()["value"].toDouble(), 23.5);
        QCOMPARE(cells["B3"].toObject()["fill"].toString(), QStringLiteral("solid"));
        QCOMPARE(cells["B3"].toObject()["rgb"].toString(), QStringLiteral("FFFF0000"));
        QCOMPARE(cells["C3"].toObject()["value"].toString(), QStringLiteral("℃"));
        QCOMPARE(cells["C3"].toObject()["rgb"].toString(), QStringLiteral("FFFF0000"));
        QCOMPARE(cells["D3"].toObject()["value"].toDouble(), -2.25);
        QVERIFY(cells["D3"].toObject()["fill"].isNull());
        QCOMPARE(cells["E3"].toObject()["value"].toString(), QStringLiteral("温度 %RH"));
        QVERIFY(!cells.contains("F3"));
        QCOMPARE(cells["A4"].toObject()["value"].toDouble(), 2.0);
        // k_dump sorts the ranges as strings, so "A6:B7" comes before "B2:C2" whatever order the
        // merges were made in.
        QCOMPARE(d["merged"].toArray(), (QJsonArray{QStringLiteral("A6:B7"), QStringLiteral("B2:C2")}));
        // B7 was written after its merge was made and is still dropped, so covered cells are
        // removed when the file is saved.
        QVERIFY(!cells.contains("B7"));
        QCOMPARE(cells["A8"].toObject()["value"].toString(), QStringLiteral("after"));
        QCOMPARE(cells["C1"].toObject()["value"].toString(), QStringLiteral("late"));

        // And our own reader agrees (shared strings, relative sheet target).
        workbook::Sheet sheet;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cell(1, 1), QStringLiteral("WRX-4 datasheet"));
        // The dropped C2 reads back as an empty string.
        QCOMPARE(sheet.cell(2, 3), QString());
        // Numbers come back as short decimal text, so 23.5 reads as "23.5" and the whole number 2
        // reads as "2".
        QCOMPARE(sheet.cell(3, 2), QStringLiteral("23.5"));
        QCOMPARE(sheet.cell(3, 4), QStringLiteral("-2.25"));
        QCOMPARE(sheet.cell(3, 5), QStringLiteral("温度 %RH"));
        QCOMPARE(sheet.cell(4, 1), QStringLiteral("2"));
        // The row count is the highest row number with content, row 8, even though row 5 has no
        // cells.
        QCOMPARE(sheet.row_count(), 8);
        QCOMPARE(sheet.cell(1, 3), QStringLiteral("late"));
    }

    // A workbook openpyxl wrote: inline strings and an absolute sheet target.
    void reads_workbook_written_by_openpyxl()
    {
        const QString path = m_dir.filePath("openpyxl.xlsx");
        bool ok = false;
        // ws.append adds after the last used row, so the three lists become rows 2, 3 and 4.
        run_python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "KQ240 datasheet"
ws.append(["Date", "CH1", "CH2", "Unit"])
ws.append(["12:00:00 2024-01-01", 23.5, "NULL", "℃"])
ws.append(["12:00:01 2024-01-01", 0.1, 1e20, ""])
ws["E4"] = 7
ws["F4"] = 1000000
ws["G4"] = 0.000123
ws["H4"] = 123456.789012
wb.create_sheet("second")["A1"] = "not this one"
wb.save(sys.argv[1])
)PY"), {path}, &ok);
        QVERIFY(ok);
        workbook::Sheet sheet;
        QString error;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cell(1, 1), QStringLiteral("KQ240 datasheet"));
        // row() returns the texts of a row in column order, A to D here.
        QCOMPARE(sheet.row(2), (QStringList{"Date", "CH1", "CH2", "Unit"}));
        // "NULL" stays literal text and the float 23.5 is turned into decimal text.
        QCOMPARE(sheet.row(3), (QStringList{"12:00:00 2024-01-01", "23.5", "NULL", "℃"}));
        QCOMPARE(sheet.cell(4, 2), QStringLiteral("0.1"));
        // Plain decimals every reader of the text takes for the same number.
        QCOMPARE(sheet.cell(4, 3), QStringLiteral("100000000000000000000"));
        QCOMPARE(sheet.cell(4, 5), QStringLiteral("7"));
        QCOMPARE(sheet.cell(4, 6), QStringLiteral("1000000"));
        QCOMPARE(sheet.cell(4, 7), QStringLiteral("0.000123"));
        QCOMPARE(sheet.cell(4, 8), QStringLiteral("123456.789012"));
        // Only the first sheet is read; "not this one" on the second sheet adds nothing, and the
        // row count stops at row 4.
        QCOMPARE(sheet.row_count(), 4);
    }

    // Hand-made archives: sheet targets other writers use, and broken files.
    void reads_or_rejects_archives_data()
    {
        // Each recipe writes members into an open zipfile named z; the test opens and closes it
        // around the recipe.
        QTest::addColumn<QString>("recipe");    // python that fills zipfile z
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("expected");  // A1 text, or a piece of the error

        // The workbook's one sheet points at relationship rId7, not rId1, so the reader has to
        // match the id and not take the first relationship.
        const QString wb = QStringLiteral(
            "z.writestr('xl/workbook.xml', '<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"a\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>')\n");
        // rId1 points at a member no recipe creates, so following it would fail the read.
        const auto rels = [](const QString &target) {
            return QStringLiteral(
                "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Target=\"worksheets/wrong.xml\" Type=\"x/worksheet\"/>"
                "<Relationship Id=\"rId7\" Target=\"%1\" Type=\"x/worksheet\"/></Relationships>')\n").arg(target);
        };
        // A1 is shared string 1 and C1 the number "2.50", which must read back as "2.5".
        const QString sheet_xml = QStringLiteral(
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"C1\"><v>2.50</v></c></row></sheetData></worksheet>");
        // Shared string 1 is rich text: its runs join to "rich text" and the phonetic rPh text "x"
        // is left out.
        const QString shared = QStringLiteral(
            "z.writestr('xl/sharedStrings.xml', '<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<si><t>zero</t></si><si><r><t>rich </t></r><r><t>text</t></r><rPh><t>x</t></rPh></si></sst>')\n");

        // The target is resolved from the xl/ folder, so "../xl/sheets/data.xml" names
        // xl/sheets/data.xml.
        QTest::newRow("relative target with ..") << wb + rels("../xl/sheets/data.xml") + shared
            + QStringLiteral("z.writestr('xl/sheets/data.xml', '%1')\n").arg(sheet_xml) << true << "rich text";
        // A target starting with "/" is taken from the archive root.
        QTest::newRow("absolute target") << wb + rels("/xl/worksheets/s.xml") + shared
            + QStringLiteral("z.writestr('xl/worksheets/s.xml', '%1')\n").arg(sheet_xml) << true << "rich text";
        // With no sharedStrings.xml, index 1 cannot be resolved and the read must fail with an
        // error about the shared string.
        QTest::newRow("missing shared string") << wb + rels("worksheets/s.xml")
            + QStringLiteral("z.writestr('xl/worksheets/s.xml', '%1')\n").arg(sheet_xml) << false << "shared string";
        // An archive with no workbook and no worksheet member.
        QTest::newRow("zip without sheet") << QStringLiteral("z.writestr('readme.txt', 'hello')\n") << false << "no worksheet";
        QTest::newRow("target to a missing member") << wb + rels("worksheets/gone.xml") << false << "no worksheet";
        // The first 120 characters of the sheet stop in the middle of the markup; the error must
        // name the broken member.
        QTest::newRow("truncated sheet xml") << wb + rels("worksheets/s.xml") + shared
            + QStringLiteral("z.writestr('xl/worksheets/s.xml', '%1')\n").arg(sheet_xml.left(120)) << false << "xl/worksheets/s.xml";
        QTest::newRow("truncated workbook xml") << QStringLiteral("z.writestr('xl/workbook.xml', '<workbook><sheets><sheet r:id=')\n")
            << false << "xl/workbook.xml";
        // An empty recipe tells the test to write a CSV text file, which is not a zip archive at
        // all.
        QTest::newRow("not a zip") << QString() << false << "not a zip";
    }
    void reads_or_rejects_archives()
    {
        QFETCH(QString, recipe);
        QFETCH(bool, readable);
        QFETCH(QString, expected);
        // The counter gives each data row its own file, since all rows share m_dir.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("case%1.xlsx").arg(++n));
        if (recipe.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Date,CH1\n12:00,23.5\n");
        } else {
            bool ok = false;
            // The recipe sits between opening and closing the zipfile, so the archive is complete
            // when Python exits.
            run_python(QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n") + recipe
                           + QStringLiteral("z.close()\n"), {path}, &ok);
            QVERIFY(ok);
        }
        workbook::Sheet sheet;
        QString error;
        const bool read = workbook::read_first_sheet(path, &sheet, &error);
        QCOMPARE(read, readable);
        if (readable) {
            QCOMPARE(sheet.cell(1, 1), expected);
            // In readable cases C1 was written as "2.50" and must read back without the trailing
            // zero.
            QCOMPARE(sheet.cell(1, 3), QStringLiteral("2.5"));
            QCOMPARE(sheet.cell(1, 2), QString());
        } else {
            QVERIFY2(error.contains(expected), qPrintable(error));
            // A failed read leaves the sheet empty, with no half-read rows.
            QCOMPARE(sheet.row_count(), 0);
        }
    }

    // Sheet texts as other writers may put them: each reads as the XML says.
    void sheet_markup_data()
    {
        QTest::addColumn<QString>("cells");   // the sheetData's rows
        QTest::addColumn<QString>("a1");
        QTest::addColumn<QString>("b1");
        // Named and numeric character references are decoded. The second cell has no r attribute,
        // so it lands in the next column, B1, and its t="str" value is read as text.
        QTest::newRow("references") << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&lt;b&amp;c&#x4E2D;&#65;&quot;</t></is></c>"
                                       "<c t=\"str\"><v>&gt;&apos;</v></c></row>"
                                    << "a<b&c中A\"" << ">'";
        QTest::newRow("cdata") << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[x<y]]></t></is></c></row>"
                               << "x<y" << "";
        // The comment before the row is skipped. B1's formula is ignored and its stored value 2 is
        // read.
        QTest::newRow("comment, rich text, phonetic")
            << "<!-- a note --><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>rich </t></r><r><t>text</t></r>"
               "<rPh sb=\"0\"><t>x</t></rPh></is></c><c r=\"B1\"><f>1+1</f><v>2</v></c></row>"
            << "rich text" << "2";
        // The carriage return before the line feed is dropped, as XML line-end handling requires.
        QTest::newRow("carriage return") << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb</t></is></c></row>"
                                         << "a\nb" << "";
        // A row without r still counts as row 1. The empty A1 reads as "", and the next cell
        // without r goes to B1.
        QTest::newRow("empty cells and places")
            << "<row><c r=\"A1\"/><c><v>3.50</v></c></row>" << "" << "3.5";
        // Single-quoted attributes and spaces before ">" are accepted, and xml:space="preserve"
        // keeps the padding spaces.
        QTest::newRow("single quotes, spaces") << "<row r='1' ><c r='A1' t='inlineStr' ><is><t xml:space='preserve'> s </t></is></c ></row >"
                                               << " s " << "";
        // "PREFIXED" is a marker that sheet_markup replaces with a whole document that uses an x:
        // namespace prefix.
        QTest::newRow("prefixed names")
            << "PREFIXED" << "p" << "q";
    }
    void sheet_markup()
    {
        QFETCH(QString, cells);
        QFETCH(QString, a1);
        QFETCH(QString, b1);
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("markup%1.xlsx").arg(++n));
        QString xml;
        // Only this case needs its own root element, so it cannot go through the %1 template
        // below.
        if (cells == "PREFIXED")
            xml = QStringLiteral("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c>"
                                 "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>q</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>");
        else
            xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<sheetData>%1</sheetData></worksheet>").arg(cells);
        bool ok = false;
        // The archive holds only xl/worksheets/sheet1.xml, with no workbook or relationships, and
        // the reader must still find that sheet. The XML is passed as an argument and stored as
        // UTF-8.
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                                  "z.writestr(\"xl/worksheets/sheet1.xml\", sys.argv[2].encode())\n"
                                  "z.close()\n"),
                   {path, xml}, &ok);
        QVERIFY(ok);
        workbook::Sheet sheet;
        QString error;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cell(1, 1), a1);
        QCOMPARE(sheet.cell(1, 2), b1);
    }

    // A numeric cell as another writer may put it: plain digits for every
    // finite number, "#NUM!" for what is no finite number.
    void numeric_values_data()
    {
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("text");
        // The spaces around the value are trimmed and the trailing zero removed.
        QTest::newRow("trailing zeros") << " 2.50 " << "2.5";
        // 1E+25 is written out as a 1 followed by 25 zeros.
        QTest::newRow("exponent in range") << "1E+25" << "10000000000000000000000000";
        QTest::newRow("small exponent") << "-1.5e-16" << "-0.00000000000000015";
        // Values outside the double range, in either direction, become "#NUM!" and never an
        // infinity.
        QTest::newRow("past the largest") << "1e400" << "#NUM!";
        QTest::newRow("past the largest, negative") << "-1e400" << "#NUM!";
        // A value too small for a double becomes "#NUM!" rather than 0.
        QTest::newRow("below the smallest") << "1e-400" << "#NUM!";
        QTest::newRow("infinity") << "INF" << "#NUM!";
        // A number must take up the whole value; a leading "12" is not enough.
        QTest::newRow("no number") << "12abc" << "#NUM!";
        // An empty <v></v> reads as an empty cell, not "#NUM!".
        QTest::newRow("empty") << "" << "";
    }
    void numeric_values()
    {
        QFETCH(QString, v);
        QFETCH(QString, text);
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("numeric%1.xlsx").arg(++n));
        bool ok = false;
        // v goes into the XML unescaped, so each row's value is exactly what the reader parses.
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                  "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                  "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\"><v>' + sys.argv[2]"
                                  " + '</v></c><c r=\"B1\"><v>7</v></c></row></sheetData></worksheet>')\n"
                                  "z.close()\n"),
                   {path, v}, &ok);
        QVERIFY(ok);
        // B1's plain 7 also checks that a bad A1 does not affect the cell after it.
        first_row_reads(path, text);
    }

    // A number shown through a date or time format is, in the time column,
    // the date-time it stands for (serial days since the workbook's epoch);
    // other formats, literal text and colours among them, leave it a number.
    // In another column it stays the number (a reading), as written.
    void date_cells_data()
    {
        // A1 and C1 use this format through style index 1, and B1 uses style 0.
        QTest::addColumn<int>("format");     // number format id
        QTest::addColumn<QString>("code");   // its code; empty: built in
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("cell");   // the <c> element's type and value
        QTest::addColumn<QString>("text");
        const QString noon = QStringLiteral("<v>45292.5</v>");   // 2024-01-01 12:00 from 1899-12-30
        // Id 14 is a built-in format, so no numFmts entry is written and the reader must know the
        // id itself.
        QTest::newRow("built-in date") << 14 << "" << false << "<v>45292</v>" << "00:00:00 2024-01-01";
        QTest::newRow("built-in date and time") << 22 << "" << false << noon << "12:00:00 2024-01-01";
        // 45292 - 43830 = 1462 days between the two epochs, so with date1904 both serials name the
        // same noon.
        QTest::newRow("1904 epoch") << 164 << "yyyy-mm-dd h:mm:ss" << true << "<v>43830.5</v>"
                                    << "12:00:00 2024-01-01";
        // Text in quotes inside a date code does not stop it being a date; .75 of a day gives
        // 18:00.
        QTest::newRow("Chinese date") << 165 << "yyyy\"年\"m\"月\"d\"日\" hh:mm" << false << "<v>45292.75</v>"
                                      << "18:00:00 2024-01-01";
        // 0.00000694 of a day is about 0.6 seconds, which rounds up to 12:00:01.
        QTest::newRow("nearest second") << 22 << "" << false << "<v>45292.50000694</v>" << "12:00:01 2024-01-01";
        // Serial 59 is 1900-02-28 and serial 61 is 1900-03-01; serial 60 stands for a 29 February
        // that never existed.
        QTest::newRow("before the false 29 February") << 14 << "" << false << "<v>59</v>" << "00:00:00 1900-02-28";
        QTest::newRow("after the false 29 February") << 14 << "" << false << "<v>61</v>" << "00:00:00 1900-03-01";
        // An elapsed-hours format still counts as a date: 1.5 is day 1 plus half a day.
        QTest::newRow("elapsed hours") << 166 << "[h]:mm:ss" << false << "<v>1.5</v>" << "12:00:00 1900-01-01";
        QTest::newRow("ISO date cell") << 0 << "" << false << "<v>2024-01-01T12:00:00</v>" << "12:00:00 2024-01-01";
        // A serial this large is not turned into a date, and its number is kept as written.
        QTest::newRow("past the calendar") << 14 << "" << false << "<v>3000000</v>" << "3000000";
        QTest::newRow("general") << 0 << "" << false << noon << "45292.5";
        QTest::newRow("unit in quotes") << 167 << "0.0\" m/s\"" << false << noon << "45292.5";
        // Colour tags and a backslash-escaped h do not make a format a date format.
        QTest::newRow("colour and escapes") << 168 << "[Red]0.00\\h;[Blue]-0.00" << false << noon << "45292.5";
    }
    void date_cells()
    {
        QFETCH(int, format);
        QFETCH(QString, code);
        QFETCH(bool, date1904);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("dates%1.xlsx").arg(++n));
        // Only the ISO value contains a 'T', since "<v>" and the digits do not.
        const QString type = cell.contains('T') ? QStringLiteral(" t=\"d\"") : QString();
        bool ok = false;
        // The styles member is named look.xml and is found only through its relationship type.
        // numFmts is written only for custom codes, and cellXfs entry 1 carries the format.
        run_python(QStringLiteral(R"PY(
import sys, zipfile
from xml.sax.saxutils import quoteattr
fmt, code, d1904, cell, t = sys.argv[2:7]
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('xl/workbook.xml', '<workbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
           '<workbookPr date1904="%s"/><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, d1904))
z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="x/worksheet"/>'
           '<Relationship Id="rId2" Target="look.xml" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"/>'
           '</Relationships>')
fmts = '<numFmts count="1"><numFmt numFmtId="%s" formatCode=%s/></numFmts>' % (fmt, quoteattr(code)) if code else ''
z.writestr('xl/look.xml', '<styleSheet %s>%s<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="%s"/></cellXfs>'
           '<cellStyles count="1"><cellStyle name="Normal" xfId="0"/></cellStyles></styleSheet>' % (ns, fmts, fmt))
z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData><row r="1"><c r="A1" s="1"%s>%s</c>'
           '<c r="B1" s="0"><v>7</v></c><c r="C1" s="1"%s>%s</c></row></sheetData></worksheet>'
           % (ns, t, cell, t, cell))
z.close()
)PY"),
                   {path, QString::number(format), code, date1904 ? "1" : "0", cell, type}, &ok);
        QVERIFY(ok);
        first_row_reads(path, text);
        workbook::Sheet sheet;
        // Read again without an error pointer, to look at C1.
        QVERIFY(workbook::read_first_sheet(path, &sheet));
        // mid(3, size - 7) removes "<v>" and "</v>", so "<v>45292.5</v>" gives "45292.5". C1 has
        // the same date style as A1 but keeps the raw value, so only the first column is
        // converted.
        QCOMPARE(sheet.cell(1, 3), cell.mid(3, cell.size() - 7));
    }

    // Far cells, a sheet that claims the whole grid, cells out of order and
    // written twice: the sheet holds what is there, where it is.
    void sparse_sheet_keeps_its_places()
    {
        const QString path = m_dir.filePath("sparse.xlsx");
        bool ok = false;
        // The dimension claims the whole grid, rows come out of order and row 3 appears twice; the
        // reader must go by the cells themselves.
        const QString xml = QStringLiteral(
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<dimension ref=\"A1:XFD1048576\"/><sheetData>"
            "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>b3</t></is></c>"
            "<c r=\"A3\" t=\"inlineStr\"><is><t>a3</t></is></c></row>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>title</t></is></c></row>"
            "<row r=\"20000\"><c r=\"XFD20000\"><v>5</v></c></row>"
            "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>again</t></is></c></row>"
            "<row r=\"1048576\"><c r=\"A1048576\"><v>1000000</v></c></row>"
            "</sheetData></worksheet>");
        run_python(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                                  "z.writestr(\"xl/worksheets/sheet1.xml\", sys.argv[2])\n"
                                  "z.close()\n"),
                   {path, xml}, &ok);
        QVERIFY(ok);
        workbook::Sheet sheet;
        QString error;
        QVERIFY2(workbook::read_first_sheet(path, &sheet, &error), qPrintable(error));
        // rows() lists only the rows that hold cells, in ascending order.
        QCOMPARE(sheet.rows(), (QVector<int>{1, 3, 20000, 1048576}));
        // The counts come from the furthest cells: row 1048576 and column XFD, which is 16384.
        QCOMPARE(sheet.row_count(), 1048576);
        QCOMPARE(sheet.column_count(), 16384);
        QCOMPARE(sheet.cell(1, 1), QStringLiteral("title"));
        // The second row 3 replaces only B3 and keeps A3 from the first.
        QCOMPARE(sheet.row(3), (QStringList{"a3", "again"}));
        QCOMPARE(sheet.cell(20000, 16384), QStringLiteral("5"));
        // A cell inside the range with no content reads as an empty string.
        QCOMPARE(sheet.cell(20000, 16383), QString());
        QCOMPARE(sheet.cell(2, 1), QString());
        QCOMPARE(sheet.cell(1048576, 1), QStringLiteral("1000000"));
    }

    void missing_file_is_an_error()
    {
        workbook::Sheet sheet;
        QString error;
        QVERIFY(!workbook::read_first_sheet(m_dir.filePath("none.xlsx"), &sheet, &error));
        // The error must say the file does not exist rather than fail as a bad archive.
        QVERIFY(error.contains("does not exist"));
    }

    // A workbook that cannot be written says so and leaves nothing behind.
    void save_failure_is_reported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing directory") << m_dir.filePath("no/such/dir/t.xlsx");
        QTest::newRow("read-only directory") << m_dir.filePath("ro/t.xlsx");
        QTest::newRow("a directory") << m_dir.filePath("isdir.xlsx");
        // An empty path must fail the save too.
        QTest::newRow("empty name") << QString();
    }
    void save_failure_is_reported()
    {
        QFETCH(QString, path);
        // Both folders are made for every row; mkpath does nothing when a folder already exists.
        QDir(m_dir.path()).mkpath("ro");
        QDir(m_dir.path()).mkpath("isdir.xlsx");
        // Read and execute only, so creating a file inside "ro" fails for an ordinary user.
        QFile::setPermissions(m_dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        workbook::Writer w;
        w.write_string(1, 1, "x");
        QString error;
        const bool saved = w.save(path, &error);
        // Write permission is restored before any check can return early, so the temporary
        // directory can still be removed.
        QFile::setPermissions(m_dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Root ignores permission bits, so the read-only row is skipped instead of failing when
        // run as root.
        if (saved && path.contains("/ro/") && ::geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path + ".part"));
        // The target must not be a regular file afterwards; for the directory row it stays a
        // directory.
        QVERIFY(!QFileInfo(path).isFile());
    }

    // Rows go out as the writer moves on: a cell for a row long written out
    // cannot land any more, and the save says so instead of dropping it.
    void cell_for_a_row_written_out_fails_the_save()
    {
        workbook::Writer w;
        // Row 1 is written first, so by row 500 the early rows have already been written out.
        for (int r = 1; r <= 500; ++r)
            w.write_number(r, 1, r);
        // Row 480 is near the end and still held back, so its cell can still be added.
        w.write_string(480, 2, "near");   // still held back: lands
        // Row 2 was written out long ago, so this cell cannot be placed and the save must fail
        // naming "row 2, column 2".
        w.write_string(2, 2, "far behind");
        const QString path = m_dir.filePath("late.xlsx");
        QString error;
        QVERIFY(!w.save(path, &error));
        QVERIFY2(error.contains("row 2, column 2"), qPrintable(error));
        // The failed save leaves no file at the target path.
        QVERIFY(!QFile::exists(path));

        workbook::Writer ok;
        for (int r = 1; r <= 500; ++r)
            ok.write_number(r, 1, r);
        ok.write_string(480, 2, "near");
        QVERIFY2(ok.save(path, &error), qPrintable(error));
        const QJsonObject cells = dump(path)["cells"].toObject();
        // 500 cells in column A plus B480 gives 501.
        QCOMPARE(cells.size(), 501);
        QCOMPARE(cells["B480"].toObject()["value"].toString(), QStringLiteral("near"));
        QCOMPARE(cells["A500"].toObject()["value"].toDouble(), 500.0);
    }

    // A save that cannot complete says so and leaves the earlier workbook
    // byte for byte, with no temporary file beside it.
    void save_failure_keeps_the_earlier_file_data() { testkit::FaultyFolder::add_rows(); }
    void save_failure_keeps_the_earlier_file()
    {
        QFETCH(int, fault);
        workbook::Writer earlier;
        earlier.write_string(1, 1, "earlier");
        QVERIFY(earlier.save(m_dir.filePath("earlier.xlsx")));
        // The exact bytes of a good earlier workbook are the baseline that must survive.
        const QByteArray before = testkit::file_bytes(m_dir.filePath("earlier.xlsx"));
        testkit::FaultyFolder folder;
        // make puts t.xlsx with these bytes into a folder that has the chosen fault, and how()
        // describes that fault in messages.
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault(fault), "t.xlsx", before), qPrintable(folder.how()));
        workbook::Writer w;
        // 20000 longer rows make the new workbook much larger than the earlier one.
        for (int r = 1; r <= 20000; ++r)   // more than any space left
            w.write_string(r, 1, QStringLiteral("row %1 of a longer table than the earlier one").arg(r));
        QString error;
        QVERIFY2(!w.save(folder.file("t.xlsx"), &error), qPrintable(folder.how()));
        QVERIFY(!error.isEmpty());
        // After the failed save the file must still hold exactly the earlier bytes.
        QCOMPARE(testkit::file_bytes(folder.file("t.xlsx")), before);
        // No temporary or partial file may remain in the folder.
        QCOMPARE(folder.leftovers(), QStringList());
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_MAIN(tst_workbook)
#include "tst_workbook.moc"
