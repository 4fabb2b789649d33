#ifndef GENERATED_MODELS_H
#define GENERATED_MODELS_H

// The seven HID model windows as the window generator sees them: what
// each instrument sends (its words and the bounds of every field), how a
// reading is shown in each unit or mode, what its alarms are compared
// with and what starts their counts again. All of it worked out here, in
// decimal, from the instruments' words, never with the program's code.
//
// Bounds the generator reaches past: KQ285 levels are 16-bit hundredths
// (stored: tenths) with weighting codes 0-2 and beyond; KQ174 readings
// and temperatures signed 32-bit tenths, readings beyond the ±65535 of the
// statistics limits, mode codes 0-4 and beyond in the word's low byte (its
// high byte set too), answers longer than their seven words, time stamps
// past 2^31 up to 2^32 - 1; KQ186 single-precision
// pascals, unit codes 0-13 and beyond (also past 8 bits), and a fifth of its
// float fields drawn from their bit patterns (NaN, +-inf, +-the largest
// float, subnormals, -0, 0, 10^15 and 2 * 10^15 Pa, any bits): rows the
// viewer's model cannot hold (no finite number, 10^15 or more as shown:
// src/frame/decimal.h read_reading) are marked unreadable, in no box, point,
// alarm or dial; KQ263 32-bit
// hundredths of a lux (single precision holds them exactly only below
// 41943 lux); KQ278 16-bit hundredths of m/s (stored: thousandths); KQ291
// 16-bit tenths (a stored 0 ends its block); KQ257 signed 16-bit
// hundredths of ℃ and unsigned hundredths of %RH.
#include "decimal_expect.h"
#include "general_instrument.h"
#include "generated_limits.h"
#include "instrument_words.h"
#include "model_kq291.h"

#include "KQ174_interface/kq174_interface.h"
#include "KQ186_interface/kq186_interface.h"
#include "KQ257_interface/kq257_interface.h"
#include "KQ263_interface/kq263_interface.h"
#include "KQ278_interface/kq278_interface.h"
#include "KQ285_interface/kq285_interface.h"
#include "KQ291_interface/kq291_interface.h"
#include "menu_dialog/menu_dialog.h"

#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace generated {

using namespace decimal_expect;
using namespace instrument_words;

const quint32 T0 = 1700000000u;

// A float reading no decimal of the test stands for.
enum class NoDec { None, NaN, PlusInf, MinusInf, Huge };

// One reading or record as the instrument sent it.
struct Rec
{
    quint32 time;
    Dec reading;
    int mode;            // the weighting, tachometer mode or unit code it was taken in
    Dec second = {4500, 2};   // the second quantity: KQ257 humidity, KQ174 temperature
    // A float field sent as these bits (reading: the decimal they stand for,
    // 0 below a millionth, none when `special`).
    bool has_bits = false;
    quint32 bits = 0;
    NoDec special = NoDec::None;
};

// The float a reading is sent as.
inline float rec_float(const Rec &r)
{
    if (r.has_bits) {
        float f;
        std::memcpy(&f, &r.bits, sizeof f);
        return f;
    }
    return float(as_double(r.reading));
}

// A float field drawn from its bit patterns: the reading becomes the
// decimal the float stands for (the shortest that reads back as it), 0 when
// below a millionth (no unit shows it: factors at most 1, three decimals),
// or no decimal at all (NaN, +-inf, 10^29 or more).
inline void set_float_bits(Rec &r, quint32 bits)
{
    r.has_bits = true;
    r.bits = bits;
    const float f = rec_float(r);
    if (std::isnan(f)) {
        r.special = NoDec::NaN;
    } else if (std::isinf(f)) {
        r.special = f > 0 ? NoDec::PlusInf : NoDec::MinusInf;
    } else if (std::fabs(f) >= 1e29f) {
        r.special = NoDec::Huge;
    } else if (std::fabs(f) < 1e-6f) {
        r.reading = dec(0, 0);
        return;
    } else {
        // d.ddde±x: its digits times 10^(x - decimals).
        char text[80];
        const std::to_chars_result c = std::to_chars(text, text + sizeof text - 1, f, std::chars_format::scientific);
        *c.ptr = '\0';
        const QString t = QString::fromLatin1(text);
        const QString digits = t.section('e', 0, 0);
        const int shift = t.section('e', 1).toInt() - qMax(0, int(digits.size() - digits.indexOf('.') - 1) * (digits.contains('.') ? 1 : 0));
        Dec d = dec(QString(digits).remove('.'));
        if (shift >= 0)
            d.m *= ten(shift);
        else
            d.s = -shift;
        r.reading = d;
        return;
    }
    r.reading = dec(0, 0);
}

