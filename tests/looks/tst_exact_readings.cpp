// Every model, every unit it offers: a reading that is an exact decimal in
// the unit shown, fed through the real window by its simulated instrument,
// shows exactly that decimal in the table, the statistics, the dials and
// the exported workbook. The expected texts are worked out here in decimal
// integers, never with the code under test.
#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "gauge/gaugespeed.h"
#include "general_instrument.h"
#include "model_kq291.h"
#include "serialsim.h"
#include "testkit.h"
#include "test_clock.h"

#include "sound_rig.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "decimal_expect.h"

#include <cstring>
#include <memory>

using namespace decimal_expect;

namespace {

// A fixed PC time. Open's FixedClock pins the program to it, and its seconds since the epoch open
// every simulated reading as the time words.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9));
// Seconds since the epoch as 32 bits, which time_words splits into two 16-bit words.
const quint32 T0 = quint32(PC_TIME.toSecsSinceEpoch());

hidsim::Words time_words()
{
    // Low half first, then high half; the readings below keep the same word order for their own
    // 32-bit values.
    return {quint16(T0 & 0xFFFF), quint16(T0 >> 16)};
}

// The time words, then `rest`.
hidsim::Words timed(const hidsim::Words &rest)
{
    // Each reading starts with the two time words, and the model's own words follow them.
    hidsim::Words w = time_words();
    w.insert(w.end(), rest.begin(), rest.end());
    return w;
}

// The float's 32 bits go low word first, the way the KQ186 cases send their Pa value. memcpy reads
// the bits without type punning through a pointer.
hidsim::Words float_words(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {quint16(bits & 0xFFFF), quint16(bits >> 16)};
}

// What one case expects: the real-time table's cells after the time
// column, and name=text pairs for statistics fields and dials.
struct Expect
{
    // The texts of row 0's columns from 1 on, in order. Column 0 is the time, so it is skipped.
    QStringList cells;
    // Each field is "name=text"; field_text looks for a QLabel or a QLineEdit of that name.
    QStringList fields;
    // Each dial is "name=text", compared with that GaugeSpeed's value_text().
    QStringList dials;
};

}

// Lets QTest columns and QFETCH carry raw word lists and lists of readings.
Q_DECLARE_METATYPE(hidsim::Words)
Q_DECLARE_METATYPE(QVector<hidsim::Words>)

class tst_exact_readings : public QObject
{
    Q_OBJECT
    testkit::TestClock m_clock{0.1, "UTC"};

    // A window on its instrument, kept for the length of one case.
    struct Open
    {
        testkit::ProgramDir dir;
        testkit::FixedClock clock{PC_TIME};
        std::unique_ptr<serialsim::SerialThermometer> serial;
        std::shared_ptr<hidsim::Instrument> kq291;
        QWidget *w = nullptr;
        // The body deletes the window before the simulated HID devices are reset. After that the
        // members go in reverse order: kq291, serial, the clock, then the program directory. So
        // the window is always gone before its instrument or its folder.
        ~Open()
        {
            delete w;
            hidsim::reset();
        }
        // Looked up by name on each call. Callers dereference it, so every model window must have
        // this table.
        QTableWidget *table() { return w->findChild<QTableWidget *>("RT_table_data"); }
    };

    // Writes an empty config into the program directory and clears any device a previous case
    // plugged. It then plugs `inst` under the model's device spec and only after that creates the
    // window and gives it the spec's path.
    template <class W>
    static void open_hid(Open &o, const char *model, std::shared_ptr<hidsim::Instrument> inst)
    {
        o.dir.write_config({});
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device(model);
        hidsim::plug(spec, inst);
        auto *w = new W;
        w->set_device_path(QString::fromStdString(spec.path));
        w->show();
        o.w = w;
    }

    static void open(Open &o, const QString &model, const hidsim::Words &words)
    {
        // One reading, wrapped so that every poll answers with the same words.
        open(o, model, QVector<hidsim::Words>{words});
    }

