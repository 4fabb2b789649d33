#include "hid_interdace.h"

#include "common/app_env.h"
#include "usb_help/utc_zone.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaType>
#include <QTimeZone>

namespace {
uint8_t bcd(int v)
{
    return uint8_t(((v / 10) << 4) | (v % 10));
}

QByteArray with_sum(QByteArray frame)
{
    frame.append(char(HID_DATA_PROCESS::check_sum(frame.constData(), uint16_t(frame.size()))));
    return frame;
}
}

HID_INTERDACE::HID_INTERDACE() : HidRunLoop("hid link success yyyyyyyyyyyyyyyyyy", nullptr)
{
    qRegisterMetaType<QQueue<quint16>>("QQueue<quint16>");
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    qRegisterMetaType<upload_assembler::Lost>("upload_assembler::Lost");
    report_clock.start();
}

HID_INTERDACE::~HID_INTERDACE()
{
    finish();
}

void HID_INTERDACE::set_device_name(const QString &name)
{
    device_name = name;
}

void HID_INTERDACE::set_record_words(int words)
{
    std::lock_guard<std::mutex> lock(link_mutex);
    m_record_words = words;
}

bool HID_INTERDACE::owes_answer_locked() const
{
    return polls.in_flight() || last_cmd == 2;
}

void HID_INTERDACE::instrument_reset_locked()
{
    polls.forget();
    upload_owed = false;
}

void HID_INTERDACE::handle_replaced_locked()
{
    if (polls.forget_in_flight())
        tell_reading_lost();
    // Its answer would have come to the handle given up.
    upload_owed = false;
}

QByteArray HID_INTERDACE::get_time_bcd()
{
    const QDateTime now = app_env::now();
    int offset = now.offsetFromUtc();
    // A PC kept on UTC is taken to show the instruments' own zone already.
    if (utc_zone::is_utc(now.timeZone(), now))
        offset = QTimeZone("Asia/Shanghai").offsetFromUtc(now);
    return utc8_bcd(now, offset);
}

QByteArray HID_INTERDACE::utc8_bcd(const QDateTime &now, int offset)
{
    const QDateTime wall = QDateTime(now.date(), now.time(), Qt::UTC).addSecs(28800 - offset);
    const QDate d = wall.date();
    const QTime t = wall.time();
    QByteArray out;
    out.append(char(bcd(t.second())));
    out.append(char(bcd(t.minute())));
    out.append(char(bcd(t.hour())));
    out.append(char(bcd(d.dayOfWeek())));
    out.append(char(bcd(d.day())));
    out.append(char(bcd(d.month())));
    out.append(char(bcd(uint16_t(d.year() - 2000) % 100)));
    return out;
}

QByteArray HID_INTERDACE::command_frame(int cmd)
{
    switch (cmd) {
    case 0:
        return QByteArray::fromHex("AA55000302");
    case 1:
        return QByteArray::fromHex("AA55010303");
    case 2:
        return QByteArray::fromHex("AA55020304");
    case 3:
        return with_sum(QByteArray::fromHex("AA55030A") + get_time_bcd());
    case 6:
        return with_sum(QByteArray::fromHex("AA550603"));
    default:
        return QByteArray();
    }
}

QByteArray HID_INTERDACE::command4_frame(int data, int data2)
{
    QByteArray frame = QByteArray::fromHex("AA550405");
    frame.append(char(data & 0xFF));
    frame.append(char(data2 & 0xFF));
    return with_sum(frame);
}

bool HID_INTERDACE::write_frame_locked(const QByteArray &frame, bool drain_first)
{
    if (frame.isEmpty() || !connected)
        return false;
    if (drain_first)
        drain_locked();
    return write_locked(frame);
}

