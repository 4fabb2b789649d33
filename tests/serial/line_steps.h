#ifndef LINE_STEPS_H
#define LINE_STEPS_H

// A generated serial line: what the thermometer sends among noise and
// faults, as a list of steps a failing case can be cut down to.
//
// The input's fields, the constants in src/ that bound each, and the step
// that crosses each bound:
//   command byte  0..255; the thermometer sends 0, 1, 2
//                 (frame_rules::serial): every answer drawn, false headers
//                 of command 3 and any byte flipped into the command byte
//   length byte   0..255, against the lengths sent (frame_rules::serial:
//                 7 to 12 for device information, 3 to 12 for real time,
//                 3 to 254 for stored records): false and bad headers at
//                 each bound, one either side, and far off; any flip of it
//   payload       every bit pattern of every word (0..65535), a spare odd
//                 byte, false headers planted inside
//   frame         up to 256 bytes held: stored frames of 125 words and a
//                 spare byte (L 254); false headers claiming 257 bytes;
//                 stored frames either side of the last frame's bound
//                 (k_full_stored_length, L 58: 27 words and a spare byte
//                 against 28 words)
//   faults        any byte of any answer flipped to any other value; an
//                 answer cut short at any byte, the line then lost or going
//                 on; an answer dropped whole; an answer sent twice
//   pauses        inside an answer at any byte and between answers, for 0
//                 ms (the line only falls silent), past the line's silence
//                 inside a frame (k_silence_ms, 500 ms) and past the
//                 upload's time-out (k_upload_timeout_ms, 2000 ms); on a
//                 port the pause passes on the links' test clock, here it
//                 is the silence the link sees
//   reads         one byte each up to 700 (past the port's 512-byte read
//                 buffer), split at any byte, several frames in one
//   noise         up to 8 s of the line at 9600 baud (7680 bytes), with
//                 false headers, 55 55 AA, and frames cut short
//   port lost     between frames and inside one; the port opened again
//
// An answer is not paused where a frame with a right sum by chance (a false
// header planted in its payload) is whole before the pause, or begins right
// after it: that frame is taken, as it would be behind an answer cut short
// there, and nobody could tell the two apart (see pause_ambiguous).
//
// The invariant after every step: every frame taken is one the instrument
// sent, whole, in order; every answer that reached the line damaged or cut
// is told (a lost piece, answer_lost) between the frames either side of it.
// An answer dropped whole never reaches the link: it is told above it (a
// poll unanswered, the upload's count).

#include "serial_line.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>

namespace serial_line {

struct Step
{
    enum Kind { Good, Noise, BadLength, Cut, Silence, Lost, Flipped, Dropped };
    Kind kind = Noise;
    QByteArray bytes;
    quint8 command = 0;          // Good: the answer's command
    QVector<quint16> words;      // Good: the words the link queues from it
    QVector<int> cuts;           // read boundaries inside bytes
    bool join = false;           // its first piece in one read with what came before
    int pause_at = 0;            // Good: the line pauses after this many bytes (0: none)
    int pause_ms = 0;            // Silence, and a Good's pause: how long

    // An answer that reached the line but is no whole frame: it must be told.
    bool damaged() const { return kind == Cut || kind == Flipped; }
};

inline QString describe(const QVector<Step> &steps)
{
    static const char *names[] = {"good", "noise", "bad length", "cut", "silence", "lost", "flipped", "dropped"};
    QStringList out;
    for (const Step &s : steps) {
        QString text = names[s.kind];
        if (s.kind == Step::Silence)
            text += QString(" %1 ms").arg(s.pause_ms);
        if (s.pause_at)
            text += QString(" (paused %1 ms after %2 bytes)").arg(s.pause_ms).arg(s.pause_at);
        if (!s.bytes.isEmpty())
            text += ' ' + QString::fromLatin1(s.bytes.left(24).toHex(' '))
                    + (s.bytes.size() > 24 ? QString(" ...(%1 bytes)").arg(s.bytes.size()) : QString());
        if (!s.cuts.isEmpty())
            text += QString(" reads cut at %1 places").arg(s.cuts.size());
        if (s.join)
            text += " joined";
        out << text;
    }
    return out.join('\n');
}

class Generator
{
public:
    explicit Generator(quint32 seed) : rng(seed) {}

