#ifndef DATA_PROCESS_H
#define DATA_PROCESS_H

#include "data_process/frame_parser.h"

#include <QQueue>
#include <QVector>
#include <cstdint>

// The answer frames in the input reports of a HID instrument (frame_parser
// with the HID rules): after each report, the words of the frames it
// completed, command 1 (real time) in rt_words and command 2 (stored
// records) in save_words, and every piece found, frames and losses, in
// order. A frame may straddle reports. One thread per object.
class HID_DATA_PROCESS
{
public:
    explicit HID_DATA_PROCESS(const frame_rules &rules = frame_rules::hid());

    // Empties both word lists and the pieces, then takes the report's
    // bytes (unless held).
    void data_receive(const char *report, uint8_t len);
    // The reports fell silent inside a begun frame (frame_parser::stalled):
    // the lists and pieces hold what that finds.
    void data_stalled();
    // Low 8 bits of the sum of len bytes.
    static uint8_t check_sum(const char *data, uint16_t len);
    void set_hold(uint8_t value);
    QQueue<quint16> get_rt_words() const;
    QVector<quint16> get_save_words() const;
    // Everything the latest report completed, frames and losses, in order.
    QVector<answer_piece> get_pieces() const;
    // Bytes held that may begin a frame.
    bool holding_frame() const { return parser.holding(); }
    // A stored-record frame is begun in the bytes held.
    bool holding_stored() const { return parser.held_command() == 2; }

protected:
    uint8_t hold = 0;
    QQueue<quint16> rt_words;
    QVector<quint16> save_words;
    QVector<answer_piece> pieces;

private:
    void take(const QVector<answer_piece> &found);

    frame_parser parser;
};

#endif
