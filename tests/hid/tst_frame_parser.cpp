/*
 * Tests the HID answer-frame parser against hand-built byte streams. sequences() feeds 64-byte
 * reports in row order to one HID_DATA_PROCESS and checks its real-time and stored word lists
 * after each report, so parser state carries from one report to the next within a row. check_sum()
 * pins the checksum on fixed byte strings. pauses() drives a frame_parser built with the serial
 * rules through pushes, stalls and flushes, and compares the pieces returned at each step,
 * rendered as text by pieces_text(). The helpers build frames through hidsim and pad byte streams
 * into reports.
 */
#include "data_process/data_process.h"
#include "general_instrument.h"

#include <QtTest>

namespace {

QByteArray bytes(const hidsim::Bytes &b)
{
    // Copies the hidsim byte vector into a QByteArray so frames can be joined and sliced with Qt
    // calls.
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

QByteArray frame(uint8_t cmd, const hidsim::Words &words)
{
    return bytes(hidsim::answer_frame(cmd, words));
}

// A frame with the length byte as given and a correct sum.
QByteArray raw_frame(uint8_t cmd, uint8_t len, const QByteArray &payload)
{
    QByteArray f = QByteArray::fromHex("55AA");
    f.append(char(cmd));
    f.append(char(len));
    f.append(payload);
    // The sum covers every byte before it, header included, so the frame passes the check whatever
    // length byte was given.
    f.append(char(HID_DATA_PROCESS::check_sum(f.constData(), uint16_t(f.size()))));
    return f;
}

QByteArray report(const QByteArray &content)
{
    QByteArray r = content;
    // Pads short content up to 64 bytes. With 10 bytes, 64 - 10 = 54 zeros are added, giving 64.
    // With exactly 64 bytes the padding is cut to 0 by left(0). Content longer than 64 is returned
    // unchanged.
    r.append(QByteArray(64 - r.size() % 64, '\0').left(r.size() <= 64 ? 64 - r.size() : 0));
    return r;
}

// Gives n consecutive words starting at first, so each word in a long frame is distinct and
// misplaced bytes show up in the comparison.
hidsim::Words count_words(int n, uint16_t first = 0x0100)
{
    hidsim::Words w;
    for (int i = 0; i < n; ++i)
        w.push_back(uint16_t(first + i));
    return w;
}

// Renders the words as lowercase four-digit hex joined by single spaces. An empty list gives "",
// which is the expected text for a report that yields no words.
QString text(const QVector<quint16> &words)
{
    QStringList out;
    for (quint16 w : words)
        out << QString("%1").arg(w, 4, 16, QLatin1Char('0'));
    return out.join(' ');
}

QString text(const hidsim::Words &words)
{
    return text(QVector<quint16>(words.begin(), words.end()));
}

// Cuts a byte stream into 64-byte reports, the last one padded.
QList<QByteArray> reports(const QByteArray &stream)
{
    QList<QByteArray> out;
    for (int at = 0; at < stream.size(); at += 64)
        out << report(stream.mid(at, 64));
    return out;
}

}

class tst_frame_parser : public QObject
{
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void check_sum_data();
    void check_sum();
    void pauses_data();
    void pauses();
};

// QFETCH and addColumn need a single type name registered with the meta-type system, so the list
// gets a typedef and Q_DECLARE_METATYPE.
typedef QList<QByteArray> Reports;
Q_DECLARE_METATYPE(Reports)

// Each row: the reports in order, whether each is held, the real-time and
// stored words expected after each report, the sum errors logged, and
// whether bytes of a frame begun are held at the end.
void tst_frame_parser::sequences_data()
{
    QTest::addColumn<Reports>("input");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QStringList>("rt");
    QTest::addColumn<QStringList>("save");
    QTest::addColumn<QStringList>("sum_errors");
    QTest::addColumn<bool>("holding");

    const QByteArray a = frame(1, {0x1234, 0xABCD});
    const QByteArray b = frame(1, {0x0001});
    const QByteArray s = frame(2, {0xF100, 0x6553, 0x09E2, 0x1194});

    QTest::newRow("one real-time frame, zero filler after it")
        << Reports{report(a)} << "0" << QStringList{"1234 abcd"} << QStringList{""} << QStringList() << false;
    QTest::newRow("two real-time frames in one report")
        << Reports{report(a + b)} << "0" << QStringList{"1234 abcd 0001"} << QStringList{""} << QStringList() << false;
    // The stored frame (command 2) comes first, yet its words go only to the stored list and a's
    // words only to the real-time list.
    QTest::newRow("real-time and stored frame in one report")
        << Reports{report(s + a)} << "0" << QStringList{"1234 abcd"} << QStringList{"f100 6553 09e2 1194"}
        << QStringList() << false;
    {
        // The frame starts at byte 60: its header ends one report, its
        // payload and sum begin the next, which also holds frame b.
        const QByteArray first = QByteArray(60, '\0') + a.left(4);
        // first is already 64 bytes (60 zeros plus 55 AA 01 and the length byte), so it is not
        // passed through report(). Padding it would add no bytes.
        QTest::newRow("frame split after its length byte")
            << Reports{first, report(a.mid(4) + b)} << "00" << QStringList{"", "1234 abcd 0001"}
            << QStringList{"", ""} << QStringList() << false;
    }
    {
        const hidsim::Words w = count_words(48);
        // L counts the command, length, payload and sum bytes: 1 + 1 + 96 + 1 = 99, plus the odd
        // payload byte the generator adds, gives 100. Adding 55 AA gives 102 bytes, so reports()
        // cuts it into two reports.
        const QByteArray f = frame(2, w);   // L = 100, 102 bytes
        QTest::newRow("stored frame L=100 over two reports")
            << reports(f) << "00" << QStringList{"", ""} << QStringList{"", text(w)} << QStringList() << false;
    }
    {
        const hidsim::Words w = count_words(125);
        const QByteArray f = frame(2, w);   // L = 254, 256 bytes: the whole buffer
        QTest::newRow("stored frame L=254 fills the buffer")
            << reports(f) << "0000" << QStringList{"", "", "", ""} << QStringList{"", "", "", text(w)}
            << QStringList() << false;
    }
    // Payload words are (L - 3) / 2 rounded down. L = 3, 4, 5, 6 and 7 give 0, 0, 1, 1 and 2
    // words, which is what the rows below expect.
    QTest::newRow("L=3 with a correct sum: no words")
        << Reports{report(raw_frame(1, 3, {}))} << "0" << QStringList{""} << QStringList{""} << QStringList() << false;
    QTest::newRow("L=4: one payload byte, no word")
        << Reports{report(raw_frame(2, 4, QByteArray::fromHex("07")))} << "0" << QStringList{""}
        << QStringList{""} << QStringList() << false;
    QTest::newRow("L=5: one word")
        << Reports{report(raw_frame(1, 5, QByteArray::fromHex("3412")))} << "0" << QStringList{"1234"}
        << QStringList{""} << QStringList() << false;
    QTest::newRow("L=6: one word, the odd byte belongs to none")
        << Reports{report(raw_frame(1, 6, QByteArray::fromHex("341299")))} << "0" << QStringList{"1234"}
        << QStringList{""} << QStringList() << false;
    QTest::newRow("L=7: two words")
        << Reports{report(raw_frame(2, 7, QByteArray::fromHex("34127856")))} << "0" << QStringList{""}
        << QStringList{"1234 5678"} << QStringList() << false;
    {
        QByteArray bad = raw_frame(1, 5, QByteArray::fromHex("3412"));
        // Raising the last byte by one breaks only the sum and leaves header and length intact.
        bad[bad.size() - 1] = char(bad.back() + 1);
        QTest::newRow("wrong sum: dropped, next frame in the report still found")
            << Reports{report(bad + b)} << "0" << QStringList{"0001"} << QStringList{""}
            << QStringList{QString("check num error checksum = %1").arg(uint8_t(bad.back()))} << false;
    }
    {
        // The dropped frame's payload holds a whole frame of its own: the
        // search goes on from the byte after the dropped frame's 55.
        QByteArray inner = raw_frame(1, 5, QByteArray::fromHex("3412"));
        // inner is 7 bytes, so the outer frame has L = 10. Flipping one bit of its sum makes the
        // outer frame fail while inner still checks out.
        QByteArray bad = raw_frame(1, uint8_t(3 + inner.size()), inner);
        bad[bad.size() - 1] = char(bad.back() ^ 0x40);
        QTest::newRow("wrong sum: a whole frame inside it is found")
            << Reports{report(bad)} << "0" << QStringList{"1234"} << QStringList{""}
            << QStringList{QString("check num error checksum = %1").arg(uint8_t(bad.back()))} << false;
    }
    {
        const QByteArray f = raw_frame(1, 5, QByteArray::fromHex("3412"));
        QTest::newRow("55 55 AA 01: the frame is found")
            << Reports{report(QByteArray::fromHex("55") + f)} << "0" << QStringList{"1234"} << QStringList{""}
            << QStringList() << false;
    }
    {
        // 55 AA 00 is no answer a HID instrument sends: a frame is not made
        // of the bytes after it by dropping command bytes until a 01.
        QByteArray kept = QByteArray::fromHex("55AA01053412");
        // The bytes are 55 AA 00 05 01 05 34 12, followed by the sum of the 01-command frame.
        // Skipping the 00 and 05 would leave a valid frame, and the row expects none.
        QByteArray in = QByteArray::fromHex("55AA0005") + kept.mid(2);
        in.append(char(HID_DATA_PROCESS::check_sum(kept.constData(), uint16_t(kept.size()))));
        QTest::newRow("55 AA 00 05 01: no frame")
            << Reports{report(in)} << "0" << QStringList{""} << QStringList{""} << QStringList() << false;
    }
    // Holds "010" mark only the second report as held. After it both lists are empty and b's word
    // never appears, yet the third report is parsed normally.
    QTest::newRow("held report: lists emptied, nothing parsed")
        << Reports{report(a), report(b), report(s)} << "010" << QStringList{"1234 abcd", "", ""}
        << QStringList{"", "", "f100 6553 09e2 1194"} << QStringList() << false;
    // Lengths 0 to 2 are below the minimum of 3 (command, length and sum). At 255 the frame would
    // be 257 bytes, one more than the 256-byte frame that fills the buffer. The all-FF report
    // after it checks that the parser resumes cleanly for a.
    for (int len : {0, 1, 2, 255}) {
        for (int cmd : {1, 2}) {
            // A frame with an impossible length is dropped at its length
            // byte; the frame after it is found.
            QByteArray in = QByteArray::fromHex("55AA");
            in.append(char(cmd));
            in.append(char(len));
            in.append(QByteArray::fromHex("0102030405"));
            QTest::newRow(qPrintable(QString("length byte %1, command %2").arg(len).arg(cmd)))
                << Reports{report(in + b), report(QByteArray(64, char(0xFF))), report(a)} << "000"
                << QStringList{"0001", "", "1234 abcd"} << QStringList{"", "", ""} << QStringList() << false;
        }
    }
    // FF, 55 followed by AB, and the reversed pair AA 55 must all be skipped without losing either
    // frame.
    QTest::newRow("noise between frames")
        << Reports{report(QByteArray::fromHex("FF55AB0100") + a + QByteArray::fromHex("AA5501") + b)} << "0"
        << QStringList{"1234 abcd 0001"} << QStringList{""} << QStringList() << false;
    // The report ends with 55 AA, so the parser has a frame start but no length, and must keep
    // those bytes.
    QTest::newRow("unfinished frame carries over")
        << Reports{report(QByteArray(62, '\0') + a.left(2))} << "0" << QStringList{""} << QStringList{""}
        << QStringList() << true;
}

void tst_frame_parser::sequences()
{
    QFETCH(Reports, input);
    QFETCH(QString, holds);
    QFETCH(QStringList, rt);
    QFETCH(QStringList, save);
    QFETCH(QStringList, sum_errors);
    QFETCH(bool, holding);

    // ignoreMessage both hides the debug line logged for each bad sum and fails the row if that
    // exact message never appears.
    for (const QString &m : sum_errors)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(m));
    HID_DATA_PROCESS p;
    for (int i = 0; i < input.size(); ++i) {
        QCOMPARE(input[i].size(), 64);
        // The character at index i of holds decides whether report i is held.
        p.set_hold(holds[i] == '1');
        p.data_receive(input[i].constData(), 64);
        // Each expected string holds only the words the current report gave, so the lists are
        // compared after every report rather than once at the end.
        const QQueue<quint16> rt_words = p.get_rt_words();
        QCOMPARE(text(QVector<quint16>(rt_words.begin(), rt_words.end())), rt[i]);
        QCOMPARE(text(p.get_save_words()), save[i]);
    }
    QCOMPARE(p.holding_frame(), holding);
}