    // The n-th answer carries readings[n modulo their count].
    static void open(Open &o, const QString &model, const QVector<hidsim::Words> &readings)
    {
        // Needs at least one reading. Only the KQ291 and KQ240 branches use `words`: the first
        // word becomes the level, or every word becomes a channel.
        const hidsim::Words words = readings.first();
        // Each call makes a fresh instrument. Its first callback answers poll n with readings[n %
        // size], so with two readings polls 0, 1, 2 get a, b, a. Its second callback always
        // answers with no words.
        const auto general = [&] {
            return std::make_shared<hidsim::GeneralInstrument>(
                [readings](int n) { return readings.at(n % readings.size()); },
                [](int) { return hidsim::Words(); }, 0);
        };
        // A model not named here leaves o.w null, which the callers' QVERIFY(o.w) reports.
        if (model == "KQ174")
            open_hid<KQ174_INTERFACE>(o, "KQ174", general());
        else if (model == "KQ186")
            open_hid<KQ186_INTERFACE>(o, "KQ186", general());
        else if (model == "KQ257")
            open_hid<KQ257_INTERFACE>(o, "KQ257", general());
        else if (model == "KQ263")
            open_hid<KQ263_INTERFACE>(o, "KQ263", general());
        else if (model == "KQ278")
            open_hid<KQ278_INTERFACE>(o, "KQ278", general());
        else if (model == "KQ285")
            open_hid<KQ285_INTERFACE>(o, "KQ285", general());
        else if (model == "KQ291") {
            // The KQ291 has its own simulated instrument whose level is set directly. Here it gets
            // the first reading's first word; read_n can change it before each poll.
            auto inst = std::make_shared<hidsim::Kq291Instrument>();
            inst->set_level(words.at(0));
            o.kq291 = inst;
            open_hid<KQ291_INTERFACE>(o, "KQ291", inst);
        } else if (model == "KQ240") {
            // The KQ240 talks to a simulated serial thermometer, not to a HID device.
            o.serial.reset(new serialsim::SerialThermometer);
            QVector<qint16> channels;
            for (quint16 w : words)
                channels << qint16(w);
            o.serial->set_channels(channels);
            auto *w = new KQ240_INTERFACE;
            w->get_KQ240x(QStringLiteral("KQ240"));
            w->set_device_path(o.serial->port_name());
            w->show();
            o.w = w;
        }
    }

    // Two readings, the same: the statistics then show the reading too.
    static bool read_twice(Open &o, const QString &model)
    {
        return read_n(o, model, 2);
    }

    // `count` polls of a HID window, one row each (the KQ291's level is
    // set before each poll from `levels`); the thermometer's first rows.
    static bool read_n(Open &o, const QString &model, int count, const QVector<quint16> &levels = {})
    {
        // The thermometer polls on its own timer once started, so `count` and `levels` play no
        // part here.
        if (model == "KQ240") {
            o.w->findChild<QPushButton *>("start_button")->click();
            // 1000 ms of the test clock, which runs at 0.1 of real time.
            o.w->findChild<frame::ModelFrame *>()->poll_timer()->setInterval(1000);   // a tenth of a real second on the suite's clock
            // Waits for two rows, which matches read_twice.
            const bool ok = testkit::wait_until([&] { return o.table()->rowCount() >= 2; });
            // Pausing stops further rows from arriving while the checks read the table and the
            // statistics.
            o.w->findChild<QPushButton *>("Pause_Button")->click();
            return ok;
        }
        // Each HID poll is one call of the window's poll slot.
        for (int i = 0; i < count; ++i) {
            // With levels {7, 7, 7, 8} and four polls, the KQ291 answers 7, 7, 7 and then 8.
            if (!levels.isEmpty())
                if (auto inst = std::dynamic_pointer_cast<hidsim::Kq291Instrument>(o.kq291))
                    inst->set_level(levels.at(i % levels.size()));
            // Counted before the poll. The wait below needs exactly one new row, so a poll that
            // adds none, or adds two, fails the case.
            const int rows = o.table()->rowCount();
            QMetaObject::invokeMethod(o.w, "get_rt_data_cmd_slot");
            // A poll that gives no row ends the loop at once with false, and the case fails on its
            // QVERIFY.
            if (!testkit::wait_until([&] { return o.table()->rowCount() == rows + 1; }))
                return false;
        }
        return true;
    }

