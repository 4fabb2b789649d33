// Generated operator sequences on every HID model window with a simulated
// instrument: polls (readings anywhere their words can reach, mode and
// unit codes with no radio among them), pauses, every unit or mode click
// (the one on view too), uploads of records of mixed and single modes with
// time 0 anywhere and repeated records, alarm limits set and reset,
// clearing, language switches, time spans, exports reopened in the viewer.
//
// After every step the page on view is checked against what the
// instrument sent, worked out in the test (generated_models.h): each row's
// time, value and unit texts and its red alarm cell; the graph holds one
// point per row of the mode shown (with a time) and no other; the boxes
// are those rows' shown values' extremes and average; the alarm counters
// the test's own count; the dial the last reading in the unit shown. An
// export reopened in the viewer shows every radio's rows consistently and,
// for the window's mode, the window's points and figures.
//
// Time stamps: the instrument's clock (a real-time answer's two words, or
// the PC's for the windows whose answers carry none) now and then goes back
// (seconds to a day, or years: to 1970 past its first day, or to mid-2019
// on), a reading comes stamped 2^32 - 1 (the last second the two words
// hold), or one stamped 0 (no time: the window takes the PC's, which runs
// on). The time spans (60 s to a day, src/frame/frame_axes.cpp k_spans)
// are crossed by steps of up to 50000 s and by the turns back. After every
// step every graph of the page's plot has each point of the span before
// the latest time (on the stored page every point), and the newest
// reading's, inside its key axis and its own value axis, left or right.
//
// Alarm limits are typed through the window's menu dialog, key by key,
// over what its boxes take (generated_limits.h: -65535.00 to 200000.00 at
// two decimals, both ends, +-65535, a reading's own value); a reading is
// compared as its row shows it (generated_models.h alarm_value), so one
// equal to a limit is no alarm; the alarm unchecked is no limit.
//
// Seeds: testkit::seeds (SENSAVO_SEEDS / SENSAVO_SEED); a failing case is
// cut to its shortest failing list of steps and printed with the command
// that replays it. The zone is the process's TZ (ctest runs two).

#include "generated.h"
#include "generated_models.h"
#include "sound_rig.h"
#include "test_clock.h"
#include "viewer_check.h"
#include "window_expect.h"
#include "window_kit.h"

#include "import_data/import_data.h"
#include "save_data_index/save_data_index.h"
#include "gauge/gaugespeed.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <memory>

using namespace generated;
using namespace window_expect;

