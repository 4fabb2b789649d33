// Every unit or mode control of every model window, clicked while polling
// and clicked back after Pause: the table, the dial, the boxes, the graph
// and the exported workbook all show the readings in the unit (or of the
// mode) shown, as worked out here in decimal arithmetic. Then the dials at
// and past their scales' ends: the text is the reading.

#include "sound_rig.h"
#include "window_kit.h"
#include "usb_help/answer_match.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "gauge/gaugespeed.h"
#include "general_instrument.h"
#include "model_kq291.h"
#include "decimal_expect.h"
#include "instrument_words.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <qcustomplot.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The fixed wall-clock time the windows read through testkit::FixedClock, so anything they stamp
// with the PC's time is the same on every run.
const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 8 * 3600);
// Base of the instrument's own time words: the answer to poll n carries T0 + n, so each reading
// gets a new time.
const quint32 T0 = 1700000000u;

using Words = hidsim::Words;
using namespace decimal_expect;

using namespace instrument_words;

// A decimal reading as a whole count of 10^-scale units, from its digits `m` and its places `s`:
// "3.05" with scale 2 gives 305, and "1497.8" with scale 1 gives 14978.
qint64 whole(Dec reading, int scale) { return qint64(reading.m * ten(scale - reading.s)); }

// ---------------------------------------------------------------- models

// What a model shows for a reading in the instrument's terms (`reading`,
// taken in the instrument's `mode`: a unit code, a weighting, a mode), with
// the window showing `shown` (the index of the control clicked).
struct Model
{
    // Looked up by model() and given to hidsim::model_device to pick the simulated device.
    const char *name = "";
    // Makes a new window; Open and dial_ends own it through a unique_ptr.
    std::function<QMainWindow *()> open;
    // Points the window at the simulated device's path.
    std::function<void(QMainWindow *, const QString &)> connect;
    QStringList radios;   // control index -> radio name
    // The instrument takes the choice (command 4) and answers in it; else
    // the window converts on its own.
    bool instrument_follows = false;
    // The control picks what is measured: graph and boxes hold the
    // readings of the mode shown. Else it picks a unit everything converts to.
    bool modes = false;
    // A click empties the table, graph and boxes, so the stages after a click expect no rows.
    bool clears_on_click = false;
    // A unit click writes the rows before in the new unit too.
    bool rows_follow_unit = false;
    // The real-time answer the simulated instrument gives at time `time` for `reading` while in
    // `mode`.
    std::function<Words(quint32 time, Dec reading, int mode)> words;
    // The value in the unit shown (before the table's rounding or cut).
    std::function<Dec(Dec reading, int mode, int shown)> value;
    // The text expected in column 1 for a value already in unit `shown`.
    std::function<QString(Dec value, int shown)> cell;          // column 1
    std::function<QString(Dec reading, int mode, int shown)> unit_cell;   // column 2
    // Text after the max, min and average numbers; empty where the boxes carry no unit.
    std::function<QString(int shown)> box_unit;
    // Used only together with dial_value.
    int dial_decimals = 2;
    // The dial's value where it is not the row's (none: the row's, with the boxes' decimals).
    std::function<Dec(Dec reading, int shown)> dial_value;
    // Places of the max, min and average boxes, and of the dial when dial_value is unset.
    std::function<int(int shown)> box_decimals = [](int) { return 2; };
    std::function<QString(int shown)> axis_label;   // none: the label is not a unit
    // A limit (upper) and whether a reading passes it (in the limit's unit).
    double upper = 0;
    std::function<void(QMainWindow *, double upper)> set_upper;
    // Whether column 1 of a row must be red; when empty, the colour is not checked.
    std::function<bool(Dec reading, int mode)> above;
};

// Fills `open` and `connect` for window class W, which needs set_device_path.
template <class W>
void windowed(Model &m)
{
    m.open = [] { return new W; };
    m.connect = [](QMainWindow *w, const QString &p) { static_cast<W *>(w)->set_device_path(p); };
}

// A unit of the pressure window, with its factor from Pa kept as a decimal string so the product
// stays exact.
struct Kq186Unit
{
    const char *name;
    const char *factor;
    int decimals;
};
// Indexed by control index, which is also the unit code the instrument sends. Example: 1234.5 Pa
// in kPa is 1.2345, cut to 2 places: 1.23.
const Kq186Unit KQ186_UNITS[] = {{"kPa", "0.001", 2},       {"hPa", "0.01", 1},        {"Pa", "1", 0},
                                 {"mbar", "0.01", 1},       {"bar", "0.00001", 3},     {"psi", "0.0001450377", 3},
                                 {"oz/in^2", "0.0023206", 2}, {"kg/cm^2", "0.0000101972", 3}, {"inH2O", "0.00401463", 2},
                                 {"inHg", "0.0002953", 2},  {"ftH2O", "0.000334553", 2}, {"mmHg", "0.00750062", 1},
                                 {"mmH2O", "0.101972", 0},  {"cmH2O", "0.0101972", 1}};