    static QString field_text(QWidget *w, const QString &name)
    {
        // Labels are looked up before line edits.
        if (auto *l = w->findChild<QLabel *>(name))
            return l->text();
        if (auto *e = w->findChild<QLineEdit *>(name))
            return e->text();
        // A missing widget gives a text naming it, so the comparison fails with that name instead
        // of crashing on a null pointer.
        return QStringLiteral("<no %1>").arg(name);
    }

    // The decimal a workbook cell holds: text as written, a number as
    // openpyxl reads it.
    static bool workbook_has(const QJsonArray &row, const QString &cell)
    {
        // The leading number of the expected cell: "25.00℃" gives "25.00". A cell that starts with
        // no number gives an empty string.
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?"));
        const QString value = number.match(cell).captured();
        for (const QJsonValue &v : row) {
            // A text cell matches when it equals the whole expected text or just its number.
            if (v.isString() && (v.toString() == cell || v.toString() == value))
                return true;
            // A numeric cell matches by value, so "10.000" in the table and 10 stored in the
            // workbook agree.
            if (v.isDouble() && v.toDouble() == value.toDouble())
                return true;
        }
        return false;
    }

    // The first row's cells, the fields, the dials and the exported
    // workbook's first reading row.
    static void check_everywhere(Open &o, const QStringList &cells, const QStringList &fields,
                                 const QStringList &dials)
    {
        QTableWidget *t = o.table();
        QStringList shown;
        // Row 0 is the first reading.
        for (int c = 1; c <= cells.size(); ++c)
            shown << rig::text_at(t, 0, c);
        QCOMPARE(shown, cells);

        for (const QString &f : fields) {
            const QString name = f.section('=', 0, 0);
            // The name is compared along with the text, so a failure shows which field differs.
            QCOMPARE(name + "=" + field_text(o.w, name), f);
        }
        for (const QString &d : dials) {
            const QString name = d.section('=', 0, 0);
            auto *g = o.w->findChild<GaugeSpeed *>(name);
            QVERIFY2(g, qPrintable(name));
            QCOMPARE(name + "=" + g->value_text(), d);
        }

        const QString path = o.dir.file("exact.xlsx");
        {
            rig::SaveNames names(path);
            QMetaObject::invokeMethod(o.w, "SAVE_table_Slot");
        }
        const QJsonObject sheet = rig::read_xlsx(path);
        const QJsonArray data = sheet["cells"].toArray().at(2).toArray();   // the first reading's row
        // An empty row means the save wrote nothing where the first reading belongs.
        QVERIFY2(!data.isEmpty(), "no workbook row");
        for (const QString &c : cells)
            QVERIFY2(workbook_has(data, c), qPrintable(c + " not in " + QJsonDocument(data).toJson(QJsonDocument::Compact)));
    }

private slots:
    void exact_reading_everywhere_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<hidsim::Words>("words");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("dials");

        const auto row = [](const QString &name, const QString &model, const QString &radio, const hidsim::Words &w,
                            const Expect &e) {
            // The test row's name, e.g. "KQ186 2500 Pa in kPa", is built by each caller.
            QTest::newRow(qPrintable(name)) << model << radio << w << e.cells << e.fields << e.dials;
        };
        // Both readings are equal, so the maximum, minimum and average all show the same text.
        const auto stats = [](const QString &text, const QString &suffix = QString()) {
            return QStringList{"MAX_T_label=" + text + suffix, "MIN_T_label=" + text + suffix,
                               "AVG_T_label=" + text + suffix};
        };

