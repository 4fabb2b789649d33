// The upload assembler on the pieces a link finds: records joined across
// frames that cut them anywhere, a lost frame skipped only when its length
// is borne out, nothing placed after a loss of unknown length, and every
// record not shown counted once.
#include "data_process/upload_assembler.h"

#include <QtTest>

namespace {

// One step of an answer as the link hands it on.
struct Piece
{
    enum Kind { Good, Bad, Other, Lost, Close } kind;
    int command = 2;
    qint64 at = 0;
    int words = 0;        // Good/Bad: words of the frame
    int length = -1;      // Bad: the length byte as read (-1: 3 + 2 * words)
};

// Record k's word j is 100 * k + j: a misplaced word shows at once.
quint16 word_of(qint64 index, int record_words)
{
    return quint16(100 * (index / record_words) + index % record_words);
}

struct Outcome
{
    QVector<qint64> shown;   // record numbers, in the order given
    bool aligned = true;     // every word where its record puts it
    upload_assembler::Lost lost;
};

Outcome run(int record_words, int report_size, const QVector<Piece> &pieces)
{
    upload_assembler a;
    a.begin(record_words, report_size);
    qint64 word = 0;   // the instrument's word count so far
    Outcome out;
    auto take = [&] {
        for (const upload_assembler::Run &r : a.take_runs()) {
            for (int i = 0; i < r.words.size(); ++i)
                if (r.words[i] != word_of((r.first + i / record_words) * record_words + i % record_words,
                                          record_words))
                    out.aligned = false;
            for (int i = 0; i < r.words.size() / record_words; ++i)
                out.shown << r.first + i;
        }
        const upload_assembler::Lost l = a.take_lost();
        out.lost.records += l.records;
        if (l.unplaced_after >= 0)
            out.lost.unplaced_after = l.unplaced_after;
        out.lost.unplaced_words += l.unplaced_words;
        out.lost.incomplete += l.incomplete;
        out.lost.after_close += l.after_close;
    };
    for (const Piece &p : pieces) {
        switch (p.kind) {
        case Piece::Good: {
            QVector<quint16> w;
            for (int i = 0; i < p.words; ++i)
                w << word_of(word++, record_words);
            a.frame(p.at, 3 + 2 * p.words, w);
            break;
        }
        case Piece::Bad:
            a.bad_frame(p.command, p.at, p.length >= 0 ? p.length : 3 + 2 * p.words);
            word += p.command == 2 ? p.words : 0;
            break;
        case Piece::Other:
            a.other_frame(p.at, 7);
            break;
        case Piece::Lost:
            a.lost(p.at);
            break;
        case Piece::Close:
            a.close();
            break;
        }
        take();
    }
    return out;
}

// `frames` stored frames of `per` words back to back from offset 0 (the
// last one holding what is left of `total`), frame `bad` failing its sum.
QVector<Piece> stream(int total, int per, int bad = -1, bool close = true)
{
    QVector<Piece> out;
    qint64 at = 0;
    for (int i = 0, left = total; left > 0; ++i) {
        const int n = qMin(per, left);
        out << Piece{i == bad ? Piece::Bad : Piece::Good, 2, at, n};
        at += 5 + 2 * n;
        left -= n;
    }
    if (close)
        out << Piece{Piece::Close};
    return out;
}

QVector<qint64> numbers(qint64 from, qint64 to)
{
    QVector<qint64> out;
    for (qint64 i = from; i < to; ++i)
        out << i;
    return out;
}

}

Q_DECLARE_METATYPE(Piece)
Q_DECLARE_METATYPE(QVector<Piece>)