namespace {

const QDateTime PC_TIME(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
const int SPANS[] = {60, 1800, 3600, 43200, 86400, -1};   // the time span box's entries; -1 ALL

enum class Op { Poll, Start, Pause, Click, Upload, Clear, Export, Limits, Language, Span };

struct Step
{
    Op op;
    int arg = 0;                 // the radio clicked, the span's index, the code of a poll (-1: the instrument's)
    QVector<Rec> records = {};   // the poll's reading, the upload's records
    QVector<Limits> limits = {}; // none: the alarm switched off
    // The shrinker's simpler forms: an upload with half its records, or one fewer.
    static QVector<Step> fewer_records(const Step &s)
    {
        QVector<Step> out;
        if (s.op != Op::Upload || s.records.isEmpty())
            return out;
        for (int n : {int(s.records.size()) / 2, int(s.records.size()) - 1}) {
            if (!out.isEmpty() && out.last().records.size() == n)
                continue;
            out << s;
            out.last().records.resize(n);
        }
        return out;
    }
    QString text() const
    {
        static const char *names[] = {"poll", "start", "pause", "click", "upload", "clear",
                                      "export", "limits", "language", "span"};
        QString t = names[int(op)];
        if (op == Op::Click || op == Op::Span || (op == Op::Poll && arg >= 0))
            t += QString(" %1").arg(arg);
        if (op == Op::Poll || op == Op::Upload) {
            QStringList r;
            for (const Rec &x : records)
                r << QString("%1/%2@%3/%4")
                         .arg(text_of(x.reading.m, x.reading.s), text_of(x.second.m, x.second.s))
                         .arg(x.time)
                         .arg(x.mode);
            t += " [" + r.join(' ') + "]";
        }
        if (op == Op::Limits)
            t += limits_text(limits);
        return t;
    }
};

// What the simulated instrument answers: the next real-time reading in
// its present mode, and the stored records of the next upload.
struct Script
{
    const Model *m = nullptr;
    QVector<Rec> next_rt;
    QVector<Rec> stored;
    int mode = 0;
};

// A row of the real-time table as the test expects it.
struct RtRow
{
    Rec rec;
    quint32 pc;           // the PC's time at the reading
    bool red[2] = {false, false};
};

// The window on its instrument and what the test expects it to hold.
struct Run
{
    testkit::ProgramDir dir;
    testkit::FixedClock clock{QDateTime::fromSecsSinceEpoch(PC_TIME.toSecsSinceEpoch())};   // local, as the PC's
    testkit::SoundCounter sounds;
    const Model &m;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<hidsim::GeneralInstrument> inst;
    std::shared_ptr<hidsim::Instrument> device;
    std::unique_ptr<QMainWindow> w;
    rig::Boxes boxes{60000};
    // How far the PC's clock runs ahead of the instrument's.
    qint64 pc_ahead = PC_TIME.toSecsSinceEpoch() - qint64(T0);
    qint64 last_pc = PC_TIME.toSecsSinceEpoch();   // the PC's clock at the last reading

    QVector<RtRow> rt;
    QVector<Rec> stored;   // what the instrument sent, as the tables hold it
    int shown = 0;         // the control on view; -1 a code of no radio
    bool stored_page = false;
    bool polling = false;
    bool upload_checked = false;
    bool chosen = false;       // the mode on view was clicked, not the window's choice
    bool boxes_kept = false;   // cleared: the boxes keep their texts until rewritten
    bool counters_fresh = false;
    int span = 0;
    int exports = 0;
    size_t commands = 0;       // mode or unit commands the clicks sent
    bool clicks_reach = true;  // a click now goes to the instrument
    // Alarms: limits (none: off), counts of record 0 and (KQ257) humidity.
    QVector<Limits> limits;
    qint64 high[2] = {0, 0}, low[2] = {0, 0};
    bool have_last = false;
    Rec last;   // the last real-time reading, for the dial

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
        clicks_reach = m.clicks_reach_before_start;
        if (m.mode_limits)
            for (int i = 0; i < m.instrument_modes; ++i)
                limits << Limits{dec(100000, 0), dec(0, 0)};
    }
    ~Run()
    {
        w.reset();
        hidsim::reset();
    }
    template <class T> T *get(const QString &name) { return w->findChild<T *>(name); }
    QTableWidget *table() { return get<QTableWidget>(stored_page ? "read_table_data" : "RT_table_data"); }
    QCPGraph *graph(int k = 0) { return get<QCustomPlot>(stored_page ? "read_plot" : "RT_plot")->graph(k); }
    QString label(const char *n) { return get<QLabel>(n)->text(); }
    QRadioButton *radio(int i) { return get<QRadioButton>(m.radios[i]); }
    bool any_radio_checked()
    {
        for (int i = 0; i < m.radios.size(); ++i)
            if (radio(i)->isChecked())
                return true;
        return false;
    }
    bool in_range(int code) const { return code >= 0 && code < m.instrument_modes; }

    // A mode or unit click sends command 4 with its code while clicks reach
    // the instrument (Model::upload_holds_clicks says when), and
    // the instrument switches; else nothing. That nothing else went is
    // checked once a later answer came through the link (commands keep
    // their order).
    QString click_sent(int code)
    {
        if (!inst || !m.follows || !(m.upload_holds_clicks ? clicks_reach : !upload_checked))
            return QString();
        ++commands;
        if (!testkit::wait_until([&] { return inst->received(4).size() >= commands; }, 5000))
            return QString("the click on %1 sent the instrument nothing").arg(code);
        const auto frames = inst->received(4);
        if (frames.size() != commands || frames.back().size() <= 4 || frames.back()[4] != code)
            return QString("the click on %1: %2 mode commands for %3 clicks, the last %4")
                .arg(code).arg(frames.size()).arg(commands).arg(frames.back().size() > 4 ? frames.back()[4] : -1);
        script->mode = code;
        return QString();
    }
    QString no_stray_commands()
    {
        if (inst && m.follows && inst->received(4).size() != commands)
            return QString("%1 mode commands for %2 clicks that send one").arg(inst->received(4).size()).arg(commands);
        return QString();
    }
    bool wait_upload(int rows)
    {
        return testkit::wait_until([&] {
            return !rig::waiting_box_visible() && get<QTableWidget>("read_table_data")->rowCount() == rows;
        });
    }
    void reset_counts()
    {
        high[0] = high[1] = low[0] = low[1] = 0;
    }
};

// The PC's clock at a reading: the instrument's time off by the run's
// offset; for a stamp of 0 (no time) it runs on a second from the last
// reading. Within what 32 bits of seconds hold, as a PC's clock is.
quint32 pc_time(Run &r, quint32 stamp)
{
    const qint64 at = stamp == 0 ? r.last_pc + 1 : qint64(stamp) + r.pc_ahead;
    r.last_pc = qBound<qint64>(1, at, 0xFFFFFFFF);
    return quint32(r.last_pc);
}

// The time of row `i` of the page on view: a real-time row takes the PC's
// time in a window whose answers carry no stamp, and for a stamp of 0.
quint32 row_time(const Run &r, int i, bool stored)
{
    if (stored)
        return r.stored[i].time;
    return r.m.rt_row_pc_time || r.rt[i].rec.time == 0 ? r.rt[i].pc : r.rt[i].rec.time;
}

// Every graph of the plot on view, the newest reading's point too.
QString check_in_view(Run &r)
{
    const QCustomPlot *plot = r.get<QCustomPlot>(r.stored_page ? "read_plot" : "RT_plot");
    const double newest = r.stored_page || r.rt.isEmpty() ? qQNaN() : double(row_time(r, r.rt.size() - 1, false));
    return window_expect::check_in_view(plot, r.stored_page ? -1 : SPANS[r.span], newest);
}

// The graph's points stand at these times, one each.
QString check_keys(const QCPGraph *g, QVector<double> want)
{
    QVector<double> drawn;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        drawn << it->key;
    std::sort(want.begin(), want.end());
    std::sort(drawn.begin(), drawn.end());
    if (drawn == want)
        return QString();
    const auto list = [](const QVector<double> &k) {
        QStringList out;
        for (int i = 0; i < k.size() && i < 8; ++i)
            out << QString::number(k[i], 'f', 0);
        return out.join(' ') + (k.size() > 8 ? " …" : "");
    };
    return QString("graph points at times %1, the rows' %2").arg(list(drawn), list(want));
}

QString text_with(Dec v, int decimals)
{
    return decimals < 0 ? text_of(v.m, v.s) : rounded(v, decimals);
}

}

Q_DECLARE_METATYPE(QVector<Step>)

class tst_generated_windows : public QObject
{
    Q_OBJECT

    Rec generated_record(const Model &m, QRandomGenerator &g, bool stored, quint32 time, int mode)
    {
        Rec r{time, m.reading(g, stored), mode};
        if (m.second_reading)
            r.second = m.second_reading(g);
        if (m.bit_pattern)
            m.bit_pattern(r);
        return r;
    }