        // KQ186: Pa times the unit's decimal factor, cut to its decimals;
        // statistics and dial with two, or the unit's three.
        struct P
        {
            const char *unit;
            // The factor that turns Pa into this unit, in decimal.
            const char *factor;   // null: Pa itself
            // The decimals the table shows for this unit.
            int decimals;
            // The unit word the simulated meter sends after the float.
            int code;
            // The reading in Pa, as decimal text. Every value is an integer below 2^24, so the
            // float sent holds it exactly.
            const char *pa;
        };
        const P pressures[] = {
            {"kPa", "0.001", 2, 0, "2500"},        {"kPa", "0.001", 2, 0, "10"},
            {"hPa", "0.01", 1, 1, "10"},           {"hPa", "0.01", 1, 1, "20"},
            {"hPa", "0.01", 1, 1, "30"},           {"hPa", "0.01", 1, 1, "40"},
            {"hPa", "0.01", 1, 1, "60"},           {"Pa", nullptr, 0, 2, "2500"},
            {"mbar", "0.01", 1, 3, "30"},          {"bar", "0.00001", 3, 4, "2500"},
            {"bar", "0.00001", 3, 4, "10000"},     {"psi", "0.0001450377", 3, 5, "10000000"},
            {"oz/in^2", "0.0023206", 2, 6, "50000"}, {"kg/cm^2", "0.0000101972", 3, 7, "2500000"},
            {"inH2O", "0.00401463", 2, 8, "1000000"}, {"inHg", "0.0002953", 2, 9, "100000"},
            {"ftH2O", "0.000334553", 2, 10, "10000000"}, {"mmHg", "0.00750062", 1, 11, "5000000"},
            {"mmH2O", "0.101972", 0, 12, "250000"}, {"cmH2O", "0.0101972", 1, 13, "250000"},
        };
        for (const P &p : pressures) {
            // The product is worked out in decimal, e.g. 10 Pa × 0.001 is 0.010 kPa.
            const Dec value = p.factor ? mul(dec(p.pa), dec(p.factor)) : dec(p.pa);
            // The table cuts to the unit's decimals rather than rounding.
            const QString shown = cut(value, p.decimals);
            hidsim::Words w = time_words();
            for (quint16 x : float_words(float(QByteArray(p.pa).toDouble())))
                w.push_back(x);
            w.push_back(quint16(p.code));
            // Statistics and dial show two decimals, or three for the units whose table has three
            // (bar, psi, kg/cm^2).
            const int boxes = qMax(2, p.decimals);
            Expect e{{shown, p.unit}, stats(rounded(dec(shown), boxes)), {"gunspeed=" + rounded(dec(shown), boxes)}};
            row(QString("KQ186 %1 Pa in %2").arg(p.pa, p.unit), "KQ186", "", w, e);
        }

        // KQ263: hundredths of a lux, all shown; fc is lux ÷ 10.76, cut to hundredths.
        {
            // 12340 hundredths is 123.40 lux, sent as low word, high word and then a zero word.
            const qint64 lux = 12340;
            const Dec v = dec(lux, 2);
            row("KQ263 123.40 lux", "KQ263", "", {quint16(lux & 0xFFFF), quint16(lux >> 16), 0},
                {{rounded(v, 2), "lux"}, stats(rounded(v, 2), "lux"), {"gunspeed=" + rounded(v, 2)}});
            const qint64 raw = 1199956;   // 11999.56 lux: 1115.20 fc
            // Integer division truncates: 119995600 / 1076 is 111520 with a remainder, so 1115.20
            // fc.
            const Dec fc = dec(raw * 100 / 1076, 2);
            row("KQ263 1115.20 fc", "KQ263", "radioButton_2", {quint16(raw & 0xFFFF), quint16(raw >> 16), 0},
                {{rounded(fc, 2), "fc"}, stats(rounded(fc, 2), "fc"), {"gunspeed=" + rounded(fc, 2)}});
        }

