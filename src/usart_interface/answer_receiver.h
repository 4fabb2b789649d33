#ifndef ANSWER_RECEIVER_H
#define ANSWER_RECEIVER_H

#include <QByteArray>
#include <QVector>
#include <cstdint>

// Finds the thermometer's answer frames in the bytes of the serial line,
// whatever else is on it. A frame is 55 AA command L, then L - 2 bytes of
// which the last is the low byte of the sum of all before it: L + 2 bytes.
//
// The line may carry noise, frames cut short and headers with lengths the
// instrument never sends. A candidate frame is dropped only at its first
// byte: after a bad length or a bad sum the search goes on from the byte
// after its 55, through the bytes already held, so a good frame behind a
// false header is still found.
//
// A pure function of the bytes: push() takes them as they were read, in
// any pieces; flush() says that nothing more of a frame begun in the held
// bytes will come (the line fell silent, the port was lost).
class answer_receiver
{
public:
    // Lengths the thermometer sends (L, its frame is L + 2 bytes):
    //   command 0, device information: two words, L 7 to 12
    //   command 1, real time:          up to four channel words, L 3 to 12
    //   command 2, stored records:     L 3 to 254, the longest frame the
    //                                  receiver ever held (256 bytes)
    // L 0 to 2 is shorter than the header and sum themselves. A short
    // answer's bound is four words and one spare byte: a false header in
    // front of a real-time answer then ends inside that answer, which is
    // found at once, instead of waiting for later answers.
    static constexpr uint8_t short_answer_max = 12;
    static constexpr uint8_t info_min = 7;
    static constexpr uint8_t stored_max = 254;
    static bool length_possible(uint8_t command, uint8_t length);

    // The frames the bytes complete, whole (header to sum), in order.
    QVector<QByteArray> push(const QByteArray &bytes);
    // The frames found when the held bytes are all there will be; holds
    // nothing afterwards.
    QVector<QByteArray> flush();
    void clear();

    // Bytes held that may begin a frame.
    bool holding() const { return !m_held.isEmpty(); }
    // Candidate frames dropped for their sum so far.
    int bad_sums() const { return m_bad_sums; }
    // Bytes taken in so far.
    qint64 taken() const { return m_taken; }

private:
    QVector<QByteArray> scan(bool final);

    QByteArray m_held;
    int m_bad_sums = 0;
    qint64 m_taken = 0;
};

#endif