// A unit of the anemometer window and its factor from m/s.
struct Kq278Unit
{
    const char *name;
    const char *factor;
};
// In the order of the radio buttons below.
const Kq278Unit KQ278_UNITS[] = {{"m/s", "1"},     {"ft/s", "3.28"},  {"km/h", "3.6"},
                                 {"knots", "1.94"}, {"mile/h", "2.24"}, {"ft/m", "196.85"}};

// Column 2 text for each mode code the instrument sends; mode 1 shows "m/min".
const char *const KQ174_UNITS[] = {"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};

// Builds the model table in a function-local static on the first call and returns a reference into
// it; the vector is never appended to after that, so the references stay valid.
const Model &model(const QString &name)
{
    static QVector<Model> models;
    if (models.isEmpty()) {
        {
            Model m;
            m.name = "KQ186";
            windowed<KQ186_INTERFACE>(m);
            // Control i-1 is "radioButton" for i = 1 and "radioButton_i" after that: control 13 is
            // "radioButton_14".
            for (int i = 1; i <= 14; ++i)
                m.radios << (i == 1 ? QString("radioButton") : QString("radioButton_%1").arg(i));
            m.instrument_follows = true;
            // Time words, then the reading in Pa as a float, then the unit code the instrument is
            // set to.
            m.words = [](quint32 t, Dec pa, int unit) {
                return joined(joined(time_words(t), float_words(float(as_double(pa)))), {quint16(unit)});
            };
            // The reading's own unit, cut to its decimals.
            m.value = [](Dec pa, int, int unit) {
                const Kq186Unit &u = KQ186_UNITS[unit];
                return dec(cut(mul(pa, dec(u.factor)), u.decimals));
            };
            m.rows_follow_unit = true;
            m.cell = [](Dec v, int) { return text_of(v.m, v.s); };
            m.unit_cell = [](Dec, int, int unit) { return QString(KQ186_UNITS[unit].name); };
            m.box_unit = [](int) { return QString(); };
            // At least two places: Pa (0 decimals) shows 2 in the boxes, bar shows 3.
            m.box_decimals = [](int u) { return qMax(2, KQ186_UNITS[u].decimals); };
            m.upper = 1000;   // Pa, as the menu's page says
            m.set_upper = [](QMainWindow *w, double up) { static_cast<KQ186_INTERFACE *>(w)->set_limit_slot(float(up), -1000); };
            // Red only strictly above 1000 Pa: 1234.5 and 2100.75 are red, 267.25 is not.
            m.above = [](Dec pa, int) { return less(dec("1000"), pa); };
            models << m;
        }
        {
            Model m;
            m.name = "KQ263";
            windowed<KQ263_INTERFACE>(m);
            m.radios = QStringList{"radioButton", "radioButton_2"};
            // No time words: the reading in hundredths as long words, then one more word.
            m.words = [](quint32, Dec lux, int) { return joined(long_words(whole(lux, 2)), {0x1234}); };
            // fc: hundredths of a lux ÷ 10.76, cut to hundredths.
            m.value = [](Dec lux, int, int shown) {
                const qint64 h = whole(lux, 2);
                return dec(shown == 1 ? h * 100 / 1076 : h, 2);
            };
            m.rows_follow_unit = true;
            m.cell = [](Dec v, int) { return rounded(v, 2); };   // the hundredths the boxes are worked from
            m.unit_cell = [](Dec, int, int shown) { return QString(shown == 1 ? "fc" : "lux"); };
            m.box_unit = [](int shown) { return QString(shown == 1 ? "fc" : "lux"); };
            m.axis_label = [](int shown) { return QString(shown == 1 ? "fc" : "lux"); };
            m.upper = 100;   // lux, as the menu's page says
            m.set_upper = [](QMainWindow *w, double up) { static_cast<KQ263_INTERFACE *>(w)->set_limit_slot(float(up), -1000); };
            m.above = [](Dec lux, int) { return less(dec("100"), lux); };
            models << m;
        }
        {
            Model m;
            m.name = "KQ278";
            windowed<KQ278_INTERFACE>(m);
            // The names are not in numeric order: control 3 is radioButton_5 and control 4 is
            // radioButton_4, so that indices match KQ278_UNITS.
            m.radios = QStringList{"radioButton", "radioButton_2", "radioButton_3", "radioButton_5", "radioButton_4",
                                   "radioButton_6"};
            m.clears_on_click = true;
            // Time, the speed in hundredths of m/s as one word, then a fixed second word that the
            // window shows as the "21.5℃" of column 2.
            m.words = [](quint32 t, Dec ms, int) { return joined(time_words(t), {quint16(whole(ms, 2)), 2150}); };
            // The row's value, to the thousandth: graph and boxes hold it too.
            m.value = [](Dec ms, int, int shown) { return dec(rounded(mul(ms, dec(KQ278_UNITS[shown].factor)), 3)); };
            m.cell = [](Dec v, int shown) { return rounded(v, 3) + KQ278_UNITS[shown].name; };
            m.box_decimals = [](int) { return 3; };
            // The dial rounds the reading itself to the hundredth.
            m.dial_value = [](Dec ms, int shown) { return mul(ms, dec(KQ278_UNITS[shown].factor)); };
            m.unit_cell = [](Dec, int, int) { return QStringLiteral("21.5℃"); };
            m.box_unit = [](int shown) { return QString(KQ278_UNITS[shown].name); };
            models << m;
        }
        {
            Model m;
            m.name = "KQ285";
            windowed<KQ285_INTERFACE>(m);
            m.radios = QStringList{"radioButton", "radioButton_2", "radioButton_3"};
            m.instrument_follows = true;
            m.modes = true;
            // Time, the level in hundredths of a dB, the weighting index the instrument is in,
            // then one more word.
            m.words = [](quint32 t, Dec db, int w) {
                return joined(time_words(t), {quint16(whole(db, 2)), quint16(w), 2450});
            };
            // The control picks a weighting, not a unit: the value is the reading itself.
            m.value = [](Dec db, int, int) { return db; };
            m.cell = [](Dec v, int) { return rounded(v, 2); };   // the hundredths the boxes are worked from
            // Column 2 is "db" plus A, C or Z for weighting 0, 1 or 2, while the boxes expect
            // "dB".
            m.unit_cell = [](Dec, int w, int) { return QString("db") + "ACZ"[w]; };
            m.box_unit = [](int w) { return QString("dB") + "ACZ"[w]; };
            m.upper = 60;
            m.set_upper = [](QMainWindow *w, double up) { static_cast<KQ285_INTERFACE *>(w)->set_limit_slot(float(up), 0); };
            m.above = [](Dec db, int) { return less(dec("60"), db); };
            models << m;
        }
        {
            Model m;
            m.name = "KQ174";
            windowed<KQ174_INTERFACE>(m);
            m.radios = QStringList{"radioButton", "radioButton_2", "radioButton_3", "radioButton_4", "radioButton_5"};
            m.instrument_follows = true;
            m.modes = true;
            // Time, the reading in tenths as long words, a fixed long 250, then the mode code.
            m.words = [](quint32 t, Dec v, int mode) {
                return joined(joined(joined(time_words(t), long_words(whole(v, 1))), long_words(250)), {quint16(mode)});
            };
            m.value = [](Dec v, int, int) { return v; };
            m.cell = [](Dec v, int) { return rounded(v, 1); };
            m.unit_cell = [](Dec, int mode, int) { return QString(KQ174_UNITS[mode]); };
            m.box_unit = [](int) { return QString(); };
            // Its alarms are counted per mode, never coloured below 65535.
            m.above = [](Dec, int) { return false; };
            models << m;
        }
        {
            Model m;
            m.name = "KQ257";
            windowed<KQ257_INTERFACE>(m);
            m.radios = QStringList{"radioButton", "radioButton_2"};
            // Hundredths of a degree as a signed 16-bit word: -3.25 becomes -325, sent as 65211.
            m.words = [](quint32 t, Dec c, int) { return joined(time_words(t), {quint16(qint16(whole(c, 2))), 4500}); };
            // Fahrenheit as C × 1.8 + 32, exactly: 25.05 gives 77.09, -3.25 gives 26.15.
            m.value = [](Dec c, int, int shown) { return shown == 1 ? add(mul(c, dec("1.8")), dec(32, 0)) : c; };
            m.rows_follow_unit = true;
            m.cell = [](Dec v, int shown) { return rounded(v, 2) + (shown == 1 ? "℉" : "℃"); };
            m.unit_cell = [](Dec, int, int) { return QStringLiteral("45.00%RH"); };
            m.box_unit = [](int shown) { return QString(shown == 1 ? "℉" : "℃"); };
            models << m;
        }
    }
    for (const Model &m : models)
        if (name == QLatin1String(m.name))
            return m;
    // qFatal ends the process; the return only satisfies the return type.
    qFatal("no model %s", qPrintable(name));
    return models.first();
}

// A reading the instrument sent, and what the window was showing then.
struct Sent
{
    // In the instrument's terms, before any conversion.
    Dec reading;
    int mode;          // the instrument's
    int shown;         // the window's control when the row went in
};

// The instrument's state, set by the test as the instrument would after a command 4.
struct Instrument
{
    // Readings sent in turn: poll n answers script[n % size]; it must be filled before the first
    // poll.
    std::vector<Dec> script;
    // The unit or mode code the instrument answers in; Open::click sets it once the window has
    // sent command 4.
    int mode = 0;
    // Polls made so far; also the offset of the answer's time from T0.
    int n = 0;
};

// One model window wired to a simulated instrument for one test row, undone in the destructor.
struct Open
{
    // Members are built in declaration order, so the program folder and the clock exist before the
    // window opens in the constructor body.
    testkit::ProgramDir dir;
    testkit::FixedClock clock{PC_TIME};
    const Model &m;
    // Shared with the instrument's answer function so the test can change the script and mode
    // while it answers.
    std::shared_ptr<Instrument> state = std::make_shared<Instrument>();
    std::shared_ptr<hidsim::GeneralInstrument> inst;
    std::unique_ptr<QMainWindow> w;

    Open(const Model &model, int start_mode) : m(model)
    {
        // Clears devices left plugged from an earlier row before this one is plugged.
        hidsim::reset();
        state->mode = start_mode;
        auto s = state;
        // A pointer into model()'s static table, which outlives the instrument.
        const Model *mm = &m;
        inst = std::make_shared<hidsim::GeneralInstrument>(
            [s, mm](int) {
                const Dec r = s->script.at(size_t(s->n) % s->script.size());
                return mm->words(T0 + quint32(s->n), r, s->mode);
            },
            nullptr, 0);
        const hidsim::DeviceSpec spec = hidsim::model_device(m.name);
        hidsim::plug(spec, inst);
        w.reset(m.open());
        w->resize(1200, 760);
        m.connect(w.get(), QString::fromStdString(spec.path));
        w->show();
    }
    // Closes the window while the simulated device still exists, then unplugs everything.
    ~Open()
    {
        w.reset();
        hidsim::reset();
    }
    // Finds a child by object name; null if there is none.
    template <class T> T *get(const QString &name) { return w->findChild<T *>(name); }
    QTableWidget *table() { return get<QTableWidget>("RT_table_data"); }
    GaugeSpeed *dial() { return get<GaugeSpeed>("gunspeed"); }
    QString label(const char *n) { return get<QLabel>(n)->text(); }
    QCPGraph *graph() { return get<QCustomPlot>("RT_plot")->graph(0); }

    // Asks for one reading and waits up to 4 s for exactly one new row; false on timeout.
    bool poll()
    {
        const int rows = table()->rowCount();
        QMetaObject::invokeMethod(w.get(), "get_rt_data_cmd_slot");
        const bool ok = testkit::wait_until([&] { return table()->rowCount() == rows + 1; }, 4000);
        // Counted after the wait, because the answer function read n while answering, and counted
        // even on timeout, so the next poll takes the next script entry.
        ++state->n;
        return ok;
    }
    bool click(int control)
    {
        // Command-4 messages received before the click, so one more can be told apart.
        const size_t sent = inst->received(4).size();
        get<QRadioButton>(m.radios[control])->click();
        // Windows that convert by themselves send nothing, so there is nothing to wait for.
        if (!m.instrument_follows)
            return true;
        if (!testkit::wait_until([&] { return inst->received(4).size() == sent + 1; }, 3000))
            return false;
        // Control index and instrument mode code are the same number.
        state->mode = control;   // the instrument switches
        return true;
    }
};

}

