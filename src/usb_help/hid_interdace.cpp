#include "hid_interdace.h"

#include "common/app_env.h"
#include "usb_help/utc_zone.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaType>
#include <QTimeZone>

namespace {
uint8_t bcd(int v)
{
    return uint8_t(((v / 10) << 4) | (v % 10));
}

QString wide(const wchar_t *s)
{
    return s ? QString::fromWCharArray(s) : QString();
}

QByteArray with_sum(QByteArray frame)
{
    frame.append(char(HID_DATA_PROCESS::check_sum(frame.constData(), uint16_t(frame.size()))));
    return frame;
}
}

HID_INTERDACE::HID_INTERDACE() : QThread(nullptr)
{
    qRegisterMetaType<QQueue<quint16>>("QQueue<quint16>");
    qRegisterMetaType<QVector<QString>>("QVector<QString>");

    states = new LinkStates(this);
    connect(states, &LinkStates::state, this, &HID_INTERDACE::HID_status_update);
    report_clock.start();
}

HID_INTERDACE::~HID_INTERDACE()
{
    stop();
    plug_loop.stop();
    quit();
    wait();
    {
        std::lock_guard<std::mutex> lock(dev_mutex);
        if (device) {
            hid_close(device);
            device = nullptr;
        }
        handle = nullptr;
        connected = false;
        retired.close_all();
    }
    hid_exit();
}

void HID_INTERDACE::stop()
{
    stop_flag.set();
}

void HID_INTERDACE::set_device_name(const QString &name)
{
    device_name = name;
}

void HID_INTERDACE::hid_connect(QString path)
{
    hid_init();
    hid_device *opened = hid_open_path(path.toLatin1().constData());
    if (!opened) {
        // Busy (held by another program, or still by the recognition's test
        // open): the hot-plug pass opens it once it is free.
        std::lock_guard<std::mutex> lock(dev_mutex);
        device_path = path;
        return;
    }
    answer_match::drain(opened);
    {
        std::lock_guard<std::mutex> lock(data_mutex);
        polls.forget();
    }
    {
        std::lock_guard<std::mutex> lock(dev_mutex);
        retire_device();
        device = opened;
        handle = opened;
        device_path = path;
        connected = true;
        health.new_handle(opened);
        // Hot-plug states decided before this moment are stale now.
        states->connected_directly();
    }
    stop_flag.wake();
    qDebug() << "hid link success yyyyyyyyyyyyyyyyyy";
    emit HID_status_update(0);
}

void HID_INTERDACE::retire_device()
{
    if (device)
        stop_flag.wake();   // the reader closes it
    retired.add(device);
    device = nullptr;
    handle = nullptr;
}

void HID_INTERDACE::close_retired()
{
    std::lock_guard<std::mutex> lock(dev_mutex);
    retired.close_all();
}

void HID_INTERDACE::drop_dead_device(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(dev_mutex);
    drop_dead_locked(dev);
}

void HID_INTERDACE::drop_dead_locked(hid_device *dev)
{
    if (!dev || device != dev)
        return;   // replaced meanwhile
    connected = false;
    retire_device();
    health.dropped();
    states->dead_handle();
}

