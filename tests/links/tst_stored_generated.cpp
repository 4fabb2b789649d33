// Generated stored answers through the links' own path: the frame parser
// (serial and HID rules) and the upload assembler, as both links run them.
// After every answer: every record placed is one the instrument sent,
// whole, its words in their own places, in the order sent, under its own
// number; every record not placed is counted, and "Upload again" is said.
//
// The input and how far the generator goes past each bound in src/:
//   record words  1 to 8 (KQ240A/B/C: 1, 2, 4; the HID models 4 and
//                 kq174::RECORD_WORDS): records cut at every offset
//   records       1 to 2,000 (8,000 words at most; each word's value is
//                 its place in the answer, so a misplaced word shows)
//   frame words   0 to 125 per frame: frame_rules' stored L 3 to 254 (125
//                 words and a spare byte), every length between
//   serial        a byte stream; a frame of fewer than 28 words
//                 (k_full_stored_length 58) is the last (the upload ends)
//   HID           64-byte reports (HidRunLoop::report_size) padded with
//                 zeros, 0 to 3 frames packed a report (0: run on)
//   faults        any byte of any frame changed by any mask 1 to 255
//                 (header, length, payload or sum); serial: a frame cut at
//                 any byte, its rest never sent; HID: the report holding
//                 any byte of a frame lost (a report comes whole or not); noise of 1 to 300 bytes
//                 between frames (past the 256-byte frame a parser holds);
//                 the upload's end (silence past its 2 s, or the handle
//                 dying) after any frame, with frames still coming; the
//                 whole answer sent again after the end
// Not drawn: a frame dropped whole, or sent twice inside the answer. With
// no count or offset in a stored frame, no receiver can tell either from
// records that were never there or equal records sent twice. Not judged:
// a changed byte that leaves a frame whose sum happens to be right, and
// frames cut one after another whose bytes sent make exactly the first
// one's length (that reads as one frame with changed bytes, its length
// borne out by the next).

#include "stored_check.h"

#include "data_process/frame_parser.h"
#include "data_process/upload_assembler.h"
#include "generated.h"

#include <QRandomGenerator>
#include <QSet>
#include <cstdio>
#include <QtTest>