void tst_frame_parser::check_sum_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("sum");
    QTest::newRow("empty") << QByteArray() << 0;
    // fromHex skips the space. Each expected sum is the low byte of the plain byte sum: AA + 55 +
    // 01 + 03 = 0x103 gives 0x03, and AA + 55 + 06 + 03 = 0x108 gives 0x08.
    QTest::newRow("poll") << QByteArray::fromHex("AA5501 03") << 0x03;
    QTest::newRow("clear") << QByteArray::fromHex("AA550603") << 0x08;
    QTest::newRow("clock") << QByteArray::fromHex("AA55030A09071402050324") << 0x5E;
}

void tst_frame_parser::check_sum()
{
    QFETCH(QByteArray, data);
    QFETCH(int, sum);
    QCOMPARE(int(HID_DATA_PROCESS::check_sum(data.constData(), uint16_t(data.size()))), sum);
}

namespace {

// Encodes each piece with its byte offset in the pushed stream. A frame is "F" command "@" offset
// ":" words. A bad sum is "S". A given-up frame is "G" with "+" and its byte count. Noise is "N"
// with the noise count before the "@".
QString pieces_text(const QVector<answer_piece> &pieces)
{
    QStringList out;
    for (const answer_piece &p : pieces) {
        switch (p.kind) {
        case answer_piece::Frame: out << QString("F%1@%2:%3").arg(p.command).arg(p.at).arg(text(p.words())); break;
        case answer_piece::BadSum: out << QString("S%1@%2").arg(p.command).arg(p.at); break;
        case answer_piece::GivenUp: out << QString("G%1@%2+%3").arg(p.command).arg(p.at).arg(p.bytes.size()); break;
        case answer_piece::Noise: out << QString("N%1@%2").arg(p.noise).arg(p.at); break;
        }
    }
    return out.join(' ');
}

// The noise row expects this count, so zero bytes in the damaged frame are not counted as noise.
int nonzero(const QByteArray &bytes)
{
    return bytes.size() - bytes.count('\0');
}

}

