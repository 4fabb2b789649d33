// Generated operator sequences on every model window with a simulated
// instrument: polls, pauses, every unit or mode click (the one on view
// too), uploads of records of mixed and single modes with time 0 anywhere
// and repeated records, clearing, exports reopened in the viewer. After
// every step the page on view is checked against what the instrument
// sent: each table row of the mode on view with a time is one graph point
// and there are no others, the boxes are those rows' extremes and average
// (worked out in decimal), every mode in the table has a control that
// shows it, and the viewer shows for that mode what the window showed.
//
// SENSAVO_SEEDS=n runs n seeds per model besides the fixed ones; a failing
// step names its model, seed and the steps before it.

#include "sound_rig.h"
#include "window_kit.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ240_interface/kq240_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "decimal_expect.h"
#include "general_instrument.h"
#include "import_data/import_data.h"
#include "instrument_words.h"
#include "model_kq291.h"
#include "save_data_index/save_data_index.h"
#include "serialsim.h"
#include "usb_help/answer_match.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace decimal_expect;
using namespace instrument_words;

const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
const quint32 T0 = 1700000000u;

// One reading or record as the instrument sent it.
struct Rec
{
    quint32 time;
    Dec reading;
    int mode;   // the weighting, tachometer mode or unit it was taken in
};

struct Model
{
    const char *name = "";
    QStringList radios;
    // The radios pick what is measured (graph and boxes hold the readings
    // of the mode shown); else a unit everything is converted to.
    bool modes = false;
    // Real-time answers carry the instrument's mode or unit, which the window follows.
    bool follows = false;
    bool upload = false;         // a plain upload of stored records
    bool click_clears = false;   // a unit click clears the window
    // After clearing, a unit click leaves the boxes' texts for the next reading.
    bool click_keeps_cleared_boxes = false;
    int instrument_modes = 1;
    std::function<QMainWindow *()> open;
    std::function<void(QMainWindow *, const QString &)> connect;
    std::function<Dec(QRandomGenerator &, bool stored)> reading;
    std::function<Words(const Rec &)> rt_words;
    std::function<Words(const Rec &)> stored_words;
    // The value in the unit or mode shown.
    std::function<Dec(Dec reading, int shown)> value = [](Dec r, int) { return r; };
    std::function<int(int shown)> box_decimals = [](int) { return 2; };
    // The unit the stored page shows its records in, for the control on view.
    std::function<int(int shown)> stored_unit = [](int shown) { return shown; };
    // Stored records are drawn by their number: one with no time too.
    bool stored_by_number = false;
    // Stored records' times lie within this many seconds (one day: records
    // that one date of the instrument's index brings).
    quint32 stored_span = 100000;
    std::function<QString(int shown, bool stored)> box_unit = [](int, bool) { return QString(); };
    // Text of a viewer radio choosing `shown`, lower case.
    std::function<QString(int shown)> viewer_choice;
    std::function<void(QMainWindow *)> clear;
    // An instrument of its own protocol, told each reading before a poll
    // (else a general one answering the words above).
    std::function<std::shared_ptr<hidsim::Instrument>()> own_instrument;
    std::function<void(hidsim::Instrument &, const Rec &)> next_reading;
};

template <class W>
void windowed(Model &m)
{
    m.open = [] { return new W; };
    m.connect = [](QMainWindow *w, const QString &p) { static_cast<W *>(w)->set_device_path(p); };
}

Dec tenths(QRandomGenerator &g, int lo, int hi) { return dec(g.bounded(lo, hi), 1); }
Dec hundredths(QRandomGenerator &g, int lo, int hi) { return dec(g.bounded(lo, hi), 2); }
qint64 scaled(Dec d, int s) { return qint64(d.m * ten(s - d.s)); }

const char *const KQ186_UNITS[][3] = {
    {"kPa", "0.001", "2"},         {"hPa", "0.01", "1"},      {"Pa", "1", "0"},           {"mbar", "0.01", "1"},
    {"bar", "0.00001", "3"},       {"psi", "0.0001450377", "3"}, {"oz/in^2", "0.0023206", "2"},
    {"kg/cm^2", "0.0000101972", "3"}, {"inH2O", "0.00401463", "2"}, {"inHg", "0.0002953", "2"},
    {"ftH2O", "0.000334553", "2"}, {"mmHg", "0.00750062", "1"}, {"mmH2O", "0.101972", "0"}, {"cmH2O", "0.0101972", "1"}};
const char *const KQ278_UNITS[][2] = {{"m/s", "1"},     {"ft/s", "3.28"},  {"km/h", "3.6"},
                                      {"knots", "1.94"}, {"mile/h", "2.24"}, {"ft/m", "196.85"}};
