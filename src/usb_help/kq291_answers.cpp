#include "usb_help/kq291_hid_interdace.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QTime>

#include <algorithm>

// What the KQ291 sent, decoded: where a date index or record range ends
// (without a copy sent after it), its dates and its samples.

namespace {

int from_bcd(uint8_t x) { return (x >> 4) * 10 + (x & 0x0F); }

// The bytes from `at` on repeat the answer from its start.
bool repeats_from(const QByteArray &raw, int at)
{
    return at > 0 && at < raw.size() && raw.mid(at) == raw.left(raw.size() - at);
}

// The 28 samples a block's first report holds are all there: it may be
// the short kind of block, or a whole one whose second half follows.
bool first_half_full(const QByteArray &raw, int block)
{
    for (int pos = block + 8; pos < block + 64; pos += 2)
        if (!raw[pos] && !raw[pos + 1])
            return false;
    return true;
}

// BCD dates or times compare as their bytes do.
bool earlier(const QByteArray &raw, int a, int b, int len)
{
    const auto *p = reinterpret_cast<const uint8_t *>(raw.constData());
    return std::lexicographical_compare(p + a, p + a + len, p + b, p + b + len);
}

}

QByteArray KQ291_HID_INTERDACE::index_answer(const QByteArray &raw)
{
    // A copy of the index begins after a report padded with zeros, or,
    // unpadded, where the index is a whole number of dates (192 bytes) and
    // its dates go back to its start; and from there the rest repeats it.
    // A report ending in zeros and followed by more that is no copy ends
    // in a block stamped zero: the index goes on. Dates that never go back
    // (one date throughout) cannot tell a copy from more entries: all are
    // kept, which loses nothing (a range reaching past the instrument's
    // last block brings only what it has).
    for (int at = REPORT_SIZE; at < raw.size(); at += REPORT_SIZE) {
        const bool padded = raw[at - 1] == 0;
        const bool dates_back = at % (3 * REPORT_SIZE) == 0 && earlier(raw, at, at - 3, 3);
        if ((padded || dates_back) && repeats_from(raw, at)) {
            qDebug() << "hid: the date index sent again is dropped:" << raw.size() - at << "bytes";
            return raw.left(at);
        }
    }
    return raw;
}

QByteArray KQ291_HID_INTERDACE::range_answer(const QByteArray &raw, int blocks_asked)
{
    // A range answer is the blocks asked for, the last one possibly of the
    // short kind (64 bytes). A copy of it begins at a block that goes back
    // in time and repeats the answer from its start, or past the blocks
    // asked for; after a last block whose first half is full, the report
    // that follows is its second half unless the answer repeats from there.
    const int most = int(qMin<qint64>(qint64(blocks_asked) * BLOCK_SIZE, raw.size()));
    int end = raw.size();
    for (int at = REPORT_SIZE; at + 8 <= most; at += REPORT_SIZE) {
        // A block begins after a whole one, or after the short kind.
        const int before = at % BLOCK_SIZE ? at - REPORT_SIZE : at - BLOCK_SIZE;
        if (earlier(raw, at + 2, before + 2, 6) && repeats_from(raw, at)) {
            end = at;
            break;
        }
    }
    if (end == raw.size() && blocks_asked > 0 && raw.size() >= qint64(blocks_asked) * BLOCK_SIZE) {
        const int asked = blocks_asked * BLOCK_SIZE;
        const int short_end = asked - REPORT_SIZE;
        // Both can hold only if the first block's two halves are alike: then
        // nothing is dropped that might be records.
        const bool short_copy = first_half_full(raw, asked - BLOCK_SIZE) && repeats_from(raw, short_end)
                             && !(raw.size() > asked && repeats_from(raw, asked));
        end = short_copy ? short_end : asked;
    } else if (blocks_asked <= 0) {
        end = 0;
    }
    if (end < raw.size())
        qDebug() << "hid: the record range sent again is dropped:" << raw.size() - end << "bytes";
    return raw.left(end);
}

bool KQ291_HID_INTERDACE::range_whole(const QByteArray &answer, int blocks_asked)
{
    // Every block asked for came, the last one of the short kind only when
    // its samples end inside it: a full first half may be a block cut short.
    const qint64 asked = qint64(blocks_asked) * BLOCK_SIZE;
    return answer.size() >= asked
        || (answer.size() == asked - REPORT_SIZE && !first_half_full(answer, int(asked - BLOCK_SIZE)));
}

QVector<QString> KQ291_HID_INTERDACE::decode_date_index(const QByteArray &raw)
{
    QVector<QString> dates;
    auto byte_at = [&raw](int i) { return i < raw.size() ? uint8_t(raw[i]) : uint8_t(0); };
    auto dated = [&byte_at](int i) { return byte_at(i) && byte_at(i + 1) && byte_at(i + 2); };
    // A triple with a zero byte before a date is a block stamped before the
    // clock was set: an entry without a date, so that the positions after
    // it stay the instrument's. After the last date it cannot be told from
    // the padding of the last report.
    int last_dated = -1;
    for (int i = 0; i < raw.size(); i += 3)
        if (dated(i))
            last_dated = i;
    for (int i = 0; i < raw.size(); i += 3) {
        const uint8_t y = byte_at(i), m = byte_at(i + 1), d = byte_at(i + 2);
        if (!dated(i)) {
            if (i < last_dated)
                dates.push_back(QString(""));
            continue;
        }
        const QDate date(2000 + from_bcd(y), from_bcd(m), from_bcd(d));
        dates.push_back(date.isValid() ? date.toString("yy-MM-dd") : QString(""));
    }
    return dates;
}

QMap<uint32_t, float> KQ291_HID_INTERDACE::decode_records(const QByteArray &raw, int clock_offset)
{
    // Records of equal times (blocks stamped alike by an instrument whose
    // clock was not set) are each kept. Equal keys come out newest insert
    // first, so blocks and samples go in from the last: arrival order.
    QMap<uint32_t, float> records;
    auto at = [&raw](int i) { return uint8_t(raw[i]); };
    const int blocks = (raw.size() + BLOCK_SIZE - 1) / BLOCK_SIZE;
    for (int b = blocks - 1; b >= 0; --b) {
        const int block = b * BLOCK_SIZE;
        const int end = qMin(raw.size(), block + BLOCK_SIZE);
        if (end - block < 10)
            continue;   // too short for a time and one sample
        const QDate date(2000 + from_bcd(at(block + 2)), from_bcd(at(block + 3)), from_bcd(at(block + 4)));
        const QTime time(from_bcd(at(block + 5)), from_bcd(at(block + 6)), from_bcd(at(block + 7)));
        const QDateTime start(date, time, Qt::OffsetFromUTC, clock_offset);
        // A block without a valid time (a clock never set) keeps its
        // samples at time 0: no time is made up for them.
        const bool timed = start.isValid();
        if (!timed)
            qDebug() << "record block at" << block << "has no valid time:" << raw.mid(block + 2, 6).toHex(' ');
        const uint32_t t = timed ? uint32_t(start.toSecsSinceEpoch()) : 0;
        int samples = 0;
        while (samples < SAMPLES_PER_BLOCK) {
            const int pos = block + 8 + 2 * samples;
            if (pos + 1 >= end || (at(pos) | at(pos + 1) << 8) == 0)
                break;
            ++samples;
        }
        for (int j = samples - 1; j >= 0; --j) {
            const int pos = block + 8 + 2 * j;
            const quint16 w = quint16(at(pos) | at(pos + 1) << 8);
            records.insertMulti(timed ? t + uint32_t(2 * j) : 0, float(w) / 10.0f);
        }
    }
    return records;
}
