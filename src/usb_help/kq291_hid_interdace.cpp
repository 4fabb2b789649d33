#include "usb_help/kq291_hid_interdace.h"

#include "common/app_env.h"
#include "usb_help/utc_zone.h"

#include <QDebug>
#include <QMetaObject>
#include <QMetaType>
#include <QTimeZone>

#include <algorithm>

namespace {

const uint8_t CMD_REALTIME = 0xB3;
const uint8_t CMD_COUNT = 0xB5;
const uint8_t CMD_INDEX = 0xB4;
const uint8_t CMD_CLOCK = 0x7C;
const uint8_t CMD_CLEAR = 0x8F;
const uint8_t CMD_RANGE = 0xC4;
const uint8_t COUNT_ANSWER = 0xEF;

int from_bcd(uint8_t x) { return (x >> 4) * 10 + (x & 0x0F); }
char to_bcd(int v) { return char(((v / 10) % 10) << 4 | (v % 10)); }

void append_be32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

}

KQ291_HID_INTERDACE::KQ291_HID_INTERDACE()
    : HidRunLoop("hid link success zzzzzzzzzzzzzzz", "hid link success eeeeeeeeeeeeeeee")
{
    // The answers cross threads by queued signals.
    qRegisterMetaType<QQueue<quint16>>("QQueue<quint16>");
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    qRegisterMetaType<QMap<uint32_t, float>>("QMap<uint32_t,float>");
    last_activity.start();
}

KQ291_HID_INTERDACE::~KQ291_HID_INTERDACE()
{
    finish();
}

bool KQ291_HID_INTERDACE::owes_answer_locked() const
{
    return polls.in_flight() || last_cmd == 2 || last_cmd == 3 || last_cmd == 5;
}

void KQ291_HID_INTERDACE::instrument_reset_locked()
{
    forget_polls_locked();
}

void KQ291_HID_INTERDACE::while_not_connected()
{
    // Unplugged or dropped: nothing will answer what is awaited.
    Outcome out;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (!connected && (last_cmd == 2 || last_cmd == 3 || last_cmd == 5))
            out = settle_locked(true, true, true);
    }
    deliver(out);
}

bool KQ291_HID_INTERDACE::write_command_locked(const QByteArray &bytes)
{
    const bool written = write_locked(bytes);
    // A wait for the answer counts from when the command went out.
    last_activity.restart();
    return written;
}

void KQ291_HID_INTERDACE::forget_polls_locked()
{
    polls.forget();
    upload_held = false;
    if (last_cmd == 1)
        last_cmd = 0;
}

bool KQ291_HID_INTERDACE::send_command_locked(int cmd)
{
    // Answers carry no sign of the request they answer, so one request
    // that is answered is out at a time: a poll asked for while another is
    // in flight, or the upload's count request, waits for its answer.
    const bool poll = cmd == 1;
    const quint32 second = quint32(app_env::now().toSecsSinceEpoch());
    if (poll) {
        if (upload_held || !polls.ask())
            return false;
        // Its answer could not be told from the upload's reports.
        if (last_cmd == 2 || last_cmd == 3 || last_cmd == 5) {
            qDebug() << "hid: no poll while an upload is under way";
            return false;
        }
    } else if (cmd == 2 && polls.in_flight() && connected) {
        qDebug() << "record count request waits for the poll in flight";
        polls.drop_held();
        upload_held = true;
        return true;
    }
    if (!poll)
        polls.drop_held();
    // Only with nothing owed are queued reports stale. While the reader
    // waits in a read, whatever comes reaches it at once: only a reader
    // busy elsewhere (this one, writing a follow-up) leaves reports queued.
    const bool drain_first = !polls.in_flight() && last_cmd != 3 && last_cmd != 5;
    QByteArray bytes;
    switch (cmd) {
    case 1: bytes.append(char(CMD_REALTIME)); break;
    case 2: bytes.append(char(CMD_COUNT)); break;
    case 3: bytes.append(char(CMD_INDEX)); break;
    case 4:
        bytes.append(char(CMD_CLOCK)).append(clock_bcd(app_env::now())).append('\0');
        break;
    case 6: bytes.append(char(CMD_CLEAR)); break;
    case -3: {
        // The clock as a command frame of the general protocol.
        bytes = QByteArray::fromHex("aa550309");
        bytes.append(clock_bcd(app_env::now()));
        bytes.append(char(check_sum(bytes.constData(), quint16(bytes.size()))));
        break;
    }
    default:
        // Nothing written; a poll in flight still takes its answer.
        if (!polls.in_flight())
            last_cmd = uint8_t(cmd);
        return false;
    }
    // A command no answer comes for leaves the poll in flight its answer.
    if (poll || cmd == 2 || cmd == 3 || !polls.in_flight())
        last_cmd = uint8_t(cmd);
    if (drain_first)
        drain_locked();
    if (poll)
        polls.sent(second);   // before the write: a prompt answer may be read first
    const bool written = write_command_locked(bytes);
    if (poll && written)
        polls.written();
    else if (poll)
        polls.unsent();
    return written;
}