const char *const KQ174_UNITS[] = {"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};

QStringList radio_names(int n)
{
    QStringList out{"radioButton"};
    for (int i = 2; i <= n; ++i)
        out << QString("radioButton_%1").arg(i);
    return out;
}

const QVector<Model> &models()
{
    static QVector<Model> all;
    if (!all.isEmpty())
        return all;
    const auto clean_slot = [](QMainWindow *w) { QMetaObject::invokeMethod(w, "clean_data_slot", Q_ARG(int, 0)); };
    const auto clear_button = [](QMainWindow *w) { w->findChild<QPushButton *>("data_export_Button")->click(); };
    {
        Model m;
        m.name = "KQ285";
        m.radios = radio_names(3);
        windowed<KQ285_INTERFACE>(m);
        m.modes = m.follows = m.upload = true;
        m.instrument_modes = 3;
        m.reading = [](QRandomGenerator &g, bool stored) {
            return stored ? tenths(g, 300, 1300) : hundredths(g, 3000, 13000);
        };
        m.rt_words = [](const Rec &r) {
            return joined(time_words(r.time), {quint16(scaled(r.reading, 2)), quint16(r.mode), 2450});
        };
        m.stored_words = [](const Rec &r) {
            return joined({quint16(scaled(r.reading, 1)), quint16(r.mode)}, time_words(r.time));
        };
        m.box_unit = [](int w, bool stored) { return stored ? QString() : QString("dB") + "ACZ"[w]; };
        m.viewer_choice = [](int w) { return QString("db") + "acz"[w]; };
        m.clear = clean_slot;
        all << m;
    }
    {
        Model m;
        m.name = "KQ174";
        m.radios = radio_names(5);
        windowed<KQ174_INTERFACE>(m);
        m.modes = m.follows = m.upload = true;
        m.instrument_modes = 5;
        m.reading = [](QRandomGenerator &g, bool) { return tenths(g, -100, 200000); };
        m.rt_words = [](const Rec &r) {
            return joined(joined(joined(time_words(r.time), long_words(scaled(r.reading, 1))), long_words(250)),
                          {quint16(r.mode)});
        };
        m.stored_words = [](const Rec &r) {
            return joined(joined(time_words(r.time), long_words(scaled(r.reading, 1))), {quint16(r.mode)});
        };
        m.viewer_choice = [](int mode) { return QString(KQ174_UNITS[mode]).toLower(); };
        m.clear = clean_slot;
        all << m;
    }
    {
        Model m;
        m.name = "KQ186";
        m.radios = radio_names(14);
        windowed<KQ186_INTERFACE>(m);
        m.follows = m.upload = true;
        m.instrument_modes = 14;
        // Quarters of a pascal: exact in single precision.
        m.reading = [](QRandomGenerator &g, bool) { return dec(25 * g.bounded(0, 16000), 2); };
        m.rt_words = [](const Rec &r) {
            return joined(joined(time_words(r.time), float_words(float(as_double(r.reading)))), {quint16(r.mode)});
        };
        m.stored_words = [](const Rec &r) {
            return joined(time_words(r.time), float_words(float(as_double(r.reading))));
        };
        m.value = [](Dec pa, int unit) {
            const int d = QString(KQ186_UNITS[unit][2]).toInt();
            return dec(cut(mul(pa, dec(KQ186_UNITS[unit][1])), d));
        };
        m.box_decimals = [](int unit) { return qMax(2, QString(KQ186_UNITS[unit][2]).toInt()); };
        m.viewer_choice = [](int unit) { return QString(KQ186_UNITS[unit][0]).toLower(); };
        m.clear = clean_slot;
        all << m;
    }
    {
        Model m;
        m.name = "KQ263";
        m.radios = radio_names(2);
        windowed<KQ263_INTERFACE>(m);
        m.reading = [](QRandomGenerator &g, bool) { return hundredths(g, 0, 2000000); };
        m.rt_words = [](const Rec &r) { return joined(long_words(scaled(r.reading, 2)), {0x1234}); };
        // fc: hundredths of a lux / 10.76, cut to hundredths.
        m.value = [](Dec lux, int fc) {
            const qint64 h = scaled(lux, 2);
            return dec(fc ? h * 100 / 1076 : h, 2);
        };
        m.box_unit = [](int fc, bool) { return QString(fc ? "fc" : "lux"); };
        m.viewer_choice = [](int fc) { return QString(fc ? "fc" : "lux"); };
        m.clear = clear_button;
        all << m;
    }
    {
        Model m;
        m.name = "KQ278";
        m.radios = QStringList{"radioButton", "radioButton_2", "radioButton_3", "radioButton_5", "radioButton_4",
                          "radioButton_6"};
        windowed<KQ278_INTERFACE>(m);
        m.click_clears = true;
        m.upload = true;
        // Real time in hundredths of m/s, stored records in thousandths.
        m.reading = [](QRandomGenerator &g, bool stored) {
            return stored ? dec(g.bounded(0, 45000), 3) : hundredths(g, 0, 4500);
        };
        m.rt_words = [](const Rec &r) { return joined(time_words(r.time), {quint16(scaled(r.reading, 2)), 2150}); };
        m.stored_words = [](const Rec &r) {
            return joined({quint16(scaled(r.reading, 3)), 215}, time_words(r.time));
        };
        m.stored_unit = [](int) { return 0; };   // m/s, whatever unit is checked
        m.stored_by_number = true;
        // The row's value: rounded to the thousandth, as the boxes show it.
        m.value = [](Dec ms, int unit) { return dec(rounded(mul(ms, dec(KQ278_UNITS[unit][1])), 3)); };
        m.box_decimals = [](int) { return 3; };
        m.box_unit = [](int unit, bool) { return QString(KQ278_UNITS[unit][0]); };
        m.viewer_choice = [](int unit) { return QString(KQ278_UNITS[unit][0]).toLower(); };
        m.clear = clear_button;
        all << m;
    }
    {
        // Its one weighting radio is locked on A; it answers in its own protocol.
        Model m;
        m.name = "KQ291";
        m.radios = radio_names(1);
        windowed<KQ291_INTERFACE>(m);
        m.upload = true;
        m.reading = [](QRandomGenerator &g, bool) { return tenths(g, 300, 1300); };
        m.stored_span = 40000;
        m.box_unit = [](int, bool stored) { return stored ? QString() : QString("dBA"); };
        m.viewer_choice = [](int) { return QString("dba"); };
        m.clear = clean_slot;
        m.own_instrument = [] { return std::make_shared<hidsim::Kq291Instrument>(); };
        m.next_reading = [](hidsim::Instrument &i, const Rec &r) {
            static_cast<hidsim::Kq291Instrument &>(i).set_level(quint16(scaled(r.reading, 1)));
        };
        all << m;
    }
    {
        Model m;
        m.name = "KQ257";
        m.radios = radio_names(2);
        windowed<KQ257_INTERFACE>(m);
        m.reading = [](QRandomGenerator &g, bool) { return hundredths(g, -4000, 8000); };
        m.rt_words = [](const Rec &r) {
            return joined(time_words(r.time), {quint16(qint16(scaled(r.reading, 2))), 4500});
        };
        m.upload = true;
        m.stored_words = [](const Rec &r) {
            return joined(time_words(r.time), {quint16(qint16(scaled(r.reading, 2))), 4500});
        };
        // The row's value, to the hundredth.
        m.value = [](Dec c, int f) { return f ? dec(rounded(add(mul(c, dec("1.8")), dec(32, 0)), 2)) : c; };
        m.box_unit = [](int f, bool) { return QString(f ? "℉" : "℃"); };
        m.viewer_choice = [](int f) { return QString(f ? "℉" : "℃"); };
        m.click_keeps_cleared_boxes = true;
        m.clear = clear_button;
        all << m;
    }
    return all;
}

const Model &model(const QString &name)
{
    for (const Model &m : models())
        if (name == QLatin1String(m.name))
            return m;
    qFatal("no model %s", qPrintable(name));
    return models().first();
}

// What the simulated instrument answers: the next real-time reading in
// its present mode, and the stored records of the next upload.
struct Script
{
    const Model *m = nullptr;
    QVector<Rec> next_rt;
    QVector<Rec> stored;
    int mode = 0;
};

enum class Op { Poll, Start, Pause, Click, Upload, Clear, Export };

struct Step
{
    Op op;
    int arg = 0;                 // the radio clicked
    QVector<Rec> records = {};   // the upload's records
    QString text() const
    {
        static const char *names[] = {"poll", "start", "pause", "click", "upload", "clear", "export"};
        QString t = names[int(op)];
        if (op == Op::Click)
            t += QString(" %1").arg(arg);
        if (op == Op::Upload) {
            QStringList r;
            for (const Rec &x : records)
                r << QString("%1@%2/%3").arg(text_of(x.reading.m, x.reading.s)).arg(x.time).arg(x.mode);
            t += " [" + r.join(' ') + "]";
        }
        return t;
    }
};

// The window on its instrument and what the test expects it to hold.
struct Run
{
    testkit::ProgramDir dir;
    testkit::FixedClock clock{PC_TIME};
    testkit::SoundCounter sounds;
    const Model &m;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<hidsim::GeneralInstrument> inst;
    std::shared_ptr<hidsim::Instrument> device;
    std::unique_ptr<QMainWindow> w;
    rig::Boxes boxes{60000};

    QVector<Rec> rt, stored;   // what the instrument sent, as the tables hold it
    int shown = 0;             // the control on view
    bool stored_page = false;
    bool polling = false;
    bool upload_checked = false;
    bool chosen = false;       // the mode on view was clicked, not the window's choice
    bool boxes_kept = false;   // cleared: the boxes keep their texts until rewritten
    quint32 next_time = T0;
    int exports = 0;

    explicit Run(const Model &model) : m(model)
    {
        hidsim::reset();
        script->m = &m;
        auto s = script;
        if (m.own_instrument) {
            device = m.own_instrument();
        } else {
            inst = std::make_shared<hidsim::GeneralInstrument>(
                [s](int) {
                    const Rec r = s->next_rt.isEmpty() ? Rec{T0, dec(0, 0), s->mode} : s->next_rt.takeFirst();
                    return s->m->rt_words(r);
                },
                [s](int i) { return i < s->stored.size() ? s->m->stored_words(s->stored.at(i)) : Words(); }, 0);
            device = inst;
        }
        const hidsim::DeviceSpec spec = hidsim::model_device(m.name);
        hidsim::plug(spec, device);
        w.reset(m.open());
        w->resize(1200, 760);
        m.connect(w.get(), QString::fromStdString(spec.path));
        w->show();
        // Polling at a pace that leaves the readings to the test.
        QMetaObject::invokeMethod(w.get(), "set_stamp_slot", Q_ARG(int, 3600));
    }
    ~Run()
    {
        w.reset();
        hidsim::reset();
    }
    template <class T> T *get(const QString &name) { return w->findChild<T *>(name); }
    QTableWidget *table() { return get<QTableWidget>(stored_page ? "read_table_data" : "RT_table_data"); }
    QCPGraph *graph() { return get<QCustomPlot>(stored_page ? "read_plot" : "RT_plot")->graph(0); }
    QString label(const char *n) { return get<QLabel>(n)->text(); }
    QRadioButton *radio(int i) { return get<QRadioButton>(m.radios[i]); }

    // A command 4 the window sent switches the instrument.
    void follow_commands(size_t before)
    {
        if (!inst)
            return;
        const auto frames = inst->received(4);
        if (frames.size() > before && frames.back().size() > 4)
            script->mode = frames.back()[4];
    }
    bool wait_upload(int rows)
    {
        return testkit::wait_until([&] {
            return !rig::waiting_box_visible()
                   && get<QTableWidget>("read_table_data")->rowCount() == rows;
        }, 15000);
    }
};

// The serial thermometer: one word per channel of the variant, tenths of
// a degree Celsius, 28000 and above no reading; stored records by number.
struct Kq240Run
{
    testkit::ProgramDir dir;
    testkit::FixedClock clock{PC_TIME};
    testkit::SoundCounter sounds;
    serialsim::SerialThermometer sim;
    std::unique_ptr<KQ240_INTERFACE> w;
    rig::Boxes boxes{60000};
    int channels;
    QVector<QVector<qint16>> rt, stored;
    int unit = 0;
    bool stored_page = false, polling = false, upload_checked = false, boxes_kept = false;
    int exports = 0;

    explicit Kq240Run(const QString &variant)
        : channels(variant == QLatin1String("KQ2401") ? 1 : variant == QLatin1String("KQ2402") ? 2 : 4)
    {
        w.reset(new KQ240_INTERFACE);
        w->get_KQ240x(variant);
        w->set_device_path(sim.port_name());
        w->resize(1350, 730);
        w->show();
        QMetaObject::invokeMethod(w.get(), "set_stamp_slot", Q_ARG(int, 3600));
    }
    template <class T> T *get(const QString &name) { return w->findChild<T *>(name); }
    QTableWidget *table() { return get<QTableWidget>(stored_page ? "read_table_data" : "RT_table_data"); }
    QCustomPlot *plot() { return get<QCustomPlot>(stored_page ? "read_plot" : "RT_plot"); }
};

Dec kq240_value(qint16 raw, int unit)
{
    const Dec c = dec(raw, 1);
    return unit ? dec(rounded(add(mul(c, dec("1.8")), dec(32, 0)), 1)) : c;   // the row's value
}

// The graph holds these values, in any order, and each point lies inside both axes.
void compare_graph(const QCPGraph *g, QVector<double> points, const QString &at)
{
    QVector<double> drawn;
    const QCPRange keys = g->keyAxis()->range(), vals = g->valueAxis()->range();
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        drawn << it->value;
        QVERIFY2(keys.contains(it->key) && vals.contains(it->value),
                 qPrintable(at + QString("point %1,%2 out of view").arg(it->key, 0, 'f', 0).arg(it->value)));
    }
    std::sort(points.begin(), points.end());
    std::sort(drawn.begin(), drawn.end());
    bool same = points.size() == drawn.size();
    for (int i = 0; same && i < points.size(); ++i)
        same = qAbs(points[i] - drawn[i]) <= 1e-5 * qMax(1.0, qAbs(points[i]));
    QStringList want, got;
    for (double v : points)
        want << QString::number(v);
    for (double v : drawn)
        got << QString::number(v);
    QVERIFY2(same, qPrintable(at + QString("the graph holds %1, the rows of the mode shown with a time %2")
                                       .arg(got.join(' '), want.join(' '))));
}

