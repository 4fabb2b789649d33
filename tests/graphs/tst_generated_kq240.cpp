// Generated operator sequences on the serial thermometer's window (the
// KQ240 and its one- and two-channel variants) with a simulated
// instrument: polls, pauses, ℃/℉ clicks, uploads, alarm limits set and
// reset, clearing, language switches, time spans, exports reopened in the
// viewer. After every step each channel is checked against what the
// instrument sent, worked out in the test: every cell's text and red
// alarm, the graph, the MAX/MIN/AVG fields (the statistics of the values
// the rows show) and, after a reading, the alarm counters.
//
// Bounds the generator reaches past: a channel's word is signed tenths
// of a degree Celsius, 28000 and above no reading (-32768 to 32767 sent);
// a variant's answer carries one word per channel. The readings' times are
// the PC's clock: mostly a second or up to 50000 s on (past every time
// span, 60 s to a day: src/frame/frame_axes.cpp k_spans), now and then set
// back (up to a day, or years: to 1970-01-03, or since mid-2019) or to
// 2^32 - 1, the last second of the 32-bit keys. (0 and the first hours of
// 1970 stand for no time: ModelFrame::on_time_axis, the viewer's no_time.) After every step each
// channel's graph has every point of the span before the latest time, and
// the newest reading's, inside both its axes.
//
// Seeds: testkit::seeds; a failing case is cut to its shortest failing
// list of steps and printed with the command that replays it.

#include "generated.h"
#include "generated_limits.h"
#include "serialsim.h"
#include "sound_rig.h"
#include "test_clock.h"
#include "viewer_check.h"
#include "window_expect.h"
#include "window_kit.h"

#include "KQ240_interface/kq240_interface.h"
#include "import_data/import_data.h"
#include "menu_dialog/menu_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <memory>

using namespace window_expect;
using generated::Limits;

namespace {

const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
const int SPANS[] = {60, 1800, 3600, 43200, 86400, -1};
const int NO_READING = 28000;
// 2019-07-01: the test's zones keep one offset from here on (and in 1970).
const qint64 k_no_summer_time = 1561939200;
// Rows dated within 14 hours of 1970-01-01 00:00 read in the viewer as a
// record's time 0 written in some zone (no time, not plotted): years back
// go no further than the second day of 1970.
const qint64 k_second_day = 2 * 86400;

enum class Op { Poll, Start, Pause, Click, Upload, Clear, Export, Limits, Language, Span };

struct Step
{
    Op op;
    int arg = 0;                       // the unit clicked, the span's index, seconds before a poll
    QVector<QVector<qint16>> rows = {};   // the poll's words, the upload's records
    QVector<Limits> limits = {};          // ℃, channels 1 to 4; none: off
    qint64 at = -1;                       // a poll: the PC's clock set to this (seconds since 1970) instead
    // The shrinker's simpler forms: an upload with half its records, or one fewer.
    static QVector<Step> fewer_records(const Step &s)
    {
        QVector<Step> out;
        if (s.op != Op::Upload || s.rows.isEmpty())
            return out;
        for (int n : {int(s.rows.size()) / 2, int(s.rows.size()) - 1}) {
            if (!out.isEmpty() && out.last().rows.size() == n)
                continue;
            out << s;
            out.last().rows.resize(n);
        }
        return out;
    }
    QString text() const
    {
        static const char *names[] = {"poll", "start", "pause", "click", "upload", "clear",
                                      "export", "limits", "language", "span"};
        QString t = names[int(op)];
        if (op == Op::Click || op == Op::Span || (op == Op::Poll && at < 0))
            t += QString(" %1").arg(arg);
        if (op == Op::Poll && at >= 0)
            t += QString(" @%1").arg(at);
        QStringList r;
        for (const QVector<qint16> &row : rows) {
            QStringList w;
            for (qint16 x : row)
                w << QString::number(x);
            r << w.join('/');
        }
        if (!r.isEmpty())
            t += " [" + r.join(' ') + "]";
        if (op == Op::Limits)
            t += generated::limits_text(limits);
        return t;
    }
};

struct Row
{
    QVector<qint16> words;
    quint32 pc = 0;
    bool red[4] = {false, false, false, false};
};

struct Kq240Run
{
    testkit::ProgramDir dir;
    testkit::FixedClock clock{QDateTime::fromSecsSinceEpoch(PC_TIME.toSecsSinceEpoch())};
    testkit::SoundCounter sounds;
    serialsim::SerialThermometer sim;
    std::unique_ptr<KQ240_INTERFACE> w;
    rig::Boxes boxes{60000};
    int channels;
    QVector<Row> rt, stored;
    int unit = 0;
    bool stored_page = false, polling = false, upload_checked = false, counters_fresh = false;
    bool kept[4] = {false, false, false, false};   // the fields keep texts of rows since gone
    int span = 0, exports = 0;
    qint64 now = 0;                 // seconds since PC_TIME
    // The newest reading's time, whichever channels it holds: the time
    // span reaches back from it (or from a later point's, after the clock
    // went back).
    double span_end = 0;
    QVector<Limits> limits;         // one a channel, in ℃
    qint64 high[4] = {0, 0, 0, 0}, low[4] = {0, 0, 0, 0};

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
    QVector<Row> &rows() { return stored_page ? stored : rt; }
    void reset_counts()
    {
        for (int k = 0; k < 4; ++k)
            high[k] = low[k] = 0;
    }
};

bool valid(qint16 raw) { return raw < NO_READING; }

// Every channel's graph, the newest reading's point too.
QString check_in_view(Kq240Run &r)
{
    return window_expect::check_in_view(r.plot(), r.stored_page ? -1 : SPANS[r.span],
                                        r.stored_page || r.rt.isEmpty() ? qQNaN() : r.span_end);
}

// A reading as its row shows it: tenths of ℃, or ℉ rounded to tenths.
Dec shown_value(qint16 raw, int unit)
{
    const Dec c = dec(raw, 1);
    return unit ? dec(rounded(add(mul(c, dec("1.8")), dec(32, 0)), 1)) : c;
}

QString unit_text(int unit) { return unit ? QStringLiteral("℉") : QStringLiteral("℃"); }

}

