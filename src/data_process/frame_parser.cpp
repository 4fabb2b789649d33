#include "frame_parser.h"

#include "data_process/checksum.h"

namespace {

const uint8_t k_first = 0x55;
const uint8_t k_second = 0xAA;
const int k_header = 4;   // 55 AA command L

}

frame_rules frame_rules::serial()
{
    frame_rules r;
    r.min_length[0] = 7;
    r.max_length[0] = 12;
    r.min_length[1] = 3;
    r.max_length[1] = 12;
    r.min_length[2] = 3;
    r.max_length[2] = 254;
    return r;
}

namespace {
// Real time and stored records, L 3 to max.
frame_rules hid_rules(uint8_t max)
{
    frame_rules r;
    for (int c = 1; c <= 2; ++c) {
        r.min_length[c] = 3;
        r.max_length[c] = max;
    }
    return r;
}
}

frame_rules frame_rules::hid()
{
    return hid_rules(254);
}

frame_rules frame_rules::usb_helper()
{
    return hid_rules(62);
}

QVector<quint16> answer_piece::words() const
{
    QVector<quint16> out;
    if (kind != Frame || length <= 4)
        return out;
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    const int n = (length - 3) / 2;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << quint16(b[4 + 2 * i] | (b[5 + 2 * i] << 8));
    return out;
}

frame_parser::frame_parser(const frame_rules &rules) : m_rules(rules) {}

uint8_t frame_parser::sum(const char *bytes, int size)
{
    return checksum::sum_bytes(reinterpret_cast<const uint8_t *>(bytes), uint16_t(size));
}

QVector<answer_piece> frame_parser::push(const QByteArray &bytes)
{
    return push(bytes.constData(), bytes.size());
}

QVector<answer_piece> frame_parser::push(const char *bytes, int size)
{
    if (size <= 0)
        return {};
    m_held.append(bytes, size);
    m_taken += size;
    m_settled = false;
    return scan(Mode::Reading);
}

QVector<answer_piece> frame_parser::stalled()
{
    QVector<answer_piece> out = scan(Mode::Stalled);
    // What comes next comes after a silence.
    if (!m_held.isEmpty() && (m_resumed.isEmpty() || m_resumed.last() != m_held.size()))
        m_resumed << m_held.size();
    m_settled = true;
    return out;
}

QVector<answer_piece> frame_parser::flush()
{
    return scan(Mode::Final);
}

void frame_parser::clear()
{
    m_base += m_held.size();
    m_held.clear();
    m_resumed.clear();
    m_settled = false;
}

bool frame_parser::header_possible(int at) const
{
    const auto *b = reinterpret_cast<const uint8_t *>(m_held.constData());
    const int have = m_held.size() - at;
    if (have < 1 || b[at] != k_first)
        return false;
    if (have > 1 && b[at + 1] != k_second)
        return false;
    if (have > 2 && !m_rules.command_known(b[at + 2]))
        return false;
    return have < k_header || m_rules.possible(b[at + 2], b[at + 3]);
}

bool frame_parser::good_frame_at(int at) const
{
    const int have = m_held.size() - at;
    if (have < k_header || !header_possible(at))
        return false;
    const int total = uint8_t(m_held[at + 3]) + 2;
    return have >= total && sum(m_held.constData() + at, total - 1) == uint8_t(m_held[at + total - 1]);
}

int frame_parser::good_frame_from(int from) const
{
    for (int at = m_held.indexOf(char(k_first), from); at >= 0; at = m_held.indexOf(char(k_first), at + 1))
        if (good_frame_at(at))
            return at;
    return -1;
}

QVector<answer_piece> frame_parser::scan(Mode mode)
{
    QVector<answer_piece> out;
    const auto *b = reinterpret_cast<const uint8_t *>(m_held.constData());
    const int size = m_held.size();
    // Skipped bytes not yet told, other than zeros and the bytes of a frame
    // already told as lost.
    int noise = 0;
    qint64 noise_at = 0;
    auto skip = [&](int from, int to) {
        for (int i = qMax(from, int(m_told_until - m_base)); i < to; ++i) {
            if (b[i] == 0)
                continue;
            if (!noise)
                noise_at = m_base + i;
            ++noise;
        }
    };
    auto put_noise = [&] {
        if (!noise)
            return;
        answer_piece n;
        n.at = noise_at;
        n.noise = noise;
        out << n;
        noise = 0;
    };
    auto put = [&](answer_piece::Kind kind, int start, int count) {
        const bool lost = kind != answer_piece::Frame;
        if (lost && m_base + start < m_told_until) {
            return;   // inside a frame told as lost already: the same loss
        }
        put_noise();
        answer_piece p;
        p.kind = kind;
        p.at = m_base + start;
        p.command = b[start + 2];
        p.length = b[start + 3];
        p.bytes = m_held.mid(start, count);
        out << p;
        // A good frame ends the loss told: what comes after it is told anew.
        m_told_until = lost ? qMax(m_told_until, m_base + start + count) : qMin(m_told_until, m_base + start);
    };

    int at = 0;   // everything before it is done with
    while (at < size) {
        const int start = m_held.indexOf(char(k_first), at);
        if (start < 0) {
            skip(at, size);
            at = size;
            break;
        }
        skip(at, start);
        at = start;
        if (!header_possible(start)) {
            skip(start, start + 1);
            ++at;
            continue;
        }
        const int have = size - start;
        const int total = have >= k_header ? b[start + 3] + 2 : 0;
        const bool whole = have >= k_header && have >= total;
        const int end = whole ? start + total : size;

        // Bytes that came after a silence inside it and begin a good frame
        // of their own are that frame: this one was cut short there.
        int cut = -1;
        bool wait = false;
        for (int p : m_resumed) {
            if (p <= start || p >= end || !header_possible(p))
                continue;
            if (good_frame_at(p)) {
                cut = p;
                break;
            }
            const bool later_whole = size - p >= k_header && size - p >= b[p + 3] + 2;
            if (!later_whole && mode == Mode::Reading)
                wait = true;
        }
        if (cut < 0 && !whole && mode != Mode::Reading) {
            // Stalled: given up only for a good frame behind it; at the end
            // given up whatever follows, its bytes up to a good frame.
            cut = good_frame_from(start + 1);
            if (cut < 0 && mode == Mode::Stalled)
                break;   // nothing behind it waits: it is kept
            if (cut < 0)
                cut = size;
        }
        if (cut >= 0) {
            if (have >= k_header)
                put(answer_piece::GivenUp, start, cut - start);
            else
                skip(start, start + 1);
            ++at;
            continue;
        }
        if (!whole || wait)
            break;   // the rest may come; or whether this or the frame begun after a silence inside it
        if (sum(m_held.constData() + start, total - 1) != b[start + total - 1]) {
            put(answer_piece::BadSum, start, total);
            ++at;
            continue;
        }
        put(answer_piece::Frame, start, total);
        at = start + total;
    }
    put_noise();
    m_held.remove(0, at);
    m_base += at;
    QVector<int> resumed;
    for (int p : m_resumed)
        if (p - at > 0)
            resumed << p - at;
    m_resumed = resumed;
    if (mode == Mode::Final)
        clear();
    return out;
}