// Maximum, minimum and average of the values, rounded, each with the unit.
QString extremes_text(const QVector<Dec> &values, int decimals, const QString &unit)
{
    Dec hi = values[0], lo = values[0];
    for (const Dec &v : values) {
        if (less(hi, v))
            hi = v;
        if (less(v, lo))
            lo = v;
    }
    return rounded(hi, decimals) + unit + " " + rounded(lo, decimals) + unit + " "
           + mean_rounded(values, decimals) + unit;
}

QString number_of(const QString &text)
{
    static const QRegularExpression rx(QStringLiteral("^-?\\d+(\\.\\d+)?"));
    return rx.match(text.trimmed()).captured(0);
}

}

Q_DECLARE_METATYPE(QVector<Step>)

class tst_generated_windows : public QObject
{
    Q_OBJECT

    // The records an upload brings: one mode or several, time 0 anywhere,
    // records repeated.
    QVector<Rec> records(const Model &m, QRandomGenerator &g)
    {
        QVector<Rec> out;
        const int n = g.bounded(1, 8);
        const bool one_mode = g.bounded(2) == 0;
        const int only = g.bounded(m.instrument_modes);
        for (int i = 0; i < n; ++i) {
            if (!out.isEmpty() && g.bounded(5) == 0) {
                out << out.last();
                continue;
            }
            const quint32 t = g.bounded(6) == 0 ? 0u : 1600000000u + quint32(g.bounded(0, int(m.stored_span)));
            out << Rec{t, m.reading(g, true), m.modes ? (one_mode ? only : g.bounded(m.instrument_modes)) : 0};
        }
        return out;
    }