        // KQ278: hundredths of m/s times the unit's factor, three decimals;
        // temperature in hundredths of a degree, one decimal.
        struct S
        {
            const char *radio;
            const char *unit;
            const char *factor;
        };
        const S speeds[] = {{"radioButton", "m/s", "1"},        {"radioButton_2", "ft/s", "3.28"},
                            {"radioButton_3", "km/h", "3.6"},   {"radioButton_5", "knots", "1.94"},
                            {"radioButton_4", "mile/h", "2.24"}, {"radioButton_6", "ft/m", "196.85"}};
        for (const S &s : speeds) {
            // e.g. ft/s: 10.00 × 3.28 = 32.8, which the table shows with three decimals.
            const Dec v = mul(dec(1000, 2), dec(s.factor));   // 10.00 m/s
            const Dec t = dec(2500, 2);                        // 25.00 ℃
            hidsim::Words w = time_words();
            // The speed in hundredths and then the temperature in hundredths, after the time
            // words.
            w.push_back(1000);
            w.push_back(2500);
            row(QString("KQ278 10.00 m/s in %1").arg(s.unit), "KQ278", s.radio, w,
                {{rounded(v, 3) + s.unit, rounded(t, 1) + "℃"}, stats(rounded(v, 3), s.unit),
                 {"gunspeed=" + rounded(v, 2), "gunspeed_2=" + rounded(t, 2)}});
        }

        // KQ257: hundredths of ℃ (signed) and of %RH; ℉ = ℃ · 1.8 + 32.
        for (qint64 c : {qint64(2500), qint64(-1000)}) {
            const Dec cel = dec(c, 2);
            const Dec fah = add(mul(cel, dec("1.8")), dec("32"));
            const Dec hum = dec(4520, 2);
            hidsim::Words w = time_words();
            // Two's complement through qint16, so -1000 travels as one 16-bit word.
            w.push_back(quint16(qint16(c)));
            w.push_back(4520);
            for (bool f : {false, true}) {
                const Dec v = f ? fah : cel;
                const QString unit = f ? "℉" : "℃";
                // ℉ for 25.00 ℃ is 77.00 and for -10.00 ℃ is 14.00. Only the humidity's maximum is
                // checked among its fields.
                QStringList fields = stats(rounded(v, 2), unit);
                fields << "MAX_H_label=" + rounded(hum, 2) + "%RH";
                row(QString("KQ257 %1 ℃ in %2").arg(cut(cel, 2), unit), "KQ257", f ? "radioButton_2" : "", w,
                    {{rounded(v, 2) + unit, rounded(hum, 2) + "%RH"}, fields,
                     {"gunspeed=" + rounded(v, 2), "gunspeed_2=" + rounded(hum, 2)}});
            }
        }

        // KQ285: hundredths of a dB and the weighting the meter sends,
        // temperature in hundredths of ℃ on the second dial, ℃ or ℉.
        const char *const weightings[] = {"A", "C", "Z"};
        for (int wt = 0; wt < 3; ++wt)
            for (bool f : {false, true}) {
                const Dec level = dec(5230, 2);
                const Dec cel = dec(2500, 2);
                const Dec temp = f ? add(mul(cel, dec("1.8")), dec("32")) : cel;
                hidsim::Words w = time_words();
                // Words: level in hundredths, weighting index (0 A, 1 C, 2 Z), temperature in
                // hundredths.
                w.push_back(5230);
                w.push_back(quint16(wt));
                w.push_back(2500);
                // The table's caption is written "db" plus the weighting, and the statistics
                // suffix "dB" plus the weighting; both are expected as the window writes them.
                row(QString("KQ285 52.30 dB%1 %2").arg(weightings[wt], f ? "℉" : "℃"), "KQ285",
                    f ? "radioButton_5" : "", w,
                    {{rounded(level, 2), QString("db") + weightings[wt]},
                     stats(rounded(level, 2), QString("dB") + weightings[wt]),
                     {"gunspeed=" + rounded(level, 2), "gunspeed_2=" + rounded(temp, 2)}});
            }

