#ifndef LINE_STEPS_H
#define LINE_STEPS_H

// A generated serial line: what the thermometer sends among noise, as a list
// of steps a failing case can be cut down to.
//
// Bounds of the line, and how far the generator goes past each:
//   length byte  0..255, against the lengths sent (7 or 3 to 12 for the
//                short answers, 3 to 254 for stored records): false and bad
//                headers at each bound, one either side, and far off
//   frame        up to 256 bytes held: stored frames of 125 words and a
//                spare byte (L 254); false headers claiming 257 bytes
//   reads        one byte each up to 700 (past the port's 512-byte read
//                buffer), split at any byte, several frames in one
//   noise        up to 8 s of the line at 9600 baud (7680 bytes), with
//                false headers, 55 55 AA, and frames cut short
//   silence      the line falls silent inside a frame begun (a false start,
//                or one cut short) and between frames
//   port lost    between frames and inside one; the port opened again

#include "serial_line.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace serial_line {

struct Step
{
    enum Kind { Good, Noise, BadLength, Cut, Silence, Lost };
    Kind kind = Noise;
    QByteArray bytes;
    quint8 command = 0;          // Good: the answer's command
    QVector<quint16> words;      // Good: the words the link queues from it
    QVector<int> cuts;           // read boundaries inside bytes
    bool join = false;           // its first piece in one read with what came before
};

inline QString describe(const QVector<Step> &steps)
{
    static const char *names[] = {"good", "noise", "bad length", "cut", "silence", "lost"};
    QStringList out;
    for (const Step &s : steps) {
        QString text = names[s.kind];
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
            if (pick < 40) {
                out << good();
            } else if (pick < 65) {
                out << noise();
            } else if (pick < 75) {
                out << bad_length();
            } else if (pick < 80) {
                Step cut = good();
                cut.kind = Step::Cut;
                cut.bytes.truncate(1 + int(rng.bounded(quint32(cut.bytes.size() - 1))));
                cut.words.clear();
                out << cut << Step{Step::Lost, {}, 0, {}, {}, false};
            } else if (pick < 92) {
                out << Step{Step::Silence, {}, 0, {}, {}, false};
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
        line.bytes += s.bytes;
        line.good += QVector<bool>(s.bytes.size(), s.kind == Step::Good);
        // A silence ends no frame: a frame begun is kept across it.
        if (s.kind == Step::Lost)
            line.ends << line.bytes.size();
    }
    spoil_chance_frames(line.bytes, line.good, line.ends);
    return line;
}

// Plays the line as the port would read it: `read` takes each read,
// `broken` each silence or loss of the port (false stops the play).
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
            if (!broken(s.kind))
                return false;
            continue;
        }
        if (!s.join)
            take();
        const QByteArray bytes = line.bytes.mid(line.offsets[i], s.bytes.size());
        int from = 0;
        for (int cut : s.cuts) {
            pending += bytes.mid(from, cut - from);
            take();
            from = cut;
        }
        pending += bytes.mid(from);
    }
    take();
    return true;
}

}

#endif
