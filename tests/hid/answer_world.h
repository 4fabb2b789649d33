#ifndef ANSWER_WORLD_H
#define ANSWER_WORLD_H

// The generated instruments of tst_answer_matching: what a seed draws (an
// instrument, its records, and a list of faults), the words each HID model
// sends, and the test's own reading of what was sent. Nothing here asks
// the program how it decodes anything.
//
// Every wait in the links, and how far the faults reach past it (ms of the
// links' one clock, link_clock, which the suite runs ten times faster and
// on which the simulated instruments' delays are counted too):
//   poll due, next poll goes   PollsWaiting::due_ms                    1000
//   poll silent                PollsWaiting::give_up_ms                5000
//   poll given up, reading lost PollsWaiting::lost_after_ms           30000
//   owed upload answer waited  PollsWaiting::lost_after_ms           30000
//   general upload silence     HID_INTERDACE::read_timeout_ms          2000
//   KQ291 index/range silence  KQ291_HID_INTERDACE::READ_TIMEOUT_MS    1000
//   KQ291 count wait           KQ291_HID_INTERDACE::COUNT_WAIT_MS      5000
//   KQ291 first-answer wait    KQ291_HID_INTERDACE::ANSWER_WAIT_MS     5000
//   KQ291 count requests       KQ291_HID_INTERDACE::MAX_COUNT_REQUESTS 4
//   the window's poll          ModelFrame poll timer                   1000
//   dead handle                HandleHealth::dead_after / _ms     5 fails / 1000
//   reopen gaps                HandleHealth::first_gap_ms..max_gap_ms  200..3200
//   read slice, hot-plug pass  HidRunLoop::read_slice_ms, plug_interval_ms 100, 100
//   answers are late by up to twice each of these: 10000 mostly, now and
//   then up to 60000 (past the loss; Late crosses due_ms, give_up_ms,
//   lost_after_ms and the upload silences); read-failure spells reach 6400
//   (twice the longest gap: ReadFails crosses dead_after_ms and the gaps,
//   and drops the handle a poll's answer went to); a reading repeated
//   unasked during an upload's silence every 10..150 (Chatter: both sides
//   of the read slice); a click after an upload's silence (Click) asks for
//   another upload while the first one's late answer is owed.
// Frames: 55 AA cmd L words sum, L = 3 + 2 * words (at most 255: 126
// words); a frame runs on over 64-byte reports. Records per frame reach one
// past each model's own count; an upload is cut after every report and
// after none.

#include "general_instrument.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

namespace world {

constexpr int give_up_ms = 5000;
constexpr int lost_after_ms = 30000;
constexpr int longest_wait_ms = 5000;   // of all but the loss
constexpr int max_delay_ms = 2 * lost_after_ms;
constexpr int max_read_fail_ms = 6400;   // real ms

enum class Repeat { Distinct, OneTime, TimeZero, OneValue };

// One fault of a generated case; a case's faults are the steps a failing
// case is shrunk over.
struct Step
{
    enum Kind {
        Late,           // a: ms; the writes' delays cycle through every Late in order
        Twice,          // each answer sent twice
        StaleQueued,    // a report nobody asked for, queued before Start
        StaleReopen,    // one left queued across a reopen
        ReadFails,      // a: real ms of failing reads while polling
        WriteFails,     // a: ms of failing writes while polling
        Unplug,         // a: ms with the cable out while polling
        WriteHeld,      // a: ms each write takes to reach the instrument
        Cut,            // a: the cable goes after this many upload reports
        Click,          // a: Click, b: when (0 once every answer came, 1 at once)
        Chatter,        // a: real ms between repeats of a reading no poll asked
                        // for, from the upload's last report until it ends
    } kind;
    int a = 0;
    int b = 0;
    bool operator==(const Step &o) const { return kind == o.kind && a == o.a && b == o.b; }
};

// What follows an Escape on the upload's waiting box.
enum Click { EscapeOnly, EscapeStart, EscapePause, EscapeUnit };

QString encode(const QVector<Step> &steps);
// False on a text that is no list of steps.
bool decode(const QString &text, QVector<Step> *steps);

struct Case
{
    QString model = "KQ285";      // KQ174 KQ186 KQ257 KQ263 KQ278 KQ285 KQ291
    int polls = 4;
    Repeat repeat = Repeat::Distinct;
    int records = 6;              // general: stored records
    int records_per_frame = 2;    // general
    int frames_per_report = 2;    // general: 0 runs the frames on as a stream
    std::vector<int> block_samples{5, 5, 5};   // KQ291: samples of each block
    std::vector<int> block_days{5, 6, 6};      // KQ291: the day of each block, 0: stamped all zero
    int choose = 1;               // KQ291: which offered date is uploaded
    QVector<Step> steps;

    bool kq291() const { return model == "KQ291"; }
    // The fault's argument (0 when it is not drawn).
    int arg(Step::Kind k) const;
    bool has(Step::Kind k) const;
    std::vector<int> delays() const;   // {0} without Late
    QString describe() const;
};

Case generate(quint32 seed);

// ---- what the instruments send

// A general-protocol model as the generator drives it: answer n to a poll
// and stored record k, and the texts its rows must show for them.
struct GeneralModel
{
    const char *name;
    QVector<int> columns;                      // the table columns checked
    hidsim::Words (*realtime)(int n);
    QStringList (*rt_row)(int n);
    int record_words;                          // 0: no upload
    int own_records_per_frame;
    hidsim::Words (*record)(Repeat r, int k);
    QStringList (*stored_row)(Repeat r, int k);   // "*": a cell that may read anything
};
const GeneralModel &general_model(const QString &name);
QStringList general_models();

// Reports of one upload of `frames` frames of `words` words, as the
// instrument packs them (the count an unplug after every report needs).
int upload_reports(int frames, int words, int frames_per_report);

QString shown_time(quint32 t);
quint32 stored_time(Repeat r, int k);

// Stored words of every whole 55 AA 02 frame in a byte stream.
QVector<quint16> stored_words(const hidsim::Bytes &stream);
hidsim::Bytes joined(const std::vector<hidsim::Bytes> &reports);

}

Q_DECLARE_METATYPE(world::Case)

#endif