    QVector<Step> steps()
    {
        QVector<Step> out;
        const int n = 1 + int(rng.bounded(40));
        for (int i = 0; i < n; ++i) {
            const int pick = int(rng.bounded(100));
            if (pick < 36) {
                out << good();
            } else if (pick < 40) {
                const Step twice = good();   // sent twice: two answers
                out << twice << twice;
            } else if (pick < 48) {
                out << flipped();
            } else if (pick < 51) {
                Step dropped = good();
                dropped.kind = Step::Dropped;
                dropped.words.clear();
                dropped.pause_at = 0;
                out << dropped;
            } else if (pick < 68) {
                out << noise();
            } else if (pick < 75) {
                out << bad_length();
            } else if (pick < 83) {
                Step cut = good();
                cut.kind = Step::Cut;
                cut.bytes.truncate(1 + int(rng.bounded(quint32(cut.bytes.size() - 1))));
                cut.words.clear();
                cut.pause_at = 0;
                out << cut;
                if (chance(50))
                    out << Step{Step::Lost, {}, 0, {}, {}, false};
            } else if (pick < 95) {
                Step silence{Step::Silence, {}, 0, {}, {}, false};
                silence.pause_ms = pause();
                out << silence;
            } else {
                out << Step{Step::Lost, {}, 0, {}, {}, false};
            }
        }
        for (Step &s : out)
            split(s);
        return out;
    }

private:
    quint8 byte() { return quint8(rng.bounded(256)); }
    bool chance(int percent) { return int(rng.bounded(100)) < percent; }

    // A pause: none (the line only falls silent), or either side of the
    // line's 500 ms silence and past the upload's 2000 ms time-out, with
    // room for a loaded machine.
    int pause()
    {
        switch (rng.bounded(4)) {
        case 0: return 0;
        case 1: return int(rng.bounded(200));
        case 2: return 700 + int(rng.bounded(500));
        default: return 2500 + int(rng.bounded(500));
        }
    }

    // A good answer with one byte, anywhere, turned into any other value.
    Step flipped()
    {
        Step s = good();
        s.kind = Step::Flipped;
        s.words.clear();
        s.pause_at = 0;
        const int at = int(rng.bounded(quint32(s.bytes.size())));
        s.bytes[at] = char(quint8(s.bytes[at]) ^ quint8(1 + rng.bounded(255)));
        return s;
    }

    // A length near each bound, or anywhere.
    quint8 edge_length()
    {
        static const quint8 edges[] = {0, 1, 2, 3, 4, 6, 7, 11, 12, 13, 58, 59, 200, 253, 254, 255};
        return chance(70) ? edges[rng.bounded(quint32(sizeof edges))] : byte();
    }

    Step good()
    {
        Step s;
        s.kind = Step::Good;
        s.command = quint8(rng.bounded(3));
        int words = 0;
        int spare = 0;
        switch (s.command) {
        case 0: words = 2 + int(rng.bounded(3)); spare = words < 4 ? int(rng.bounded(2)) : 1; break;
        case 1: words = int(rng.bounded(5)); spare = int(rng.bounded(2)); break;
        default: {
            static const int sizes[] = {0, 1, 27, 28, 30, 124, 125};
            words = chance(50) ? sizes[rng.bounded(quint32(sizeof sizes / sizeof *sizes))] : int(rng.bounded(126));
            spare = int(rng.bounded(2));
            break;
        }
        }
        QByteArray payload;
        QVector<quint16> all;
        for (int i = 0; i < words; ++i) {
            const quint16 w = quint16(rng.bounded(65536));
            all << w;
            payload += char(w & 0xFF);
            payload += char(w >> 8);
        }
        if (spare)
            payload += char(byte());
        // A false header inside the payload.
        if (payload.size() >= 4 && chance(30)) {
            const int at = int(rng.bounded(quint32(payload.size() - 3)));
            const QByteArray header = QByteArray::fromHex("55AA") + char(rng.bounded(3)) + char(edge_length());
            payload.replace(at, 4, header);
            all.clear();
            for (int i = 0; i + 1 < words * 2; i += 2)
                all << quint16(quint8(payload[i]) | quint8(payload[i + 1]) << 8);
        }
        s.bytes = frame(s.command, payload);
        // What the link queues: device information its first two words,
        // real time and stored records every whole word.
        s.words = s.command == 0 ? all.mid(0, 2) : all;
        if (chance(15)) {
            s.pause_at = 1 + int(rng.bounded(quint32(s.bytes.size() - 1)));
            s.pause_ms = pause();
        }
        return s;
    }

