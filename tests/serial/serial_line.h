#ifndef SERIAL_LINE_H
#define SERIAL_LINE_H

// What the serial tests know of the thermometer's line, written out here
// rather than taken from the link: the answer frame, the lengths the
// instrument sends, and which bytes of a line could be taken for a frame.

#include "usart_interface/usart_interface.h"

#include <QByteArray>
#include <QVector>

namespace serial_line {

// 55 AA command L payload sum, L = payload + 3.
inline QByteArray frame(quint8 command, const QByteArray &payload)
{
    QByteArray f = QByteArray::fromHex("55AA");
    f += char(command);
    f += char(quint8(payload.size() + 3));
    f += payload;
    quint8 sum = 0;
    for (char c : f)
        sum = quint8(sum + quint8(c));
    return f + char(sum);
}

// Lengths the thermometer sends: device information two words (L 7) and
// real time four channel words (L 11), each with room for a spare byte and
// the device information for two more words: L 12 at most; real time from
// no word (L 3); stored records up to the 256 bytes the receiver holds:
// L 254. L below 3 is shorter than header and sum.
inline bool possible(quint8 command, quint8 length)
{
    switch (command) {
    case 0: return length >= 7 && length <= 12;
    case 1: return length >= 3 && length <= 12;
    case 2: return length >= 3 && length <= 254;
    default: return false;
    }
}

// Whether bytes from `at` on, within `end`, would pass for a frame.
inline bool frame_at(const QByteArray &line, int at, int end)
{
    if (end - at < 4 || quint8(line[at]) != 0x55 || quint8(line[at + 1]) != 0xAA)
        return false;
    const quint8 command = quint8(line[at + 2]);
    const quint8 length = quint8(line[at + 3]);
    if (!possible(command, length) || at + length + 2 > end)
        return false;
    quint8 sum = 0;
    for (int i = at; i < at + length + 1; ++i)
        sum = quint8(sum + quint8(line[i]));
    return sum == quint8(line[at + length + 1]);
}

// Noise may happen to hold a frame with a right sum: nobody could tell it
// from one the instrument sent. Such a start outside the good frames is
// spoilt (its 55 becomes 54) until none is left. `good` marks the bytes of
// the good frames; `ends` the positions where the port was lost, across
// which no frame is taken (a silence ends no frame).
inline int spoil_chance_frames(QByteArray &line, const QVector<bool> &good, const QVector<int> &ends)
{
    int spoilt = 0;
    for (bool again = true; again;) {
        again = false;
        int begin = 0;
        for (int end : ends + QVector<int>{line.size()}) {
            for (int at = begin; at < end; ++at) {
                if (!good[at] && frame_at(line, at, end)) {
                    line[at] = char(0x54);
                    ++spoilt;
                    again = true;
                }
            }
            begin = end;
        }
    }
    return spoilt;
}

// Opens the link's port the way every owner does.
inline bool open_link(usart_interface &link, const QString &port)
{
    link.port_name = port;
    link.baud_rate = 9600;
    link.parity_index = 0;
    link.data_bits_index = 3;
    link.stop_bits_index = 0;
    link.flow_control_index = 0;
    if (!link.port_config(link.serial) || !link.serial->open(QIODevice::ReadWrite))
        return false;
    link.serial->setReadBufferSize(512);
    link.is_open = true;
    return true;
}

}

#endif
