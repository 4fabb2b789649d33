/*
 * Builds the simulated instruments for the answer-matching test. A table gives each
 * general-protocol model the words it sends for poll answer n and for stored record k, and the row
 * texts the window must show for them. A seeded generator draws a Case and its fault steps. encode
 * and decode turn a step list into text and back so a case can be replayed. stored_words reads
 * sent byte streams back into record words without the program's own parser. generate draws from
 * separate mt19937 streams seeded by XOR of the seed, so draws added to one stream leave the
 * others' values unchanged.
 */
#include "answer_world.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <cstring>
#include <random>

namespace world {

namespace {

const quint32 RT_TIME = 1700000000u;   // the meters' clock at their first answer

hidsim::Words with_time(quint32 t, hidsim::Words rest)
{
    // The time goes in front of the other words, low 16-bit half first: t = 0x00010002 gives
    // {0x0002, 0x0001, ...}.
    rest.insert(rest.begin(), {quint16(t & 0xFFFF), quint16(t >> 16)});
    return rest;
}

quint16 level(Repeat r, int k, int base)
{
    // Only Distinct makes each record differ: with base 300 and k = 2 it gives 302, and every
    // other Repeat kind gives 300.
    return quint16(r == Repeat::Distinct ? base + k : base);
}

hidsim::Words float_words(float f)
{
    // memcpy reads the float's bit pattern without breaking aliasing rules. The low word comes
    // first, so 250.0f (bits 0x437A0000) gives {0x0000, 0x437A}.
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {quint16(bits & 0xFFFF), quint16(bits >> 16)};
}

// A stored-row cell holding this text is not compared against the window.
const QString any_text = QStringLiteral("*");

QStringList time_only(quint32 t)
{
    return {shown_time(t)};
}

// Real-time answer n reads a value of its own at RT_TIME + n (the light
// meter has no clock: its value alone tells the answer).
const GeneralModel models[] = {
    {"KQ285", {0, 1},
     [](int n) { return with_time(RT_TIME + quint32(n), {quint16(5000 + 100 * n), 0, 2450}); },
     [](int n) { return QStringList{shown_time(RT_TIME + quint32(n)), QString::number(50.0 + n, 'f', 2)}; },
     4, 8,
     [](Repeat r, int k) {
         // Unlike the other models, KQ285 puts its level before the time words. Its row shows
         // level / 10 to two places: Distinct k = 2 gives 302 and "30.20".
         const quint32 t = stored_time(r, k);
         return hidsim::Words{level(r, k, 300), 0, quint16(t & 0xFFFF), quint16(t >> 16)};
     },
     [](Repeat r, int k) { return QStringList{shown_time(stored_time(r, k)), QString::number(level(r, k, 300) / 10.0, 'f', 2)}; }},
    {"KQ257", {0},
     [](int n) { return with_time(RT_TIME + quint32(n), {quint16(2000 + n), 4500}); },
     [](int n) { return time_only(RT_TIME + quint32(n)); },
     4, 3,
     [](Repeat r, int k) { return with_time(stored_time(r, k), {level(r, k, 2100), 5000}); },
     [](Repeat r, int k) { return time_only(stored_time(r, k)); }},
    {"KQ278", {0},
     [](int n) { return with_time(RT_TIME + quint32(n), {quint16(400 + n), 1800}); },
     [](int n) { return time_only(RT_TIME + quint32(n)); },
     4, 4,
     [](Repeat r, int k) {
         const quint32 t = stored_time(r, k);
         return hidsim::Words{level(r, k, 4000), 180, quint16(t & 0xFFFF), quint16(t >> 16)};
     },
     // A record stamped 0 shows the PC's time when it came: any.
     [](Repeat r, int k) { return stored_time(r, k) ? time_only(stored_time(r, k)) : QStringList{any_text}; }},
    {"KQ174", {0},
     [](int n) { return with_time(RT_TIME + quint32(n), {quint16(14800 + n), 0, 240, 0, 4}); },
     [](int n) { return time_only(RT_TIME + quint32(n)); },
     5, 4,
     [](Repeat r, int k) { return with_time(stored_time(r, k), {level(r, k, 14800), 0, 4}); },
     [](Repeat r, int k) { return time_only(stored_time(r, k)); }},
    {"KQ186", {0},
     [](int n) {
         hidsim::Words w = float_words(float(250 + n));
         w.push_back(2);
         return with_time(RT_TIME + quint32(n), w);
     },
     [](int n) { return time_only(RT_TIME + quint32(n)); },
     4, 3,
     [](Repeat r, int k) { return with_time(stored_time(r, k), float_words(float(level(r, k, 260)))); },
     [](Repeat r, int k) { return time_only(stored_time(r, k)); }},
    {"KQ263", {1},
     [](int n) {
         // KQ263 sends a 32-bit raw value split low word first, so n = 3 gives 50300 and the row
         // "503.00". record_words is 0, so it has no upload and its record functions are null.
         const quint32 raw = 50000u + 100u * quint32(n);
         return hidsim::Words{quint16(raw & 0xFFFF), quint16(raw >> 16), 0};
     },
     [](int n) { return QStringList{QString::number(500 + n) + ".00"}; },
     0, 0, nullptr, nullptr},
};

}

QString shown_time(quint32 t)
{
    // Converts to the PC's local zone, so the expected text depends on the time zone the test
    // clock sets.
    return QDateTime::fromSecsSinceEpoch(t).toLocalTime().toString("hh:mm:ss yyyy-MM-dd");
}

quint32 stored_time(Repeat r, int k)
{
    // OneTime stamps every record alike and TimeZero stamps 0. Distinct and OneValue space records
    // 10 s apart: k = 3 gives 1690000030.
    switch (r) {
    case Repeat::OneTime: return 1690000000u;
    case Repeat::TimeZero: return 0;
    default: return 1690000000u + quint32(10 * k);
    }
}

const GeneralModel &general_model(const QString &name)
{
    for (const GeneralModel &m : models)
        if (name == QLatin1String(m.name))
            return m;
    // An unknown name falls back to the first entry rather than failing.
    return models[0];
}

QStringList general_models()
{
    QStringList out;
    for (const GeneralModel &m : models)
        out << m.name;
    return out;
}

int upload_reports(int frames, int words, int frames_per_report)
{
    // A frame is 55 AA cmd L, two bytes a word, then the sum, and reports hold 64 bytes each. With
    // frames = 3 and words = 8, each frame is 21 bytes: a stream of 63 bytes needs 1 report, while
    // 2 frames a report needs 1 + 1 = 2.
    const int frame_bytes = 5 + 2 * words;
    if (frames_per_report <= 0)
        return (frames * frame_bytes + 63) / 64;
    int reports = 0;
    for (int left = frames; left > 0; left -= frames_per_report)
        reports += (std::min(left, frames_per_report) * frame_bytes + 63) / 64;
    return reports;
}

// ---- steps

namespace {
// The order must match Step::Kind, because encode indexes this table by kind and decode turns the
// index back into a kind.
const char *const kind_names[] = {"late", "twice", "stale", "stale-reopen", "reads-fail", "writes-fail",
                                  "unplug", "writes-held", "cut", "click", "chatter"};
}

QString encode(const QVector<Step> &steps)
{
    QStringList out;
    for (const Step &s : steps)
        out << QString("%1:%2:%3").arg(kind_names[s.kind]).arg(s.a).arg(s.b);
    return out.join(' ');
}

bool decode(const QString &text, QVector<Step> *steps)
{
    // Cleared first, so after a false return the list holds only the steps before the bad part.
    steps->clear();
    for (const QString &part : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(':');
        const int kinds = int(sizeof kind_names / sizeof *kind_names);
        // An unknown name gives kinds, one past the table. toInt turns a non-numeric a or b into 0
        // without rejecting it.
        const int kind = int(std::find(kind_names, kind_names + kinds, f.value(0)) - kind_names);
        if (f.size() != 3 || kind >= kinds)
            return false;
        *steps << Step{Step::Kind(kind), f[1].toInt(), f[2].toInt()};
    }
    return true;
}

int Case::arg(Step::Kind k) const
{
    // With several steps of one kind, the first one's a is the one returned.
    for (const Step &s : steps)
        if (s.kind == k)
            return s.a;
    return 0;
}

bool Case::has(Step::Kind k) const
{
    for (const Step &s : steps)
        if (s.kind == k)
            return true;
    return false;
}

std::vector<int> Case::delays() const
{
    std::vector<int> out;
    for (const Step &s : steps)
        if (s.kind == Step::Late)
            out.push_back(s.a);
    // Always returns at least one delay, so callers can take n modulo its size.
    if (out.empty())
        out.push_back(0);
    return out;
}

QString Case::describe() const
{
    QStringList d;
    // The repeat kind is printed as its enum number.
    d << model << QString("%1 polls").arg(polls) << QString("repeat %1").arg(int(repeat));
    if (kq291()) {
        QStringList b;
        for (size_t i = 0; i < block_samples.size(); ++i)
            b << QString("%1@%2").arg(block_samples[i]).arg(block_days[i]);
        // Each block shows as samples@day, paired by index.
        d << "blocks " + b.join(',') << QString("date %1").arg(choose);
    } else {
        d << QString("%1 records, %2 a frame, %3 frames a report").arg(records).arg(records_per_frame).arg(frames_per_report);
    }
    d << "steps \"" + encode(steps) + "\"";
    return d.join(", ");
}

Case generate(quint32 seed)
{
    // Drawn in the order the first generator drew, so that each seed keeps
    // the faults it drew then; what came later is drawn apart.
    std::mt19937 rng(seed);
    // Both bounds are inclusive.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Case c;
    const bool kq291 = pick(0, 1);
    if (pick(0, 2))
        for (int i = 0, n = pick(1, 7); i < n; ++i)
            c.steps << Step{Step::Late, pick(0, 7) * 3500 / 7};
    if (pick(0, 2) == 0)
        c.steps << Step{Step::Twice};
    if (pick(0, 3) == 0)
        c.steps << Step{pick(0, 1) ? Step::StaleQueued : Step::StaleReopen};
    c.polls = pick(3, 6);
    if (pick(0, 9) == 0)
        c.steps << Step{Step::ReadFails, 1500};
    c.repeat = Repeat(pick(0, 3));
    c.records = pick(1, 15);
    c.records_per_frame = pick(1, 2);
    c.frames_per_report = pick(0, 2);
    c.block_samples.clear();
    c.block_days.clear();
    for (int i = 0, n = pick(1, 5); i < n; ++i) {
        // Three draws in four give 1..60 samples; the rest give a full 60.
        c.block_samples.push_back(pick(0, 3) ? pick(1, 60) : 60);
        c.block_days.push_back(pick(5, 7));
    }
    // Sorting the days makes the block dates run forward.
    std::sort(c.block_days.begin(), c.block_days.end());
    c.choose = pick(0, 2);
    // Drawn now so the stream stays in step, but applied only when no Click is drawn later.
    const int cut = pick(0, 3) == 0 ? pick(1, 3) : 0;
    if (pick(0, 4) == 0)
        c.steps << Step{Step::WriteHeld, pick(1, 3) * 1000};

    std::mt19937 apart(seed ^ 0x5bd1e995u);
    auto also = [&apart](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(apart); };
    // Now and then 64 blocks: an index of three whole reports, no padding.
    if (also(0, 5) == 0) {
        c.block_samples.clear();
        c.block_days.clear();
        for (int i = 0; i < 64; ++i) {
            c.block_samples.push_back(also(1, 4));
            c.block_days.push_back(also(5, 7));
        }
        std::sort(c.block_days.begin(), c.block_days.end());
    }
    // The last block full in its short kind (28 samples).
    if (also(0, 5) == 0)
        c.block_samples.back() = 28;
    // A block stamped before the clock was set, or after it was lost.
    if (also(0, 4) == 0)
        c.block_days[size_t(also(0, int(c.block_days.size()) - 1))] = 0;

    // Past every wait: every model, delays on both sides of each wait up to
    // twice the longest, spells of failing reads and writes, the cable out
    // while polling and after any upload report, clicks during an upload.
    std::mt19937 wide(seed ^ 0x9e3779b9u);
    auto more = [&wide](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(wide); };
    const QStringList general = general_models();
    // The model comes from the third stream; the first stream's draw only decides KQ291 or not.
    c.model = kq291 ? QString("KQ291") : general[more(0, general.size() - 1)];
    const GeneralModel &m = general_model(c.model);
    // Half the time, records per frame reach one past the model's own count.
    if (more(0, 1))
        c.records_per_frame = more(1, m.own_records_per_frame + 1);
    static const int near_waits[] = {0, 100, 900, 1100, 1900, 2100, 4900, 5100, 6500, 9900, 10000};
    // Now and then past the loss of a reading too.
    for (int i = 0, n = more(0, 1) ? more(1, 4) : 0; i < n; ++i) {
        const int kind = more(0, 9);
        // Kind 0 (one in ten) reaches past the loss up to max_delay_ms, kinds 1..5 land just
        // around a wait, and the rest go up to twice the longest wait.
        const int ms = kind == 0 ? more(lost_after_ms - 100, max_delay_ms)
                     : kind <= 5 ? near_waits[more(0, 10)] : more(0, 2 * longest_wait_ms);
        c.steps << Step{Step::Late, ms};
    }
    for (Step &s : c.steps)
        if (s.kind == Step::ReadFails && more(0, 1))
            s.a = more(100, max_read_fail_ms);
    if (more(0, 5) == 0)
        c.steps << Step{Step::WriteFails, more(500, 2 * longest_wait_ms)};
    if (more(0, 5) == 0)
        c.steps << Step{Step::Unplug, more(200, 2 * longest_wait_ms)};
    // Rounds up: 7 records at 2 a frame make 4 frames.
    const int frames = (c.records + c.records_per_frame - 1) / c.records_per_frame;
    // KQ291 counts two reports for each block.
    const int reports = kq291 ? 2 * int(c.block_samples.size())
                              : upload_reports(frames, c.records_per_frame * m.record_words, c.frames_per_report);
    if (m.record_words && !kq291 && more(0, 3) == 0)
        c.steps << Step{Step::Click, more(0, 3), more(0, 1)};
    else if (cut)
        c.steps << Step{Step::Cut, more(0, 1) ? more(1, reports + 1) : cut};

    // An instrument repeating a reading unasked while an upload falls
    // silent: more often than the reader's slice, no read comes back empty.
    std::mt19937 chat(seed ^ 0x2545f491u);
    auto chat_pick = [&chat](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(chat); };
    // Chatter is drawn only for a general model that uploads and has no Click or Cut step.
    if (m.record_words && !kq291 && !c.has(Step::Click) && !c.has(Step::Cut) && chat_pick(0, 3) == 0) {
        static const int every[] = {10, 50, 99, 101, 150};
        c.steps << Step{Step::Chatter, every[chat_pick(0, 4)]};
    }
    return c;
}

// ---- what was sent, read the test's own way

QVector<quint16> stored_words(const hidsim::Bytes &stream)
{
    QVector<quint16> words;
    size_t i = 0;
    while (i + 4 < stream.size()) {
        const size_t len = stream[i + 3];
        // The length byte sits at i + 3 and the sum at i + 1 + len. A bad header, len below 3, or
        // a frame running past the stream moves on by one byte to find the next 55 AA.
        if (stream[i] != 0x55 || stream[i + 1] != 0xAA || len < 3 || i + 2 + len > stream.size()) {
            ++i;
            continue;
        }
        uint8_t sum = 0;
        // The sum is the low byte of the total of every byte from 0x55 up to the one before the
        // sum.
        for (size_t k = i; k < i + 1 + len; ++k)
            sum = uint8_t(sum + stream[k]);
        if (sum != stream[i + 1 + len]) {
            ++i;
            continue;
        }
        // Only command 0x02 frames give words, taken little-endian from i + 4 up to the sum. With
        // L = 5 that is one word, at i + 4 and i + 5.
        if (stream[i + 2] == 0x02)
            for (size_t k = i + 4; k + 1 < i + 1 + len; k += 2)
                words << quint16(stream[k] | stream[k + 1] << 8);
        // A checked frame is skipped whole, whatever its command.
        i += 2 + len;
    }
    return words;
}

hidsim::Bytes joined(const std::vector<hidsim::Bytes> &reports)
{
    hidsim::Bytes out;
    // Reports are joined in order so a frame split across reports can be read as one.
    for (const hidsim::Bytes &r : reports)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

}
