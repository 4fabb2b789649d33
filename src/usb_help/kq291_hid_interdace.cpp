#include "usb_help/kq291_hid_interdace.h"

#include "common/app_env.h"
#include "usb_help/utc_zone.h"

#include <QDebug>
#include <QMetaObject>
#include <QMetaType>
#include <QTimeZone>


namespace {

const uint8_t CMD_REALTIME = 0xB3;
const uint8_t CMD_COUNT = 0xB5;
const uint8_t CMD_INDEX = 0xB4;
const uint8_t CMD_CLOCK = 0x7C;
const uint8_t CMD_CLEAR = 0x8F;
const uint8_t CMD_RANGE = 0xC4;
const uint8_t COUNT_ANSWER = 0xEF;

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
    count_given_up = false;
}

void KQ291_HID_INTERDACE::handle_replaced_locked()
{
    if (!polls.forget_in_flight())
        return;
    if (last_cmd == 1)
        last_cmd = 0;
    tell_reading_lost();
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
        // Its answer could not be told from the upload's reports.
        if (!upload_held && (last_cmd == 2 || last_cmd == 3 || last_cmd == 5)) {
            qDebug() << "hid: no poll while an upload is under way";
            return false;
        }
        const PollsWaiting::Ask ask = polls.ask();
        if (ask == PollsWaiting::SendLosing) {
            tell_reading_lost();
            if (last_cmd == 1)
                last_cmd = 0;
        }
        // An upload held for a poll's answer goes before the next poll.
        if (upload_held) {
            if (ask != PollsWaiting::NotNow)
                send_held_locked();
            return false;
        }
        if (ask == PollsWaiting::NotNow)
            return false;
    } else if (cmd == 2 && polls.in_flight() && connected) {
        qDebug() << "record count request waits for the poll in flight";
        polls.drop_held();
        upload_held = true;
        return true;
    }
    if (!poll)
        polls.drop_held();
    if (cmd == 2 || cmd == 3)
        count_given_up = false;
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
        count_given_up = false;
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
                // A count given up may still come while a poll waits: no
                // reading begins with EF (6118.4 dB and more).
                if (count_given_up && report_buf[0] == COUNT_ANSWER) {
                    out = late_count_locked(report_buf);
                    break;
                }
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
                    out.count = count_of(report_buf);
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
                    count_given_up = true;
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
                if (count_given_up && report_buf[0] == COUNT_ANSWER) {
                    out = late_count_locked(report_buf);
                    break;
                }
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
        // An upload waits for a poll's answer no longer than a poll period.
        if (upload_held && out.late != PollsWaiting::Lost && polls.overdue()) {
            polls.forget_in_flight();
            out.late = PollsWaiting::Lost;
        }
        if (out.late == PollsWaiting::Lost) {
            if (last_cmd == 1)
                last_cmd = 0;
            send_held_locked();
        }
        if (failed || last_activity.elapsed() >= READ_TIMEOUT_MS) {
            // Silence is counted from the last command or report: a read
            // that began before a command was written does not end it. A
            // count may still come after a silence while the instrument
            // stays connected; only a long one gives it up.
            const int late = out.late;
            out = settle_locked(last_activity.elapsed() >= COUNT_WAIT_MS,
                                failed || last_activity.elapsed() >= ANSWER_WAIT_MS, failed);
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
        count_given_up = true;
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

int KQ291_HID_INTERDACE::count_of(const uint8_t *report)
{
    return int(quint32(report[1]) << 24 | quint32(report[2]) << 16 | quint32(report[3]) << 8 | report[4]);
}

KQ291_HID_INTERDACE::Outcome KQ291_HID_INTERDACE::late_count_locked(const uint8_t *report)
{
    // Told once; the upload stays given up (the operator uploads again).
    count_given_up = false;
    Outcome out;
    out.count = count_of(report);
    out.kind = Outcome::LATE_COUNT;
    qDebug() << "hid: the record count came after the upload gave it up:" << out.count;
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
    case Outcome::LATE_COUNT: emit count_after_upload(out.count); break;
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