namespace {

struct Step
{
    enum Kind { Frame, Noise, End, Again } kind = Frame;
    int words = 0;       // Frame: words in it
    int flip_at = -1;    // Frame: byte changed (-1: none)
    quint8 mask = 0;
    int cut_at = -1;     // Frame: sent up to byte 1 + cut_at % (its size - 1) (-1: whole)
    QByteArray noise;    // Noise
};

struct Case
{
    bool hid = false;
    int record_words = 4;
    int per_report = 0;   // HID: frames packed a report
    QVector<Step> steps;
};

QByteArray stored_frame(int first_word, int words)
{
    QByteArray f = QByteArray::fromHex("55AA02") + char(3 + 2 * words);
    for (int i = 0; i < words; ++i) {
        const quint16 w = quint16(first_word + i);
        f += char(w & 0xFF);
        f += char(w >> 8);
    }
    f += char(frame_parser::sum(f.constData(), f.size()));
    return f;
}

QString describe(const Case &c, const QVector<Step> &steps)
{
    QStringList out{QString("%1, records of %2 words%3")
                        .arg(c.hid ? "HID" : "serial")
                        .arg(c.record_words)
                        .arg(c.hid ? QString(", %1 frames a report").arg(c.per_report) : QString())};
    for (const Step &s : steps) {
        switch (s.kind) {
        case Step::Frame:
            out << QString("frame of %1 words%2%3")
                       .arg(s.words)
                       .arg(s.flip_at >= 0 ? QString(", byte %1 ^ %2").arg(s.flip_at).arg(s.mask) : QString())
                       .arg(s.cut_at >= 0 ? QString(", cut at byte %1").arg(s.cut_at) : QString());
            break;
        case Step::Noise: out << QString("noise of %1 bytes").arg(s.noise.size()); break;
        case Step::End: out << "the upload ends"; break;
        case Step::Again: out << "the answer sent again"; break;
        }
    }
    return out.join('\n');
}

// Runs the steps through the parser and the assembler: what went wrong, or empty.
QString run(const Case &c, const QVector<Step> &steps)
{
    const int R = c.record_words;
    frame_parser parser(c.hid ? frame_rules::hid() : frame_rules::serial());
    upload_assembler a;
    a.begin(R, c.hid ? 64 : 0, 0);
    QVector<upload_assembler::Run> runs;
    upload_assembler::Lost told;
    auto take = [&] {
        runs += a.take_runs();
        const upload_assembler::Lost l = a.take_lost();
        told.records += l.records + l.incomplete + l.after_close;
        told.after_close_unreadable |= l.after_close_unreadable;
        if (l.unplaced_after >= 0)
            told.unplaced_after = told.unplaced_after < 0 ? l.unplaced_after : qMin(told.unplaced_after, l.unplaced_after);
    };
    // A changed byte may leave a frame whose sum happens to be right: no
    // receiver could tell it from one the instrument sent. Such a case is
    // not judged.
    bool chance = false;
    auto feed = [&](const QVector<answer_piece> &pieces) {
        for (const answer_piece &p : pieces) {
            if (qEnvironmentVariableIsSet("SENSAVO_PIECES"))
                std::fprintf(stderr, "piece kind %d at %lld cmd %d L %d bytes %d noise %d\n", int(p.kind),
                             p.at, p.command, p.length, int(p.bytes.size()), p.noise);
            if (p.kind == answer_piece::Frame) {
                const QVector<quint16> w = p.words();
                for (int i = 1; i < w.size(); ++i)
                    chance |= w[i] != quint16(w[i - 1] + 1);
                chance |= p.command != 2;
            }
            a.take(p);
        }
        take();
    };
    // The bytes as the link reads them: one read per frame or noise on
    // the serial line; 64-byte reports padded with zeros on HID.
    QByteArray report;
    int in_report = 0;
    qint64 reports = 0;          // HID reports made so far
    QSet<qint64> dropped;        // HID reports lost on the way
    QVector<qint64> whole_in_report;   // HID reports that hold a frame whole
    auto push_report = [&](const QByteArray &r) {
        if (!dropped.contains(reports++))
            feed(parser.push(r));
    };
    bool ended = false;
    qint64 words = 0;           // the answer's words so far
    qint64 words_at_end = -1;   // when the upload ended
    // HID: the report holding byte `lose_at` of the next bytes sent is lost
    // (a HID report comes whole or not at all).
    qint64 lose_at = -1;
    auto send = [&](const QByteArray &bytes, bool frame) {
        if (!c.hid) {
            feed(parser.push(bytes));
            return;
        }
        if (frame && c.per_report > 0 && in_report == c.per_report) {
            push_report(report + QByteArray((64 - report.size() % 64) % 64, '\0'));
            report.clear();
            in_report = 0;
        }
        if (lose_at >= 0)
            dropped.insert(reports + (report.size() + lose_at) / 64);
        if (frame && !bytes.isEmpty() && (report.size() + bytes.size() - 1) / 64 == report.size() / 64)
            whole_in_report << reports + report.size() / 64;
        report += bytes;
        in_report += frame ? 1 : 0;
        while (report.size() >= 64) {
            push_report(report.left(64));
            report.remove(0, 64);
        }
    };
    // The upload ends: as the links do, a frame still held is a loss.
    auto end = [&] {
        if (c.hid && !report.isEmpty())
            push_report(report + QByteArray(64 - report.size(), '\0'));
        report.clear();
        in_report = 0;
        feed(parser.stalled());
        if (parser.holding())
            a.lost(parser.taken(), parser.held_command());
        a.close();
        take();
        if (!ended)
            words_at_end = words;
        ended = true;
    };
    QByteArray answer;          // what was sent, for "again"

    for (const Step &s : steps) {
        switch (s.kind) {
        case Step::Frame: {
            QByteArray f = stored_frame(int(words), s.words);
            words += s.words;
            if (s.flip_at >= 0)
                f[s.flip_at % f.size()] = char(f[s.flip_at % f.size()] ^ s.mask);
            // Serial: its bytes from the cut on are lost. HID: the report
            // holding that byte is.
            if (s.cut_at >= 0 && !c.hid)
                f.truncate(1 + s.cut_at % (f.size() - 1));
            answer += f;
            lose_at = s.cut_at >= 0 && c.hid ? 1 + s.cut_at % (f.size() - 1) : -1;
            send(f, true);
            lose_at = -1;
            // The serial link ends the upload at a short frame that came whole.
            if (!c.hid && !ended && s.words < 28 && s.flip_at < 0 && s.cut_at < 0) {
                if (parser.holding())
                    a.lost(parser.taken(), parser.held_command());
                a.close();
                take();
                words_at_end = words;
                ended = true;
            }
            break;
        }
        case Step::Noise:
            send(s.noise, false);
            break;
        case Step::End:
            end();
            break;
        case Step::Again:
            end();
            send(answer, false);
            break;
        }
    }
    end();

    // Frames cut one after another whose sent bytes make exactly the
    // first one's length read as that one frame with bytes changed: no
    // receiver can tell the words lost from those of one frame.
    // A HID report lost with a frame whole in it takes that frame without a
    // trace: the same as a frame dropped whole.
    for (qint64 r : whole_in_report)
        chance |= dropped.contains(r);
    for (int i = 0; i < steps.size() && !c.hid; ++i) {
        qint64 sent = 0;
        for (int j = i; j < steps.size() && steps[j].kind == Step::Frame && steps[j].cut_at >= 0; ++j) {
            sent += 1 + steps[j].cut_at % (4 + 2 * steps[j].words);
            if (j > i && sent == 5 + 2 * steps[i].words)
                chance = true;
        }
    }
    if (chance)
        return QString();
    // Every record placed: its words are their places in the answer.
    QVector<qint64> shown;
    for (const upload_assembler::Run &r : runs) {
        if (r.words.size() % R)
            return QString("a run of %1 words, not whole records of %2").arg(r.words.size()).arg(R);
        for (int i = 0; i < r.words.size(); ++i)
            if (r.words[i] != quint16(r.first * R + i))
                return QString("record %1 word %2 reads %3").arg(r.first + i / R).arg(i % R).arg(r.words[i]);
        for (int i = 0; i < r.words.size() / R; ++i)
            shown << r.first + i;
    }
    stored_check::Told t;
    t.lost = told.records;
    t.after_first = told.unplaced_after;
    t.upload_again = true;   // the box always ends with it (ModelFrame::upload_losses)
    const qint64 total = (words + R - 1) / R;
    bool again = false;
    for (const Step &s : steps)
        again |= s.kind == Step::Again;
    // An answer sent again is counted besides: no longer exact. Frames
    // after the end that could not be read are told as a whole.
    if (again)
        t.after_first = t.after_first < 0 ? total : t.after_first;
    if (told.after_close_unreadable) {
        const qint64 before_end = (words_at_end + R - 1) / R;
        t.after_first = t.after_first < 0 ? before_end : qMin(t.after_first, before_end);
    }
    return stored_check::accounted(shown, t, total);
}

Case draw(quint32 seed)
{
    QRandomGenerator rng(seed);
    Case c;
    c.hid = rng.bounded(2) == 1;
    c.record_words = 1 + int(rng.bounded(8));
    c.per_report = int(rng.bounded(4));
    const int records = rng.bounded(4) == 0 ? 1 + int(rng.bounded(2000)) : 1 + int(rng.bounded(60));
    int left = records * c.record_words;
    // A trailing part record, now and then.
    if (rng.bounded(5) == 0)
        left += 1 + int(rng.bounded(quint32(qMax(1, c.record_words - 1))));
    // Frames mostly of one size, as an instrument sends them.
    const int size = rng.bounded(3) == 0 ? 1 + int(rng.bounded(125)) : 28 + int(rng.bounded(98));
    while (left > 0) {
        Step s;
        s.words = qMin(left, rng.bounded(6) == 0 ? int(rng.bounded(126)) : size);
        // The serial link takes a short frame as the last: only the last is.
        if (!c.hid && s.words < 28 && s.words < left)
            s.words = qMin(left, 28 + int(rng.bounded(98)));
        left -= s.words;
        const quint32 fault = rng.bounded(40);
        if (fault == 0) {
            s.flip_at = int(rng.bounded(5 + 2 * s.words));
            s.mask = quint8(1 + rng.bounded(255));
        } else if (fault == 1) {
            s.cut_at = int(rng.bounded(5 + 2 * s.words));
        }
        c.steps << s;
        const quint32 between = rng.bounded(60);
        if (between == 0) {
            Step n{Step::Noise};
            n.noise.resize(1 + int(rng.bounded(300)));
            for (char &b : n.noise)
                b = char(1 + rng.bounded(255));
            c.steps << n;
        } else if (between == 1) {
            c.steps << Step{Step::End};
        }
    }
    if (rng.bounded(10) == 0)
        c.steps << Step{Step::Again};
    return c;
}

}

Q_DECLARE_METATYPE(Step)

class tst_stored_generated : public QObject
{
    Q_OBJECT
private slots:
    // All seeds in one function (a deep run draws millions): the first
    // that fails is shrunk and printed with its replay command.
    void generated()
    {
        const QList<quint32> fixed{1, 2, 3, 24, 21555, 39459, 118800, 911988428, 911988622, 911988950, 911989016, 911989018, 1389092637,
                                   1389092668, 1389092674, 1389092715, 2863807441, 2863807462, 2863807464,
                                   2863807467, 2863807492};
        for (quint32 seed : testkit::seeds(fixed)) {
            const Case c = draw(seed);
            const QString report = testkit::failing_case<Step>(
                "a stored record misplaced or not told:", seed, "generated", c.steps,
                [&](const QVector<Step> &steps) {
                    const QString fault = run(c, steps);
                    return fault.isEmpty() ? fault : fault + "\n" + describe(c, steps);
                });
            if (!report.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(report));
                QFAIL("see above");
            }
        }
    }
};

QTEST_APPLESS_MAIN(tst_stored_generated)
#include "tst_stored_generated.moc"