        // KQ291: tenths of a dB, A-weighted.
        {
            // The one word 523 becomes the instrument's level: 52.3, shown with one decimal in the
            // table and two in the statistics and on the dial.
            const Dec level = dec(523, 1);
            row("KQ291 52.3 dBA", "KQ291", "", {523},
                {{rounded(level, 1), "dbA"}, stats(rounded(level, 2), "dBA"), {"gunspeed=" + rounded(level, 2)}});
        }

        // KQ174: tenths in the mode the meter sends, temperature in tenths of ℃.
        const char *const modes[] = {"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};
        for (int mode = 0; mode < 5; ++mode) {
            const qint64 raw = 12345;   // 1234.5
            const Dec v = dec(raw, 1);
            const Dec t = dec(253, 1);
            hidsim::Words w = time_words();
            // Words: the reading in tenths (low, high), 253 tenths of ℃, a zero word, then the
            // mode index into `modes`.
            w.push_back(quint16(raw & 0xFFFF));
            w.push_back(quint16(raw >> 16));
            w.push_back(253);
            w.push_back(0);
            w.push_back(quint16(mode));
            row(QString("KQ174 1234.5 %1").arg(modes[mode]), "KQ174", "", w,
                {{rounded(v, 1), modes[mode]}, stats(rounded(v, 2)),
                 {"gunspeed=" + rounded(v, 2), "gunspeed_2=" + rounded(t, 2)}});
        }

        // KQ240: tenths of ℃ on four channels, one decimal; ℉ = ℃ · 1.8 + 32.
        {
            // 25.3, -10.0, 0.0 and 100.0 ℃. In ℉ these are 77.54, 14, 32 and 212, shown with one
            // decimal (77.5 for the first).
            const qint64 raw[4] = {253, -100, 0, 1000};
            hidsim::Words w;
            for (qint64 r : raw)
                w.push_back(quint16(qint16(r)));
            // The field of each channel that shows its maximum.
            const char *const max_fields[4] = {"lineEdit_9", "lineEdit_10", "lineEdit_11", "lineEdit_12"};
            for (bool f : {false, true}) {
                const QString unit = f ? "℉" : "℃";
                Expect e;
                for (int k = 0; k < 4; ++k) {
                    const Dec cel = dec(raw[k], 1);
                    const Dec v = f ? add(mul(cel, dec("1.8")), dec("32")) : cel;
                    e.cells << rounded(v, 1) + unit;
                    e.fields << QString(max_fields[k]) + "=" + rounded(v, 1) + unit;
                }
                // The KQ240 rows expect no dials.
                row(QString("KQ240 four channels in %1").arg(unit), "KQ240", f ? "radioButton_2" : "", w, e);
            }
        }
    }

    void exact_reading_everywhere()
    {
        QFETCH(QString, model);
        QFETCH(QString, radio);
        QFETCH(hidsim::Words, words);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, dials);

