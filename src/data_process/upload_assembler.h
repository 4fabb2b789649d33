#ifndef UPLOAD_ASSEMBLER_H
#define UPLOAD_ASSEMBLER_H

#include "data_process/frame_parser.h"

#include <QVector>
#include <QtGlobal>

// Turns the stored frames of one upload's answer into whole records, for
// every link. Stored records are words with no boundaries and a frame may
// cut a record anywhere, so records are joined across frames, and a loss
// never lets a row be built from misaligned words:
// - a frame lost whose length is certain (it failed its sum, and the next
//   frame begins exactly where its length byte says it ends, not on the
//   edge of a padded report) is skipped by that many words: the records it
//   touched are counted, later ones keep their place;
// - after a loss of unknown length (a frame given up, bytes that began no
//   frame, a length not borne out) no later word can be placed: the records
//   before it are kept, the words after it are counted.
// Once the upload has ended, nothing more is placed: stored words that still
// come may be a late part of it, a copy or another answer, so they are only
// counted. Pure and single-threaded: the link feeds it the pieces of its
// stream in order, `at` being a piece's offset in the bytes read.
class upload_assembler
{
public:
    // Whole records, placed: `first` is the number of the first (0: the
    // answer's first record); `words` holds whole records only.
    struct Run
    {
        qint64 first = 0;
        QVector<quint16> words;
    };
    // What could not be shown, since the last take.
    struct Lost
    {
        qint64 records = 0;     // records touched by frames lost of certain length
        qint64 unplaced_after = -1;   // a loss of unknown length came after this many records (-1: none)
        qint64 unplaced_words = 0;    // words that came after it
        int incomplete = 0;     // the answer ended inside a record (that record)
        qint64 after_close = 0; // records (by the words) that came once the answer was over
        bool after_close_unreadable = false;   // and a stored frame among them could not be read
        bool any() const
        {
            return records || unplaced_after >= 0 || unplaced_words || incomplete || after_close
                || after_close_unreadable;
        }
    };

    // A new answer of records of `record_words` words (at least 1);
    // `report_size`: the link reads reports of that many bytes, padded
    // with zeros (0: a byte stream). `from`: the stream offset from which
    // bytes came after the request (-1: from the first report given to
    // answer_starts); a piece begun before it is no part of the answer.
    void begin(int record_words, int report_size = 0, qint64 from = 0);
    // Where the first report read since begin(-1) starts; later calls do nothing.
    void answer_starts(qint64 at);
    // ---- the pieces of the stream, in order
    // One piece as the frame parser found it: what each kind means below.
    void take(const answer_piece &piece);
    // A stored frame whose sum is right: length byte L and its words.
    void frame(qint64 at, int length, const QVector<quint16> &words);
    // A good frame of another command (a real-time answer meanwhile).
    void other_frame(qint64 at, int length);
    // A frame that failed its sum, with the header as read.
    void bad_frame(int command, qint64 at, int length);
    // Something lost that says nothing of its length: a frame begun and
    // given up, bytes that began no frame; `command` its header's (-1: none).
    void lost(qint64 at, int command = -1);
    // The upload has ended (its last frame said so, silence, the link cut
    // it short): a record the end cut is counted; stored words from now on
    // are only counted.
    void close();
    bool closed() const { return m_closed; }
    bool begun() const { return m_begun; }

    QVector<Run> take_runs();
    Lost take_lost();
    // Records placed since begin(), and the number the next one gets.
    qint64 records_placed() const { return m_placed; }
    qint64 next_record() const { return m_record; }

private:
    void settle_pending(qint64 next_at, bool confirmable);
    void skip_words(qint64 n);
    void unknown_loss();
    void record_done();

    int m_record_words = 1;
    int m_report_size = 0;
    qint64 m_from = 0;
    bool m_begun = false;
    bool m_closed = false;
    bool m_placeable = true;
    // The record being filled.
    qint64 m_record = 0;
    QVector<quint16> m_fill;
    int m_filled = 0;
    bool m_fill_lost = false;     // some of its words are lost
    // A bad frame waiting for the next piece to bear out its length.
    bool m_pending = false;
    int m_pending_command = 0;
    qint64 m_pending_at = 0;
    qint64 m_pending_end = 0;
    int m_pending_words = 0;
    qint64 m_placed = 0;
    qint64 m_unplaced_at = -1;   // where the loss of unknown length came
    int m_tail_missing = 0;      // words the record cut by the end still lacked
    qint64 m_after_words = 0;    // stored words after the end, in all
    qint64 m_after_told = 0;     // records of them told so far
    QVector<Run> m_runs;
    Lost m_lost;
};

#endif