// Drives each model window through unit and mode clicks and through dial-end readings, comparing
// every view with values worked out in decimal.
class tst_unit_controls : public QObject
{
    Q_OBJECT

    // What the window must show, worked out from what was sent.
    void check(Open &win, const QVector<Sent> &sent, int shown, const Sent &dial_reading, const QString &when)
    {
        const Model &m = win.m;
        const QString at = QStringLiteral("%1 %2: ").arg(m.name, when);
        QTableWidget *t = win.table();

        // Table: every row as it went in (or in the unit shown).
        QCOMPARE(t->rowCount(), sent.size());
        for (int r = 0; r < sent.size(); ++r) {
            const Sent &s = sent[r];
            // Rows keep the unit they went in with, unless the model rewrites old rows in the unit
            // now shown.
            const int in = m.rows_follow_unit ? shown : s.shown;
            const Dec v = m.value(s.reading, s.mode, in);
            // Prefixing `at` makes a failed compare name the model and the stage.
            QCOMPARE(at + rig::text_at(t, r, 1), at + m.cell(v, in));
            QCOMPARE(at + rig::text_at(t, r, 2), at + m.unit_cell(s.reading, s.mode, in));
            if (m.above)
                QCOMPARE(window_kit::cell_red(t, r, 1), m.above(s.reading, s.mode));
        }

        // Dial: the reading in the unit written beside it.
        const int dial_in = m.modes ? dial_reading.shown : shown;
        // For mode models the dial stays in the reading's own mode; else it follows the control.
        const Dec dv = m.dial_value ? m.dial_value(dial_reading.reading, dial_in)
                                    : m.value(dial_reading.reading, dial_reading.mode, dial_in);
        const int dd = m.dial_value ? m.dial_decimals : m.box_decimals(dial_in);
        QCOMPARE(at + win.dial()->value_text(), at + rounded(dv, dd));
        // The needle must sit at the value the text shows: "18.24", not 18.2368.
        const double needle = as_double(dec(rounded(dv, dd)));
        // Relative tolerance of 1e-5, absolute 1e-5 near zero.
        QVERIFY2(qAbs(win.dial()->value() - needle) < 1e-5 * qMax(1.0, qAbs(needle)), qPrintable(at));

        // The readings graph and boxes hold: of the mode shown, in the unit shown.
        QVector<Dec> values;
        // Mode models keep only the rows taken in the mode shown; unit models keep every row,
        // converted.
        for (const Sent &s : sent)
            if (!m.modes || s.mode == shown)
                values << m.value(s.reading, s.mode, shown);
        QCPGraph *g = win.graph();
        QCOMPARE(g->dataCount(), values.size());
        const QCPRange keys = g->keyAxis()->range(), vals = g->valueAxis()->range();
        for (int i = 0; i < values.size(); ++i) {
            const double want = as_double(values[i]);
            const double got = g->data()->at(i)->value;
            QVERIFY2(qAbs(got - want) <= 1e-5 * qMax(1.0, qAbs(want)),
                     qPrintable(at + QString("point %1 is %2, not %3").arg(i).arg(got).arg(want)));
            // Each point must lie inside both axes' ranges, so the view shows it.
            QVERIFY2(keys.contains(g->data()->at(i)->key) && vals.contains(got), qPrintable(at + "point out of view"));
        }
        if (m.axis_label)
            QCOMPARE(at + g->valueAxis()->label(), at + m.axis_label(shown));

        const int bd = m.box_decimals(shown);
        // No values: the max box must be empty, since `at` plus nothing equals `at`.
        if (values.isEmpty()) {
            QCOMPARE(at + win.label("MAX_T_label"), at);
        } else {
            // Max and min compared exactly in decimal: for 455.00, 449.00 and 46.34 lux they are
            // 455.00 and 46.34.
            Dec hi = values[0], lo = values[0];
            for (const Dec &v : values) {
                if (less(hi, v))
                    hi = v;
                if (less(v, lo))
                    lo = v;
            }
            const QString unit = m.box_unit(shown);
            QCOMPARE(at + win.label("MAX_T_label"), at + rounded(hi, bd) + unit);
            QCOMPARE(at + win.label("MIN_T_label"), at + rounded(lo, bd) + unit);
            QCOMPARE(at + win.label("AVG_T_label"), at + mean_rounded(values, bd) + unit);
        }

        // The workbook holds the table as shown.
        const QString file = win.dir.file(QStringLiteral("rt_%1.xlsx").arg(when.section(' ', 0, 0)));
        {
            // Kept only for the save call; the block ends it before the file is read.
            rig::SaveNames names(file);
            QMetaObject::invokeMethod(win.w.get(), "SAVE_table_Slot");
        }
        const QJsonObject sheet = rig::read_xlsx(file);
        const QJsonArray rows = sheet["cells"].toArray();
        // Two rows precede the data rows in the sheet.
        QCOMPARE(rows.size(), 2 + sent.size());
        for (int r = 0; r < sent.size(); ++r) {
            QString row_text;
            for (const QJsonValue &c : rows.at(2 + r).toArray())
                row_text += c.toVariant().toString() + "|";
            // As text, or as the number with its unit in the next cell.
            const QString cell = rig::text_at(t, r, 1);
            // Splits number from unit at the first character that is not a digit, '-' or '.':
            // "18.237ft/s" splits at 6, into "18.237" and "ft/s".
            const int split = cell.indexOf(QRegularExpression("[^-0-9.]"));
            // A cell with no unit (split -1) or one starting with text skips this form.
            bool found = split > 0 && row_text.contains(cell.left(split) + "|" + cell.mid(split) + "|");
            for (const QJsonValue &c : rows.at(2 + r).toArray()) {
                const QString text = c.toVariant().toString();
                // QString::left(-1) returns the whole string, so a plain-number cell is compared
                // whole with a numeric workbook cell.
                found = found || text == cell
                        || (c.isDouble() && qAbs(c.toDouble() - cell.left(split).toDouble()) < 1e-9);
            }
            QVERIFY2(found, qPrintable(at + "workbook row " + row_text + " lacks " + cell));
        }
    }

private slots:
    // The links' waits (the silence that ends an upload) at a tenth of the program's.
    void initTestCase()
    {
        answer_match::set_time_scale(0.1);
        // C library local time follows UTC for the run; tzset makes the running process take up
        // the new TZ.
        qputenv("TZ", "UTC");
        tzset();
    }
    // Puts the link waits back to the program's own.
    void cleanupTestCase() { answer_match::set_time_scale(1.0); }

