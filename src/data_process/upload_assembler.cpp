#include "upload_assembler.h"

namespace {
constexpr int k_stored_command = 2;
constexpr int k_header_and_sum = 3;   // cmd, L and sum are counted in L
}

void upload_assembler::begin(int record_words, int report_size, qint64 from)
{
    *this = upload_assembler();
    m_record_words = qMax(1, record_words);
    m_report_size = qMax(0, report_size);
    m_from = from;
    m_begun = true;
}

void upload_assembler::answer_starts(qint64 at)
{
    if (m_from < 0)
        m_from = at;
}

void upload_assembler::take(const answer_piece &p)
{
    // Begun before the request: whatever it is, it answers nothing asked
    // now (a stored frame among it is counted as no upload's).
    if (m_begun && (m_from < 0 || p.at < m_from)) {
        if (p.kind == answer_piece::Frame && p.command == k_stored_command)
            m_after_words += p.words().size();
        return;
    }
    switch (p.kind) {
    case answer_piece::Frame:
        if (p.command == k_stored_command)
            frame(p.at, p.length, p.words());
        else
            other_frame(p.at, p.length);
        break;
    case answer_piece::BadSum:
        bad_frame(p.command, p.at, p.length);
        break;
    case answer_piece::GivenUp:
        lost(p.at, p.command);
        break;
    case answer_piece::Noise:
        lost(p.at);
        break;
    }
}

void upload_assembler::frame(qint64 at, int, const QVector<quint16> &words)
{
    if (!m_begun || m_closed) {
        m_after_words += words.size();
        return;
    }
    if (m_pending)
        settle_pending(at, true);
    if (!m_placeable) {
        m_lost.unplaced_words += words.size();
        return;
    }
    for (quint16 w : words) {
        if (!m_fill_lost)
            m_fill.append(w);
        if (++m_filled == m_record_words)
            record_done();
    }
}

void upload_assembler::other_frame(qint64 at, int)
{
    if (m_pending)
        settle_pending(at, true);
}

void upload_assembler::bad_frame(int command, qint64 at, int length)
{
    if (!m_begun || m_closed) {
        m_lost.after_close_unreadable |= m_begun && command == k_stored_command;
        return;
    }
    if (m_pending)
        settle_pending(at, true);
    if (!m_placeable)
        return;
    m_pending = true;
    m_pending_command = command;
    m_pending_at = at;
    m_pending_end = at + length + 2;
    m_pending_words = length > k_header_and_sum ? (length - k_header_and_sum) / 2 : 0;
}

void upload_assembler::lost(qint64 at, int command)
{
    // After an upload, bytes that make no frame are most likely stored data
    // hit on the way (the instrument sends nothing else unasked).
    if (!m_begun || m_closed) {
        m_lost.after_close_unreadable |= m_begun && (command == k_stored_command || command < 0);
        return;
    }
    // The bad frame's own bytes, gone over again by the search.
    if (m_pending && at < m_pending_end)
        return;
    if (m_pending)
        settle_pending(at, false);
    unknown_loss();
}

void upload_assembler::settle_pending(qint64 next_at, bool confirmable)
{
    m_pending = false;
    // Borne out only by the next header exactly where its length says it
    // ends. Anything else may be a false length byte, or bytes lost inside
    // it. On a link of padded reports an end on a report's edge bears out
    // nothing: the length may have been hit so as to take in the padding.
    // A bad frame of another command may be a stored one whose command
    // byte was hit: its words cannot be counted.
    const bool borne_out = confirmable && next_at == m_pending_end
                           && !(m_report_size > 0 && m_pending_end % m_report_size == 0);
    if (borne_out && m_pending_command == k_stored_command)
        skip_words(m_pending_words);
    else
        unknown_loss();
}

void upload_assembler::skip_words(qint64 n)
{
    for (qint64 i = 0; i < n; ++i) {
        m_fill_lost = true;
        if (++m_filled == m_record_words)
            record_done();
    }
}

void upload_assembler::record_done()
{
    if (!m_fill_lost) {
        if (m_runs.isEmpty() || m_runs.last().first + m_runs.last().words.size() / m_record_words != m_record)
            m_runs.append(Run{m_record, {}});
        m_runs.last().words += m_fill;
        ++m_placed;
    } else {
        ++m_lost.records;
    }
    ++m_record;
    m_fill.clear();
    m_filled = 0;
    m_fill_lost = false;
}

void upload_assembler::unknown_loss()
{
    if (!m_placeable)
        return;
    m_placeable = false;
    // The record it cut is among what could not be read.
    m_lost.unplaced_after = m_record;
    m_fill.clear();
    m_filled = 0;
    m_fill_lost = false;
}

void upload_assembler::close()
{
    if (!m_begun || m_closed)
        return;
    if (m_pending)
        settle_pending(0, false);
    if (m_placeable && m_filled > 0) {
        if (m_fill_lost)
            ++m_lost.records;
        else
            ++m_lost.incomplete;
        // Words that come late complete that record first.
        m_tail_missing = m_record_words - m_filled;
    }
    m_fill.clear();
    m_filled = 0;
    m_closed = true;
}

QVector<upload_assembler::Run> upload_assembler::take_runs()
{
    QVector<Run> out;
    out.swap(m_runs);
    return out;
}

upload_assembler::Lost upload_assembler::take_lost()
{
    Lost out = m_lost;
    m_lost = Lost();
    // Late words whole records' worth each, the record the end cut first.
    const qint64 late = qMax<qint64>(0, m_after_words - m_tail_missing);
    const qint64 records = (late + m_record_words - 1) / m_record_words;
    out.after_close = records - m_after_told;
    m_after_told = records;
    // Words placed nowhere are told with where the loss came.
    if (out.unplaced_words && out.unplaced_after < 0)
        out.unplaced_after = m_unplaced_at;
    if (out.unplaced_after >= 0)
        m_unplaced_at = out.unplaced_after;
    return out;
}
