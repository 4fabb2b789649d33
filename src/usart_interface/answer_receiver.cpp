/*
 * Keeps unconsumed serial bytes in m_held between calls and scans them for checksummed answer
 * frames. push appends bytes, counts them in m_taken and scans while still waiting for incomplete
 * frames; flush scans once more, dropping incomplete ones, then empties the buffer.
 */
#include "answer_receiver.h"

#include "data_process/checksum.h"

namespace {

const uint8_t k_first = 0x55;
const uint8_t k_second = 0xAA;
const int k_header = 4;   // 55 AA command L

}

bool answer_receiver::length_possible(uint8_t command, uint8_t length)
{
    switch (command) {
    case 0: return length >= info_min && length <= short_answer_max;
    case 1: return length >= 3 && length <= short_answer_max;
    case 2: return length >= 3 && length <= stored_max;
    default: return false;
    }
}

QVector<QByteArray> answer_receiver::push(const QByteArray &bytes)
{
    m_held += bytes;
    m_taken += bytes.size();
    return scan(false);
}

QVector<QByteArray> answer_receiver::flush()
{
    return scan(true);
}

void answer_receiver::clear()
{
    m_held.clear();
}

QVector<QByteArray> answer_receiver::scan(bool final)
{
    QVector<QByteArray> frames;
    const auto *b = reinterpret_cast<const uint8_t *>(m_held.constData());
    const int size = m_held.size();
    int at = 0;   // everything before it is done with
    while (at < size) {
        const int start = m_held.indexOf(char(k_first), at);
        if (start < 0) {
            // No 55 anywhere: every held byte is dropped.
            at = size;
            break;
        }
        at = start;
        // The header, as far as it has come, must be one the instrument sends.
        const int have = size - start;
        if ((have > 1 && b[start + 1] != k_second)
            || (have > 3 && !length_possible(b[start + 2], b[start + 3]))
            || (have > 2 && b[start + 2] > 2)) {
            ++at;
            continue;
        }
        // total is L + 2: for L 7 the frame is 9 bytes, its sum at index 8 covering the 8 before.
        const int total = have >= k_header ? b[start + 3] + 2 : 0;
        if (have < k_header || have < total) {
            if (!final)
                break;   // the rest may come with the next read
            ++at;        // it will not: a false start
            continue;
        }
        const uint8_t sum = checksum::sum_bytes(b + start, uint16_t(total - 1));
        if (sum != b[start + total - 1]) {
            ++m_bad_sums;
            ++at;
            continue;
        }
        frames << m_held.mid(start, total);
        at = start + total;
    }
    // After a break, at is the start of the unfinished frame, so those bytes stay for the next
    // push.
    m_held.remove(0, at);
    if (final)
        m_held.clear();
    return frames;
}