    void every_control_data()
    {
        QTest::addColumn<QString>("model");
        // Control index the instrument or window starts in, and the one clicked.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("readings");
        const QStringList pa = {"1234.5", "267.25", "2100.75"};
        // KQ186 control 2 is Pa, control 0 kPa.
        QTest::newRow("KQ186 Pa to kPa") << "KQ186" << 2 << 0 << pa;
        QTest::newRow("KQ186 kPa to bar") << "KQ186" << 0 << 4 << pa;
        QTest::newRow("KQ186 Pa to psi") << "KQ186" << 2 << 5 << pa;
        QTest::newRow("KQ186 kPa to mmH2O") << "KQ186" << 0 << 12 << pa;
        const QStringList lux = {"455.00", "449.00", "46.34"};
        QTest::newRow("KQ263 lux to fc") << "KQ263" << 0 << 1 << lux;
        const QStringList ms = {"5.56", "3.05", "12.34"};
        // m/s to each of the other five anemometer units.
        for (int u = 1; u < 6; ++u)
            QTest::newRow(qPrintable(QString("KQ278 m/s to %1").arg(KQ278_UNITS[u].name))) << "KQ278" << 0 << u << ms;
        const QStringList db = {"55.35", "62.10", "48.00"};
        QTest::newRow("KQ285 A to C") << "KQ285" << 0 << 1 << db;
        QTest::newRow("KQ285 A to Z") << "KQ285" << 0 << 2 << db;
        const QStringList rpm = {"1497.8", "293.1", "12.5"};
        // From mode 0 to each of modes 1 to 4.
        for (int mode = 1; mode < 5; ++mode)
            QTest::newRow(qPrintable(QString("KQ174 m to %1").arg(KQ174_UNITS[mode]))) << "KQ174" << 0 << mode << rpm;
        const QStringList c = {"25.05", "-3.25", "30.00"};
        QTest::newRow("KQ257 C to F") << "KQ257" << 0 << 1 << c;
    }
    // Four stages: two polls in `from`, a click to `to`, one poll in `to`, then Pause and a click
    // back; each stage checks every view.
    void every_control()
    {
        QFETCH(QString, model);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, readings);
        const Model &m = ::model(model);
        testkit::SoundCounter sounds;
        rig::Boxes boxes;
        // The instrument starts in `from`, as if set there before the window opened.
        Open win(m, from);
        for (const QString &r : readings)
            win.state->script.push_back(dec(r));
        if (m.set_upper)
            m.set_upper(win.w.get(), m.upper);
        // Polling, at a pace that leaves the readings to the test.
        QMetaObject::invokeMethod(win.w.get(), "set_stamp_slot", Q_ARG(int, 3600));
        win.get<QPushButton>("start_button")->click();
        // The control shows the start state first (a window-only unit is clicked).
        if (!m.instrument_follows && from != 0)
            QVERIFY(win.click(from));