struct Model
{
    const char *name = "";
    QStringList radios;
    // The radios pick what is measured (graph and boxes hold the readings
    // of the mode shown); else a unit everything is converted to.
    bool modes = false;
    // Real-time answers carry the instrument's mode or unit, which the window follows.
    bool follows = false;
    // A click goes to the instrument before the first Start too.
    bool clicks_reach_before_start = true;
    // After an upload click a click only picks the stored records shown,
    // until a Start or Pause; else it goes whenever the upload button is
    // unchecked.
    bool upload_holds_clicks = true;
    bool upload = false;
    bool click_clears = false;   // a unit click clears the window
    int instrument_modes = 1;    // codes with a radio
    QVector<int> odd_codes;      // codes the instrument may send that have none
    bool odd_stored = false;     // stored records carry a code too
    std::function<QMainWindow *()> open;
    std::function<void(QMainWindow *, const QString &)> connect;
    std::function<Menu_dialog *(QMainWindow *)> menu;   // built at its first use
    std::function<Dec(QRandomGenerator &, bool stored)> reading;
    // The reading's second quantity (KQ257 humidity, KQ174 temperature).
    std::function<Dec(QRandomGenerator &)> second_reading;
    // The dial that shows the second quantity alone, as sent.
    const char *second_dial = nullptr;
    // Time stamps anywhere 32 bits reach: runs that start just below 2^31
    // or 2^32, records stamped at those ends.
    bool wide_times = false;
    std::function<Words(const Rec &)> rt_words;
    // Float fields now and then drawn from their bit patterns (KQ186): a
    // generator of its own, seeded by the reading, so other draws stay.
    std::function<void(Rec &)> bit_pattern;
    std::function<Words(const Rec &)> stored_words;
    // The value a row shows, in the unit (or mode) `in`, with `row_decimals`
    // of precision; and the reading converted without rounding.
    std::function<Dec(Dec reading, int in)> value = [](Dec r, int) { return r; };
    std::function<Dec(Dec reading, int in)> exact = [](Dec r, int) { return r; };
    // Rows cut to their decimals instead of rounding (the dial may do either).
    bool cut_rows = false;
    // The dial shows the value in single precision (the KQ263's, as its form gives it).
    bool single_dial = false;
    std::function<int(int in, bool stored)> row_decimals = [](int, bool) { return 2; };
    // Decimals of the value cell's text (a stored tenth written "65.50").
    std::function<int(int in, bool stored)> text_decimals = [](int, bool) { return -1; };
    // The value cell's text after its number (the unit), for a record of `code`.
    std::function<QString(int in, int code, bool stored)> value_suffix = [](int, int, bool) { return QString(); };
    // The unit column (2): null when the model has none there.
    std::function<QString(int in, int code, bool stored)> unit_cell = [](int, int, bool) { return QString(); };
    // The unit the stored page shows its records in, for the control on view.
    std::function<int(int shown)> stored_unit = [](int shown) { return shown; };
    bool stored_by_number = false;   // stored records drawn by number: one with no time too
    quint32 stored_span = 100000;
    bool rt_row_pc_time = false;     // the row's time is the PC's, not the instrument's (the graph's is the row's)
    std::function<QString(int shown, bool stored)> box_unit = [](int, bool) { return QString(); };
    std::function<QString(int shown)> viewer_choice;
    std::function<void(QMainWindow *)> clear;
    std::function<std::shared_ptr<hidsim::Instrument>()> own_instrument;
    std::function<void(hidsim::Instrument &, const Rec &)> next_reading;