Q_DECLARE_METATYPE(QVector<Step>)

class tst_generated_kq240 : public QObject
{
    Q_OBJECT

    QVector<qint16> reading_row(QRandomGenerator &g, int channels)
    {
        QVector<qint16> words;
        for (int k = 0; k < channels; ++k) {
            const int r = g.bounded(20);
            words << qint16(r == 0 ? NO_READING + g.bounded(4768)
                            : r == 1 ? (g.bounded(2) ? -32768 : NO_READING - 1)
                                     : g.bounded(-400, 1500));
        }
        return words;
    }

    // The PC's clock at a poll, from a generator of its own (the seeds'
    // other steps stay as they were): now and then set back by up to a day
    // or to years before, or to 2^32 - 1.
    static void turn_clock(QRandomGenerator &c, Step *poll)
    {
        const qint64 pc = PC_TIME.toSecsSinceEpoch();
        switch (c.bounded(16)) {
        case 0: poll->arg = -c.bounded(1, 86400); break;
        case 1: poll->at = k_no_summer_time + c.bounded(int(pc - k_no_summer_time)); break;
        case 2: poll->at = k_second_day + c.bounded(100000); break;
        case 3: poll->at = 0xFFFFFFFF; break;
        }
    }

    QVector<Step> sequence(QRandomGenerator &g, int channels, QRandomGenerator &clock)
    {
        QVector<Step> steps;
        for (int i = 0; i < 30; ++i) {
            const int op = g.bounded(100);
            if (op < 35) {
                Step poll{Op::Poll, g.bounded(4) == 0 ? g.bounded(1, 50000) : 1, {reading_row(g, channels)}};
                turn_clock(clock, &poll);
                steps << poll;
            } else if (op < 43) {
                steps << Step{Op::Start};
            } else if (op < 49) {
                steps << Step{Op::Pause};
            } else if (op < 64) {
                steps << Step{Op::Click, g.bounded(2)};
            } else if (op < 76) {
                Step s{Op::Upload};
                const int n = g.bounded(1, 7);
                for (int i = 0; i < n; ++i)
                    s.rows << (!s.rows.isEmpty() && g.bounded(5) == 0 ? s.rows.last() : reading_row(g, channels));
                steps << s;
            } else if (op < 81) {
                steps << Step{Op::Clear};
            } else if (op < 87) {
                Step s{Op::Limits};
                if (g.bounded(5) != 0) {
                    for (int k = 0; k < 4; ++k)
                        s.limits << generated::limit_pair(g, -40 * 4, 150 * 4);
                    generated::widen_limits(s.limits, readings_so_far(steps, channels));
                }
                steps << s;
            } else if (op < 89) {
                steps << Step{Op::Language};
            } else if (op < 92) {
                steps << Step{Op::Span, g.bounded(6)};
            } else {
                steps << Step{Op::Export};
            }
        }
        return steps;
    }