    // The records an upload brings: one mode or several, codes of no radio,
    // time 0 anywhere, records repeated.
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
            quint32 t = g.bounded(6) == 0 ? 0u : 1600000000u + quint32(g.bounded(0, int(m.stored_span)));
            if (m.wide_times && g.bounded(8) == 0) {
                const quint32 ends[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
                t = ends[g.bounded(3)];
            }
            int mode = m.modes ? (one_mode ? only : g.bounded(m.instrument_modes)) : 0;
            if (m.odd_stored && g.bounded(10) == 0)
                mode = m.odd_codes[g.bounded(m.odd_codes.size())];
            out << generated_record(m, g, true, t, mode);
        }
        return out;
    }

    // The instrument's clock at a reading, from a generator of its own (the
    // seeds' other steps stay as they were): mostly as it runs; now and
    // then set back by up to a day, or years (to 1970, or to mid-2019 on),
    // a reading stamped at its last second 2^32 - 1 (stamped ones only),
    // or one stamped 0 while it runs on.
    static quint32 clock_turn(const Model &m, QRandomGenerator &c, quint32 *time)
    {
        switch (c.bounded(16)) {
        case 0:
            return 0;
        case 1:
            *time -= qMin(*time - 1, quint32(c.bounded(1, 86400)));
            break;
        case 2:
            // Years: to 1970 (past its first day, which the viewer reads as
            // a record's time 0 written in some zone), or since mid-2019 (the
            // test's zones keep one offset in both, so rows read as the test
            // works them out).
            *time = c.bounded(2) || *time <= 1561939200u ? 2u * 86400 + quint32(c.bounded(100000))
                                                        : 1561939200u + quint32(c.bounded(int(*time - 1561939200u)));
            break;
        case 3:
            // One reading at the clock's last second; the next comes back.
            if (!m.rt_row_pc_time)
                return 0xFFFFFFFFu;
            break;
        }
        return *time;
    }

    // The values the limits compare a real-time reading with, as its row
    // shows it (in the first unit), for a limit typed at a reading's own value.
    static void note_seen(const Model &m, const Rec &x, QVector<Dec> *seen)
    {
        *seen << (m.mode_limits ? x.reading : m.alarm_value(x, 0));
        if (m.name == QLatin1String("KQ257"))
            *seen << x.second;
    }

    QVector<Step> sequence(const Model &m, QRandomGenerator &g, QRandomGenerator &clock)
    {
        QVector<Step> steps;
        QVector<Dec> seen;
        quint32 time = T0;
        // Now and then a clock that passes 2^31 during the run, or one near
        // 2^32 (the 24 steps add at most 1200000 s: no wrap).
        if (m.wide_times && g.bounded(4) == 0)
            time = g.bounded(2) ? 0x80000000u - quint32(g.bounded(1, 60000)) : 0xFFFFFFFFu - 1200000u;
        for (int i = 0; i < 24; ++i) {
            const int r = g.bounded(100);
            if (r < 35) {
                // Now and then hours pass between two readings (time spans).
                time += g.bounded(4) == 0 ? quint32(g.bounded(1, 50000)) : 1u;
                const int code = m.follows && !m.odd_codes.isEmpty() && g.bounded(12) == 0
                                     ? m.odd_codes[g.bounded(m.odd_codes.size())]
                                     : -1;
                Step poll{Op::Poll, code, {generated_record(m, g, false, time, code)}};
                poll.records[0].time = clock_turn(m, clock, &time);
                note_seen(m, poll.records[0], &seen);
                steps << poll;
            } else if (r < 43) {
                steps << Step{Op::Start};
            } else if (r < 49) {
                steps << Step{Op::Pause};
            } else if (r < 67) {
                steps << Step{Op::Click, g.bounded(m.radios.size())};
            } else if (r < 77 && m.upload) {
                steps << Step{Op::Upload, 0, records(m, g)};
            } else if (r < 82) {
                steps << Step{Op::Clear};
            } else if (r < 88) {
                Step s{Op::Limits};
                if (g.bounded(5) != 0) {
                    const int pairs = m.mode_limits ? m.instrument_modes : 1;
                    for (int k = 0; k < pairs; ++k)
                        s.limits << limit_pair(g, m.limit_lo, m.limit_hi);
                    if (m.name == QLatin1String("KQ257"))
                        s.limits << limit_pair(g, 0, 100 * 4);
                    widen_limits(s.limits, seen);
                }
                steps << s;
            } else if (r < 90) {
                steps << Step{Op::Language};
            } else if (r < 93) {
                steps << Step{Op::Span, g.bounded(6)};
            } else {
                steps << Step{Op::Export};
            }
        }
        return steps;
    }

    // The sound level meter keeps its records in blocks listed by date: a
    // record a block here, one of no time in a block whose date is none (a
    // clock never set). The operator picks the first record's line: a date
    // brings the blocks from its first to its last place in the list; blocks
    // of no date are listed run by run, each run a line that brings that run
    // alone.
    QString upload_by_date(Run &r, const QVector<Rec> &records)
    {
        using Block = hidsim::Kq291Instrument::Block;
        std::vector<Block> blocks;
        QStringList dates;
        for (const Rec &x : records) {
            // The meter's clock keeps China time (UTC+8), the PC's own when the PC is on UTC.
            const QDateTime t = QDateTime::fromSecsSinceEpoch(x.time, Qt::OffsetFromUTC, zone_offset() ? 8 * 3600 : 0);
            const std::vector<uint16_t> sample{quint16(scaled(x.reading, 1))};
            blocks.push_back(x.time ? Block{t.date().year() - 2000, t.date().month(), t.date().day(), t.time().hour(),
                                            t.time().minute(), t.time().second(), sample}
                                    : Block{24, 13, 1, 0, 0, 0, sample});
            dates << (x.time ? t.date().toString("yy-MM-dd") : QString());
        }
        static_cast<hidsim::Kq291Instrument &>(*r.device).set_blocks(blocks);
        const QString date = dates.first();
        const int first = 0;
        int last = dates.lastIndexOf(date);
        QString line = date;
        if (date.isEmpty()) {
            last = 0;
            while (last + 1 < dates.size() && dates[last + 1].isEmpty())
                ++last;
            line = last == 0 ? QCoreApplication::translate("SAVE_DATA_INDEX", "No date (record set %1)").arg(1)
                             : QCoreApplication::translate("SAVE_DATA_INDEX", "No date (record sets %1 to %2)")
                                   .arg(1)
                                   .arg(last + 1);
        }
        QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
        auto *dialog = rig::wait_for_dialog<SAVE_DATA_INDEX>();
        if (!dialog)
            return "no record index dialog";
        auto *list = dialog->findChild<QListWidget *>("listWidget");
        const QList<QListWidgetItem *> items = list->findItems(line, Qt::MatchExactly);
        if (items.isEmpty()) {
            QStringList listed;
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            return "no line \"" + line + "\" to choose among \"" + listed.join("\", \"") + "\"";
        }
        list->setCurrentItem(items.first());
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        if (!r.wait_upload(last - first + 1))
            return "the upload brought no rows";
        // The window lists the records of its dates in time order.
        r.stored = records.mid(first, last - first + 1);
        std::stable_sort(r.stored.begin(), r.stored.end(), [](const Rec &a, const Rec &b) { return a.time < b.time; });
        return QString();
    }

    // The alarms of one real-time reading, shown in `in`: red cells and counts.
    void count_alarms(Run &r, RtRow &row, int in)
    {
        const Model &m = r.m;
        const Rec &x = row.rec;
        if (m.mode_limits) {
            // Its own limits per mode, which colour no cell; the statistics'
            // limits are never set, and a limit never set colours nothing,
            // however far out the reading (a 70000 rpm reading is no alarm).
            if (r.in_range(x.mode)) {
                const Limits &l = r.limits[x.mode];
                r.high[0] += less(l.upper, x.reading) ? 1 : 0;
                r.low[0] += less(x.reading, l.lower) ? 1 : 0;
            }
            return;
        }
        // Nothing is compared for a reading marked unreadable.
        if (r.limits.isEmpty() || !shown_held(m, x, in))
            return;
        const Dec values[2] = {m.alarm_value(x, in), x.second};
        for (int k = 0; k < r.limits.size() && k < 2; ++k) {
            const Limits &l = r.limits[k];
            if (less(values[k], l.lower)) {
                ++r.low[k];
                row.red[k] = true;
            } else if (less(l.upper, values[k])) {
                ++r.high[k];
                row.red[k] = true;
            }
        }
    }

    // Runs one step as the operator would, and as the instrument answers;
    // the first fault, if any.
    QString run(Run &r, const Step &s)
    {
        const Model &m = r.m;
        // Boxes are written by a reading, a click, an upload and a turn of the page.
        if (s.op == Op::Start && r.stored_page)
            r.boxes_kept = false;
        if (s.op != Op::Poll)
            r.counters_fresh = false;
        switch (s.op) {
        case Op::Poll: {
            if (!r.polling)
                return QString();
            r.boxes_kept = false;
            Rec rec = s.records.first();
            if (s.arg < 0 || !m.follows)
                rec.mode = r.script->mode;
            r.script->next_rt << rec;
            if (m.next_reading)
                m.next_reading(*r.device, rec);
            const quint32 pc = pc_time(r, rec.time);
            r.clock.set(QDateTime::fromSecsSinceEpoch(pc));
            const int rows = r.get<QTableWidget>("RT_table_data")->rowCount();
            QMetaObject::invokeMethod(r.w.get(), "get_rt_data_cmd_slot");
            if (!testkit::wait_until([&] { return r.get<QTableWidget>("RT_table_data")->rowCount() == rows + 1; }))
                return "the reading made no row";
            const QString stray = r.no_stray_commands();
            if (!stray.isEmpty())
                return stray;
            if (m.follows) {
                if (r.in_range(rec.mode)) {
                    r.shown = rec.mode;
                    r.chosen = false;
                } else if (!r.any_radio_checked()) {
                    r.shown = -1;   // shown as a mode of its own
                }
            }
            RtRow row{rec, pc};
            count_alarms(r, row, qMax(r.shown, 0));
            r.rt << row;
            r.last = rec;
            r.have_last = m.modes || r.shown >= 0;
            r.counters_fresh = true;
            return QString();
        }
        case Op::Start:
            if (r.polling)
                return QString();
            r.get<QPushButton>("start_button")->click();
            r.clicks_reach = true;
            r.polling = true;
            r.stored_page = false;
            r.upload_checked = false;
            return QString();
        case Op::Pause:
            r.get<QPushButton>("Pause_Button")->click();
            r.clicks_reach = true;
            r.polling = false;
            r.upload_checked = false;
            return QString();
        case Op::Click: {
            QRadioButton *b = r.radio(s.arg);
            if (!b->isEnabled())
                return QString();
            r.chosen = true;
            if (m.upload && m.name == QLatin1String("KQ186") && r.upload_checked) {
                // This unit uploads the records again in the new unit.
                const size_t asked = r.inst->received(2).size();
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                if (!testkit::wait_until([&] { return r.inst->received(2).size() > asked; }))
                    return "the unit click asked for no upload";
                if (!r.wait_upload(r.script->stored.size()))
                    return "the unit click's upload brought no rows";
                r.stored = r.script->stored;
                r.rt.clear();
            } else {
                b->click();
            }
            const QString fault = r.click_sent(s.arg);
            if (!fault.isEmpty())
                return fault;
            r.shown = s.arg;
            if (m.click_clears) {
                r.rt.clear();
                r.stored.clear();
            }
            if (m.click_resets_counts)
                r.reset_counts();
            return QString();
        }
        case Op::Upload: {
            if (r.upload_checked) {
                // The click that unchecks it asks for nothing.
                r.get<QPushButton>("upload_Button")->click();
                r.upload_checked = false;
                r.clicks_reach = false;
                return QString();
            }
            r.boxes_kept = false;
            if (m.own_instrument) {
                const QString fault = upload_by_date(r, s.records);
                if (!fault.isEmpty())
                    return fault;
            } else {
                r.script->stored = s.records;
                r.inst->set_stored_frames(s.records.size());
                const size_t asked = r.inst->received(2).size();
                QMetaObject::invokeMethod(r.get<QPushButton>("upload_Button"), "click", Qt::QueuedConnection);
                if (!testkit::wait_until([&] { return r.inst->received(2).size() > asked; }))
                    return "the upload asked the instrument for nothing";
                if (!r.wait_upload(s.records.size()))
                    return "the upload brought no rows";
                r.stored = s.records;
            }
            r.rt.clear();
            r.stored_page = true;
            r.polling = false;
            r.upload_checked = true;
            r.clicks_reach = false;
            r.chosen = false;
            if (!m.mode_limits)
                r.reset_counts();
            if (m.modes) {
                bool held = false;
                int first = -1;
                for (const Rec &x : r.stored) {
                    held = held || x.mode == r.shown;
                    if (first < 0 && r.in_range(x.mode))
                        first = x.mode;
                }
                if (!held && first >= 0)
                    r.shown = first;
                if (!r.any_radio_checked())
                    r.shown = -1;
            }
            return QString();
        }
        case Op::Clear:
            m.clear(r.w.get());
            r.boxes_kept = true;
            r.rt.clear();
            r.stored.clear();
            if (!m.mode_limits)
                r.reset_counts();
            return QString();
        case Op::Export:
            return check_viewer(r);
        case Op::Limits:
            if (s.limits.isEmpty()) {
                type_limits(m.menu(r.w.get()), m.limit_boxes, s.limits);
                if (m.mode_limits) {
                    for (Limits &l : r.limits)
                        l = Limits{dec(100000, 0), dec(0, 0)};
                } else {
                    r.limits.clear();
                    r.reset_counts();
                }
            } else {
                const QString typed = type_limits(m.menu(r.w.get()), m.limit_boxes, s.limits);
                if (!typed.isEmpty())
                    return "limits typed: " + typed;
                r.limits = s.limits;
            }
            return QString();
        case Op::Language:
            // The form's retranslation empties the boxes and sets the
            // counters to "0" until the window writes them again.
            window_kit::switch_language(r.w.get());
            r.boxes_kept = true;
            return QString();
        case Op::Span:
            window_kit::choose_span(r.w.get(), s.arg);
            r.span = s.arg;
            return QString();
        }
        return QString();
    }

    // The page on view against what the instrument sent.
    QString check(Run &r)
    {
        const Model &m = r.m;
        QVector<Rec> rows;
        if (r.stored_page)
            rows = r.stored;
        else
            for (const RtRow &x : r.rt)
                rows << x.rec;
        QTableWidget *t = r.table();
        if (t->rowCount() != rows.size())
            return QString("%1 rows, %2 sent").arg(t->rowCount()).arg(rows.size());

        const int in = r.stored_page && r.shown >= 0 ? m.stored_unit(r.shown) : r.shown;
        const bool stored = r.stored_page;
        // Each row's texts and alarm cell.
        for (int i = 0; i < rows.size(); ++i) {
            const Rec &x = rows[i];
            const QString at = QString("row %1: ").arg(i + 1);
            const quint32 time = row_time(r, i, stored);
            if (time != 0 && window_kit::cell_text(t, i, 0) != row_time_text(time))
                return at + "time " + window_kit::cell_text(t, i, 0) + ", sent " + row_time_text(time);
            const bool odd = m.modes && !r.in_range(x.mode);
            if (in >= 0 && !odd) {
                const int row_in = m.modes ? x.mode : in;
                if (!shown_held(m, x, row_in)) {
                    // Marked as the viewer marks it; the start of the number
                    // only, for a float the test holds no decimal of.
                    // A row keeps the language it was marked in.
                    const QString got = window_kit::cell_text(t, i, 1);
                    bool ok = false;
                    for (const QString &mark : {QStringLiteral("unreadable: "), QStringLiteral("无法读取：")}) {
                        const QString want = unreadable_cell(m, x, row_in, m.text_decimals(row_in, stored), mark);
                        ok = ok || (x.special == NoDec::Huge ? got.startsWith(want) : got == want);
                    }
                    if (!ok)
                        return at + "value " + got + ", sent " + unreadable_cell(m, x, row_in, m.text_decimals(row_in, stored));
                    continue;
                }
                const QString want = text_with(m.value(x.reading, row_in), m.text_decimals(row_in, stored))
                                     + m.value_suffix(row_in, x.mode, stored);
                if (window_kit::cell_text(t, i, 1) != want)
                    return at + "value " + window_kit::cell_text(t, i, 1) + ", sent " + want;
                const QString unit = m.unit_cell(row_in, x.mode, stored);
                if (!unit.isNull() && window_kit::cell_text(t, i, 2) != unit)
                    return at + "unit " + window_kit::cell_text(t, i, 2) + ", sent " + unit;
            }
            if (odd) {
                // A code of no radio is never passed off as another mode.
                for (int k = 0; k < m.instrument_modes; ++k)
                    if (window_kit::cell_text(t, i, 2) == m.unit_cell(k, k, stored))
                        return at + QString("code %1 shown as %2").arg(x.mode).arg(window_kit::cell_text(t, i, 2));
            }
            if (m.name == QLatin1String("KQ257")) {
                const QString want = rounded(x.second, 2) + (stored ? " %RH" : "%RH");
                if (window_kit::cell_text(t, i, 2) != want)
                    return at + "humidity " + window_kit::cell_text(t, i, 2) + ", sent " + want;
            }
            for (int k = 0; k < (m.name == QLatin1String("KQ257") ? 2 : 1); ++k) {
                const bool want = !stored && r.rt[i].red[k];
                if (window_kit::cell_red(t, i, 1 + k) != want)
                    return at + QString("column %1 %2 red").arg(2 + k).arg(want ? "not" : "");
            }
        }
        const QString hidden = check_in_view(r);
        if (!hidden.isEmpty())
            return hidden;
        if (in < 0)
            return QString();   // a mode of its own on view

        // Graph and boxes: the shown values of the rows of the mode on view.
        QVector<Dec> values, humidity, points, humidity_points;
        QVector<double> keys;   // the rows' times
        for (int i = 0; i < rows.size(); ++i) {
            const Rec &x = rows[i];
            if ((m.modes && x.mode != r.shown) || !shown_held(m, x, in))
                continue;   // another mode's, or a row marked unreadable
            const Dec v = m.value(x.reading, in);
            values << v;
            humidity << x.second;
            if (!stored || x.time != 0 || m.stored_by_number) {
                points << v;
                humidity_points << x.second;
                keys << double(row_time(r, i, stored));
            }
        }
        const int d = m.row_decimals(in, stored);
        const double half = 0.5 / double(ten(d));
        const double span = stored ? -1 : SPANS[r.span];
        QString fault = check_graph(r.graph(), points, half, span);
        if (fault.isEmpty() && !(stored && m.stored_by_number))
            fault = check_keys(r.graph(), keys);
        if (!fault.isEmpty())
            return fault;
        if (m.name == QLatin1String("KQ257")) {
            fault = check_graph(r.graph(1), humidity_points, 0.005, span);
            if (!fault.isEmpty())
                return "humidity " + fault;
        }

        const QString unit = m.box_unit(in, stored);
        if (r.boxes_kept) {
        } else if (values.isEmpty()) {
            if (!r.label("MAX_T_label").isEmpty() || !r.label("AVG_T_label").isEmpty())
                return "boxes " + r.label("MAX_T_label") + " with no row of the mode shown";
        } else {
            fault = check_boxes(r.label("MAX_T_label"), r.label("MIN_T_label"), r.label("AVG_T_label"), values, d,
                                unit);
            if (fault.isEmpty() && m.name == QLatin1String("KQ257"))
                fault = check_boxes(r.label("MAX_H_label"), r.label("MIN_H_label"), r.label("AVG_H_label"),
                                    humidity, 2, "%RH");
            if (!fault.isEmpty())
                return fault;
        }

        // Alarm counters, written by each reading.
        if (r.counters_fresh && !stored) {
            const bool two = m.name == QLatin1String("KQ257");
            const QString got = two ? QString("%1 %2 %3 %4")
                                          .arg(r.label("T_up_num_2"), r.label("T_down_num_2"), r.label("H_up_num_2"),
                                               r.label("H_down_num_2"))
                                    : r.label("upper_count") + " " + r.label("lower_count");
            const QString want = two ? QString("%1 %2 %3 %4").arg(r.high[0]).arg(r.low[0]).arg(r.high[1]).arg(r.low[1])
                                     : QString("%1 %2").arg(r.high[0]).arg(r.low[0]);
            if (got != want)
                return "alarm counters " + got + ", counted " + want;
        }

        // The dial: the last reading in the unit on view (or its own mode).
        const int dial_in = m.modes ? r.last.mode : r.shown;
        if (r.have_last && dial_in >= 0 && !shown_held(m, r.last, dial_in)) {
            const QString text = r.get<GaugeSpeed>("gunspeed")->value_text();
            if (!text.isEmpty())
                return "dial " + text + " for a reading marked unreadable";
        } else if (r.have_last) {
            const GaugeSpeed *dial = r.get<GaugeSpeed>("gunspeed");
            const QString text = dial->value_text();
            const Dec exact = m.exact(r.last.reading, dial_in);
            const int dd = decimals_of(text);
            // A window that cuts its rows to the unit's decimals may show the
            // row's value; a single-precision dial, within a float's precision.
            const Dec row = m.value(r.last.reading, dial_in);
            const double off = qAbs(text.toDouble() - as_double(row));
            const bool ok = text == rounded(exact, dd) || (m.cut_rows && !text.isEmpty() && same(dec(text), row))
                            || (m.single_dial && !text.isEmpty() && off <= 0.01 + 2e-7 * qAbs(as_double(row)));
            if ((!text.isEmpty() || r.counters_fresh) && !ok)
                return QString("dial %1, the last reading %2").arg(text, rounded(exact, qMax(dd, 2)));
        }

        // The second dial: the last reading's other quantity, as sent.
        if (r.have_last && m.second_dial) {
            const QString text = r.get<GaugeSpeed>(m.second_dial)->value_text();
            if ((!text.isEmpty() || r.counters_fresh) && text != rounded(r.last.second, qMax(1, decimals_of(text))))
                return QString("%1 %2, the last reading's %3")
                    .arg(m.second_dial, text, rounded(r.last.second, qMax(1, decimals_of(text))));
        }

        // Every mode in the table can be shown by a control of the page; the
        // window's own choice never leaves its rows off graph and boxes.
        if (m.modes) {
            for (const Rec &x : rows)
                if (r.in_range(x.mode) && !r.radio(x.mode)->isEnabled())
                    return QString("mode %1 cannot be shown").arg(x.mode);
            bool any = false;
            for (const Rec &x : rows)
                any = any || r.in_range(x.mode);
            if (!r.chosen && any && values.isEmpty())
                return "rows beside an empty graph and empty boxes";
        }
        return QString();
    }

    // The export reopened: every radio of the viewer shows its rows as they
    // are, and its choice of the window's mode or unit shows the window's
    // points and figures.
    QString check_viewer(Run &r)
    {
        const QString path = r.dir.file(QString("export%1.xlsx").arg(r.exports++));
        {
            rig::SaveNames names(path);
            QMetaObject::invokeMethod(r.w.get(), "SAVE_table_Slot");
        }
        if (r.table()->rowCount() == 0)
            return QString();
        import_data v(nullptr, path);
        if (!v.read_error().isEmpty())
            return "the viewer refused the export: " + v.read_error();
        const QString every = viewer_check::check_every_radio(v);
        if (!every.isEmpty())
            return "viewer: " + every;
        if (r.shown < 0)
            return QString();
        QVector<Dec> values, humidity;
        int points = 0;
        for (const Rec &x : r.stored_page ? r.stored : [&] {
                 QVector<Rec> out;
                 for (const RtRow &y : r.rt)
                     out << y.rec;
                 return out;
             }()) {
            const int in = r.stored_page ? r.m.stored_unit(r.shown) : r.shown;
            if ((r.m.modes && x.mode != r.shown) || !shown_held(r.m, x, in))
                continue;
            values << r.m.value(x.reading, in);
            humidity << x.second;
            points += (!r.stored_page || x.time != 0 || r.m.stored_by_number) ? 1 : 0;
        }
        if (values.isEmpty())
            return QString();   // a mode clicked that no row holds: nothing of it in the workbook
        const QString choice = r.m.viewer_choice(r.stored_page ? r.m.stored_unit(r.shown) : r.shown);
        for (QRadioButton *b : v.findChildren<QRadioButton *>())
            if (b->isVisibleTo(&v) && b->text().toLower().replace("²", "^2") == choice)
                b->click();
        const QCustomPlot *plot = v.findChild<QCustomPlot *>("import_plot");
        const auto box = [&](const char *n) { return v.findChild<QLineEdit *>(n)->text(); };
        const Extremes e = extremes(values);
        const int drawn = plot->graphCount() ? plot->graph(0)->dataCount() : 0;
        if (drawn != r.graph()->dataCount() || !box_is(box("lineEdit_41"), e.hi) || !box_is(box("lineEdit_33"), e.lo)
            || !mean_box_is(box("lineEdit_39"), values))
            return QString("viewer on %1 shows %2 points, %3 %4 %5; the window %6 points, rows %7 %8 %9")
                .arg(choice)
                .arg(drawn)
                .arg(box("lineEdit_41"), box("lineEdit_33"), box("lineEdit_39"))
                .arg(r.graph()->dataCount())
                .arg(text_of(e.hi.m, e.hi.s), text_of(e.lo.m, e.lo.s), mean_rounded(values, 4));
        // The viewer's points stand where the window's do: at the rows' times.
        if (drawn && !(r.stored_page && r.m.stored_by_number)) {
            QVector<double> keys;
            for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
                keys << it->key;
            const QString fault = check_keys(r.graph(), keys);
            if (!fault.isEmpty())
                return "viewer's keys against the window's: " + fault;
        }
        if (r.m.name == QLatin1String("KQ257")) {
            const Extremes h = extremes(humidity);
            if (!box_is(box("lineEdit_30"), h.hi) || !box_is(box("lineEdit_34"), h.lo)
                || !mean_box_is(box("lineEdit_38"), humidity))
                return QString("viewer's humidity %1 %2 %3, rows %4 %5 %6")
                    .arg(box("lineEdit_30"), box("lineEdit_34"), box("lineEdit_38"), rounded(h.hi, 2),
                         rounded(h.lo, 2), mean_rounded(humidity, 2));
        }
        return QString();
    }

    // Runs the steps on a fresh window; the first fault with the steps up to it.
    QString run_case(const Model &m, int first_mode, const QVector<Step> &steps, qint64 pc_ahead = 0)
    {
        Run r(m);
        r.script->mode = first_mode;
        if (pc_ahead != 0)
            r.pc_ahead = pc_ahead;
        return testkit::first_fault<Step>(steps, [&](const Step &s) {
            const QString fault = run(r, s);
            return fault.isEmpty() ? check(r) : fault;
        });
    }

    void run_seed(const char *function, const Model &m, quint32 seed)
    {
        QRandomGenerator g(seed), clock(seed ^ 0x5EC0DEu);
        const int first_mode = m.follows ? g.bounded(m.instrument_modes) : 0;
        const QString report = testkit::failing_case<Step>(
            m.name, seed, function, sequence(m, g, clock),
            [&](const QVector<Step> &steps) { return run_case(m, first_mode, steps); }, 60, &Step::fewer_records);
        if (!report.isEmpty())
            QFAIL(qPrintable(report));
    }

    // The links' waits (the silence that ends an upload) at a tenth of the
    // program's; the zone of the process (ctest runs this suite in two), UTC when unset.
    testkit::TestClock m_clock{0.1, testkit::ZoneUnlessSet{"UTC"}};