    // ---- alarms
    // The number compared with the limits, for a reading shown in `in`.
    std::function<Dec(const Rec &, int in)> alarm_value = [](const Rec &r, int) { return r.reading; };
    // Limits a generated step sets, bounds of their quarters (then widened:
    // generated_limits.h), and the menu's boxes they are typed into.
    int limit_lo = 0, limit_hi = 0;
    QStringList limit_boxes;
    // Per-mode limits and counters of its own that nothing resets (KQ174).
    bool mode_limits = false;
    // A unit or mode click starts the alarm counts again.
    bool click_resets_counts = false;
};

template <class W>
void windowed(Model &m)
{
    m.open = [] { return new W; };
    m.connect = [](QMainWindow *w, const QString &p) { static_cast<W *>(w)->set_device_path(p); };
    m.menu = [](QMainWindow *w) { return static_cast<W *>(w)->menu_part(); };
}

inline Dec tenths(QRandomGenerator &g, int lo, int hi) { return dec(g.bounded(lo, hi), 1); }
inline Dec hundredths(QRandomGenerator &g, int lo, int hi) { return dec(g.bounded(lo, hi), 2); }
inline qint64 scaled(Dec d, int s) { return qint64(d.m * ten(s - d.s)); }
// Mostly the usual range; now and then anywhere the field can hold.
inline qint64 usual_or_any(QRandomGenerator &g, qint64 lo, qint64 hi, qint64 field_lo, qint64 field_hi)
{
    if (g.bounded(15) != 0)
        return lo + qint64(g.generate64() % quint64(hi - lo));
    switch (g.bounded(3)) {
    case 0: return field_lo;
    case 1: return field_hi;
    default: return field_lo + qint64(g.generate64() % quint64(field_hi - field_lo));
    }
}

const char *const KQ186_UNITS[][3] = {
    {"kPa", "0.001", "2"},         {"hPa", "0.01", "1"},      {"Pa", "1", "0"},           {"mbar", "0.01", "1"},
    {"bar", "0.00001", "3"},       {"psi", "0.0001450377", "3"}, {"oz/in^2", "0.0023206", "2"},
    {"kg/cm^2", "0.0000101972", "3"}, {"inH2O", "0.00401463", "2"}, {"inHg", "0.0002953", "2"},
    {"ftH2O", "0.000334553", "2"}, {"mmHg", "0.00750062", "1"}, {"mmH2O", "0.101972", "0"}, {"cmH2O", "0.0101972", "1"}};
const char *const KQ278_UNITS[][2] = {{"m/s", "1"},     {"ft/s", "3.28"},  {"km/h", "3.6"},
                                      {"knots", "1.94"}, {"mile/h", "2.24"}, {"ft/m", "196.85"}};
const char *const KQ174_UNITS[] = {"m", "m/min", "ft/min", "Contact RPM", "Photo RPM"};
const char *const KQ285_UNITS[] = {"dbA", "dbC", "dbZ"};

inline QStringList radio_names(int n)
{
    QStringList out{"radioButton"};
    for (int i = 2; i <= n; ++i)
        out << QString("radioButton_%1").arg(i);
    return out;
}