class tst_upload_assembler : public QObject
{
    Q_OBJECT
private slots:
    void places_records_data()
    {
        QTest::addColumn<int>("record_words");
        QTest::addColumn<int>("report_size");
        QTest::addColumn<QVector<Piece>>("pieces");
        QTest::addColumn<QVector<qint64>>("shown");
        QTest::addColumn<qint64>("lost_records");
        QTest::addColumn<qint64>("unplaced_after");
        QTest::addColumn<qint64>("unplaced_words");
        QTest::addColumn<int>("incomplete");
        QTest::addColumn<qint64>("after_close");

        // A four-channel thermometer's 40 records in 30-word frames.
        QTest::newRow("frames cut records") << 4 << 0 << stream(160, 30) << numbers(0, 40) << 0ll << -1ll << 0ll
                                            << 0 << 0ll;
        // Frame 2 holds words 30-59: records 7 to 14 are touched.
        QTest::newRow("bad frame, length borne out")
            << 4 << 0 << stream(160, 30, 1) << numbers(0, 7) + numbers(15, 40) << 8ll << -1ll << 0ll << 0 << 0ll;
        QTest::newRow("aligned frames, bad frame 2")
            << 4 << 0 << stream(160, 28, 1) << numbers(0, 7) + numbers(14, 40) << 7ll << -1ll << 0ll << 0 << 0ll;
        {
            // Its length byte says less than it was: the next header is not there.
            QVector<Piece> p = stream(160, 30);
            p[1].kind = Piece::Bad;
            p[1].length = 61;
            QTest::newRow("bad frame, length not borne out")
                << 4 << 0 << p << numbers(0, 7) << 0ll << 7ll << 100ll << 0 << 0ll;
        }
        {
            // Bytes that began no frame (a damaged header): frame 2 is gone.
            QVector<Piece> p = stream(160, 30);
            p[1] = Piece{Piece::Lost, 2, p[1].at};
            QTest::newRow("damaged header") << 4 << 0 << p << numbers(0, 7) << 0ll << 7ll << 100ll << 0 << 0ll;
        }
        {
            // The search went back over the bad frame's own bytes.
            QVector<Piece> p = stream(160, 30, 1);
            p.insert(2, Piece{Piece::Lost, 2, p[1].at + 9});
            QTest::newRow("bad frame's bytes searched again")
                << 4 << 0 << p << numbers(0, 7) + numbers(15, 40) << 8ll << -1ll << 0ll << 0 << 0ll;
        }
        {
            // A header found inside the bad frame: its length was false.
            QVector<Piece> p = stream(160, 30, 1);
            p[2].at = p[1].at + 20;
            QTest::newRow("header inside the bad frame")
                << 4 << 0 << p << numbers(0, 7) << 0ll << 7ll << 100ll << 0 << 0ll;
        }
        {
            // A real-time answer with a bad sum may be a stored frame whose command byte was hit.
            QVector<Piece> p = stream(160, 30, 1);
            p[1].command = 1;
            QTest::newRow("bad frame of another command")
                << 4 << 0 << p << numbers(0, 7) << 0ll << 7ll << 100ll << 0 << 0ll;
        }
        {
            // A real-time answer between stored frames takes nothing.
            QVector<Piece> p = stream(160, 30);
            for (int i = 2; i < p.size() - 1; ++i)
                p[i].at += 9;
            p.insert(2, Piece{Piece::Other, 1, p[1].at + 65});
            QTest::newRow("real-time answer between") << 4 << 0 << p << numbers(0, 40) << 0ll << -1ll << 0ll << 0
                                                      << 0ll;
        }
        QTest::newRow("ends inside a record") << 4 << 0 << stream(158, 30) << numbers(0, 39) << 0ll << -1ll << 0ll
                                              << 1 << 0ll;
        QTest::newRow("last frame bad") << 4 << 0 << stream(160, 30, 5) << numbers(0, 37) << 0ll << 37ll << 0ll << 0
                                        << 0ll;
        {
            // The upload ended after frame 1 (2 words of record 7 came);
            // the rest came late: record 7 is counted once.
            QVector<Piece> p = stream(160, 30, -1, false);
            p.insert(1, Piece{Piece::Close});
            QTest::newRow("frames after the end")
                << 4 << 0 << p << numbers(0, 7) << 0ll << -1ll << 0ll << 1 << 32ll;
        }
        {
            // Reports of 64 bytes: frames of 29 bytes run on across them.
            QVector<Piece> p;
            p << Piece{Piece::Good, 2, 0, 12} << Piece{Piece::Bad, 2, 29, 12} << Piece{Piece::Good, 2, 58, 12}
              << Piece{Piece::Close};
            QTest::newRow("reports, bad frame run on") << 4 << 64 << p << numbers(0, 3) + numbers(6, 9) << 3ll << -1ll
                                                       << 0ll << 0 << 0ll;
            // A frame then padding: the next begins a report, where a
            // length byte hit may also have taken it.
            p[1].at = 64;
            p[2].at = 128;
            p[1].length = 62;   // 64 bytes claimed: to the report's edge
            QTest::newRow("reports, bad frame to a report's edge")
                << 4 << 64 << p << numbers(0, 3) << 0ll << 3ll << 12ll << 0 << 0ll;
        }
        QTest::newRow("one-word records") << 1 << 0 << stream(7, 3, 1) << QVector<qint64>{0, 1, 2, 6} << 3ll
                                          << -1ll << 0ll << 0 << 0ll;
    }

    void places_records()
    {
        QFETCH(int, record_words);
        QFETCH(int, report_size);
        QFETCH(QVector<Piece>, pieces);
        const Outcome out = run(record_words, report_size, pieces);
        QVERIFY(out.aligned);
        QTEST(out.shown, "shown");
        QTEST(out.lost.records, "lost_records");
        QTEST(out.lost.unplaced_after, "unplaced_after");
        QTEST(out.lost.unplaced_words, "unplaced_words");
        QTEST(out.lost.incomplete, "incomplete");
        QTEST(out.lost.after_close, "after_close");
    }
};

QTEST_APPLESS_MAIN(tst_upload_assembler)
#include "tst_upload_assembler.moc"
