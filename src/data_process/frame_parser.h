#ifndef FRAME_PARSER_H
#define FRAME_PARSER_H

#include <QByteArray>
#include <QVector>
#include <cstdint>

// The instruments' answer frame: 55 AA command L payload sum, L + 2 bytes,
// the sum the low byte of all bytes before it. Every link finds its
// answers with frame_parser; each link says which headers its instruments
// send (frame_rules).

struct frame_rules
{
    // L from min to max for each command byte; max 0: never sent.
    uint8_t min_length[3] = {};
    uint8_t max_length[3] = {};

    // The thermometer's serial line: device information two words and a
    // spare byte, or up to four (L 7 to 12); real time up to four channel
    // words and a spare byte (L 3 to 12); stored records up to 125 words
    // and a spare byte (L 3 to 254, the 256 bytes a frame may hold).
    static frame_rules serial();
    // HID reports: real time and stored records, L 3 to 254.
    static frame_rules hid();
    // The older HID link: a frame fills one 64-byte report at most (L 62).
    static frame_rules usb_helper();

    bool command_known(uint8_t command) const { return command < 3 && max_length[command] != 0; }
    bool possible(uint8_t command, uint8_t length) const
    {
        return command_known(command) && length >= min_length[command] && length <= max_length[command];
    }
};

// What the parser found, in the order of the stream.
struct answer_piece
{
    enum Kind : uint8_t {
        Frame,     // a whole frame with its sum right
        BadSum,    // a frame whose sum is wrong: dropped
        GivenUp,   // a begun frame that never completed: dropped
        Noise,     // bytes that could begin no frame (a frame whose header was damaged shows here)
    };
    Kind kind = Noise;
    // Offset in the stream (every byte pushed, padding too, counted from
    // the parser's creation) of its first byte; Noise: of its first byte
    // counted.
    qint64 at = 0;
    uint8_t command = 0;   // Frame, BadSum, GivenUp: the header's
    uint8_t length = 0;    // Frame, BadSum, GivenUp: its L
    // Frame: 55 to sum; BadSum: its L + 2 bytes; GivenUp: its bytes that
    // came, up to a good frame found behind it.
    QByteArray bytes;
    // Noise: bytes skipped, other than zeros (HID reports are padded with
    // zeros, which are no loss) and the bytes of a frame told as lost
    // (the search goes back over them).
    int noise = 0;

    bool lost() const { return kind != Frame; }
    // Frame: the (L - 3) / 2 little-endian payload words; an odd last
    // payload byte belongs to none.
    QVector<quint16> words() const;
};

// Finds the answer frames in a link's bytes, whatever else is among them.
// A candidate frame is dropped only at its first byte: after a bad sum the
// search goes on from the byte after its 55, through the bytes held, so a
// good frame behind a false or cut header is still found.
//
// A pure function of the bytes and of the link's word that the line fell
// silent: push() takes the bytes as they were read, in any pieces;
// stalled() says the line fell silent inside a begun frame; flush() that
// nothing more will come (the port was lost). One thread per object.
class frame_parser
{
public:
    explicit frame_parser(const frame_rules &rules);

    // The pieces these bytes complete, in order.
    QVector<answer_piece> push(const QByteArray &bytes);
    QVector<answer_piece> push(const char *bytes, int size);
    // A begun frame that stalls holds up nothing behind it: frames whole
    // in the bytes held after its start are given now, and it is given up.
    // With none behind it, it is kept, and completed by the bytes to come.
    // Bytes coming after a silence that begin a good frame of their own
    // are that frame, not the rest of one begun before.
    QVector<answer_piece> stalled();
    // Whatever is held is all there will be: frames in it are given, the
    // rest given up. Holds nothing afterwards.
    QVector<answer_piece> flush();
    void clear();

    // Bytes held that may begin a frame.
    bool holding() const { return !m_held.isEmpty(); }
    // The command byte of the frame begun in the bytes held; -1 before it came.
    int held_command() const { return m_held.size() > 2 ? uint8_t(m_held[2]) : -1; }
    // Nothing held, or what is held has stalled since the last bytes came:
    // it waits for bytes that complete it, with no frame behind it.
    bool settled() const { return m_held.isEmpty() || m_settled; }
    // Bytes taken in so far.
    qint64 taken() const { return m_taken; }
    const frame_rules &rules() const { return m_rules; }

    // Low 8 bits of the sum of size bytes.
    static uint8_t sum(const char *bytes, int size);

private:
    enum class Mode { Reading, Stalled, Final };
    QVector<answer_piece> scan(Mode mode);
    // The header at `at`, as far as it has come, is one the rules allow.
    bool header_possible(int at) const;
    // A whole frame with its sum right at `at`.
    bool good_frame_at(int at) const;
    // The first whole frame with its sum right from `from` on; -1: none.
    int good_frame_from(int from) const;

    frame_rules m_rules;
    QByteArray m_held;
    // Where bytes came after a silence, as positions in m_held.
    QVector<int> m_resumed;
    bool m_settled = false;
    qint64 m_taken = 0;
    qint64 m_base = 0;         // stream offset of m_held's first byte
    qint64 m_told_until = 0;   // bytes before it are a lost frame's, told

};

#endif
