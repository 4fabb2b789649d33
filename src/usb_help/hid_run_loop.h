#ifndef HID_RUN_LOOP_H
#define HID_RUN_LOOP_H

#include "usb_help/answer_match.h"
#include "usb_help/link_guard.h"
#include "usb_help/plug_loop.h"
#include "usb_help/stop_flag.h"
#include "usb_help/usb_operate.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVector>

#include <hidapi.h>

#include <atomic>
#include <mutex>

// What both HID links share: the reader thread, its stop flag, opening the
// device, the hot-plug pass every 100 ms in a thread of its own (which
// reopens the device when it returns, or when reads or writes on its
// handle kept failing) and the read loop. The protocol each link speaks is
// in the class derived from it, through the steps below.
//
// One lock, `link_mutex`, guards the device, its path and whatever the
// derived link keeps of its protocol; a write holds it, so no handle is
// closed under a writer. States are posted under it, so they reach the
// owner in the order decided. Signals leave the link threads queued.
class HidRunLoop : public QThread, public USB_OPERATE
{
    Q_OBJECT
public:
    // The longest a read waits, so that a stop is seen soon. Each slice
    // wakes the reader: no more often than the hot-plug pass.
    static constexpr int read_slice_ms = 100;
    static constexpr int plug_interval_ms = 100;
    // After a failed read, before the next: a failing device fails at once,
    // and the hot-plug pass needs the time to notice it went.
    static constexpr int failed_read_pause_ms = 100;
    static constexpr int report_size = 64;

    ~HidRunLoop() override;

    // Opens the instrument at path; on success reports state 0 at once, in
    // the caller's thread. A busy device is opened by a later hot-plug pass.
    void hid_connect(QString path);
    void stop();
    bool is_connected() const { return connected.load(); }

public slots:
    void hot_pulg_check_slot();

signals:
    // 0 the device is open, 1 its path is not present.
    void HID_status_update(int status);
    // After the records that came: the upload ended because the instrument
    // went (a failed read or an unplug), not because it fell silent.
    void upload_cut_short();
    // A poll has gone unanswered for a while (true: the instrument is
    // silent), or the instrument answers again (false).
    void instrument_silent(bool silent);
    // A poll went unanswered so long that it was given up: a reading the
    // operator asked for is lost.
    void reading_lost();

protected:
    // The debug lines of a successful hid_connect and of a reopen (null: none).
    HidRunLoop(const char *connected_line, const char *reopened_line);
    void run() override;

    // ---- the protocol's steps, in the reader thread
    // A report of n bytes (1..64) was read. No lock held.
    virtual void report_read(const uint8_t *report, int n) = 0;
    // A read brought nothing: silence (failed false) or a failed read or no
    // device (failed true). No lock held.
    virtual void nothing_read(bool failed) = 0;
    // Not connected: what is awaited will not come. No lock held.
    virtual void while_not_connected() = 0;
    // ---- with `link_mutex` held, from any of the link's threads
    // Whether the instrument still owes an answer: reports it queued while
    // the handle was away answer it and are not stale.
    virtual bool owes_answer_locked() const = 0;
    // The instrument was reset (unplugged, or opened afresh): nothing asked
    // before is owed.
    virtual void instrument_reset_locked() = 0;
    // The handle in use was dropped or replaced: what would have come to it
    // will not come to another (each handle gets only the reports that
    // arrive while it is open).
    virtual void handle_replaced_locked() = 0;

    // A reading asked for is lost: reading_lost(), queued to the link's own
    // thread, so that no lock is held and no caller is re-entered.
    void tell_reading_lost();

    // Ends both threads and closes the device, once. The derived link's
    // destructor calls it first, while its steps can still run.
    void finish();

    // `link_mutex` held: writes one output report while connected; a run
    // of failed writes drops the handle as dead. True when it went out.
    bool write_locked(const QByteArray &bytes);
    // `link_mutex` held: drops the reports queued on the device, unless the
    // reader is inside a read (whatever comes then reaches it at once).
    void drain_locked();

    mutable std::mutex link_mutex;
    StopFlag stop_flag;
    std::atomic<bool> connected{false};

private:
    void read_step();
    // `link_mutex` held: a new handle (or none); the old one is retired
    // for the reader to close between reads.
    void set_handle_locked(hid_device *dev);
    void close_retired();
    void drop_dead_device(hid_device *dev);
    void drop_dead_locked(hid_device *dev);
    // Reader thread: a read on dev worked; a reopen after a dead handle
    // counts as connected from here.
    void confirm_device(hid_device *dev);

    const char *const m_connected_line;
    const char *const m_reopened_line;
    bool m_finished = false;

    hid_device *device = nullptr;
    bool reading = false;          // the reader is inside a read on `device`
    QString device_path;
    RetiredHandles retired;
    LinkStates *states = nullptr;
    HandleHealth health;
    QVector<QString> plug_paths;   // hot-plug thread only
    uint8_t report_buf[report_size] = {};   // reader thread only

    // Last: its passes use the members above.
    PlugLoop plug_loop{plug_interval_ms, [this] { hot_pulg_check_slot(); }};
};

#endif