        QVector<Sent> sent;
        // Takes the reading the next answer will carry before polling, since poll advances n;
        // QVERIFY here only leaves the lambda, so the test checks currentTestFailed after each
        // stage.
        auto poll = [&](int shown) {
            const Dec r = win.state->script.at(size_t(win.state->n) % win.state->script.size());
            const int mode = win.state->mode;
            QVERIFY(win.poll());
            sent << Sent{r, mode, m.instrument_follows ? mode : shown};
        };
        // These two polls send script[0] and script[1].
        poll(from);
        poll(from);
        check(win, sent, from, sent.last(), "before");
        // Later stages would only repeat the first failure.
        if (QTest::currentTestFailed())
            return;

        QVERIFY(win.click(to));
        if (m.clears_on_click)
            sent.clear();
        // After a clear the dial still holds the second poll's reading, taken in `from`.
        const Sent last = sent.isEmpty() ? Sent{win.state->script.at(1), from, from} : sent.last();
        // A mode model's dial keeps the reading's own mode; a unit model's dial shows it converted
        // to `to`.
        check(win, sent, to, m.modes ? last : Sent{last.reading, last.mode, to}, "clicked");
        if (QTest::currentTestFailed())
            return;
        // Sends script[2], in the new unit or mode.
        poll(to);
        check(win, sent, to, sent.last(), "polled");
        if (QTest::currentTestFailed())
            return;