    // The readings of the polls before, as their rows show them in ℃
    // (tenths), for a limit typed at a reading's own value.
    static QVector<Dec> readings_so_far(const QVector<Step> &steps, int channels)
    {
        QVector<Dec> seen;
        for (const Step &p : steps)
            if (p.op == Op::Poll)
                for (const QVector<qint16> &row : p.rows)
                    for (int k = 0; k < channels && k < row.size(); ++k)
                        if (valid(row[k]))
                            seen << dec(row[k], 1);
        return seen;
    }

    void count_alarms(Kq240Run &r, Row &row)
    {
        if (r.limits.isEmpty())
            return;
        for (int k = 0; k < r.channels; ++k) {
            if (!valid(row.words[k]))
                continue;
            const Dec v = dec(row.words[k], 1);
            if (less(v, r.limits[k].lower)) {
                ++r.low[k];
                row.red[k] = true;
            } else if (less(r.limits[k].upper, v)) {
                ++r.high[k];
                row.red[k] = true;
            }
        }
    }

    QString run(Kq240Run &r, const Step &s)
    {
        r.counters_fresh = false;
        switch (s.op) {
        case Op::Poll: {
            if (!r.polling)
                return QString();
            // Within the 32 bits of seconds a PC's clock gives here.
            r.now = qBound(-PC_TIME.toSecsSinceEpoch(), s.at >= 0 ? s.at - PC_TIME.toSecsSinceEpoch() : r.now + s.arg,
                           qint64(0xFFFFFFFF) - PC_TIME.toSecsSinceEpoch());
            // The PC's clock gives local time, as the program's does.
            r.clock.set(QDateTime::fromSecsSinceEpoch(PC_TIME.toSecsSinceEpoch() + r.now));
            r.sim.set_channels(s.rows.first());
            const int rows = r.get<QTableWidget>("RT_table_data")->rowCount();
            QMetaObject::invokeMethod(r.w.get(), "get_rt_data_cmd_slot");
            if (!testkit::wait_until([&] { return r.get<QTableWidget>("RT_table_data")->rowCount() == rows + 1; }))
                return "the reading made no row";
            Row row{s.rows.first(), quint32(PC_TIME.toSecsSinceEpoch() + r.now)};
            r.span_end = row.pc;
            count_alarms(r, row);
            r.rt << row;
            for (int k = 0; k < r.channels; ++k)
                r.kept[k] = r.kept[k] && !valid(row.words[k]);
            r.counters_fresh = true;
            return QString();
        }
        case Op::Start:
            if (r.polling)
                return QString();
            r.get<QPushButton>("start_button")->click();
            // A turn to the real-time page shows its rows' figures.
            if (r.stored_page)
                for (bool &k : r.kept)
                    k = false;
            r.polling = true;
            r.stored_page = r.upload_checked = false;
            return QString();
        case Op::Pause:
            r.get<QPushButton>("Pause_Button")->click();
            r.polling = r.upload_checked = false;
            return QString();
        case Op::Click: {
            QRadioButton *b = r.get<QRadioButton>(s.arg ? "radioButton_2" : "radioButton");
            if (!b->isEnabled())
                return QString();
            b->click();
            r.unit = s.arg;
            r.reset_counts();
            for (int k = 0; k < r.channels; ++k)
                for (const Row &row : r.rows())
                    r.kept[k] = r.kept[k] && !valid(row.words[k]);
            return QString();
        }
        case Op::Upload: {
            if (r.upload_checked) {
                r.get<QPushButton>("upload_Button")->click();
                r.upload_checked = false;
                return QString();
            }
            QVector<qint16> words;
            for (const QVector<qint16> &row : s.rows)
                words << row;
            r.sim.set_stored(words);
            testkit::BoxWatcher watcher;
            window_kit::upload(r.w.get(), watcher);
            // On a loaded machine the answer may come after the link's own
            // time-out has closed the waiting box: its rows follow all the same.
            if (!testkit::wait_until(
                    [&] { return r.get<QTableWidget>("read_table_data")->rowCount() == s.rows.size(); }))
                return "the upload brought no rows";
            r.stored.clear();
            for (const QVector<qint16> &row : s.rows)
                r.stored << Row{row};
            r.rt.clear();
            r.stored_page = r.upload_checked = true;
            r.polling = false;
            r.reset_counts();
            for (bool &k : r.kept)
                k = false;
            return QString();
        }
        case Op::Clear:
            r.get<QPushButton>("data_export_Button")->click();
            r.rt.clear();
            r.stored.clear();
            r.reset_counts();
            for (bool &k : r.kept)
                k = true;
            return QString();
        case Op::Export:
            return check_viewer(r);
        case Op::Limits: {
            // Typed through the menu dialog, channel k's pair into boxes k + 1.
            const QStringList boxes = generated::limit_boxes({1, 2, 3, 4});
            const QString typed = generated::type_limits(r.w->menu_part(), boxes, s.limits);
            if (!typed.isEmpty())
                return "limits typed: " + typed;
            if (s.limits.isEmpty()) {
                r.limits.clear();
                r.reset_counts();
                return QString();
            }
            r.limits = s.limits;
            return QString();
        }
        case Op::Language:
            // The form's retranslation empties the fields until the window writes them again.
            window_kit::switch_language(r.w.get());
            for (bool &k : r.kept)
                k = true;
            return QString();
        case Op::Span:
            window_kit::choose_span(r.w.get(), s.arg);
            r.span = s.arg;
            return QString();
        }
        return QString();
    }