void HID_INTERDACE::HID_interface_cmd(int cmd)
{
    upload_assembler::Lost untold;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (cmd == 1) {
            // Held while another is in flight: its answer would be
            // indistinguishable from this one's; but only for a period.
            const PollsWaiting::Ask ask = polls.ask();
            if (ask == PollsWaiting::SendLosing)
                tell_reading_lost();
            if (ask != PollsWaiting::NotNow)
                write_poll_locked(poll_going_out_locked());
            return;
        }
        // Another request ends what an upload collected: what it left
        // untold is told now.
        untold = m_upload.take_lost();
        m_after_untold = false;
        if (cmd == 2 && connected && upload_owed && !upload_owed_since.hasExpired(PollsWaiting::lost_after_ms)) {
            // The owed answer, when it comes, is stored words after that
            // upload (the assembler stays closed): told, never this one's.
            qDebug() << "upload waits for the answer an earlier upload still owes";
            last_cmd = 0;
            polls.drop_held();
            upload_held = true;
        } else {
            upload_held = false;
            // An upload nothing will answer ends here; the reader must never see it
            // begun, or it would end it a second time.
            const bool unanswered_upload = cmd == 2 && !connected;
            last_cmd = unanswered_upload ? 0 : uint8_t(cmd);
            // Its answer begins with the first report read from now on (the
            // reader's parser is its own: its offsets are read there).
            if (last_cmd == 2)
                m_upload.begin(m_record_words, report_size, -1);
            else
                m_upload.close();
            // A poll asked for before another request is not sent after it;
            // the one in flight still takes its answer, which says what it is.
            polls.drop_held();
            if (unanswered_upload) {
                // Reported after the caller has opened its waiting box.
                qDebug() << "upload requested while not connected";
                QMetaObject::invokeMethod(this, [this] { emit not_get_any_data(); }, Qt::QueuedConnection);
            } else {
                write_frame_locked(command_frame(cmd), !polls.in_flight());
                // The silence that ends an upload counts from when the command went out.
                command_clock.start();
            }
        }
    }
    if (untold.any())
        emit records_not_shown(untold);
}

void HID_INTERDACE::write_poll_locked(bool drain_first)
{
    // An upload's silence is its own: a poll does not restart it.
    const bool written = write_frame_locked(command_frame(1), drain_first);
    if (written)
        polls.written();
    else
        polls.unsent();
}

void HID_INTERDACE::send_held_poll_locked()
{
    if (polls.release_held())
        write_poll_locked(poll_going_out_locked());
}

bool HID_INTERDACE::poll_going_out_locked()
{
    polls.sent(0);
    // An upload under way keeps what it has collected and its reports.
    if (last_cmd == 2)
        return false;
    // Nothing else is owed: an answer's copy still queued goes.
    last_cmd = 1;
    command_clock.start();
    return true;
}

void HID_INTERDACE::HID_interface_cmd(int cmd, int data, int data2)
{
    if (cmd != 4)
        return;
    std::lock_guard<std::mutex> lock(link_mutex);
    write_frame_locked(command4_frame(data, data2), false);
}

void HID_INTERDACE::while_not_connected()
{
    bool held;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        held = upload_held;
        upload_held = false;
    }
    if (held)
        emit not_get_any_data();
    // An upload asked for just before the device went away gets no read
    // to end it.
    end_upload(false);
    tell_words_after_upload(false);
}

void HID_INTERDACE::end_upload(bool after_silence)
{
    bool ended = false;
    QQueue<quint16> words;
    upload_assembler::Lost lost;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        // Silent for the whole time-out since the command and the last
        // report, however many reads that took.
        const int silence = read_timeout_ms;
        if (last_cmd == 2 && after_silence
            && (!command_clock.hasExpired(silence) || !report_clock.hasExpired(silence)))
            return;
        if (last_cmd == 2) {
            ended = true;
            // A frame begun and held when the instrument fell silent: what
            // it held is lost, its length unknown. When the link cut the
            // upload short, the cut-short box tells what is missing.
            if (after_silence && holding_frame())
                m_upload.lost(bytes_taken(), holding_stored() ? 2 : -1);
            m_upload.close();
            for (const upload_assembler::Run &run : m_upload.take_runs())
                for (quint16 w : run.words)
                    words.enqueue(w);
            lost = m_upload.take_lost();
            last_cmd = 0;
            if (after_silence && words.isEmpty() && connected) {
                upload_owed = true;
                upload_owed_since = command_clock;
            }
        }
    }
    if (!ended)
        return;
    if (words.isEmpty()) {
        emit not_get_any_data();
    } else {
        emit HID_get_save_data(words);
        if (!after_silence) {
            // What came is kept, and the operator hears that more may be missing.
            qDebug() << "upload cut short after" << words.size() << "words";
            emit upload_cut_short();
        }
    }
    if (lost.any())
        emit records_not_shown(lost);
}