    Step noise()
    {
        Step s;
        s.kind = Step::Noise;
        const int size = chance(5) ? 7680 : chance(20) ? 1 + int(rng.bounded(600)) : 1 + int(rng.bounded(40));
        for (int i = 0; i < size; ++i)
            s.bytes += char(byte());
        // Frame starts and runs that look like frames.
        const int planted = int(rng.bounded(quint32(2 + size / 30)));
        for (int i = 0; i < planted; ++i) {
            QByteArray piece;
            switch (rng.bounded(4)) {
            case 0: piece = QByteArray::fromHex("55AA") + char(rng.bounded(4)) + char(edge_length()); break;
            case 1: piece = QByteArray::fromHex("5555AA") + char(rng.bounded(3)); break;
            case 2: piece = good().bytes; piece.truncate(1 + int(rng.bounded(quint32(piece.size())))); break;
            default: piece = QByteArray::fromHex("55"); break;
            }
            const int at = int(rng.bounded(quint32(s.bytes.size() + 1)));
            s.bytes.insert(at, piece);
        }
        return s;
    }

    Step bad_length()
    {
        Step s;
        s.kind = Step::BadLength;
        const quint8 command = quint8(rng.bounded(3));
        quint8 length;
        do {
            length = chance(50) ? quint8(rng.bounded(3)) : edge_length();
        } while (possible(command, length));
        s.bytes = QByteArray::fromHex("55AA") + char(command) + char(length);
        const int more = chance(50) ? 0 : int(rng.bounded(20));
        for (int i = 0; i < more; ++i)
            s.bytes += char(byte());
        return s;
    }

    void split(Step &s)
    {
        s.join = chance(50);
        const int size = s.bytes.size();
        if (size < 2)
            return;
        if (chance(10)) {
            for (int i = 1; i < size; ++i)
                s.cuts << i;   // byte by byte
            return;
        }
        if (size > 700 || chance(40)) {
            // Pieces of 1 to 700 bytes.
            for (int at = 0;;) {
                at += 1 + int(rng.bounded(chance(50) ? 16 : 700));
                if (at >= size)
                    break;
                s.cuts << at;
            }
        }
    }