void KQ291_HID_INTERDACE::send_held_locked()
{
    if (upload_held) {
        upload_held = false;
        count_requests = 1;
        if (!send_command_locked(2)) {
            last_cmd = 0;
            qDebug() << "record count request not written";
            QMetaObject::invokeMethod(this, [this] { emit not_get_any_data(); }, Qt::QueuedConnection);
        }
    }
}

bool KQ291_HID_INTERDACE::take_answer_report_locked(const uint8_t *report)
{
    // Of a record range, the blocks asked for and one copy are kept; where a
    // copy begins is found once the instrument has fallen silent. An index
    // is bounded only against an instrument that never stops sending.
    const qint64 most = last_cmd == 3 ? MAX_INDEX_BYTES : 2 * qint64(range_bytes);
    if (raw_reports.size() >= most) {
        qDebug() << "hid: a report after the whole answer is dropped:"
                 << QByteArray(reinterpret_cast<const char *>(report), 8).toHex(' ');
        return false;
    }
    return true;
}

namespace {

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

void KQ291_HID_INTERDACE::HID_interface_cmd(int cmd)
{
    const bool was_connected = connected;
    bool written;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (cmd == 2)
            count_requests = 1;
        written = send_command_locked(cmd);
        // Nothing will answer: the reader must not end it a second time.
        if (cmd == 2 && !written)
            last_cmd = 0;
    }
    if (cmd == 4 && was_connected)
        emit clock_sync_done(written);
    if (cmd == 2 && !written) {
        // No request went out, so no answer will end the upload. Queued:
        // the window opens its waiting box only after this call returns.
        QMetaObject::invokeMethod(this, [this] { emit not_get_any_data(); }, Qt::QueuedConnection);
        qDebug() << "record count request not written";
    }
}

void KQ291_HID_INTERDACE::HID_interface_cmd(int cmd, int data, int data2)
{
    bool written;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        last_cmd = uint8_t(cmd);
        if (cmd != 5)
            return;
        date_index.clear();
        raw_reports.clear();
        polls.forget();
        upload_held = false;
        // Every block asked for is at most this long; more is the answer again.
        range_bytes = data2 >= data && data >= 1 ? int(qMin<qint64>(qint64(data2 - data + 1) * BLOCK_SIZE, 1 << 30)) : 0;
        QByteArray bytes(1, char(CMD_RANGE));
        append_be32(bytes, quint32(data));
        append_be32(bytes, quint32(data2));
        drain_locked();
        written = write_command_locked(bytes);
        // Nothing will answer: the reader must not end it a second time.
        if (!written)
            last_cmd = 0;
    }
    if (!written) {
        // As for an unanswered upload, once the caller's waiting box runs.
        QMetaObject::invokeMethod(this, [this] { emit not_get_any_data(); }, Qt::QueuedConnection);
        qDebug() << "record range request not written";
    }
}

void KQ291_HID_INTERDACE::report_read(const uint8_t *report_buf, int n)
{
    Outcome out;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        {
            last_activity.restart();
            switch (last_cmd) {
            case 1: {
                // The answer of the poll in flight; a second one before the
                // next poll is the answer sent again.
                quint32 asked = 0;
                out.answers_again = polls.silent();
                if (!polls.take(&asked)) {
                    qDebug() << "hid: a real-time answer no poll waits for is dropped:"
                             << QByteArray(reinterpret_cast<const char *>(report_buf), 2).toHex(' ');
                    last_cmd = 0;
                    break;
                }
                out.word = quint16(report_buf[0] << 8 | report_buf[1]);
                // The second it was asked in.
                out.read_at = asked;
                last_cmd = 0;
                out.kind = Outcome::REALTIME;
                send_held_locked();
                break;
            }
            case 2:
                if (report_buf[0] == COUNT_ANSWER) {
                    out.count = int(quint32(report_buf[1]) << 24 | quint32(report_buf[2]) << 16
                                    | quint32(report_buf[3]) << 8 | report_buf[4]);
                    date_index.clear();
                    raw_reports.clear();
                    send_command_locked(3);
                    out.kind = Outcome::COUNT;
                } else if (count_requests < MAX_COUNT_REQUESTS) {
                    ++count_requests;
                    send_command_locked(2);
                } else {
                    qDebug() << "no record count after" << count_requests << "requests";
                    last_cmd = 0;
                    out.kind = Outcome::GIVE_UP;
                }
                break;
            case 3:
                // A count answer sent again, or late after a repeated
                // request: no date begins with EF.
                if (report_buf[0] == COUNT_ANSWER) {
                    qDebug() << "hid: a repeated record count is dropped";
                    break;
                }
                Q_FALLTHROUGH();
            case 5:
                if (take_answer_report_locked(report_buf))
                    raw_reports.append(reinterpret_cast<const char *>(report_buf), n);
                break;
            default:
                qDebug() << "hid: a report no request waits for is dropped:"
                         << QByteArray(reinterpret_cast<const char *>(report_buf), 8).toHex(' ');
                break;
            }
        }
    }
    deliver(out);
}