        win.get<QPushButton>("Pause_Button")->click();
        QVERIFY(win.click(from));
        if (m.clears_on_click)
            sent.clear();
        // The last reading, script[2], was taken in `to`.
        const Sent before_back = Sent{win.state->script.at(2), to, to};
        check(win, sent, from, m.modes ? before_back : Sent{before_back.reading, before_back.mode, from}, "back");
        // No message box was collected over the whole row.
        QVERIFY(boxes.texts().isEmpty());
    }

    // The dials at their scales' ends and one count past them: the needle
    // stops at the end, the text is the reading.
    void dial_ends_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("gauge");
        QTest::addColumn<QByteArray>("words");   // one real-time answer
        QTest::addColumn<QString>("text");
        // Where the needle must stop: the reading, clamped to the scale's end.
        QTest::addColumn<double>("needle");
        // Packs words into bytes in host order; dial_ends copies them back the same way.
        auto w = [](const Words &x) {
            QByteArray b;
            for (quint16 v : x)
                b.append(reinterpret_cast<const char *>(&v), 2);
            return b;
        };
        const Words t = time_words(T0);
        // thermo-hygrometer: -40 … 80 ℃, 0 … 99 %RH
        QTest::newRow("KQ257 -40.00") << "KQ257" << "gunspeed" << w(joined(t, {quint16(qint16(-4000)), 4500})) << "-40.00" << -40.0;
        // One hundredth past the low end: the text keeps -40.01, the needle stays at -40.
        QTest::newRow("KQ257 -40.01") << "KQ257" << "gunspeed" << w(joined(t, {quint16(qint16(-4001)), 4500})) << "-40.01" << -40.0;
        QTest::newRow("KQ257 80.00") << "KQ257" << "gunspeed" << w(joined(t, {8000, 4500})) << "80.00" << 80.0;
        QTest::newRow("KQ257 80.01") << "KQ257" << "gunspeed" << w(joined(t, {8001, 4500})) << "80.01" << 80.0;
        QTest::newRow("KQ257 99.00 %RH") << "KQ257" << "gunspeed_2" << w(joined(t, {2000, 9900})) << "99.00" << 99.0;
        // The humidity dial reads 100.00 but its needle stops at 99.
        QTest::newRow("KQ257 100.00 %RH") << "KQ257" << "gunspeed_2" << w(joined(t, {2000, 10000})) << "100.00" << 99.0;
        QTest::newRow("KQ257 0.00 %RH") << "KQ257" << "gunspeed_2" << w(joined(t, {2000, 0})) << "0.00" << 0.0;
        // pressure, in Pa: 0 … 10000
        auto pa = [&](float v) { return w(joined(joined(t, float_words(v)), {2})); };
        QTest::newRow("KQ186 0 Pa") << "KQ186" << "gunspeed" << pa(0) << "0.00" << 0.0;
        QTest::newRow("KQ186 -1 Pa") << "KQ186" << "gunspeed" << pa(-1) << "-1.00" << 0.0;
        QTest::newRow("KQ186 9999 Pa") << "KQ186" << "gunspeed" << pa(9999) << "9999.00" << 9999.0;
        // The needle is expected at 40000 here.
        QTest::newRow("KQ186 40001 Pa") << "KQ186" << "gunspeed" << pa(40001) << "40001.00" << 40000.0;
        // anemometer: 0 … 45 m/s, temperature 0 … 80 ℃
        QTest::newRow("KQ278 45.00 m/s") << "KQ278" << "gunspeed" << w(joined(t, {4500, 2150})) << "45.00" << 45.0;
        QTest::newRow("KQ278 45.01 m/s") << "KQ278" << "gunspeed" << w(joined(t, {4501, 2150})) << "45.01" << 45.0;
        QTest::newRow("KQ278 0.00 ℃") << "KQ278" << "gunspeed_2" << w(joined(t, {100, 0})) << "0.00" << 0.0;
        QTest::newRow("KQ278 -0.01 ℃") << "KQ278" << "gunspeed_2" << w(joined(t, {100, quint16(qint16(-1))})) << "-0.01" << 0.0;
        QTest::newRow("KQ278 80.01 ℃") << "KQ278" << "gunspeed_2" << w(joined(t, {100, 8001})) << "80.01" << 80.0;
        // sound level: 30 … 130 dB
        QTest::newRow("KQ285 30.00") << "KQ285" << "gunspeed" << w(joined(t, {3000, 0, 2450})) << "30.00" << 30.0;
        QTest::newRow("KQ285 29.99") << "KQ285" << "gunspeed" << w(joined(t, {2999, 0, 2450})) << "29.99" << 30.0;
        QTest::newRow("KQ285 130.01") << "KQ285" << "gunspeed" << w(joined(t, {13001, 0, 2450})) << "130.01" << 130.0;
        // KQ291 takes a single word in tenths: 299 shows "29.90" with the needle at 30.
        QTest::newRow("KQ291 29.9") << "KQ291" << "gunspeed" << w({299}) << "29.90" << 30.0;
        QTest::newRow("KQ291 130.1") << "KQ291" << "gunspeed" << w({1301}) << "130.10" << 130.0;
        // tachometer, m/min: 0 … 1999
        auto rpm = [&](qint64 tenths, int mode) {
            return w(joined(joined(joined(t, long_words(tenths)), long_words(250)), {quint16(mode)}));
        };
        QTest::newRow("KQ174 1999.0 m/min") << "KQ174" << "gunspeed" << rpm(19990, 1) << "1999.00" << 1999.0;
        QTest::newRow("KQ174 1999.1 m/min") << "KQ174" << "gunspeed" << rpm(19991, 1) << "1999.10" << 1999.0;
        // Mode 0, "m": a negative count keeps its text and holds the needle at 0.
        QTest::newRow("KQ174 -0.1 m") << "KQ174" << "gunspeed" << rpm(-1, 0) << "-0.10" << 0.0;
        // light: 0 … 1000 lux below 1000
        QTest::newRow("KQ263 -0.01 lux") << "KQ263" << "gunspeed" << w(joined(long_words(-1), {0})) << "-0.01" << 0.0;
    }
    // Feeds one answer and checks the chosen dial's text and needle.
    void dial_ends()
    {
        QFETCH(QString, model);
        QFETCH(QString, gauge);
        QFETCH(QByteArray, words);
        QFETCH(QString, text);
        QFETCH(double, needle);
        // Restores the words from the row's bytes.
        Words x(size_t(words.size() / 2));
        std::memcpy(x.data(), words.constData(), size_t(words.size()));
        // Declared before the window so they outlive it.
        testkit::SoundCounter sounds;
        std::shared_ptr<hidsim::GeneralInstrument> inst;
        hidsim::reset();
        testkit::ProgramDir dir;
        testkit::FixedClock clock(PC_TIME);
        std::unique_ptr<QMainWindow> window;
        // KQ291 has no entry in model(): its window is given the words directly through
        // get_rt_data, with no simulated device.
        if (model == "KQ291") {
            window.reset(new KQ291_INTERFACE);
            QMetaObject::invokeMethod(window.get(), "get_rt_data", Q_ARG(QQueue<quint16>, [&] {
                QQueue<quint16> q;
                for (quint16 v : x)
                    q.enqueue(v);
                return q;
            }()));
        } else {
            const Model &m = ::model(model);
            // The instrument answers every poll with the same words.
            inst = std::make_shared<hidsim::GeneralInstrument>([x](int) { return x; }, nullptr, 0);
            const hidsim::DeviceSpec spec = hidsim::model_device(m.name);
            hidsim::plug(spec, inst);
            window.reset(m.open());
            m.connect(window.get(), QString::fromStdString(spec.path));
            window->show();
            auto *table = window->findChild<QTableWidget *>("RT_table_data");
            QMetaObject::invokeMethod(window.get(), "get_rt_data_cmd_slot");
            // The dial is read only after the first row is in.
            QVERIFY(testkit::wait_until([&] { return table->rowCount() == 1; }, 4000));
        }
        auto *dial = window->findChild<GaugeSpeed *>(gauge);
        QCOMPARE(dial->value_text(), text);
        QVERIFY2(qAbs(dial->value() - needle) < 1e-5, qPrintable(QString::number(dial->value())));
        // The window goes before the devices are unplugged, as in Open's destructor.
        window.reset();
        hidsim::reset();
    }
};

// Creates the application the windows need and runs every slot above.
QTEST_MAIN(tst_unit_controls)
#include "tst_unit_controls.moc"
