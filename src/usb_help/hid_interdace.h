#ifndef HID_INTERDACE_H
#define HID_INTERDACE_H

#include "data_process/data_process.h"
#include "usb_help/answer_match.h"
#include "usb_help/hid_run_loop.h"

#include <QByteArray>
#include <QDateTime>
#include <QQueue>
#include <QString>
#include <QVector>

// Link between one model window and one HID instrument that speaks the
// command-frame protocol. Commands are written from the caller's thread;
// the run loop's thread reads the answers (HidRunLoop).
class HID_INTERDACE : public HidRunLoop, public HID_DATA_PROCESS
{
    Q_OBJECT
public:
    // Silence that ends an upload.
    static constexpr int read_timeout_ms = 2000;

    HID_INTERDACE();
    ~HID_INTERDACE() override;

    void set_device_name(const QString &name);

    // The frame a one-argument command writes (empty for codes without one).
    static QByteArray command_frame(int cmd);
    // The unit/weighting/mode frame of command 4.
    static QByteArray command4_frame(int data, int data2);
    // Second, minute, hour, weekday, day, month, year-2000 in BCD: UTC+8
    // wall time of app_env::now().
    static QByteArray get_time_bcd();
    // The same bytes for the instant `now` of a PC whose zone is `offset`
    // seconds east of UTC.
    static QByteArray utc8_bcd(const QDateTime &now, int offset);

public slots:
    void HID_interface_cmd(int cmd);
    void HID_interface_cmd(int cmd, int data, int data2);

signals:
    void HID_get_rt_data(QQueue<quint16> rt_data);
    void HID_get_save_data(QQueue<quint16> save_data);
    void HID_receive_data_over();
    void not_get_any_data();
    void get_save_data_index(QVector<QString> save_data);
    // Stored words came when no upload waited for them (after its silence
    // had ended it): the records they hold are not shown. Once per answer,
    // when it has ended.
    void stored_words_after_upload(int words);

protected:
    void report_read(const uint8_t *report, int n) override;
    void nothing_read(bool failed) override;
    void while_not_connected() override;
    bool owes_answer_locked() const override;
    void instrument_reset_locked() override;
    void handle_replaced_locked() override;

private:
    // `link_mutex` held. drain_first: reports already queued answer
    // nothing sent from now on.
    bool write_frame_locked(const QByteArray &frame, bool drain_first);
    // Writes the poll held while another was in flight, once it may go.
    void send_held_poll_locked();
    void write_poll_locked(bool drain_first);
    // The words of the frames the latest report (report) or silence
    // completed.
    void take_words(bool report);
    // The poll about to be written: true when reports still queued are
    // stale (nothing else is owed).
    bool poll_going_out_locked();
    // Ends an upload in progress with its signal; after_silence: only once
    // the command is a read time-out old.
    void end_upload(bool after_silence);
    // Tells of the stored words no upload took, once their answer is over
    // (after_silence: only once it is a read time-out old).
    void tell_words_after_upload(bool after_silence);
    // `link_mutex` held: writes the upload held behind an owed answer once
    // that answer is over or given up (PollsWaiting::lost_after_ms).
    void release_held_upload_locked();

    QString device_name;

    // Upload state, under `link_mutex`.
    uint8_t last_cmd = 0;
    QQueue<quint16> save_queue;
    int words_after_upload = 0;    // not told yet
    // An upload its silence ended with nothing still owes its answer (the
    // instrument answers in order): whenever it comes, it is that upload's.
    // A new upload waits for it to be over (told, as words after the
    // upload) or given up, so that it cannot take it for its own.
    bool upload_owed = false;
    link_clock::Stopwatch upload_owed_since;   // its command
    bool upload_held = false;                  // a new upload waits for it
    link_clock::Stopwatch command_clock;   // since the last one-argument command
    link_clock::Stopwatch report_clock;    // since the last report read
    PollsWaiting polls{true};   // a poll asked for meanwhile is held
};

#endif
