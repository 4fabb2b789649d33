#ifndef KQ291_HID_INTERDACE_H
#define KQ291_HID_INTERDACE_H

#include "data_process/data_process.h"
#include "usb_help/answer_match.h"
#include "usb_help/hid_run_loop.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QQueue>
#include <QString>
#include <QVector>

#include <cstdint>

// Link of the KQ291 sound level meter. The instrument takes single command
// bytes and answers with raw 64-byte reports (no header, no sum); stored
// records come in two stages: the record count and a date index, then the
// record blocks of one range.
//
// Commands are written from the GUI thread and, for the follow-up requests
// after the record count, from the reader thread (HidRunLoop); what they
// share is guarded by `link_mutex`. The link shows nothing itself.
class KQ291_HID_INTERDACE : public HidRunLoop, public HID_DATA_PROCESS
{
    Q_OBJECT
public:
    // Silence after which a date index or record range is complete.
    static constexpr int READ_TIMEOUT_MS = 1000;
    static constexpr int READ_SLICE_MS = read_slice_ms;
    static constexpr int REPORT_SIZE = report_size;
    static constexpr int BLOCK_SIZE = 128;
    static constexpr int SAMPLES_PER_BLOCK = 60;
    // A date index longer than this is no index (349525 blocks).
    static constexpr int MAX_INDEX_BYTES = 1 << 20;
    // Count requests written for one upload before it is given up.
    static constexpr int MAX_COUNT_REQUESTS = 4;
    // Silence after a count request before the upload is given up, while
    // the instrument stays connected (it ends at once when it goes).
    static constexpr int COUNT_WAIT_MS = 5000;
    // Silence after a date-index or record request that nothing has
    // answered yet before it is taken as empty: as long as a poll waits.
    static constexpr int ANSWER_WAIT_MS = PollsWaiting::give_up_ms;

    KQ291_HID_INTERDACE();
    ~KQ291_HID_INTERDACE() override;

    // Offset from UTC, in seconds, of the wall clock the instrument keeps:
    // UTC+8, except on a PC kept on UTC (under any of its names), whose
    // clock is sent unchanged.
    static int instrument_clock_offset();
    // Second, minute, hour, day, month, year - 2000 as BCD bytes of the
    // instrument's wall clock at the instant `now`.
    static QByteArray clock_bcd(const QDateTime &now);
    // "yy-MM-dd" dates of a date-index answer: BCD triples yy MM dd running
    // on across report boundaries; a triple holding a zero byte is an entry
    // without a date (an empty text) before the last date, none after it.
    static QVector<QString> decode_date_index(const QByteArray &raw);
    // Samples of 128-byte record blocks, keyed by seconds since 1970; the
    // block times are wall-clock times at `clock_offset` seconds east of UTC.
    static QMap<uint32_t, float> decode_records(const QByteArray &raw, int clock_offset);
    // What of the reports collected for a date index or a range of
    // `blocks_asked` blocks is the answer, without a copy sent after it.
    static QByteArray index_answer(const QByteArray &raw);
    static QByteArray range_answer(const QByteArray &raw, int blocks_asked);
    // Whether a range answer holds every block asked for.
    static bool range_whole(const QByteArray &answer, int blocks_asked);

public slots:
    void HID_interface_cmd(int cmd);
    void HID_interface_cmd(int cmd, int data, int data2);
    void receive_overtime_slot();

signals:
    void HID_get_rt_data(QQueue<quint16> rt_data);
    void get_save_data_index(QVector<QString> save_data);
    void HID_get_save_data_cnt(int num);
    void get_save_data(QMap<uint32_t, float> data);
    void not_get_any_data();
    // After the clock command while connected: whether the report was written.
    void clock_sync_done(bool written);
    // The record count came after the upload had given it up: the
    // instrument holds that many records, which were not uploaded.
    void count_after_upload(int records);

protected:
    void report_read(const uint8_t *report, int n) override;
    void nothing_read(bool failed) override;
    void while_not_connected() override;
    bool owes_answer_locked() const override;
    void instrument_reset_locked() override;
    void handle_replaced_locked() override;

private:
    // What a receive step has to report, emitted once no lock is held.
    struct Outcome
    {
        enum { NOTHING, REALTIME, COUNT, LATE_COUNT, GIVE_UP, FINISH } kind = NOTHING;
        quint16 word = 0;
        quint32 read_at = 0;   // PC seconds when a real-time answer was read
        int count = 0;
        uint8_t finished_cmd = 0;
        bool cut_short = false;   // ended by the instrument going, not by silence
        bool answers_again = false;   // a real-time answer after a silence
        int late = PollsWaiting::NotLate;   // of the poll in flight
        QByteArray raw;
    };
    // `link_mutex` held: the instrument fell silent or went. A date index
    // or record range ends with what came, or when nothing came only when
    // give_up_answer; a count request only when give_up_count.
    // gone: the instrument went (a failed read or an unplug).
    Outcome settle_locked(bool give_up_count, bool give_up_answer, bool gone);
    // `link_mutex` held: polls sent before now are not waited for.
    void forget_polls_locked();
    // `link_mutex` held: the poll in flight is answered or given up; the
    // request held behind it goes out.
    void send_held_locked();
    // `link_mutex` held: a report of a date index or record range; false
    // when it repeats an answer already whole.
    bool take_answer_report_locked(const uint8_t *report);
    void deliver(const Outcome &out);
    // The big-endian count after the EF of a count answer.
    static int count_of(const uint8_t *report);
    // `link_mutex` held: a count answer after the upload gave it up.
    Outcome late_count_locked(const uint8_t *report);
    // Both need `link_mutex` held.
    // Writes the command and restarts the wait for its answer.
    bool write_command_locked(const QByteArray &bytes);
    bool send_command_locked(int cmd);
    // Decodes what a date-index or record answer collected and emits it.
    void finish_collection(uint8_t cmd, const QByteArray &raw);

    uint8_t last_cmd = 0;
    QVector<QString> date_index;
    QByteArray raw_reports;

    // Under `link_mutex`, as everything above.
    int count_requests = 0;
    // The upload gave up its count: a count answer from here on is late,
    // until the next upload or record request.
    bool count_given_up = false;
    // Rows take their poll's second: a poll asked for while one is
    // unanswered is not sent, so no two go out in one second.
    PollsWaiting polls{false};
    // An upload asked for while a poll was in flight: the count request
    // waits for the poll's answer, which it could not be told from.
    bool upload_held = false;
    int range_bytes = 0;              // of the record range asked for
    link_clock::Stopwatch last_activity;   // last command written or report read
};

#endif