    QString check(Kq240Run &r)
    {
        const QVector<Row> &rows = r.rows();
        QTableWidget *t = r.table();
        if (t->rowCount() != rows.size())
            return QString("%1 rows, %2 sent").arg(t->rowCount()).arg(rows.size());
        const QString unit = unit_text(r.unit);
        for (int i = 0; i < rows.size(); ++i) {
            const QString at = QString("row %1: ").arg(i + 1);
            const QString time = r.stored_page ? QString::number(i + 1) : row_time_text(rows[i].pc);
            if (window_kit::cell_text(t, i, 0) != time)
                return at + "first cell " + window_kit::cell_text(t, i, 0) + ", sent " + time;
            for (int k = 0; k < r.channels; ++k) {
                const qint16 raw = rows[i].words[k];
                const QString cell = window_kit::cell_text(t, i, k + 1);
                const bool ok = valid(raw) ? cell == text_of(shown_value(raw, r.unit).m, 1) + unit
                                           : number_of(cell).isEmpty();
                if (!ok)
                    return at + QString("channel %1 shows %2, sent %3").arg(k + 1).arg(cell).arg(raw);
                if (window_kit::cell_red(t, i, k + 1) != (!r.stored_page && rows[i].red[k]))
                    return at + QString("channel %1 %2 red").arg(k + 1).arg(rows[i].red[k] ? "not" : "");
            }
        }
        const QString hidden = check_in_view(r);
        if (!hidden.isEmpty())
            return hidden;
        const char *const max_f[] = {"lineEdit_9", "lineEdit_10", "lineEdit_11", "lineEdit_12"};
        const char *const min_f[] = {"lineEdit_13", "lineEdit_14", "lineEdit_15", "lineEdit_16"};
        const char *const avg_f[] = {"lineEdit_17", "lineEdit_18", "lineEdit_19", "lineEdit_20"};
        const char *const up_f[] = {"lineEdit", "lineEdit_2", "lineEdit_3", "lineEdit_4"};
        const char *const down_f[] = {"lineEdit_5", "lineEdit_6", "lineEdit_7", "lineEdit_8"};
        for (int k = 0; k < r.channels; ++k) {
            const QString at = QString("channel %1: ").arg(k + 1);
            QVector<Dec> values;
            for (const Row &row : rows)
                if (valid(row.words[k]))
                    values << shown_value(row.words[k], r.unit);
            if (const QCPGraph *gr = r.plot()->graph(k)) {
                const QString fault = r.stored_page ? check_graph(gr, values, 0.05)
                                                    : check_graph(gr, values, 0.05, SPANS[r.span], r.span_end);
                if (!fault.isEmpty())
                    return at + fault;
                // Each real-time point at its row's time, after a unit click too.
                if (!r.stored_page) {
                    QVector<double> want, drawn;
                    for (const Row &row : rows)
                        if (valid(row.words[k]))
                            want << double(row.pc);
                    for (auto it = gr->data()->constBegin(); it != gr->data()->constEnd(); ++it)
                        drawn << it->key;
                    std::sort(want.begin(), want.end());
                    if (drawn != want)
                        return at + QString("points at %1 times, the rows' %2 (first %3, %4)")
                            .arg(drawn.size()).arg(want.size())
                            .arg(drawn.value(0), 0, 'f', 0).arg(want.value(0), 0, 'f', 0);
                }
            } else if (!values.isEmpty()) {   // the graphs are made at the first start or upload
                return at + "readings without a graph";
            }
            const auto field = [&](const char *n) { return r.get<QLineEdit>(n)->text(); };
            if (r.kept[k]) {
            } else if (values.isEmpty()) {
                if (!number_of(field(max_f[k])).isEmpty() || !number_of(field(avg_f[k])).isEmpty())
                    return at + "fields " + field(max_f[k]) + " " + field(avg_f[k]) + " with no reading in the rows";
            } else {
                const QString fault = check_boxes(field(max_f[k]), field(min_f[k]), field(avg_f[k]), values, 1, unit);
                if (!fault.isEmpty())
                    return at + fault;
            }
            if (r.counters_fresh) {
                const QString got = field(up_f[k]) + " " + field(down_f[k]);
                const QString want = QString("%1 %2").arg(r.high[k]).arg(r.low[k]);
                if (got != want)
                    return at + "alarm counters " + got + ", counted " + want;
            }
        }
        return QString();
    }