// The parser on a line that pauses (the serial rules): each step pushes
// bytes (hex), says the line fell silent ("|") or that the port was lost
// ("#"); the pieces each step gives, steps apart by " / ".
void tst_frame_parser::pauses_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("pieces");
    // rt is 13 bytes: 55 AA, command, length, 8 payload bytes and the sum. In rt_words, %1 is left
    // for the offset at which the frame is found.
    const QByteArray rt = frame(1, {0x00FA, 0x00FB, 0x00FC, 0x00FD});
    const QString rt_words = "F1@%1:00fa 00fb 00fc 00fd";
    const hidsim::Words many = count_words(125, 0x0101);
    const QByteArray stored = frame(2, many);   // L 254
    auto hex = [](const QByteArray &b) { return QString::fromLatin1(b.toHex()); };

    QTest::newRow("real-time frame paused, then its rest")
        << QStringList{hex(rt.left(7)), "|", hex(rt.mid(7))} << QString(" /  / %1").arg(rt_words.arg(0));
    QTest::newRow("paused after its first byte and again, its rest a byte at a time")
        << (QStringList{hex(rt.left(1)), "|", hex(rt.mid(1, 5)), "|"} + [&] {
               QStringList bytes;
               for (int i = 6; i < rt.size(); ++i)
                   bytes << hex(rt.mid(i, 1));
               return bytes;
           }())
        << QString(" /  /  / ") + QString(" / ").repeated(rt.size() - 6) + rt_words.arg(0);
    QTest::newRow("stored frame of 125 words paused after its length byte")
        << QStringList{hex(stored.left(4)), "|", hex(stored.mid(4))} << QString(" /  / F2@0:%1").arg(text(many));
    // The cut stored frame's bytes are told with it, not again as noise.
    QTest::newRow("cut short with a frame behind it: let out at the silence")
        << QStringList{hex(stored.left(10) + rt), "|"} << QString(" / G2@0+10 %1").arg(rt_words.arg(10));
    QTest::newRow("cut short, paused, a frame inside its span after the silence: taken at once")
        << QStringList{hex(stored.left(10)), "|", hex(rt)} << QString(" /  / G2@0+10 %1").arg(rt_words.arg(10));
    {
        // Its rest begins 55 AA 01 0B, the start of a longer frame: whether
        // that is a frame of its own is known when the line stalls again.
        const QByteArray f = frame(1, {0xAA55, 0x0B01});
        QTest::newRow("paused frame whose rest looks like a frame start")
            << QStringList{hex(f.left(4)), "|", hex(f.mid(4)), "|"} << QString(" /  /  / F1@0:aa55 0b01");
    }
    QTest::newRow("port lost inside a frame: given up")
        << QStringList{hex(rt.left(7)), "#"} << QString(" / G1@0+7");
    {
        QByteArray damaged = rt;
        damaged[0] = char(0x54);
        // Changing the first 55 to 54 turns the whole damaged frame into noise. The good copy
        // after it is found at offset 13.
        QTest::newRow("damaged header: noise")
            << QStringList{hex(damaged + rt)} << QString("N%1@0 %2").arg(nonzero(damaged)).arg(rt_words.arg(rt.size()));
    }
    {
        QByteArray bad = rt;
        bad[bad.size() - 1] = char(bad.back() + 1);
        QTest::newRow("wrong sum: told, the frame after it found")
            << QStringList{hex(bad + rt)} << QString("S1@0 %1").arg(rt_words.arg(rt.size()));
    }
}

void tst_frame_parser::pauses()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, pieces);
    // A single parser serves every step of the row, so bytes left over after a step carry into the
    // next one.
    frame_parser p(frame_rules::serial());
    QStringList got;
    for (const QString &step : steps) {
        if (step == "|")
            got << pieces_text(p.stalled());
        else if (step == "#")
            got << pieces_text(p.flush());
        else
            got << pieces_text(p.push(QByteArray::fromHex(step.toLatin1())));
    }
    // A step that yields nothing renders as an empty string, which is why expected texts contain "
    // /  / " runs.
    QCOMPARE(got.join(" / "), pieces);
}

QTEST_MAIN(tst_frame_parser)
#include "tst_frame_parser.moc"