void KQ291_HID_INTERDACE::nothing_read(bool failed)
{
    Outcome out;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (!failed)
            out.late = polls.check_late();
        if (out.late == PollsWaiting::Lost) {
            if (last_cmd == 1)
                last_cmd = 0;
            send_held_locked();
        }
        if (failed || last_activity.elapsed() >= answer_match::scaled(READ_TIMEOUT_MS)) {
            // Silence is counted from the last command or report: a read
            // that began before a command was written does not end it. A
            // count may still come after a silence while the instrument
            // stays connected; only a long one gives it up.
            const int late = out.late;
            out = settle_locked(last_activity.elapsed() >= answer_match::scaled(COUNT_WAIT_MS),
                                failed || last_activity.elapsed() >= answer_match::scaled(ANSWER_WAIT_MS), failed);
            out.late = late;
        }
    }
    deliver(out);
}

KQ291_HID_INTERDACE::Outcome KQ291_HID_INTERDACE::settle_locked(bool give_up_count, bool give_up_answer, bool gone)
{
    Outcome out;
    if (last_cmd == 2 && give_up_count) {
        qDebug() << "no answer to the record count request";
        last_cmd = 0;
        out.kind = Outcome::GIVE_UP;
    } else if ((last_cmd == 3 || last_cmd == 5) && raw_reports.isEmpty() && !give_up_answer) {
        // Nothing came yet: a late answer is still awaited, as a late count is.
        return out;
    } else if (last_cmd == 3 || last_cmd == 5) {
        out.finished_cmd = last_cmd;
        out.raw = last_cmd == 5 ? range_answer(raw_reports, range_bytes / BLOCK_SIZE) : index_answer(raw_reports);
        out.cut_short = gone && last_cmd == 5 && !out.raw.isEmpty() && !range_whole(out.raw, range_bytes / BLOCK_SIZE);
        last_cmd = 0;
        out.kind = Outcome::FINISH;
    }
    date_index.clear();
    raw_reports.clear();
    return out;
}

void KQ291_HID_INTERDACE::deliver(const Outcome &out)
{
    if (out.late == PollsWaiting::Silent)
        emit instrument_silent(true);
    else if (out.late == PollsWaiting::Lost)
        emit reading_lost();
    switch (out.kind) {
    case Outcome::REALTIME: {
        QQueue<quint16> q;
        q.enqueue(out.word);
        // The reading's time: the window may show it a while later.
        q.enqueue(quint16(out.read_at & 0xFFFF));
        q.enqueue(quint16(out.read_at >> 16));
        emit HID_get_rt_data(q);
        if (out.answers_again)
            emit instrument_silent(false);
        break;
    }
    case Outcome::COUNT: emit HID_get_save_data_cnt(out.count); break;
    case Outcome::GIVE_UP: emit not_get_any_data(); break;
    case Outcome::FINISH:
        finish_collection(out.finished_cmd, out.raw);
        if (out.cut_short) {
            qDebug() << "record range cut short after" << out.raw.size() << "bytes";
            emit upload_cut_short();
        }
        break;
    case Outcome::NOTHING: break;
    }
}

void KQ291_HID_INTERDACE::receive_overtime_slot()
{
    uint8_t cmd;
    QByteArray raw;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        cmd = last_cmd;
        raw = raw_reports;
    }
    finish_collection(cmd, raw);
}

void KQ291_HID_INTERDACE::finish_collection(uint8_t cmd, const QByteArray &raw)
{
    if (cmd == 3) {
        const QVector<QString> index = decode_date_index(raw);
        {
            std::lock_guard<std::mutex> lock(link_mutex);
            date_index = index;
        }
        if (index.isEmpty())
            emit not_get_any_data();
        else
            emit get_save_data_index(index);
    } else if (cmd == 5) {
        const QMap<uint32_t, float> records = decode_records(raw, instrument_clock_offset());
        if (records.isEmpty())
            emit not_get_any_data();
        else
            emit get_save_data(records);
    }
}

int KQ291_HID_INTERDACE::instrument_clock_offset()
{
    return utc_zone::pc_is_utc(QDateTime::currentDateTimeUtc()) ? 0 : 8 * 3600;
}

QByteArray KQ291_HID_INTERDACE::clock_bcd(const QDateTime &now)
{
    const QDateTime wall = now.toUTC().addSecs(instrument_clock_offset());
    const QDate d = wall.date();
    const QTime t = wall.time();
    QByteArray out;
    out.append(to_bcd(t.second())).append(to_bcd(t.minute())).append(to_bcd(t.hour()));
    out.append(to_bcd(d.day())).append(to_bcd(d.month())).append(to_bcd(d.year() - 2000));
    return out;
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