        Open o;
        open(o, model, words);
        QVERIFY(o.w);
        // The unit is chosen before any reading, so the rows are already shown in it.
        if (!radio.isEmpty())
            o.w->findChild<QRadioButton *>(radio)->click();
        QVERIFY(read_twice(o, model));
        check_everywhere(o, cells, fields, dials);
    }

    // Readings that fall on a tie (or an exact boundary) at the decimals
    // shown: rounded half away from zero in decimal, 1.15 shows 1.2 with
    // one decimal, not the 1.1 of its binary neighbour 1.1499999. The
    // statistics' average of such readings too.
    void tie_readings_everywhere_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QVector<hidsim::Words>>("readings");
        QTest::addColumn<QVector<quint16>>("levels");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("dials");

        // Picks the maximum and minimum by their value cut to six decimals, and averages with
        // mean_of. Each is then rounded half away from zero to `decimals`.
        const auto stats = [](const QVector<Dec> &v, const QString &suffix, const QString &prefix = "_T_",
                              int decimals = 2) {
            Dec max = v.first(), min = v.first();
            for (const Dec &d : v) {
                if (dec(cut(d, 6)).m > dec(cut(max, 6)).m)
                    max = d;
                if (dec(cut(d, 6)).m < dec(cut(min, 6)).m)
                    min = d;
            }
            return QStringList{"MAX" + prefix + "label=" + rounded(max, decimals) + suffix,
                               "MIN" + prefix + "label=" + rounded(min, decimals) + suffix,
                               "AVG" + prefix + "label=" + rounded(mean_of(v), decimals) + suffix};
        };
        const auto fahrenheit = [](Dec c) { return add(mul(c, dec("1.8")), dec("32")); };

        // KQ278: 0.01 and 0.02 m/s (average 0.015), 1.15 ℃ (one decimal);
        // 0.25 m/s is 0.485 knots.
        {
            // Speeds of 1 and 2 hundredths of m/s, each with 1.15 ℃.
            const hidsim::Words a = timed({1, 115}), b = timed({2, 115});
            const QVector<Dec> v = {dec(1, 2), dec(2, 2)};
            QTest::newRow("KQ278 0.015 m/s, 1.15 ℃")
                << "KQ278" << "" << QVector<hidsim::Words>{a, b} << QVector<quint16>()
                << QStringList{rounded(v[0], 3) + "m/s", rounded(dec(115, 2), 1) + "℃"} << stats(v, "m/s", "_T_", 3)
                << QStringList{"gunspeed=" + rounded(v[1], 2), "gunspeed_2=" + rounded(dec(115, 2), 2)};
            const hidsim::Words k = timed({25, 2500});
            // 0.25 × 1.94 is exactly 0.485 in decimal. The dial's two decimals round it up to
            // 0.49.
            const Dec knots = mul(dec(25, 2), dec("1.94"));
            // A single reading answers both polls, so the maximum, minimum and average are equal.
            QTest::newRow("KQ278 0.485 knots")
                << "KQ278" << "radioButton_5" << QVector<hidsim::Words>{k} << QVector<quint16>()
                << QStringList{rounded(knots, 3) + "knots", "25.0℃"} << stats({knots, knots}, "knots", "_T_", 3)
                << QStringList{"gunspeed=" + rounded(knots, 2)};
        }

        // KQ285: 52.35 and 52.36 dBA (every hundredth in the table too).
        {
            // Weighting word 0, so dBA. The average 52.355 rounds to 52.36.
            const hidsim::Words a = timed({5235, 0, 2500}), b = timed({5236, 0, 2500});
            const QVector<Dec> v = {dec(5235, 2), dec(5236, 2)};
            QTest::newRow("KQ285 52.35 dBA") << "KQ285" << "" << QVector<hidsim::Words>{a, b} << QVector<quint16>()
                                             << QStringList{rounded(v[0], 2), "dbA"} << stats(v, "dBA")
                                             << QStringList{"gunspeed=" + rounded(v[1], 2)};
        }

        // KQ257: 0.02 and 0.03 ℃ (average 0.025 ℃, 32.045 ℉), 45.20 and
        // 45.21 %RH (average 45.205).
        for (bool f : {false, true}) {
            const hidsim::Words a = timed({2, 4520}), b = timed({3, 4521});
            QVector<Dec> t = {dec(2, 2), dec(3, 2)};
            if (f)
                t = {fahrenheit(t[0]), fahrenheit(t[1])};
            const QString unit = f ? "℉" : "℃";
            // The "_H_" prefix names the humidity fields. Their average 45.205 shows 45.21.
            QStringList fields = stats(t, unit) + stats({dec(4520, 2), dec(4521, 2)}, "%RH", "_H_");
            QTest::newRow(qPrintable("KQ257 0.025 ℃ in " + unit))
                << "KQ257" << (f ? "radioButton_2" : "") << QVector<hidsim::Words>{a, b} << QVector<quint16>()
                << QStringList{rounded(t[0], 2) + unit, "45.20%RH"} << fields
                << QStringList{"gunspeed=" + rounded(t[1], 2)};
        }

        // KQ263: 0.01 and 0.02 lux, average 0.015.
        {
            const QVector<Dec> v = {dec(1, 2), dec(2, 2)};
            // Low word, high word and a zero word, as in the exact KQ263 case.
            QTest::newRow("KQ263 0.015 lux") << "KQ263" << "" << QVector<hidsim::Words>{{1, 0, 0}, {2, 0, 0}}
                                             << QVector<quint16>() << QStringList{rounded(v[0], 2), "lux"}
                                             << stats(v, "lux") << QStringList();
        }

        // KQ186: 1,400 and 1,600 Pa in bar, average 0.015 bar, with the
        // unit's three decimals.
        {
            hidsim::Words a = timed(float_words(1400.0f)), b = timed(float_words(1600.0f));
            // Unit word 4 is bar, the same as in the pressures table.
            a.push_back(4);
            b.push_back(4);
            // 1400 and 1600 Pa × 0.00001, worked out directly.
            const QVector<Dec> v = {dec("0.014"), dec("0.016")};
            QTest::newRow("KQ186 0.015 bar") << "KQ186" << "" << QVector<hidsim::Words>{a, b} << QVector<quint16>()
                                             << QStringList{cut(v[0], 3), "bar"} << stats(v, "", "_T_", 3)
                                             << QStringList();
        }

        // KQ291: 0.7, 0.7, 0.7 and 0.8 dBA: average 0.725.
        {
            const QVector<Dec> v = {dec(7, 1), dec(7, 1), dec(7, 1), dec(8, 1)};
            // Only the starting level is given here; the levels column drives the four polls, (3 ×
            // 0.7 + 0.8) / 4 = 0.725, shown as 0.73.
            QTest::newRow("KQ291 0.725 dBA") << "KQ291" << "" << QVector<hidsim::Words>{{7}}
                                             << QVector<quint16>{7, 7, 7, 8} << QStringList{"0.7", "dbA"}
                                             << stats(v, "dBA") << QStringList();
        }

        // KQ174: 0.7, 0.7, 0.7 and 1.0 m: average 0.775.
        {
            auto reading = [](qint32 tenths) {
                // Each reading is its tenths, 25.3 ℃ and two zero words; the last zero picks mode
                // "m".
                return timed({quint16(quint32(tenths) & 0xFFFF), quint16(quint32(tenths) >> 16), 253, 0, 0});
            };
            const QVector<Dec> v = {dec(7, 1), dec(7, 1), dec(7, 1), dec(10, 1)};
            // (3 × 0.7 + 1.0) / 4 = 0.775, shown as 0.78. The table's first row is the first 0.7.
            QTest::newRow("KQ174 0.775 m") << "KQ174" << "" << QVector<hidsim::Words>{reading(7), reading(7), reading(7), reading(10)}
                                          << QVector<quint16>() << QStringList{"0.7", "m"} << stats(v, "")
                                          << QStringList();
        }
    }

    void tie_readings_everywhere()
    {
        QFETCH(QString, model);
        QFETCH(QString, radio);
        QFETCH(QVector<hidsim::Words>, readings);
        QFETCH(QVector<quint16>, levels);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, dials);

        Open o;
        open(o, model, readings);
        QVERIFY(o.w);
        if (!radio.isEmpty())
            o.w->findChild<QRadioButton *>(radio)->click();
        // At least two polls, and one for each reading or level given: four for the KQ291 and
        // KQ174 cases.
        QVERIFY(read_n(o, model, qMax(2, qMax(readings.size(), levels.size())), levels));
        check_everywhere(o, cells, fields, dials);
    }
};

QTEST_MAIN(tst_exact_readings)
#include "tst_exact_readings.moc"