void HID_INTERDACE::confirm_device(hid_device *dev)
{
    if (!states->awaiting())
        return;
    std::lock_guard<std::mutex> lock(dev_mutex);
    if (device == dev)
        states->answered();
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

bool HID_INTERDACE::write_frame(const QByteArray &frame, bool drain_first)
{
    if (frame.isEmpty())
        return false;
    std::lock_guard<std::mutex> lock(dev_mutex);
    if (!connected)
        return false;
    // While the reader waits in a read, whatever comes reaches it at once:
    // only a reader busy elsewhere leaves reports queued.
    if (drain_first && !reading)
        answer_match::drain(device);
    if (usb_write(frame.constData(), frame.size()) >= 0) {
        health.succeeded(HandleHealth::Write, device);
        return true;
    }
    // A command lost; writes that keep failing are a dead handle, as reads are.
    const HandleHealth::Failure f = health.failed(HandleHealth::Write, device);
    if (f.starts_spell)
        qDebug().noquote() << "hid write failed:" << wide(hid_error(device)) << frame.toHex(' ');
    if (f.dead)
        drop_dead_locked(device);
    return false;
}

void HID_INTERDACE::HID_interface_cmd(int cmd)
{
    const bool poll = cmd == 1;
    if (poll) {
        bool drain_first;
        {
            std::lock_guard<std::mutex> lock(data_mutex);
            // Held while another is in flight: its answer would be
            // indistinguishable from this one's.
            if (!polls.ask())
                return;
            drain_first = poll_going_out_locked();
        }
        write_poll(drain_first);
        return;
    }
    // An upload nothing will answer ends here; the reader must never see it
    // begun, or it would end it a second time.
    const bool unanswered_upload = cmd == 2 && !connected;
    bool drain_first;
    {
        std::lock_guard<std::mutex> lock(data_mutex);
        last_cmd = unanswered_upload ? 0 : uint8_t(cmd);
        save_queue.clear();
        command_clock.start();
        // A poll asked for before another request is not sent after it;
        // the one in flight still takes its answer, which says what it is.
        polls.drop_held();
        drain_first = !polls.in_flight();
    }
    if (unanswered_upload) {
        // Reported after the caller has opened its waiting box.
        qDebug() << "upload requested while not connected";
        QMetaObject::invokeMethod(this, [this] { emit not_get_any_data(); }, Qt::QueuedConnection);
        return;
    }
    write_frame(command_frame(cmd), drain_first);
    // The silence that ends an upload counts from when the command went out.
    std::lock_guard<std::mutex> lock(data_mutex);
    command_clock.restart();
}

void HID_INTERDACE::write_poll(bool drain_first)
{
    const bool written = write_frame(command_frame(1), drain_first);
    std::lock_guard<std::mutex> lock(data_mutex);
    command_clock.restart();
    if (written)
        polls.written();
    else
        polls.unsent();
}

void HID_INTERDACE::send_held_poll()
{
    bool drain_first;
    {
        std::lock_guard<std::mutex> lock(data_mutex);
        if (!polls.release_held())
            return;
        drain_first = poll_going_out_locked();
    }
    write_poll(drain_first);
}

bool HID_INTERDACE::poll_going_out_locked()
{
    polls.sent(0);
    // An upload under way keeps what it has collected and its reports.
    if (last_cmd == 2)
        return false;
    // Nothing else is owed: an answer's copy still queued goes.
    last_cmd = 1;
    save_queue.clear();
    command_clock.start();
    return true;
}

void HID_INTERDACE::HID_interface_cmd(int cmd, int data, int data2)
{
    if (cmd != 4)
        return;
    write_frame(command4_frame(data, data2), false);
}

void HID_INTERDACE::run()
{
    // Not once the destructor has begun: it would not wait for it.
    if (!stop_flag.unless_set([this] { plug_loop.start(); }))
        return;
    while (!stop_flag) {
        // Before looking: a device handed over from now on wakes the wait.
        const unsigned long seen = stop_flag.work_seen();
        close_retired();
        if (connected) {
            hid_receive();
        } else {
            // An upload asked for just before the device went away gets no
            // read to end it.
            end_upload(false);
            stop_flag.wait_work(seen);
        }
    }
}

void HID_INTERDACE::end_upload(bool after_silence)
{
    bool ended = false;
    QQueue<quint16> words;
    {
        std::lock_guard<std::mutex> lock(data_mutex);
        // Silent for the whole time-out since the command and the last
        // report, however many reads that took.
        const int silence = answer_match::scaled(read_timeout_ms);
        if (last_cmd == 2 && after_silence
            && (!command_clock.hasExpired(silence) || !report_clock.hasExpired(silence)))
            return;
        if (last_cmd == 2) {
            ended = true;
            words = save_queue;
            last_cmd = 0;
        }
    }
    if (!ended)
        return;
    if (words.isEmpty()) {
        emit not_get_any_data();
        return;
    }
    emit HID_get_save_data(words);
    if (!after_silence) {
        // What came is kept, and the operator hears that more may be missing.
        qDebug() << "upload cut short after" << words.size() << "words";
        emit upload_cut_short();
    }
}

void HID_INTERDACE::hid_receive()
{
    if (!connected)
        return;
    hid_device *dev;
    {
        std::lock_guard<std::mutex> lock(dev_mutex);
        dev = device;
        reading = dev != nullptr;
    }
    int n = -1;
    if (dev)
        n = hid_read_timeout(dev, report_buf, sizeof report_buf, read_slice_ms);
    {
        std::lock_guard<std::mutex> lock(dev_mutex);
        reading = false;
    }

    if (n >= 0 && health.succeeded(HandleHealth::Read, dev))
        confirm_device(dev);
    if (n > 0) {
        const int size = n > 64 ? 64 : n;
        {
            std::lock_guard<std::mutex> lock(data_mutex);
            report_clock.restart();
        }
        set_hold(0);
        // Only the bytes read: a short report must not re-parse old ones.
        data_receive(reinterpret_cast<const char *>(report_buf), uint8_t(size));
        const QQueue<quint16> rt = get_rt_words();
        // A reading only for the poll in flight: an answer sent again has
        // none left, and a real-time frame says what it is, so one that
        // comes during an upload is still the late answer to its poll.
        if (!rt.isEmpty()) {
            bool taken;
            {
                std::lock_guard<std::mutex> lock(data_mutex);
                taken = polls.take();
            }
            if (taken)
                emit HID_get_rt_data(rt);
            else
                qDebug() << "hid: a real-time answer no poll waits for is dropped:" << rt;
            send_held_poll();
        }
        // Every stored frame of an upload is a record: equal ones are
        // equal records, never a repeat.
        const QVector<quint16> saved = get_save_words();
        if (!saved.isEmpty()) {
            std::lock_guard<std::mutex> lock(data_mutex);
            if (last_cmd == 2)
                for (quint16 w : saved)
                    save_queue.enqueue(w);
            else
                qDebug() << "hid: stored words no upload waits for are dropped:" << saved.size();
        }
        return;
    }

    // Silence, a failed read or no device: an upload in progress is over.
    end_upload(n == 0);
    bool gave_up = false;
    if (n == 0) {
        std::lock_guard<std::mutex> lock(data_mutex);
        gave_up = polls.give_up_if_late();
    }
    if (gave_up)
        send_held_poll();

    if (n < 0 || !dev) {
        // One failed read is no loss; a run of them is a dead handle. A
        // failing device answers at once: don't spin on it meanwhile.
        const HandleHealth::Failure f = health.failed(HandleHealth::Read, dev);
        if (f.starts_spell)
            qDebug().noquote() << "hid read failed:" << (dev ? wide(hid_error(dev)) : QString("no device"));
        if (f.dead)
            drop_dead_device(dev);
        stop_flag.wait(plug_interval_ms);
    }
}

void HID_INTERDACE::hot_pulg_check_slot()
{
    plug_paths.clear();
    if (hid_init() < 0) {
        qDebug() << "hid init failed";
        return;
    }
    const std::pair<unsigned short, unsigned short> pairs[] = {
        {usb_ids::vendor_a, usb_ids::product_a}, {usb_ids::vendor_b, usb_ids::product_b}};
    for (const auto &p : pairs) {
        hid_device_info *devs = hid_enumerate(p.first, p.second);
        for (hid_device_info *d = devs; d; d = d->next)
            plug_paths.append(QString::fromLatin1(d->path ? d->path : ""));
        hid_free_enumeration(devs);
    }

    // Decided and posted under the lock, so states leave in the order decided.
    std::lock_guard<std::mutex> lock(dev_mutex);
    if (!plug_paths.contains(device_path)) {
        connected = false;
        retire_device();
        {
            // Unplugged: the instrument owes nothing asked before.
            std::lock_guard<std::mutex> data_lock(data_mutex);
            polls.forget();
        }
        health.gone();
        states->gone();
        states->post(1);
    } else if (!connected && health.may_reopen()) {
        hid_device *opened = hid_open_path(device_path.toLatin1().constData());
        if (opened) {
            // Reopened after reads failed while the path stayed: what the
            // instrument queued meanwhile answers what it was asked, and is
            // taken as such. Only when nothing is owed is it stale.
            bool owed;
            {
                std::lock_guard<std::mutex> data_lock(data_mutex);
                owed = polls.in_flight() || last_cmd == 2;
            }
            if (!owed)
                answer_match::drain(opened);
            retire_device();
            device = opened;
            handle = opened;
            connected = true;
            health.new_handle(opened);
            states->reopened();
            stop_flag.wake();
        }
    }
}