    QVector<Step> sequence(const Model &m, QRandomGenerator &g)
    {
        QVector<Step> steps;
        for (int i = 0; i < 24; ++i) {
            const int r = g.bounded(100);
            if (r < 35)
                steps << Step{Op::Poll};
            else if (r < 45)
                steps << Step{Op::Start};
            else if (r < 52)
                steps << Step{Op::Pause};
            else if (r < 75)
                steps << Step{Op::Click, g.bounded(m.radios.size())};
            else if (r < 85 && m.upload)
                steps << Step{Op::Upload, 0, records(m, g)};
            else if (r < 92)
                steps << Step{Op::Clear};
            else
                steps << Step{Op::Export};
        }
        return steps;
    }

    // The sound level meter keeps its records in blocks listed by date: a
    // record a block here, one of no time in a block whose date is none (a
    // clock never set). The operator picks the first record's date, which
    // brings the blocks from its first to its last place in the list.
    void upload_by_date(Run &r, const QVector<Rec> &records)
    {
        using Block = hidsim::Kq291Instrument::Block;
        std::vector<Block> blocks;
        QStringList dates;
        for (const Rec &x : records) {
            const QDateTime t = QDateTime::fromSecsSinceEpoch(x.time, Qt::UTC);
            const std::vector<uint16_t> sample{quint16(scaled(x.reading, 1))};
            blocks.push_back(x.time ? Block{t.date().year() - 2000, t.date().month(), t.date().day(), t.time().hour(),
                                            t.time().minute(), t.time().second(), sample}
                                    : Block{24, 13, 1, 0, 0, 0, sample});
            dates << (x.time ? t.date().toString("yy-MM-dd") : QString());
        }
        static_cast<hidsim::Kq291Instrument &>(*r.device).set_blocks(blocks);
        const QString date = dates.first();
        const int first = dates.indexOf(date), last = dates.lastIndexOf(date);
        QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        auto *dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>();
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>("listWidget");
        const QList<QListWidgetItem *> items = list->findItems(date, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable("no date " + date + " to choose"));
        list->setCurrentItem(items.first());
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        QVERIFY(r.wait_upload(last - first + 1));
        r.stored = records.mid(first, last - first + 1);
    }

