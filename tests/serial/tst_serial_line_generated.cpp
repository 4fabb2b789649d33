#include "generated.h"
#include "line_steps.h"

#include "data_process/frame_parser.h"

#include <QtTest>

using serial_line::Step;

namespace {

QVector<QByteArray> frames_of(const QVector<answer_piece> &pieces)
{
    QVector<QByteArray> out;
    for (const answer_piece &p : pieces)
        if (p.kind == answer_piece::Frame)
            out << p.bytes;
    return out;
}

struct Received
{
    QVector<QByteArray> frames;
    QVector<int> told;   // for each loss told, the frames taken before it
};

// What the receiver finds in the line the steps make.
Received received(const QVector<Step> &steps, const serial_line::Line &line)
{
    frame_parser rx(frame_rules::serial());
    Received got;
    auto take = [&](const QVector<answer_piece> &pieces) {
        for (const answer_piece &p : pieces) {
            if (p.kind == answer_piece::Frame)
                got.frames << p.bytes;
            else
                got.told << got.frames.size();
        }
    };
    serial_line::play(
        steps, line, [&](const QByteArray &read) { take(rx.push(read)); },
        [&](const Step &s) {
            take(s.kind == Step::Silence ? rx.stalled() : rx.flush());
            return true;
        });
    take(rx.flush());
    return got;
}

// The invariant's fault: frames lost or made up, or a damaged answer untold.
QString fault(const QVector<Step> &steps, const Received &got)
{
    if (got.frames != serial_line::good_frames(steps))
        return QStringLiteral("frames lost or made up");
    return serial_line::untold(steps, got.told);
}

bool line_fails(const QVector<Step> &steps)
{
    return !fault(steps, received(steps, serial_line::lay_out(steps))).isEmpty();
}

QString hex_list(const QVector<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << QString::fromLatin1(f.left(12).toHex(' ')) + (f.size() > 12 ? " ..." : "");
    return out.join(" | ");
}

}

class tst_serial_line_generated : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The receiver logs nothing; the frame bytes failing cases print are enough.
        qSetMessagePattern("%{message}");
    }

    // Good frames among noise, false headers, bad lengths, faults of every
    // kind, reads split and joined anywhere, pauses and lost ports (see
    // line_steps.h): every good frame is found, in order, and nothing
    // else; every damaged answer is told between its neighbours.
    void generated_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : testkit::seeds({1, 2, 3, 20240101, 1688531287, 25407328, 25417826, 25429623, 25446899, 25482031}))
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void generated()
    {
        QFETCH(quint32, seed);
        const QVector<Step> steps = serial_line::Generator(seed).steps();
        if (fault(steps, received(steps, serial_line::lay_out(steps))).isEmpty())
            return;
        const QVector<Step> shortest = testkit::shrink<Step>(steps, line_fails, 400, serial_line::simpler);
        const Received got = received(shortest, serial_line::lay_out(shortest));
        QFAIL(qPrintable(QString("seed %1: %2.\nshortest failing line:\n%3\n"
                                 "expected: %4\nreceived: %5\nreplay: %6")
                             .arg(seed)
                             .arg(fault(shortest, got), serial_line::describe(shortest))
                             .arg(hex_list(serial_line::good_frames(shortest)), hex_list(got.frames),
                                  testkit::replay_command("generated", seed))));
    }

    // One line of noise and frames read in two pieces, split at every byte,
    // and one byte at a time: the same frames each way.
    void split_at_every_byte()
    {
        const QByteArray rt = serial_line::frame(1, QByteArray::fromHex("FD0001016D60ECFF"));
        const QByteArray stored = serial_line::frame(2, QByteArray(60, '\x55'));
        const QByteArray line = QByteArray::fromHex("00 55 55AA 55AA0100 55AA02C8 1234") + rt + rt
                                + QByteArray::fromHex("55AA01") + stored + QByteArray::fromHex("55AA") + rt;
        const QVector<QByteArray> want{rt, rt, stored, rt};
        for (int at = 0; at <= line.size(); ++at) {
            frame_parser rx(frame_rules::serial());
            QVector<QByteArray> got = frames_of(rx.push(line.left(at)));
            got += frames_of(rx.push(line.mid(at)));
            got += frames_of(rx.flush());
            QVERIFY2(got == want, qPrintable(QString("split at %1: %2").arg(at).arg(hex_list(got))));
        }
        frame_parser rx(frame_rules::serial());
        QVector<QByteArray> got;
        for (char c : line)
            got += frames_of(rx.push(QByteArray(1, c)));
        got += frames_of(rx.flush());
        QCOMPARE(got, want);
    }

    // Each bound of the length byte, one either side, for each answer.
    void length_bounds_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        const struct { int command, length; bool taken; } rows[] = {
            {0, 6, false}, {0, 7, true}, {0, 12, true}, {0, 13, false},
            {1, 2, false}, {1, 3, true}, {1, 12, true}, {1, 13, false}, {1, 200, false},
            {2, 0, false}, {2, 1, false}, {2, 2, false}, {2, 3, true}, {2, 254, true}, {2, 255, false},
            {3, 11, false},
        };
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString("command %1, L %2").arg(r.command).arg(r.length)))
                << r.command << r.length << r.taken;
    }
    void length_bounds()
    {
        QFETCH(int, command);
        QFETCH(int, length);
        QFETCH(bool, taken);
        QByteArray f = QByteArray::fromHex("55AA") + char(command) + char(length) + QByteArray(qMax(0, length - 3), '\x07');
        quint8 sum = 0;
        for (char c : f)
            sum = quint8(sum + quint8(c));
        f += char(sum);
        frame_parser rx(frame_rules::serial());
        QVector<QByteArray> got = frames_of(rx.push(f));
        got += frames_of(rx.flush());
        QCOMPARE(got.size(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(got.first(), f);
    }
};

QTEST_GUILESS_MAIN(tst_serial_line_generated)
#include "tst_serial_line_generated.moc"
