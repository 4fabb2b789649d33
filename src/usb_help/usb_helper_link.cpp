/*
 * Drives the older HID link from several threads. run() builds a receive thread and a hot-plug
 * thread around link_clock timers and keeps an over-time thread ready; each timer calls its slot
 * directly in its own thread. The hot-plug pass refreshes the path lists and lets connect_check
 * open, keep or drop the device and emit the state. The receive pass reads one report under
 * state_mutex, and data_analysis splits the frames into the real-time and stored word lists. An
 * upload ends on a short stored frame or when the over-time timer fires first.
 */
#include "usb_helper_link.h"

#include "common/app_env.h"
#include "usb_help/answer_match.h"
#include "usb_help/hid_interdace.h"
#include "usb_help/usb_helper.h"

#include <QDebug>

namespace {
QString wide(const wchar_t *s)
{
    return s ? QString::fromWCharArray(s) : QString();
}

// A timer in a thread of its own, started with the thread.
void make_timer_thread(QThread *&thread, link_clock::Timer *&timer, int interval_ms)
{
    thread = new QThread();
    timer = new link_clock::Timer();
    timer->setInterval(interval_ms);
    timer->moveToThread(thread);
    // The timer lives in the new thread, so it is started there through a queued call when the
    // thread starts, not from the thread that created it.
    QObject::connect(thread, &QThread::started, timer, QOverload<>::of(&link_clock::Timer::start));
    // The timer belongs to the thread: stop it there as the thread ends.
    QObject::connect(thread, &QThread::finished, timer, &link_clock::Timer::stop, Qt::DirectConnection);
}

void end_timer_thread(QThread *&thread, link_clock::Timer *&timer)
{
    // A null thread means run() never built it; the timer pointer is then null too, and deleting
    // it does nothing.
    if (thread) {
        thread->quit();
        thread->wait();
    }
    delete timer;
    delete thread;
    timer = nullptr;
    thread = nullptr;
}
}

USB_HELPER::USB_HELPER() : QThread(nullptr) {}

USB_HELPER::~USB_HELPER()
{
    stop();
    quit();
    wait();
    // The receive thread first: it is the one that starts the over-time thread.
    end_timer_thread(rx_thread, rx_timer);
    end_timer_thread(plug_thread, plug_timer);
    end_timer_thread(overtime_thread, overtime_timer);
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        close_device();
    }
    hid_exit();
}

void USB_HELPER::stop()
{
    stop_flag.set();
}

void USB_HELPER::run()
{
    // The flag is not cleared here: the destructor may have set it already,
    // and would then wait for this loop for ever.
    if (stop_flag)
        return;

    // The over-time thread is built but not started here: restart_overtime starts it on the first
    // stored frame that is not the last one.
    make_timer_thread(overtime_thread, overtime_timer, overtime_ms);
    // Direct connections make each slot run in its timer's thread; this thread only sleeps below
    // and would never dispatch queued calls.
    connect(overtime_timer, &link_clock::Timer::timeout, this, &USB_HELPER::over_time_slot, Qt::DirectConnection);

    make_timer_thread(rx_thread, rx_timer, rx_interval_ms);
    connect(rx_timer, &link_clock::Timer::timeout, this, &USB_HELPER::receive_data_slot, Qt::DirectConnection);
    rx_thread->start();

    // One pass runs here, before the plug thread exists, so a device already present is opened and
    // reported without waiting a full interval.
    hot_pulg_check_slot();
    if (stop_flag)
        return;

    make_timer_thread(plug_thread, plug_timer, plug_interval_ms);
    connect(plug_timer, &link_clock::Timer::timeout, this, &USB_HELPER::hot_pulg_check_slot, Qt::DirectConnection);
    plug_thread->start();

    while (!stop_flag.wait(1000)) {
    }
}