    // Runs one step as the operator would, and as the instrument answers.
    void run(Run &r, const Step &s, QRandomGenerator &g)
    {
        const Model &m = r.m;
        // Boxes are written by a reading, a click, an upload and a turn of the page.
        if (s.op == Op::Start && r.stored_page)
            r.boxes_kept = false;
        switch (s.op) {
        case Op::Poll: {
            if (!r.polling)
                return;
            r.boxes_kept = false;
            const Rec rec{r.next_time++, m.reading(g, false), r.script->mode};
            r.script->next_rt << rec;
            if (m.next_reading)
                m.next_reading(*r.device, rec);
            const int rows = r.get<QTableWidget>("RT_table_data")->rowCount();
            QMetaObject::invokeMethod(r.w.get(), "get_rt_data_cmd_slot");
            QVERIFY(testkit::wait_until(
                [&] { return r.get<QTableWidget>("RT_table_data")->rowCount() == rows + 1; }, 4000));
            r.rt << rec;
            if (m.follows) {
                r.shown = rec.mode;
                r.chosen = false;
            }
            return;
        }
        case Op::Start:
            if (r.polling)
                return;
            r.get<QPushButton>("start_button")->click();
            r.polling = true;
            r.stored_page = false;
            r.upload_checked = false;
            return;
        case Op::Pause:
            r.get<QPushButton>("Pause_Button")->click();
            r.polling = false;
            r.upload_checked = false;
            return;
        case Op::Click: {
            QRadioButton *b = r.radio(s.arg);
            if (!b->isEnabled())
                return;
            r.chosen = true;
            r.boxes_kept = r.boxes_kept && m.click_keeps_cleared_boxes;
            const size_t sent = r.inst ? r.inst->received(4).size() : 0;
            if (m.upload && m.name == QLatin1String("KQ186") && r.upload_checked) {
                // This unit uploads the records again in the new unit.
                const size_t asked = r.inst->received(2).size();
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                QVERIFY(testkit::wait_until([&] { return r.inst->received(2).size() > asked; }, 5000));
                QVERIFY(r.wait_upload(r.script->stored.size()));
                r.stored = r.script->stored;
                r.rt.clear();
            } else {
                b->click();
            }
            r.follow_commands(sent);
            r.shown = s.arg;
            if (m.click_clears) {
                r.rt.clear();
                r.stored.clear();
            }
            return;
        }
        case Op::Upload: {
            if (r.upload_checked) {
                // The click that unchecks it asks for nothing.
                r.get<QPushButton>("upload_Button")->click();
                r.upload_checked = false;
                return;
            }
            r.boxes_kept = false;
            if (m.own_instrument) {
                upload_by_date(r, s.records);
                if (QTest::currentTestFailed())
                    return;
            } else {
                r.script->stored = s.records;
                r.inst->set_stored_frames(s.records.size());
                const size_t asked = r.inst->received(2).size();
                QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
                QVERIFY(testkit::wait_until([&] { return r.inst->received(2).size() > asked; }, 5000));
                QVERIFY(r.wait_upload(s.records.size()));
                r.stored = s.records;
            }
            r.rt.clear();
            r.stored_page = true;
            r.polling = false;
            r.upload_checked = true;
            r.chosen = false;
            if (m.modes) {
                bool held = false;
                for (const Rec &x : r.stored)
                    held = held || x.mode == r.shown;
                if (!held)
                    r.shown = r.stored.first().mode;
            }
            return;
        }
        case Op::Clear:
            m.clear(r.w.get());
            r.boxes_kept = true;
            r.rt.clear();
            r.stored.clear();
            return;
        case Op::Export:
            check_viewer(r);
            return;
        }
    }