    QRandomGenerator rng;
};

// Simpler forms of a step, for the shrinker: a good frame with half its
// payload or a word less (no fewer words than its answer has at least), noise or a cut
// frame half as long, a bad header without the bytes after it, the step
// read in one piece, not joined to the read before.
inline QVector<Step> simpler(const Step &s)
{
    QVector<Step> out;
    auto with = [&](const std::function<void(Step &)> &change) {
        Step t = s;
        change(t);
        out << t;
    };
    if (s.kind == Step::Good) {
        const QByteArray payload = s.bytes.mid(4, s.bytes.size() - 5);
        const int least = s.command == 0 ? 4 : 0;
        QVector<int> sizes{qMax(least, payload.size() / 2 / 2 * 2)};
        if ((payload.size() - 1) / 2 * 2 != sizes[0])
            sizes << (payload.size() - 1) / 2 * 2;
        for (int size : sizes) {
            if (size < least || size >= payload.size())
                continue;
            with([&](Step &t) {
                t.bytes = frame(s.command, payload.left(size));
                t.words = s.words.mid(0, size / 2);
                t.cuts.clear();
                t.pause_at = qMin(t.pause_at, t.bytes.size() - 1);
            });
        }
    } else if ((s.kind == Step::Noise || s.kind == Step::Cut) && s.bytes.size() > 1) {
        with([&](Step &t) {
            t.bytes.truncate(s.bytes.size() / 2);
            t.cuts.clear();
        });
    } else if (s.kind == Step::BadLength && s.bytes.size() > 4) {
        with([&](Step &t) {
            t.bytes.truncate(4);
            t.cuts.clear();
        });
    }
    if (s.pause_at)
        with([](Step &t) { t.pause_at = t.pause_ms = 0; });
    else if (s.pause_ms)
        with([](Step &t) { t.pause_ms = 0; });
    if (!s.cuts.isEmpty())
        with([](Step &t) { t.cuts.clear(); });
    if (s.join)
        with([](Step &t) { t.join = false; });
    return out;
}

// The line the steps put on the wire, with the positions where it breaks
// off and which bytes are the good frames; chance frames in the rest are
// spoilt (see spoil_chance_frames).
struct Line
{
    QByteArray bytes;
    QVector<int> ends;
    QVector<bool> good;
    QVector<int> offsets;   // of each step's bytes
};

inline Line lay_out(const QVector<Step> &steps)
{
    Line line;
    for (const Step &s : steps) {
        line.offsets << line.bytes.size();
        if (s.kind == Step::Dropped)
            continue;   // never reaches the line
        line.bytes += s.bytes;
        line.good += QVector<bool>(s.bytes.size(), s.kind == Step::Good);
        // A silence ends no frame: a frame begun is kept across it.
        if (s.kind == Step::Lost)
            line.ends << line.bytes.size();
    }
    spoil_chance_frames(line.bytes, line.good, line.ends);
    return line;
}

// Whether a pause after `pause_at` bytes of the answer at `offset` leaves
// a frame of its own either side of the pause: one whole before it, or one
// that begins right after it (up to the port's next loss).
inline bool pause_ambiguous(const Line &line, int offset, int pause_at)
{
    const int pause = offset + pause_at;
    int end = line.bytes.size();
    for (int e : line.ends)
        if (e > pause) {
            end = e;
            break;
        }
    if (frame_at(line.bytes, pause, end))
        return true;
    for (int at = offset + 1; at < pause; ++at)
        if (frame_at(line.bytes, at, pause))
            return true;
    return false;
}

// Plays the line as the port would read it: `read` takes each read,
// `broken` each silence (a Silence step, or the pause inside a good answer)
// or loss of the port, given the step (false stops the play).
template<class Read, class Broken>
bool play(const QVector<Step> &steps, const Line &line, Read read, Broken broken)
{
    QByteArray pending;
    auto take = [&] {
        if (!pending.isEmpty())
            read(pending);
        pending.clear();
    };
    for (int i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        if (s.kind == Step::Silence || s.kind == Step::Lost) {
            take();
            if (!broken(s))
                return false;
            continue;
        }
        if (s.kind == Step::Dropped)
            continue;
        if (!s.join)
            take();
        const QByteArray bytes = line.bytes.mid(line.offsets[i], s.bytes.size());
        QVector<int> cuts = s.cuts;
        const int pause_at = s.pause_at && !pause_ambiguous(line, line.offsets[i], s.pause_at) ? s.pause_at : 0;
        if (pause_at && !cuts.contains(pause_at)) {
            cuts << pause_at;
            std::sort(cuts.begin(), cuts.end());
        }
        int from = 0;
        for (int cut : cuts) {
            pending += bytes.mid(from, cut - from);
            take();
            from = cut;
            if (cut == pause_at) {
                Step pause{Step::Silence, {}, 0, {}, {}, false};
                pause.pause_ms = s.pause_ms;
                if (!broken(pause))
                    return false;
            }
        }
        pending += bytes.mid(from);
    }
    take();
    return true;
}

// The good answers' frames, in the order sent.
inline QVector<QByteArray> good_frames(const QVector<Step> &steps)
{
    QVector<QByteArray> frames;
    for (const Step &s : steps)
        if (s.kind == Step::Good)
            frames << s.bytes;
    return frames;
}

// Every damaged answer told between the good frames either side of it:
// `told` holds, for each loss told, how many frames had been taken before
// it. The first one untold, or empty.
inline QString untold(const QVector<Step> &steps, const QVector<int> &told)
{
    int frames = 0;
    for (const Step &s : steps) {
        if (s.kind == Step::Good)
            ++frames;
        else if (s.damaged() && !told.contains(frames))
            return QString("a %1 answer after %2 good frames was not told (losses told after frames: %3)")
                .arg(s.kind == Step::Cut ? "cut" : "flipped")
                .arg(frames)
                .arg([&] {
                    QStringList t;
                    for (int f : told)
                        t << QString::number(f);
                    return t.join(' ');
                }());
    }
    return QString();
}

}

#endif