void HID_INTERDACE::take_stored_locked(const QVector<answer_piece> &pieces)
{
    // Every stored frame of an upload is a record: equal ones are
    // equal records, never a repeat.
    for (const answer_piece &p : pieces) {
        m_upload.take(p);
        if (last_cmd != 2 && p.kind == answer_piece::Frame && p.command == 2)
            m_after_untold = true;
    }
}

void HID_INTERDACE::report_read(const uint8_t *report, int n)
{
    set_hold(0);
    // Only the bytes read: a short report must not re-parse old ones.
    data_receive(reinterpret_cast<const char *>(report), uint8_t(n));
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        m_upload.answer_starts(bytes_taken() - n);
    }
    take_words(true);
}

void HID_INTERDACE::take_words(bool report)
{
    const QQueue<quint16> rt = get_rt_words();
    const QVector<quint16> saved = get_save_words();
    // Answers to polls going on meanwhile are not the upload's: it ends by
    // its own silence. A report ending inside a stored frame is the upload's.
    const bool answers_only = !rt.isEmpty() && saved.isEmpty() && !holding_stored();
    if (!report && rt.isEmpty() && saved.isEmpty())
        return;
    if (!answers_only && report) {
        std::lock_guard<std::mutex> lock(link_mutex);
        report_clock.restart();
    }
    // A reading only for the poll in flight: an answer sent again has
    // none left, and a real-time frame says what it is, so one that
    // comes during an upload is still the late answer to its poll.
    if (!rt.isEmpty()) {
        bool taken, was_silent;
        {
            std::lock_guard<std::mutex> lock(link_mutex);
            was_silent = polls.silent();
            taken = polls.take();
            send_held_poll_locked();
        }
        if (taken) {
            emit HID_get_rt_data(rt);
            if (was_silent)
                emit instrument_silent(false);
        } else {
            qDebug() << "hid: a real-time answer no poll waits for is dropped:" << rt;
        }
    }
    {
        // Stored frames, losses and the frames between them, in order: the
        // upload places its records by them.
        std::lock_guard<std::mutex> lock(link_mutex);
        take_stored_locked(get_pieces());
    }
    // Poll answers coming one after another may leave no read empty: the
    // upload's own silence is judged here too, or it would never end.
    if (answers_only)
        end_upload(true);
}

void HID_INTERDACE::tell_words_after_upload(bool after_silence)
{
    upload_assembler::Lost lost;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (!m_after_untold
            || (after_silence && !report_clock.hasExpired(read_timeout_ms)))
            return;
        m_after_untold = false;
        lost = m_upload.take_lost();
        // The answer an upload owed is over.
        upload_owed = false;
        release_held_upload_locked();
    }
    if (!lost.any())
        return;
    qDebug() << "hid: stored records no upload waits for:" << lost.after_close;
    emit records_not_shown(lost);
}

void HID_INTERDACE::release_held_upload_locked()
{
    if (!upload_held || (upload_owed && !upload_owed_since.hasExpired(PollsWaiting::lost_after_ms)))
        return;
    upload_held = false;
    upload_owed = false;
    last_cmd = 2;
    m_upload.begin(m_record_words, report_size, -1);
    write_frame_locked(command_frame(2), !polls.in_flight());
    command_clock.start();
}

void HID_INTERDACE::nothing_read(bool failed)
{
    // A frame begun and stalled holds up no frame behind it.
    if (!failed && holding_frame()) {
        data_stalled();
        take_words(false);
    }
    // Silence, a failed read or no device: an upload in progress is over.
    end_upload(!failed);
    tell_words_after_upload(!failed);
    if (failed)
        return;
    PollsWaiting::Late late;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        release_held_upload_locked();
        late = polls.check_late();
        if (late == PollsWaiting::Lost)
            send_held_poll_locked();
    }
    if (late == PollsWaiting::Silent)
        emit instrument_silent(true);
    else if (late == PollsWaiting::Lost)
        emit reading_lost();
}