    // The page on view against what the instrument sent.
    void check(Run &r, const QString &at)
    {
        const Model &m = r.m;
        const QVector<Rec> &rows = r.stored_page ? r.stored : r.rt;
        QTableWidget *t = r.table();
        QVERIFY2(t->rowCount() == rows.size(),
                 qPrintable(at + QString("%1 rows, %2 sent").arg(t->rowCount()).arg(rows.size())));

        const int in = r.stored_page ? m.stored_unit(r.shown) : r.shown;
        QVector<Dec> values;
        QVector<double> points;
        for (const Rec &x : rows) {
            if (m.modes && x.mode != r.shown)
                continue;
            const Dec v = m.value(x.reading, in);
            values << v;
            if (!r.stored_page || x.time != 0 || m.stored_by_number)
                points << as_double(v);
        }
        compare_graph(r.graph(), points, at);
        if (QTest::currentTestFailed())
            return;

        const int d = m.box_decimals(in);
        const QString unit = m.box_unit(in, r.stored_page);
        if (r.boxes_kept) {
        } else if (values.isEmpty()) {
            QVERIFY2(r.label("MAX_T_label").isEmpty() && r.label("AVG_T_label").isEmpty(),
                     qPrintable(at + "boxes " + r.label("MAX_T_label") + " with no row of the mode shown"));
        } else {
            const QString want = extremes_text(values, d, unit);
            const QString got = r.label("MAX_T_label") + " " + r.label("MIN_T_label") + " " + r.label("AVG_T_label");
            QVERIFY2(got == want, qPrintable(at + "boxes " + got + ", rows " + want));
        }

        // Every mode in the table can be shown by a control of the page; the
        // window's own choice never leaves its rows off graph and boxes.
        if (m.modes) {
            for (const Rec &x : rows)
                QVERIFY2(r.radio(x.mode)->isEnabled(), qPrintable(at + QString("mode %1 cannot be shown").arg(x.mode)));
            if (!r.chosen && !rows.isEmpty())
                QVERIFY2(!values.isEmpty(), qPrintable(at + "rows beside an empty graph and empty boxes"));
        }
    }

    // The export reopened: the viewer's choice of the window's mode or
    // unit shows the window's points and boxes.
    void check_viewer(Run &r)
    {
        const QString path = r.dir.file(QString("export%1.xlsx").arg(r.exports++));
        {
            rig::SaveNames names(path);
            QMetaObject::invokeMethod(r.w.get(), "SAVE_table_Slot");
        }
        // A mode clicked that no row holds: the workbook has nothing of it.
        bool held = !r.m.modes;
        for (const Rec &x : r.stored_page ? r.stored : r.rt)
            held = held || x.mode == r.shown;
        if (r.table()->rowCount() == 0 || !held)
            return;
        import_data v(nullptr, path);
        QVERIFY2(v.read_error().isEmpty(), qPrintable(v.read_error()));
        const QString choice = r.m.viewer_choice(r.stored_page ? r.m.stored_unit(r.shown) : r.shown);
        for (QRadioButton *b : v.findChildren<QRadioButton *>())
            if (b->isVisibleTo(&v) && b->text().toLower().replace("²", "^2") == choice)
                b->click();
        const QCustomPlot *plot = v.findChild<QCustomPlot *>("import_plot");
        const QString window = QString("%1 points, %2 %3 %4")
                                   .arg(r.graph()->dataCount())
                                   .arg(number_of(r.label("MAX_T_label")), number_of(r.label("MIN_T_label")),
                                        number_of(r.label("AVG_T_label")));
        const QString viewer = QString("%1 points, %2 %3 %4")
                                   .arg(plot->graphCount() ? plot->graph(0)->dataCount() : 0)
                                   .arg(number_of(v.findChild<QLineEdit *>("lineEdit_41")->text()),
                                        number_of(v.findChild<QLineEdit *>("lineEdit_33")->text()),
                                        number_of(v.findChild<QLineEdit *>("lineEdit_39")->text()));
        QVERIFY2(window == viewer, qPrintable(QString("viewer on %1 shows %2, the window %3").arg(choice, viewer, window)));
    }

    void run_sequence(const Model &m, quint32 seed, const QVector<Step> &fixed)
    {
        QRandomGenerator g(seed);
        Run r(m);
        r.script->mode = m.follows ? g.bounded(m.instrument_modes) : 0;
        const QVector<Step> steps = fixed.isEmpty() ? sequence(m, g) : fixed;
        QStringList done;
        for (const Step &s : steps) {
            done << s.text();
            const QString at = QString("%1 seed %2 after %3: ").arg(m.name).arg(seed).arg(done.join(", "));
            run(r, s, g);
            if (QTest::currentTestFailed()) {
                qWarning("%s", qPrintable(at));
                return;
            }
            check(r, at);
            if (QTest::currentTestFailed())
                return;
        }
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        // The links' waits (the silence that ends an upload) at a tenth of the program's.
        answer_match::set_time_scale(0.1);
    }
    void cleanupTestCase() { answer_match::set_time_scale(1.0); }