    // The export reopened: every radio shows its rows as they are, and in
    // the window's unit every channel's points and figures are the window's rows'.
    QString check_viewer(Kq240Run &r)
    {
        const QString path = r.dir.file(QString("kq240_%1.xlsx").arg(r.exports++));
        {
            rig::SaveNames names(path);
            r.w->SAVE_table_Slot();
        }
        if (r.table()->rowCount() == 0)
            return QString();
        import_data v(nullptr, path);
        if (!v.read_error().isEmpty())
            return "the viewer refused the export: " + v.read_error();
        const QString every = viewer_check::check_every_radio(v);
        if (!every.isEmpty())
            return "viewer: " + every;
        for (QRadioButton *b : v.findChildren<QRadioButton *>())
            if (b->isVisibleTo(&v) && b->text() == unit_text(r.unit))
                b->click();
        const QCustomPlot *vp = v.findChild<QCustomPlot *>("import_plot");
        const char *const fields[4][3] = {{"lineEdit_41", "lineEdit_33", "lineEdit_39"},
                                          {"lineEdit_30", "lineEdit_34", "lineEdit_38"},
                                          {"lineEdit_32", "lineEdit_35", "lineEdit_40"},
                                          {"lineEdit_29", "lineEdit_36", "lineEdit_37"}};
        for (int k = 0; k < r.channels; ++k) {
            QVector<Dec> values;
            for (const Row &row : r.rows())
                if (valid(row.words[k]))
                    values << shown_value(row.words[k], r.unit);
            const int drawn = k < vp->graphCount() ? vp->graph(k)->dataCount() : 0;
            const auto box = [&](int i) { return v.findChild<QLineEdit *>(fields[k][i])->text(); };
            if (values.isEmpty()) {
                if (drawn != 0)
                    return QString("viewer channel %1: %2 points, no reading in the rows").arg(k + 1).arg(drawn);
                continue;
            }
            const Extremes e = extremes(values);
            if (drawn != values.size() || !box_is(box(0), e.hi) || !box_is(box(1), e.lo)
                || !mean_box_is(box(2), values))
                return QString("viewer channel %1 in %2: %3 points, %4 %5 %6; the rows %7 readings, %8 %9 %10")
                    .arg(k + 1)
                    .arg(unit_text(r.unit))
                    .arg(drawn)
                    .arg(box(0), box(1), box(2))
                    .arg(values.size())
                    .arg(text_of(e.hi.m, e.hi.s), text_of(e.lo.m, e.lo.s), mean_rounded(values, 3));
        }
        return QString();
    }