void USB_HELPER::hot_pulg_check_slot()
{
    QVector<QString> paths, names;
    bool from_pair_b = false;
    const bool searched = find_supported_devices(paths, names, &from_pair_b);
    // single_byte_mode is only ever set here, never cleared, so one sighting of pair B keeps the
    // link in single-byte mode from then on.
    if (from_pair_b)
        single_byte_mode = true;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        // The lists are replaced even when the search found nothing, so is_device_present and the
        // next check see an empty list.
        path_list = paths;
        name_list = names;
    }
    if (searched)
        connect_check();
}

void USB_HELPER::close_device()
{
    if (device)
        hid_close(device);
    device = nullptr;
    writer.set_device(nullptr);
    connected = false;
}

void USB_HELPER::connect_check()
{
    // Outcomes are as follows. Connected with its path still listed gives 0. Connected with the
    // path missing from a non-empty list gives 1 and closes the device. Connected with nothing
    // listed closes only when hid_error has text, and then reports -1. Nothing open and nothing
    // listed gives -1. Otherwise the first listed path that opens gives 0, and none opening
    // reports nothing.
    bool report = true;
    int status = -1;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        if (connected && !path_list.isEmpty()) {
            if (path_list.contains(device_path)) {
                status = 0;
            } else {
                // Example: the device is open on path P and the pass lists only Q, so 1 is
                // reported now; the next pass, with nothing open and Q listed, opens Q and reports
                // 0.
                status = 1;
                close_device();
                qDebug() << "device lose connect,but has other device";
            }
        } else if (connected) {
            const QString error = wide(hid_error(device));
            qDebug() << "error" << error;
            if (error.isEmpty()) {
                report = false;
            } else {
                close_device();
                hid_exit();
                qDebug() << "device lose connect";
            }
        } else if (path_list.isEmpty()) {
            status = -1;
        } else {
            report = false;
            for (int i = 0; i < path_list.size(); ++i) {
                hid_init();
                hid_device *opened = hid_open_path(path_list[i].toLatin1().constData());
                if (!opened)
                    continue;
                qDebug() << "hid link success fffffffffffffffS";
                device = opened;
                writer.set_device(opened);
                device_path = path_list[i];
                production_name = name_list[i];
                qDebug().noquote() << production_name;
                connected = true;
                report = true;
                status = 0;
                break;
            }
        }
    }
    // The signal is emitted after state_mutex is released, so a directly connected receiver can
    // call production() or send commands without blocking on the lock.
    if (report)
        emit HID_connect_status(status);
}

bool USB_HELPER::is_device_present()
{
    std::lock_guard<std::mutex> lock(state_mutex);
    // device_path is kept after close_device, so this tells whether the last opened path is listed
    // now, not whether it is open.
    return !device_path.isEmpty() && path_list.contains(device_path);
}

QString USB_HELPER::production() const
{
    std::lock_guard<std::mutex> lock(state_mutex);
    return production_name;
}

void USB_HELPER::send_report(const char *frame, int length)
{
    // HID_wirte builds an empty frame for commands it does not handle, and length 0 ends the call
    // here.
    if (!frame || length <= 0)
        return;
    std::lock_guard<std::mutex> lock(state_mutex);
    if (connected)
        writer.usb_write(frame, length);
}

QByteArray USB_HELPER::get_time_bcd()
{
    const QDateTime now = app_env::now();
    return HID_INTERDACE::utc8_bcd(now, now.offsetFromUtc());
}

void USB_HELPER::HID_wirte(int command)
{
    QByteArray frame;
    // In single-byte mode only command 1 sends anything, as the lone byte 0xB3; every other
    // command is dropped.
    if (single_byte_mode) {
        if (command == 1)
            frame = QByteArray(1, char(0xB3));
    } else if (command == 3) {
        frame = QByteArray::fromHex("AA55030A") + get_time_bcd();
        // The checksum covers the header and the BCD bytes and goes out as the frame's last byte.
        frame.append(char(HID_DATA_PROCESS::check_sum(frame.constData(), uint16_t(frame.size()))));
    } else if (command >= 0 && command <= 2) {
        frame = HID_INTERDACE::command_frame(command);
    }
    send_report(frame.constData(), frame.size());
}

