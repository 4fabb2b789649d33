// Random reports through the frame parser, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: any access outside the frame buffer aborts.
#include "data_process/data_process.h"

#include <QtTest>
#include <memory>
#include <random>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray good_frame()
{
    QByteArray f = QByteArray::fromHex("55AA0105EFBE");
    f.append(char(HID_DATA_PROCESS::check_sum(f.constData(), uint16_t(f.size()))));
    return f;
}
}

class fuzz_frame_parser : public QObject
{
    Q_OBJECT
private slots:
    void random_reports_stay_in_bounds_and_recover()
    {
        qInstallMessageHandler(quiet);
        std::mt19937 rng(20261210);
        std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
        HID_DATA_PROCESS p;
        char buf[64];
        for (int round = 0; round < 200000; ++round) {
            for (int i = 0; i < 64; ++i) {
                // Bias towards frame starts, command bytes and edge lengths.
                switch (pick(rng)) {
                case 0: buf[i] = char(0x55); break;
                case 1: buf[i] = char(0xAA); break;
                case 2: buf[i] = char(1 + byte(rng) % 2); break;
                case 3: { const int edges[] = {0, 1, 2, 3, 4, 253, 254, 255}; buf[i] = char(edges[byte(rng) % 8]); break; }
                default: buf[i] = char(byte(rng)); break;
                }
            }
            p.set_hold(uint8_t(round % 97 == 0));
            p.data_receive(buf, uint8_t(64 - round % 3));
            // At most the words of the bytes held from earlier reports (a
            // frame begun and one begun after a silence inside it, 512
            // bytes) and of the report's own.
            QVERIFY(p.get_rt_words().size() + p.get_save_words().size() <= (512 + 64) / 2);
        }
        // Zeros finish any frame in progress; a good frame after that is
        // found again.
        p.set_hold(0);
        const QByteArray zeros(64, '\0');
        for (int i = 0; i < 5; ++i)
            p.data_receive(zeros.constData(), 64);
        QByteArray r = good_frame();
        r.append(QByteArray(64 - r.size(), '\0'));
        p.data_receive(r.constData(), 64);
        QCOMPARE(p.get_rt_words(), QQueue<quint16>() << 0xBEEF);
        qInstallMessageHandler(nullptr);
    }

    // Every length byte, both commands, right and wrong sums, each frame
    // in a heap buffer of its own bytes (a read past it aborts), pushed in
    // pieces and then flushed: words only with the right sum and a length
    // the rules allow, never a byte beyond.
    void every_length_stays_in_its_buffer()
    {
        qInstallMessageHandler(quiet);
        std::mt19937 rng(7);
        for (const frame_rules &rules : {frame_rules::hid(), frame_rules::usb_helper(), frame_rules::serial()}) {
            for (int len = 0; len < 256; ++len) {
                for (int cmd = 0; cmd <= 3; ++cmd) {
                    for (bool good_sum : {true, false}) {
                        const int size = qMax(len + 2, 5);   // the header is there whatever L says
                        std::unique_ptr<char[]> frame(new char[size_t(size)]);
                        for (int i = 0; i < size; ++i) {
                            frame[i] = char(rng());
                            if (frame[i] == char(0x55))
                                frame[i] = char(0x54);   // no frame by chance inside it
                        }
                        frame[0] = char(0x55);
                        frame[1] = char(0xAA);
                        frame[2] = char(cmd);
                        frame[3] = char(len);
                        const uint8_t sum = frame_parser::sum(frame.get(), size - 1);
                        frame[size - 1] = char(good_sum ? sum : sum + 1);
                        frame_parser p(rules);
                        QVector<answer_piece> found;
                        for (int at = 0; at < size; at += 61)
                            found += p.push(frame.get() + at, qMin(61, size - at));
                        found += p.flush();
                        int words = 0;
                        for (const answer_piece &piece : found)
                            words += piece.words().size();
                        const bool whole = rules.possible(uint8_t(cmd), uint8_t(len));
                        QCOMPARE(words, whole && good_sum && len > 4 ? (len - 3) / 2 : 0);
                    }
                }
            }
        }
        qInstallMessageHandler(nullptr);
    }
};

QTEST_MAIN(fuzz_frame_parser)
#include "fuzz_frame_parser.moc"