    QString run_case(const QString &variant, const QVector<Step> &steps)
    {
        Kq240Run r(variant);
        return testkit::first_fault<Step>(steps, [&](const Step &s) {
            const QString fault = run(r, s);
            return fault.isEmpty() ? check(r) : fault;
        });
    }

    void run_seed(const char *function, const QString &variant, quint32 seed)
    {
        QRandomGenerator g(seed), clock(seed ^ 0x5EC0DEu);
        const int channels = variant == QLatin1String("KQ2401") ? 1 : variant == QLatin1String("KQ2402") ? 2 : 4;
        const QString report = testkit::failing_case<Step>(
            variant, seed, function, sequence(g, channels, clock),
            [&](const QVector<Step> &steps) { return run_case(variant, steps); }, 60, &Step::fewer_records);
        if (!report.isEmpty())
            QFAIL(qPrintable(report));
    }

    // The serial link keeps the program's pace; the zone of the process
    // (ctest runs this suite in two), UTC when unset.
    testkit::TestClock m_clock{1.0, testkit::ZoneUnlessSet{"UTC"}};

private slots:
    // One function a variant (four, one and two channels), each run and replayed alone.
    void kq240_data()
    {
        testkit::seed_rows({1, 2, 3, 17, 19, 65, 68, 79, 81, 109, 110, 123, 134, 143, 148, 150, 169, 888});
    }
    void kq240() { QFETCH(quint32, seed); run_seed("kq240", "KQ240", seed); }
    void kq2401_data() { testkit::seed_rows({1, 2, 3, 107, 111, 145, 1457786529u}); }
    void kq2401() { QFETCH(quint32, seed); run_seed("kq2401", "KQ2401", seed); }
    void kq2402_data() { testkit::seed_rows({1, 2, 3, 62, 69, 158, 171}); }
    void kq2402() { QFETCH(quint32, seed); run_seed("kq2402", "KQ2402", seed); }

    // The cases the generator found faults with, kept as they are.
    void findings_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QVector<Step>>("steps");
        // 0.7 and 0.1 ℃: rows 33.3 and 32.2 ℉, whose mean is 32.75.
        QTest::newRow("℉ fields of the rows' tenths")
            << "KQ2401" << QVector<Step>{{Op::Start}, {Op::Click, 1}, {Op::Poll, 1, {{7}}}, {Op::Poll, 1, {{1}}},
                                         {Op::Export}};
        // After an upload Start shows the real-time page's figures: a
        // channel with no probe shows none, not the records' maximum.
        // The PC's clock set back an hour: the ℉ click redraws each point
        // at its own reading's time.
        QTest::newRow("℉ after the clock went back")
            << "KQ2401" << QVector<Step>{{Op::Start}, {Op::Poll, 7200, {{200}}}, {Op::Poll, -3600, {{300}}},
                                         {Op::Click, 1}, {Op::Span, 5}};
        QTest::newRow("fields after an upload and Start")
            << "KQ2402" << QVector<Step>{{Op::Upload, 0, {{911, 200}, {500, 300}}}, {Op::Start},
                                         {Op::Poll, 1, {{250, 28000}}}};
    }
    void findings()
    {
        QFETCH(QString, variant);
        QFETCH(QVector<Step>, steps);
        const QString fault = run_case(variant, steps);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(tst_generated_kq240)
#include "tst_generated_kq240.moc"
