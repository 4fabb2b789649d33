/*
 * Feeds each HID report to the frame parser and sorts the pieces it returns. Every piece is kept
 * in order, and the words of complete frames go to rt_words or save_words by command. Each report
 * or stall first empties all three lists.
 */
#include "data_process.h"

#include <QDebug>

HID_DATA_PROCESS::HID_DATA_PROCESS(const frame_rules &rules) : parser(rules) {}

void HID_DATA_PROCESS::data_receive(const char *report, uint8_t len)
{
    rt_words.clear();
    save_words.clear();
    pieces.clear();
    // The lists are emptied even when held or when the report is null, so the getters never show
    // an earlier report's results.
    if (hold || !report)
        return;
    take(parser.push(report, len));
}

void HID_DATA_PROCESS::data_stalled()
{
    rt_words.clear();
    save_words.clear();
    pieces.clear();
    if (parser.holding() && !parser.settled())
        take(parser.stalled());
}

void HID_DATA_PROCESS::take(const QVector<answer_piece> &found)
{
    pieces = found;
    for (const answer_piece &p : found) {
        if (p.kind == answer_piece::BadSum)
            qDebug("check num error checksum = %d", uint8_t(p.bytes.back()));
        if (p.kind != answer_piece::Frame)
            continue;
        const QVector<quint16> words = p.words();
        // Frames with any other command stay only in pieces.
        if (p.command == 1)
            for (quint16 w : words)
                rt_words.append(w);
        else if (p.command == 2)
            save_words += words;
    }
}

uint8_t HID_DATA_PROCESS::check_sum(const char *data, uint16_t len)
{
    return frame_parser::sum(data, len);
}

void HID_DATA_PROCESS::set_hold(uint8_t value)
{
    hold = value;
}

QQueue<quint16> HID_DATA_PROCESS::get_rt_words() const
{
    return rt_words;
}

QVector<quint16> HID_DATA_PROCESS::get_save_words() const
{
    return save_words;
}

QVector<answer_piece> HID_DATA_PROCESS::get_pieces() const
{
    return pieces;
}
