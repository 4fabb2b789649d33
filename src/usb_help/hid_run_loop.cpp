#include "usb_help/hid_run_loop.h"

#include <QDebug>

namespace {

QString error_text(hid_device *dev)
{
    const wchar_t *e = dev ? hid_error(dev) : nullptr;
    return e ? QString::fromWCharArray(e) : QString(dev ? "" : "no device");
}

const struct { unsigned short vendor, product; } usb_pairs[] = {
    {usb_ids::vendor_a, usb_ids::product_a},
    {usb_ids::vendor_b, usb_ids::product_b},
};

}

HidRunLoop::HidRunLoop(const char *connected_line, const char *reopened_line)
    : QThread(nullptr), m_connected_line(connected_line), m_reopened_line(reopened_line)
{
    states = new LinkStates(this);
    connect(states, &LinkStates::state, this, &HidRunLoop::HID_status_update);
}

HidRunLoop::~HidRunLoop()
{
    finish();
}

void HidRunLoop::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    stop();
    plug_loop.stop();
    quit();
    wait();
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        if (device)
            hid_close(device);
        device = nullptr;
        handle = nullptr;
        connected = false;
        retired.close_all();
    }
    hid_exit();
}

void HidRunLoop::stop()
{
    stop_flag.set();
}

void HidRunLoop::hid_connect(QString path)
{
    hid_init();
    hid_device *opened = hid_open_path(path.toLatin1().constData());
    if (!opened) {
        // Busy (held by another program, or still by the recognition's test
        // open): the hot-plug pass opens it once it is free.
        std::lock_guard<std::mutex> lock(link_mutex);
        device_path = path;
        return;
    }
    answer_match::drain(opened);
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        instrument_reset_locked();
        set_handle_locked(opened);
        device_path = path;
        connected = true;
        stop_flag.wake();
        // Hot-plug states decided before this moment are stale now.
        states->connected_directly();
    }
    if (m_connected_line)
        qDebug() << m_connected_line;
    emit HID_status_update(0);
}

void HidRunLoop::set_handle_locked(hid_device *dev)
{
    if (device && device != dev) {
        retired.add(device);   // the reader may still be waiting on it
        stop_flag.wake();      // for the reader to close
        handle_replaced_locked();
    }
    device = dev;
    handle = dev;
    health.new_handle(dev);
}

void HidRunLoop::tell_reading_lost()
{
    QMetaObject::invokeMethod(this, [this] { emit reading_lost(); }, Qt::QueuedConnection);
}

void HidRunLoop::close_retired()
{
    std::lock_guard<std::mutex> lock(link_mutex);
    retired.close_all();
}

void HidRunLoop::drop_dead_device(hid_device *dev)
{
    std::lock_guard<std::mutex> lock(link_mutex);
    drop_dead_locked(dev);
}

void HidRunLoop::drop_dead_locked(hid_device *dev)
{
    if (!dev || device != dev)
        return;   // replaced meanwhile
    connected = false;
    set_handle_locked(nullptr);
    health.dropped();
    states->dead_handle();
}

void HidRunLoop::confirm_device(hid_device *dev)
{
    if (!states->awaiting())
        return;
    std::lock_guard<std::mutex> lock(link_mutex);
    if (device == dev)
        states->answered();
}

bool HidRunLoop::write_locked(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !connected)
        return false;
    hid_device *dev = device;
    if (usb_write(bytes.constData(), bytes.size()) >= 0) {
        health.succeeded(HandleHealth::Write, dev);
        return true;
    }
    // A command lost; writes that keep failing are a dead handle, as reads are.
    const HandleHealth::Failure f = health.failed(HandleHealth::Write, dev);
    if (f.starts_spell)
        qDebug().noquote() << "hid write failed:" << error_text(dev) << bytes.toHex(' ');
    if (f.dead)
        drop_dead_locked(dev);
    return false;
}

void HidRunLoop::drain_locked()
{
    if (!reading && connected)
        answer_match::drain(device);
}

void HidRunLoop::run()
{
    // Not once the destructor has begun: it would not wait for it.
    if (!stop_flag.unless_set([this] { plug_loop.start(); }))
        return;
    while (!stop_flag) {
        // Before looking: a device handed over from now on wakes the wait.
        const unsigned long seen = stop_flag.work_seen();
        // No read is in progress here: handles given up can go.
        close_retired();
        if (connected) {
            read_step();
        } else {
            while_not_connected();
            stop_flag.wait_work(seen);
        }
    }
}

void HidRunLoop::read_step()
{
    hid_device *dev;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        dev = device;
        reading = dev != nullptr;
    }
    const int n = dev ? hid_read_timeout(dev, report_buf, sizeof report_buf, read_slice_ms) : -1;
    {
        std::lock_guard<std::mutex> lock(link_mutex);
        reading = false;
    }
    if (n >= 0) {
        if (health.succeeded(HandleHealth::Read, dev))
            confirm_device(dev);
    } else {
        // One failed read is no loss; a run of them is a dead handle.
        const HandleHealth::Failure f = health.failed(HandleHealth::Read, dev);
        if (f.starts_spell)
            qDebug().noquote() << "hid read failed:" << error_text(dev);
        if (f.dead)
            drop_dead_device(dev);
    }
    if (n > 0)
        report_read(report_buf, n > report_size ? report_size : n);
    else
        nothing_read(n < 0);
    // A failing device fails at once: don't spin on it meanwhile.
    if (n < 0)
        stop_flag.wait(failed_read_pause_ms);
}

void HidRunLoop::hot_pulg_check_slot()
{
    plug_paths.clear();
    if (hid_init() < 0) {
        qDebug() << "hid init failed";
        return;
    }
    for (const auto &ids : usb_pairs) {
        hid_device_info *list = hid_enumerate(ids.vendor, ids.product);
        for (hid_device_info *d = list; d; d = d->next)
            plug_paths.append(QString::fromLatin1(d->path ? d->path : ""));
        hid_free_enumeration(list);
    }
    // Decided and posted under the lock, so states leave in the order
    // decided and none decided before a direct connect follows it.
    std::lock_guard<std::mutex> lock(link_mutex);
    if (!plug_paths.contains(device_path)) {
        connected = false;
        set_handle_locked(nullptr);
        // Unplugged: the instrument owes nothing asked before.
        instrument_reset_locked();
        health.gone();
        states->gone();
        states->post(1);
        return;
    }
    if (connected || !health.may_reopen())
        return;
    hid_device *opened = hid_open_path(device_path.toLatin1().constData());
    if (!opened)
        return;
    // Reopened after reads failed while the path stayed: a new handle gets
    // nothing that came before it opened, so what it finds queued is stale,
    // unless (a stand-in for hidapi that keeps a device's reports) an
    // answer is still owed.
    if (!owes_answer_locked())
        answer_match::drain(opened);
    // A handle dropped as dead is retried quietly: the spell was logged.
    const bool retry = states->awaiting();
    set_handle_locked(opened);
    connected = true;
    stop_flag.wake();
    if (!retry && m_reopened_line)
        qDebug() << m_reopened_line;
    states->reopened();
}