void USB_HELPER::HID_wirte(int command, int data1, int data2)
{
    if (command != 4)
        return;
    const QByteArray frame = HID_INTERDACE::command4_frame(data1, data2);
    send_report(frame.constData(), frame.size());
}

void USB_HELPER::receive_data_slot()
{
    int n;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        if (!connected || !device)
            return;
        // Under the lock, so connect_check cannot close the device mid-read.
        n = hid_read_timeout(device, report_buf, sizeof report_buf, read_timeout_ms);
    }
    // Only the bytes read: a short report must not re-parse old ones.
    frame_parse(report_buf, qMin(n, int(sizeof report_buf)));
}

void USB_HELPER::frame_parse(const uint8_t *bytes, int n)
{
    if (single_byte_mode || n <= 0)
        return;
    // After the bound above, n is at most 64, so it fits the uint8_t length; only pieces of kind
    // Frame reach data_analysis.
    receiver.data_receive(reinterpret_cast<const char *>(bytes), uint8_t(n));
    for (const answer_piece &p : receiver.get_pieces())
        if (p.kind == answer_piece::Frame)
            data_analysis(p.command, p.length, p.words());
}

void USB_HELPER::data_analysis(uint8_t cmd, uint8_t length, const QVector<quint16> &words)
{
    // Command 1 is real-time data: its words go to rt_list, and the upload's over-time wait is
    // left alone.
    if (cmd == 1) {
        {
            std::lock_guard<std::mutex> lock(list_mutex);
            for (quint16 w : words)
                rt_list.enqueue(w);
        }
        emit HID_get_rt_data();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(list_mutex);
        for (quint16 w : words)
            read_list.enqueue(w);
    }
    // Example: a stored frame of length 60 restarts the 2 s wait, while one of length 58 or less
    // ends the upload and signals it at once.
    if (length <= last_save_frame_length) {
        // The upload is complete: no over-time signal follows it.
        end_overtime();
        emit HID_get_save_data();
        qDebug() << " receive complete";
    } else {
        restart_overtime();
    }
}

void USB_HELPER::restart_overtime()
{
    std::lock_guard<std::mutex> lock(overtime_mutex);
    if (!overtime_thread)
        return;
    // While the thread runs, its timer is restarted inside that thread through a queued call
    // rather than from this one.
    if (overtime_active) {
        QMetaObject::invokeMethod(overtime_timer, [t = overtime_timer] { t->start(); }, Qt::QueuedConnection);
        return;
    }
    // It may still be leaving after the last period ended it.
    overtime_thread->wait();
    overtime_active = true;
    // Starting the thread starts its timer through the started connection made in
    // make_timer_thread.
    overtime_thread->start();
}

void USB_HELPER::end_overtime()
{
    std::lock_guard<std::mutex> lock(overtime_mutex);
    if (overtime_active) {
        overtime_active = false;
        // Quitting the thread stops its timer through the finished connection; if the timer fired
        // meanwhile, over_time_slot finds overtime_active false and does nothing.
        overtime_thread->quit();
    }
}

void USB_HELPER::over_time_slot()
{
    {
        std::lock_guard<std::mutex> lock(overtime_mutex);
        // The last frame came just before and ended the upload already.
        if (!overtime_active)
            return;
        overtime_active = false;
        // This runs in the over-time thread itself, so quit() only ends its loop after the slot
        // returns; the signal is emitted once the lock is released.
        overtime_thread->quit();
    }
    emit HID_get_save_data();
    qDebug() << "over time";
}

QQueue<quint16> USB_HELPER::take_rt_list()
{
    std::lock_guard<std::mutex> lock(list_mutex);
    QQueue<quint16> out;
    // The swap under list_mutex hands over every word collected so far and leaves the list empty
    // in one step, so a word enqueued meanwhile is neither lost nor taken twice.
    out.swap(rt_list);
    return out;
}

QQueue<quint16> USB_HELPER::take_read_list()
{
    std::lock_guard<std::mutex> lock(list_mutex);
    QQueue<quint16> out;
    out.swap(read_list);
    return out;
}