inline const QVector<Model> &models()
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
        m.odd_codes = {3, 5, 255, 65535};
        m.odd_stored = true;
        m.reading = [](QRandomGenerator &g, bool stored) {
            return stored ? dec(usual_or_any(g, 300, 1300, 0, 65535), 1)
                          : dec(usual_or_any(g, 3000, 13000, 0, 65535), 2);
        };
        m.rt_words = [](const Rec &r) {
            return joined(time_words(r.time), {quint16(scaled(r.reading, 2)), quint16(r.mode), 2450});
        };
        m.stored_words = [](const Rec &r) {
            return joined({quint16(scaled(r.reading, 1)), quint16(r.mode)}, time_words(r.time));
        };
        m.row_decimals = [](int, bool stored) { return stored ? 1 : 2; };
        m.text_decimals = [](int, bool) { return 2; };
        m.unit_cell = [](int, int code, bool) { return code >= 0 && code < 3 ? QString(KQ285_UNITS[code]) : QString(); };
        m.box_unit = [](int w, bool stored) { return stored ? QString() : QString("dB") + "ACZ"[w]; };
        m.viewer_choice = [](int w) { return QString("db") + "acz"[w]; };
        m.clear = clean_slot;
        m.limit_lo = 30 * 4, m.limit_hi = 130 * 4;
        m.limit_boxes = limit_boxes({9});
        m.click_resets_counts = true;
        all << m;
    }
    {
        Model m;
        m.name = "KQ174";
        m.radios = radio_names(5);
        windowed<KQ174_INTERFACE>(m);
        m.modes = m.follows = m.upload = true;
        m.instrument_modes = 5;
        m.clicks_reach_before_start = false;   // its radios are locked until then anyway
        m.odd_codes = {5, 9, 255};   // the mode is the word's low byte
        m.odd_stored = true;
        m.reading = [](QRandomGenerator &g, bool) {
            return dec(usual_or_any(g, -100, 200000, -2147483647 - 1, 2147483647), 1);
        };
        m.second_reading = [](QRandomGenerator &g) {
            return dec(usual_or_any(g, -100, 800, -2147483647 - 1, 2147483647), 1);
        };
        m.second_dial = "gunspeed_2";
        m.wide_times = true;
        // A high byte beside the mode (taken from the time, so that it varies).
        const auto mode_word = [](const Rec &r) { return quint16((r.mode & 0xFF) | (r.time % 3) << 8); };
        m.rt_words = [mode_word](const Rec &r) {
            Words w = joined(joined(joined(time_words(r.time), long_words(scaled(r.reading, 1))),
                                    long_words(scaled(dec(rounded(r.second, 1)), 1))),
                             {mode_word(r)});
            if (r.time % 4 == 0)
                w.push_back(0xFFFF);   // a word after the seventh, read by nothing
            return w;
        };
        m.stored_words = [mode_word](const Rec &r) {
            return joined(joined(time_words(r.time), long_words(scaled(r.reading, 1))), {mode_word(r)});
        };
        m.row_decimals = [](int, bool) { return 1; };
        m.unit_cell = [](int, int code, bool) {
            return code >= 0 && code < 5 ? QString(KQ174_UNITS[code]) : QString();
        };
        m.viewer_choice = [](int mode) { return QString(KQ174_UNITS[mode]).toLower(); };
        m.clear = clean_slot;
        m.limit_lo = -10 * 4, m.limit_hi = 20000 * 4;
        m.mode_limits = true;
        m.limit_boxes = limit_boxes({12, 13, 14, 15, 16});
        all << m;
    }
    {
        Model m;
        m.name = "KQ186";
        m.radios = radio_names(14);
        windowed<KQ186_INTERFACE>(m);
        m.follows = m.upload = true;
        m.upload_holds_clicks = false;
        m.instrument_modes = 14;
        m.odd_codes = {14, 15, 255, 261};
        // Quarters of a pascal: exact in single precision.
        m.reading = [](QRandomGenerator &g, bool) {
            return dec(25 * usual_or_any(g, 0, 16000, -400000, 4000000), 2);
        };
        m.rt_words = [](const Rec &r) {
            return joined(joined(time_words(r.time), float_words(rec_float(r))), {quint16(r.mode)});
        };
        m.stored_words = [](const Rec &r) { return joined(time_words(r.time), float_words(rec_float(r))); };
        // NaN (quiet, and all ones), +-inf, +-the largest float, the least
        // subnormal and the largest, -0, 0, 10^15 and 2 * 10^15 (each side of
        // what the viewer holds in Pa), or any bits.
        m.bit_pattern = [](Rec &r) {
            QRandomGenerator c(quint32(quint64(qint64(r.reading.m)) * 2654435761u) ^ r.time);
            if (c.bounded(5) != 0)
                return;
            static const quint32 picks[] = {0x7FC00000u, 0xFFFFFFFFu, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu,
                                            0xFF7FFFFFu, 0x00000001u, 0x807FFFFFu, 0x80000000u, 0x00000000u,
                                            0x58635FA9u, 0x58E35FA9u};
            set_float_bits(r, c.bounded(3) == 0 ? c.generate() : picks[c.bounded(int(sizeof picks / sizeof picks[0]))]);
        };
        m.exact = [](Dec pa, int unit) { return mul(pa, dec(KQ186_UNITS[unit][1])); };
        m.value = [](Dec pa, int unit) {
            return dec(cut(mul(pa, dec(KQ186_UNITS[unit][1])), QString(KQ186_UNITS[unit][2]).toInt()));
        };
        m.cut_rows = true;
        m.row_decimals = [](int unit, bool) { return QString(KQ186_UNITS[unit][2]).toInt(); };
        m.unit_cell = [](int in, int, bool) { return QString(KQ186_UNITS[in][0]); };
        m.viewer_choice = [](int unit) { return QString(KQ186_UNITS[unit][0]).toLower(); };
        m.clear = clean_slot;
        // Limits in pascal, as the menu's page names them.
        m.limit_lo = 0, m.limit_hi = 4000 * 4;
        m.limit_boxes = limit_boxes({11});
        // Compared as a pascal row shows the reading: cut to whole pascals.
        m.alarm_value = [](const Rec &r, int) { return dec(cut(r.reading, 0)); };
        m.click_resets_counts = true;
        all << m;
    }
    {
        Model m;
        m.name = "KQ263";
        m.radios = radio_names(2);
        windowed<KQ263_INTERFACE>(m);
        // Mostly up to 20000 lux, now and then up to the top band's 200000.
        m.reading = [](QRandomGenerator &g, bool) {
            return dec(g.bounded(4) == 0 ? usual_or_any(g, 0, 20000000, 0, 2147483647) : usual_or_any(g, 0, 2000000, 0, 2147483647), 2);
        };
        m.rt_words = [](const Rec &r) { return joined(long_words(scaled(r.reading, 2)), {0x1234}); };
        // fc: hundredths of a lux / 10.76, cut to hundredths.
        m.value = [](Dec lux, int fc) {
            const qint64 h = scaled(lux, 2);
            return dec(fc ? h * 100 / 1076 : h, 2);
        };
        m.exact = [](Dec lux, int fc) {
            const qint64 h = scaled(lux, 2);
            return fc ? Dec{__int128(h) * ten(12) / 1076, 12} : dec(h, 2);
        };
        m.cut_rows = true;
        m.single_dial = true;
        m.rt_row_pc_time = true;
        m.unit_cell = [](int fc, int, bool) { return QString(fc ? "fc" : "lux"); };
        m.box_unit = [](int fc, bool) { return QString(fc ? "fc" : "lux"); };
        m.viewer_choice = [](int fc) { return QString(fc ? "fc" : "lux"); };
        m.clear = clear_button;
        // Limits typed in lux, compared with the reading in lux.
        m.limit_lo = 0, m.limit_hi = 20000 * 4;
        m.limit_boxes = limit_boxes({7});
        m.click_resets_counts = true;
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
            return stored ? dec(usual_or_any(g, 0, 45000, 0, 65535), 3) : dec(usual_or_any(g, 0, 4500, 0, 65535), 2);
        };
        m.rt_words = [](const Rec &r) { return joined(time_words(r.time), {quint16(scaled(r.reading, 2)), 2150}); };
        m.stored_words = [](const Rec &r) {
            return joined({quint16(scaled(r.reading, 3)), 215}, time_words(r.time));
        };
        m.stored_unit = [](int) { return 0; };   // m/s, whatever unit is checked
        m.stored_by_number = true;
        m.exact = [](Dec ms, int unit) { return mul(ms, dec(KQ278_UNITS[unit][1])); };
        m.value = [](Dec ms, int unit) { return dec(rounded(mul(ms, dec(KQ278_UNITS[unit][1])), 3)); };
        m.row_decimals = [](int, bool) { return 3; };
        m.value_suffix = [](int unit, int, bool) { return QString(KQ278_UNITS[unit][0]); };
        m.box_unit = [](int unit, bool) { return QString(KQ278_UNITS[unit][0]); };
        m.viewer_choice = [](int unit) { return QString(KQ278_UNITS[unit][0]).toLower(); };
        m.clear = clear_button;
        // The speed as its row shows it in the unit of the moment (three
        // decimals), the limits not converted.
        m.alarm_value = [](const Rec &r, int unit) {
            return dec(rounded(mul(r.reading, dec(KQ278_UNITS[unit][1])), 3));
        };
        m.limit_lo = 0, m.limit_hi = 100 * 4;
        m.limit_boxes = limit_boxes({8});
        m.click_resets_counts = true;
        all << m;
    }
    {
        // Its one weighting radio is locked on A; it answers in its own protocol.
        Model m;
        m.name = "KQ291";
        m.radios = radio_names(1);
        windowed<KQ291_INTERFACE>(m);
        m.upload = true;
        // A stored sample of 0 ends its block (the protocol's filler): none is sent.
        m.reading = [](QRandomGenerator &g, bool stored) {
            return dec(usual_or_any(g, 300, 1300, stored ? 1 : 0, 65535), 1);
        };
        m.stored_span = 40000;
        m.row_decimals = [](int, bool) { return 1; };
        m.text_decimals = [](int, bool stored) { return stored ? 2 : 1; };
        m.rt_row_pc_time = true;
        m.box_unit = [](int, bool stored) { return stored ? QString() : QString("dBA"); };
        m.viewer_choice = [](int) { return QString("dba"); };
        m.clear = clean_slot;
        m.own_instrument = [] { return std::make_shared<hidsim::Kq291Instrument>(); };
        m.next_reading = [](hidsim::Instrument &i, const Rec &r) {
            static_cast<hidsim::Kq291Instrument &>(i).set_level(quint16(scaled(r.reading, 1)));
        };
        m.limit_lo = 30 * 4, m.limit_hi = 130 * 4;
        m.limit_boxes = limit_boxes({9});
        all << m;
    }
    {
        Model m;
        m.name = "KQ257";
        m.radios = radio_names(2);
        windowed<KQ257_INTERFACE>(m);
        m.reading = [](QRandomGenerator &g, bool) { return dec(usual_or_any(g, -4000, 8000, -32768, 32767), 2); };
        m.second_reading = [](QRandomGenerator &g) { return dec(usual_or_any(g, 0, 10000, 0, 65535), 2); };
        const auto words = [](const Rec &r) {
            return joined(time_words(r.time),
                          {quint16(qint16(scaled(r.reading, 2))), quint16(scaled(r.second, 2))});
        };
        m.rt_words = words;
        m.upload = true;
        m.stored_words = words;
        m.exact = [](Dec c, int f) { return f ? add(mul(c, dec("1.8")), dec(32, 0)) : c; };
        m.value = [](Dec c, int f) { return f ? dec(rounded(add(mul(c, dec("1.8")), dec(32, 0)), 2)) : c; };
        m.value_suffix = [](int f, int, bool) { return QString(f ? "℉" : "℃"); };
        m.stored_unit = [](int shown) { return shown; };
        m.box_unit = [](int f, bool) { return QString(f ? "℉" : "℃"); };
        m.viewer_choice = [](int f) { return QString(f ? "℉" : "℃"); };
        m.clear = clear_button;
        // The temperature in ℃ against its limits, the humidity against its own.
        m.limit_lo = -40 * 4, m.limit_hi = 80 * 4;
        m.click_resets_counts = true;
        m.limit_boxes = limit_boxes({6, 5});
        all << m;
    }
    return all;
}