private slots:
    // One function a model, so that each can be run (and replayed) alone.
    void kq285_data()
    {
        testkit::seed_rows({1, 2, 3521083309u, 3521083353u, 3521083368u, 3521083396u, 3521083399u, 2535130297u,
                            2535130382u, 2535130399u, 2535130434u});
    }
    void kq285() { QFETCH(quint32, seed); run_seed("kq285", model("KQ285"), seed); }
    void kq174_data() { testkit::seed_rows({1, 2, 5, 14, 17, 21, 25, 1683116887u, 256679490u, 256679520u, 256679583u}); }
    void kq174() { QFETCH(quint32, seed); run_seed("kq174", model("KQ174"), seed); }
    void kq186_data() { testkit::seed_rows({1, 2, 408003934u, 408003949u, 408003998u, 408004096u}); }
    void kq186() { QFETCH(quint32, seed); run_seed("kq186", model("KQ186"), seed); }
    void kq263_data() { testkit::seed_rows({1, 2}); }
    void kq263() { QFETCH(quint32, seed); run_seed("kq263", model("KQ263"), seed); }
    void kq278_data() { testkit::seed_rows({1, 2, 18, 29, 68, 99, 186}); }
    void kq278() { QFETCH(quint32, seed); run_seed("kq278", model("KQ278"), seed); }
    void kq291_data() { testkit::seed_rows({1, 2, 10, 20, 23}); }
    void kq291() { QFETCH(quint32, seed); run_seed("kq291", model("KQ291"), seed); }
    void kq257_data() { testkit::seed_rows({1, 2, 53, 59, 328, 372, 475}); }
    void kq257() { QFETCH(quint32, seed); run_seed("kq257", model("KQ257"), seed); }

    // The sequences the generator found faults with, kept as they are.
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
        const auto poll = [](qint64 hundredths, quint32 n) {
            return Step{Op::Poll, -1, {Rec{T0 + n, dec(hundredths, 2), 0}}};
        };
        QTest::newRow("KQ285 dbC upload into a dbA window")
            << "KQ285" << QVector<Step>{{Op::Upload, 0, recs(1, {655, 700, 701, 702, 655, 690})}, {Op::Export}};
        QVector<Rec> mixed = recs(0, {12345, 500});
        mixed << Rec{0, dec(-10, 1), 4} << Rec{1600000100u, dec(77, 1), 3} << Rec{1600000100u, dec(77, 1), 3};
        QTest::newRow("KQ174 stored records of other modes after polling")
            << "KQ174"
            << QVector<Step>{{Op::Start}, {Op::Click, 2}, {Op::Poll, -1, {Rec{T0, dec(50, 1), 0}}},
                             {Op::Poll, -1, {Rec{T0 + 1, dec(70, 1), 0}}}, {Op::Pause},
                             {Op::Upload, 0, recs(3, {20, 30})}, {Op::Click, 3}, {Op::Upload}, {Op::Click, 4},
                             {Op::Upload, 0, mixed}, {Op::Click, 0}, {Op::Click, 4}, {Op::Export}};
        QTest::newRow("KQ186 readings shown again in another unit, exported")
            << "KQ186" << QVector<Step>{{Op::Start}, {Op::Click, 0}, poll(12525, 1), poll(3350, 2), {Op::Click, 2},
                                        {Op::Export}};
        QTest::newRow("KQ263 readings to the hundredth, exported")
            << "KQ263" << QVector<Step>{{Op::Start}, poll(34775, 1), poll(1, 2), poll(99999, 3), {Op::Export}};
        QTest::newRow("KQ263 rows of both units shown in lux, exported")
            << "KQ263" << QVector<Step>{{Op::Start}, poll(374175, 1), {Op::Click, 1}, poll(5, 2), {Op::Click, 0},
                                        {Op::Export}, {Op::Click, 1}, {Op::Export}};
        QTest::newRow("KQ285 the weighting on view clicked")
            << "KQ285" << QVector<Step>{{Op::Start}, {Op::Click, 0}, poll(6550, 1), poll(7020, 2), poll(7025, 3),
                                        {Op::Click, 0}, poll(8000, 4)};
        // 150448.71 lux held in single precision was 150448.703125: boxes 150448.70.
        QTest::newRow("KQ263 hundredths above what a float holds")
            << "KQ263" << QVector<Step>{{Op::Start}, poll(15044871, 1), {Op::Click, 1}, poll(19464051, 2),
                                        {Op::Click, 0}};
        // 36.66 m/s is 120.2448 ft/s: the row 120.245, the minimum no other number.
        QTest::newRow("KQ278 ft/s boxes of the rows' thousandths")
            << "KQ278" << QVector<Step>{{Op::Click, 1}, {Op::Start}, poll(3666, 1), poll(3667, 2), {Op::Export}};
        // 0.07 and 0.01 ℃: rows 32.13 and 32.02 ℉, whose mean is 32.075.
        QTest::newRow("KQ257 ℉ boxes of the rows' values")
            << "KQ257" << QVector<Step>{{Op::Start}, {Op::Click, 1}, poll(7, 1), poll(1, 2), {Op::Export}};
        // A weighting code 5 among dbC records, dbA on view.
        QVector<Rec> odd = recs(1, {700, 701, 702});
        odd[1].mode = 5;
        QTest::newRow("KQ285 stored weighting code of no radio")
            << "KQ285" << QVector<Step>{{Op::Upload, 0, odd}, {Op::Click, 1}, {Op::Export}};
        QTest::newRow("KQ285 real-time weighting code of no radio")
            << "KQ285" << QVector<Step>{{Op::Start}, poll(6000, 1), {Op::Poll, 5, {Rec{T0 + 2, dec(9000, 2), 5}}},
                                        poll(6100, 3)};
        QTest::newRow("KQ174 stored mode code of no radio")
            << "KQ174" << QVector<Step>{{Op::Upload, 0, QVector<Rec>{Rec{1600000000u, dec(100, 1), 2},
                                                                     Rec{1600000002u, dec(200, 1), 7},
                                                                     Rec{1600000004u, dec(300, 1), 255}}},
                                        {Op::Export}};
        // Readings past ±65535 (the statistics' limits never set) up to the
        // ends of their signed 32-bit tenths: no red cell, every digit kept.
        const auto tenth = [](qint64 t, quint32 n) { return Step{Op::Poll, -1, {Rec{T0 + n, dec(t, 1), 0}}}; };
        QTest::newRow("KQ174 readings past 65535 to the 32-bit ends, exported")
            << "KQ174" << QVector<Step>{{Op::Start}, tenth(-2147483647 - 1, 1), tenth(2147483647, 2),
                                        tenth(700000, 3), tenth(-700000, 4), tenth(655350, 5), tenth(-655350, 6),
                                        tenth(655351, 7), tenth(-655351, 8), {Op::Export}};
        // The viewer's "ALL" reads 全部 after a switch to Chinese; the graph and
        // boxes still hold the first row's mode.
        QTest::newRow("KQ174 export of several modes reopened after a switch to Chinese")
            << "KQ174" << QVector<Step>{{Op::Upload, 0, recs(4, {1234, 99})}, {Op::Upload}, {Op::Start},
                                        tenth(50, 1), {Op::Language}, {Op::Upload, 0, mixed}, {Op::Export}};
        QTest::newRow("KQ186 unit code of no radio")
            << "KQ186" << QVector<Step>{{Op::Start}, poll(10000, 1), {Op::Poll, 14, {Rec{T0 + 2, dec(5000, 2), 14}}},
                                        {Op::Click, 2}, poll(2000, 3)};
    }
    void findings()
    {
        QFETCH(QString, model);
        QFETCH(QVector<Step>, steps);
        const QString fault = run_case(generated::model(model), 0, steps);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The instrument's clock hours off the PC's: each real-time point
    // stands at its row's time, the time span is measured on those times,
    // and the viewer puts the export's points at the same times.
    void clocks_apart_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("pc_ahead");
        const qint64 hour = 3600;
        for (const char *name : {"KQ285", "KQ278", "KQ174", "KQ186", "KQ257"}) {
            QTest::newRow(qPrintable(QString("%1 PC 5 h ahead").arg(name))) << QString(name) << 5 * hour;
            QTest::newRow(qPrintable(QString("%1 PC 9 h 30 min behind").arg(name))) << QString(name)
                                                                                     << -(9 * hour + 1800);
        }
    }
    void clocks_apart()
    {
        QFETCH(QString, model);
        QFETCH(qint64, pc_ahead);
        // Whole tenths, written to the decimals each instrument sends.
        const int scale = model == QLatin1String("KQ174") ? 1 : 2;
        const auto poll = [scale](qint64 tenths, quint32 n) {
            return Step{Op::Poll, -1, {Rec{T0 + n, dec(tenths * ten(scale - 1), scale), 0}}};
        };
        // Readings 1 s, 30 s and 2 min apart; a 60 s span leaves the oldest out of view.
        const QVector<Step> steps{{Op::Start}, poll(600, 1), poll(615, 2), poll(625, 32), {Op::Export},
                                  {Op::Span, 0}, poll(595, 152), {Op::Export}};
        const QString fault = run_case(generated::model(model), 0, steps, pc_ahead);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The instrument's clock turning, in every window whose answers carry a
    // stamp: a stamp of 0 mid-run (the row and point at the PC's time), a
    // clock set back past the span, its last second then back. The checks
    // of every step: rows at their times, every point of the span and the
    // newest inside both axes, the export's points where the window's are.
    void clock_turns_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVector<Step>>("steps");
        for (const char *name : {"KQ285", "KQ174", "KQ186", "KQ278", "KQ257"}) {
            const int scale = qstrcmp(name, "KQ174") == 0 ? 1 : 2;
            const auto poll = [scale](quint32 time, qint64 tenths) {
                return Step{Op::Poll, -1, {Rec{time, dec(tenths * ten(scale - 1), scale), 0}}};
            };
            QTest::addRow("%s time 0 mid-run", name)
                << QString(name)
                << QVector<Step>{{Op::Start}, poll(T0 + 1, 600), poll(0, 615), poll(T0 + 3, 625), {Op::Export}};
            QTest::addRow("%s clock set back past the span", name)
                << QString(name)
                << QVector<Step>{{Op::Start}, poll(T0 + 7200, 600), poll(T0 + 7201, 610), poll(T0, 620),
                                 {Op::Span, 1}, poll(T0 + 1, 630), {Op::Span, 5}, {Op::Export}};
            // A click redraws the graph: the newest reading, set back, stays in view.
            const int radio = QString(name) == "KQ186" ? 2 : (QString(name) == "KQ278" || QString(name) == "KQ257") ? 1 : 0;
            QTest::addRow("%s a click after the clock went back", name)
                << QString(name)
                << QVector<Step>{{Op::Start}, poll(0xFFFFFFFFu, 600), poll(T0 + 7200, 610), poll(T0, 620),
                                 {Op::Click, radio}, {Op::Span, 5}, {Op::Click, radio}};
            QTest::addRow("%s last second then back", name)
                << QString(name)
                << QVector<Step>{{Op::Start}, poll(T0, 600), poll(0xFFFFFFFFu, 610), poll(T0 + 1, 620),
                                 {Op::Span, 2}, {Op::Pause}};
        }
        // Humidity on the right axis, 19138 s after the first reading: a
        // span of a minute shows the second alone; "ALL" shows both.
        const auto reading = [](quint32 time, qint64 celsius, qint64 humidity) {
            return Step{Op::Poll, -1, {Rec{time, dec(celsius, 2), 0, dec(humidity, 2)}}};
        };
        QTest::newRow("KQ257 humidity after a span change")
            << QString("KQ257")
            << QVector<Step>{{Op::Start}, reading(T0, 2000, 4500), reading(T0 + 19138, 2100, 6000), {Op::Span, 5},
                             {Op::Pause}, {Op::Span, 0}, {Op::Span, 3}};
    }
    void clock_turns()
    {
        QFETCH(QString, model);
        QFETCH(QVector<Step>, steps);
        const QString fault = run_case(generated::model(model), 0, steps);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(tst_generated_windows)
#include "tst_generated_windows.moc"