    void seeds_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<quint32>("seed");
        const int more = qEnvironmentVariableIntValue("SENSAVO_SEEDS");
        for (const Model &m : models())
            for (quint32 seed = 1; seed <= quint32(2 + more); ++seed)
                QTest::newRow(qPrintable(QString("%1 seed %2").arg(m.name).arg(seed))) << QString(m.name) << seed;
        // Seeds that found boxes worked from a digit no row shows.
        const QPair<const char *, quint32> found[] = {{"KQ278", 99}, {"KQ257", 53}, {"KQ257", 59}};
        for (const auto &f : found)
            if (f.second > quint32(2 + more))
                QTest::newRow(qPrintable(QString("%1 seed %2").arg(f.first).arg(f.second))) << QString(f.first)
                                                                                          << f.second;
    }
    void seeds()
    {
        QFETCH(QString, model);
        QFETCH(quint32, seed);
        run_sequence(::model(model), seed, {});
    }

    void kq240_step(Kq240Run &r, QRandomGenerator &g, QString *did)
    {
        const int op = g.bounded(100);
        auto reading = [&] { return qint16(g.bounded(10) == 0 ? 28000 + g.bounded(100) : g.bounded(-400, 1500)); };
        if (op < 35) {
            *did = "poll";
            if (!r.polling)
                return;
            QVector<qint16> words;
            for (int k = 0; k < r.channels; ++k)
                words << reading();
            r.sim.set_channels(words);
            const int rows = r.get<QTableWidget>("RT_table_data")->rowCount();
            QMetaObject::invokeMethod(r.w.get(), "get_rt_data_cmd_slot");
            QVERIFY(testkit::wait_until([&] { return r.get<QTableWidget>("RT_table_data")->rowCount() == rows + 1; }, 5000));
            r.rt << words;
            r.boxes_kept = false;
        } else if (op < 45) {
            *did = "start";
            if (r.polling)
                return;
            r.get<QPushButton>("start_button")->click();
            r.boxes_kept = r.boxes_kept && !r.stored_page;   // a turned page shows its own figures
            r.polling = true;
            r.stored_page = r.upload_checked = false;
        } else if (op < 52) {
            *did = "pause";
            r.get<QPushButton>("Pause_Button")->click();
            r.polling = r.upload_checked = false;
        } else if (op < 72) {
            const int unit = g.bounded(2);
            *did = QString("click %1").arg(unit);
            QRadioButton *b = r.get<QRadioButton>(unit ? "radioButton_2" : "radioButton");
            if (!b->isEnabled())
                return;
            b->click();
            r.unit = unit;
        } else if (op < 84) {
            if (r.upload_checked) {
                *did = "upload unchecked";
                r.get<QPushButton>("upload_Button")->click();
                r.upload_checked = false;
                return;
            }
            QVector<QVector<qint16>> records;
            QVector<qint16> words;
            const int n = g.bounded(1, 7);
            for (int i = 0; i < n; ++i) {
                QVector<qint16> rec;
                for (int k = 0; k < r.channels; ++k)
                    rec << reading();
                if (!records.isEmpty() && g.bounded(5) == 0)
                    rec = records.last();
                records << rec;
                words << rec;
            }
            *did = QString("upload %1 records").arg(n);
            r.sim.set_stored(words);
            testkit::BoxWatcher watcher;
            window_kit::upload(r.w.get(), watcher);
            QVERIFY(testkit::wait_until([&] { return r.get<QTableWidget>("read_table_data")->rowCount() == n; }, 10000));
            r.stored = records;
            r.rt.clear();
            r.stored_page = r.upload_checked = true;
            r.polling = false;
            r.boxes_kept = false;
        } else if (op < 92) {
            *did = "clear";
            r.get<QPushButton>("data_export_Button")->click();
            r.rt.clear();
            r.stored.clear();
            r.boxes_kept = true;
        } else {
            *did = "export";
            const QString path = r.dir.file(QString("kq240_%1.xlsx").arg(r.exports++));
            {
                rig::SaveNames names(path);
                r.w->SAVE_table_Slot();
            }
            if (r.table()->rowCount() == 0)
                return;
            import_data v(nullptr, path);
            QVERIFY2(v.read_error().isEmpty(), qPrintable(v.read_error()));
            for (QRadioButton *b : v.findChildren<QRadioButton *>())
                if (b->text() == QString(r.unit ? "℉" : "℃"))
                    b->click();
            const QCustomPlot *vp = v.findChild<QCustomPlot *>("import_plot");
            for (int k = 0; k < r.channels && k < vp->graphCount() && k < r.plot()->graphCount(); ++k)
                QVERIFY2(vp->graph(k)->dataCount() == r.plot()->graph(k)->dataCount(),
                         qPrintable(QString("viewer channel %1: %2 points, the window %3")
                                        .arg(k + 1).arg(vp->graph(k)->dataCount()).arg(r.plot()->graph(k)->dataCount())));
            bool readings = false;
            for (const QVector<qint16> &row : r.stored_page ? r.stored : r.rt)
                readings = readings || row[0] < 28000;
            if (!r.boxes_kept && readings)
                QCOMPARE(number_of(v.findChild<QLineEdit *>("lineEdit_41")->text()),
                         number_of(r.get<QLineEdit>("lineEdit_9")->text()));
        }
    }

    void kq240_check(Kq240Run &r, const QString &at)
    {
        const QVector<QVector<qint16>> &rows = r.stored_page ? r.stored : r.rt;
        QVERIFY2(r.table()->rowCount() == rows.size(), qPrintable(at + "rows"));
        const char *const max_f[] = {"lineEdit_9", "lineEdit_10", "lineEdit_11", "lineEdit_12"};
        const char *const min_f[] = {"lineEdit_13", "lineEdit_14", "lineEdit_15", "lineEdit_16"};
        const char *const avg_f[] = {"lineEdit_17", "lineEdit_18", "lineEdit_19", "lineEdit_20"};
        for (int k = 0; k < r.channels; ++k) {
            QVector<Dec> values;
            QVector<double> points;
            for (const QVector<qint16> &row : rows)
                if (row[k] < 28000) {
                    values << kq240_value(row[k], r.unit);
                    points << as_double(values.last());
                }
            const QString channel = at + QString("channel %1: ").arg(k + 1);
            if (const QCPGraph *gr = r.plot()->graph(k))
                compare_graph(gr, points, channel);
            else   // the graphs are made at the first start or upload
                QVERIFY2(points.isEmpty(), qPrintable(channel + "readings without a graph"));
            if (QTest::currentTestFailed())
                return;
            if (r.boxes_kept || values.isEmpty())
                continue;
            const QString want = extremes_text(values, 1, r.unit ? "℉" : "℃");
            const QString got = r.get<QLineEdit>(max_f[k])->text() + " " + r.get<QLineEdit>(min_f[k])->text() + " "
                                + r.get<QLineEdit>(avg_f[k])->text();
            QVERIFY2(got == want, qPrintable(at + QString("channel %1 fields %2, readings %3").arg(k + 1).arg(got, want)));
        }
    }

    void kq240_seeds_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<quint32>("seed");
        const int more = qEnvironmentVariableIntValue("SENSAVO_SEEDS");
        for (const char *v : {"KQ240", "KQ2401", "KQ2402"})
            for (quint32 seed = 1; seed <= quint32(3 + more); ++seed)
                QTest::newRow(qPrintable(QString("%1 seed %2").arg(v).arg(seed))) << QString(v) << seed;
    }
    void kq240_seeds()
    {
        QFETCH(QString, variant);
        QFETCH(quint32, seed);
        QRandomGenerator g(seed);
        Kq240Run r(variant);
        QStringList done;
        for (int i = 0; i < 30; ++i) {
            QString did;
            kq240_step(r, g, &did);
            done << did;
            const QString at = QString("%1 seed %2 after %3: ").arg(variant).arg(seed).arg(done.join(", "));
            if (QTest::currentTestFailed()) {
                qWarning("%s", qPrintable(at));
                return;
            }
            kq240_check(r, at);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The sequences the generator found the faults of with, kept as they are.
    void findings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVector<Step>>("steps");
        const auto recs = [](int mode, QVector<int> tenths) {
            QVector<Rec> out;
            for (int i = 0; i < tenths.size(); ++i)
                out << Rec{1600000000u + quint32(i) * 2, dec(tenths[i], 1), mode};
            return out;
        };
        QTest::newRow("KQ285 dbC upload into a dbA window")
            << "KQ285" << QVector<Step>{{Op::Upload, 0, recs(1, {655, 700, 701, 702, 655, 690})}, {Op::Export}};
        QVector<Rec> mixed = recs(0, {12345, 500});
        mixed << Rec{0, dec(-10, 1), 4} << Rec{1600000100u, dec(77, 1), 3} << Rec{1600000100u, dec(77, 1), 3};
        QTest::newRow("KQ174 stored records of other modes after polling")
            << "KQ174"
            << QVector<Step>{{Op::Start}, {Op::Click, 2}, {Op::Poll}, {Op::Poll}, {Op::Pause},
                             {Op::Upload, 0, recs(3, {20, 30})}, {Op::Click, 3}, {Op::Upload}, {Op::Click, 4},
                             {Op::Upload, 0, mixed}, {Op::Click, 0}, {Op::Click, 4}, {Op::Export}};
        QTest::newRow("KQ186 readings shown again in another unit, exported")
            << "KQ186" << QVector<Step>{{Op::Start}, {Op::Click, 0}, {Op::Poll}, {Op::Poll}, {Op::Click, 2}, {Op::Export}};
        QTest::newRow("KQ263 readings to the hundredth, exported")
            << "KQ263" << QVector<Step>{{Op::Start}, {Op::Poll}, {Op::Poll}, {Op::Poll}, {Op::Export}};
        QTest::newRow("KQ263 rows of both units shown in lux, exported")
            << "KQ263" << QVector<Step>{{Op::Start}, {Op::Poll}, {Op::Click, 1}, {Op::Poll}, {Op::Click, 0},
                                        {Op::Export}, {Op::Click, 1}, {Op::Export}};
        QTest::newRow("KQ285 the weighting on view clicked")
            << "KQ285" << QVector<Step>{{Op::Start}, {Op::Click, 0}, {Op::Poll}, {Op::Poll}, {Op::Poll}, {Op::Click, 0},
                             {Op::Poll}};
    }
    void findings()
    {
        QFETCH(QString, model);
        QFETCH(QVector<Step>, steps);
        run_sequence(::model(model), 0, steps);
    }
};

QTEST_MAIN(tst_generated_windows)
#include "tst_generated_windows.moc"