// Whether the row of a reading shows its number in unit `in`: the viewer's
// model holds a number below 10^15 (rounded to 15 digits), no NaN or inf.
inline bool shown_held(const Model &m, const Rec &x, int in)
{
    if (x.special != NoDec::None)
        return false;
    if (!m.bit_pattern)
        return true;
    Dec v = m.value(x.reading, in);
    if (v.m < 0)
        v.m = -v.m;
    return less(v, dec("999999999999999.5"));
}

// What such a row shows: "unreadable: " and the start of its number (only
// the start of it for a float the test holds no decimal of).
inline QString unreadable_cell(const Model &m, const Rec &x, int in, int decimals,
                               const QString &mark = QStringLiteral("unreadable: "))
{
    switch (x.special) {
    case NoDec::NaN: return mark + "nan";
    case NoDec::PlusInf: return mark + "inf";
    case NoDec::MinusInf: return mark + "-inf";
    case NoDec::Huge: return mark;
    case NoDec::None: break;
    }
    const Dec v = m.value(x.reading, in);
    const QString n = decimals < 0 ? text_of(v.m, v.s) : rounded(v, decimals);
    return mark + (n.size() > 24 ? n.left(24) + QChar(0x2026) : n);
}

inline const Model &model(const QString &name)
{
    for (const Model &m : models())
        if (name == QLatin1String(m.name))
            return m;
    qFatal("no model %s", qPrintable(name));
    return models().first();
}

}

#endif
