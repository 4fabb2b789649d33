/*
 * Simulates the thermometer on the master end of a pseudo-terminal pair whose slave end the code
 * under test opens. Host bytes reach read_host through a socket notifier; it records them and
 * parse_commands cuts out each AA 55 command frame. answer then builds 55 AA frames from the
 * model, channel and stored words. queue_answer may split those frames around a one-time pause,
 * queue_frames cuts them into pieces by delivery mode, and pump writes one piece per single-shot
 * timer tick. All of this runs on the owning thread's event loop, and vanish stops every later
 * read and write.
 */
#include "serialsim.h"

#include "usart_interface/port_list.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace serialsim {

namespace {

// The sum wraps through quint8 at each step, so it is the sum modulo 256: bytes 01 FF 02 give 0x00
// after two bytes and 0x02 at the end. Frames in both directions end with this byte.
quint8 low_sum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

// Variant word used when set_model gets no variant: a letter for 240, 2401 and 2402, and 0 for any
// other number.
quint16 default_variant(quint16 model)
{
    switch (model) {
    case 240: return 'C';
    case 2401: return 'A';
    case 2402: return 'B';
    default: return 0;
    }
}

}

// Example: command 0 with words {240, 'C'} gives 55 AA 00 07 F0 00 43 00 39, because 3 + 2*2 = 7
// and the bytes before the last sum to 0x39 modulo 256.
QByteArray answer_frame(quint8 command, const QVector<quint16> &words)
{
    QByteArray frame = QByteArray::fromHex("55AA");
    frame += char(command);
    // The length byte is 3 plus 2 per word. set_stored caps stored-record frames at 125 words,
    // which keeps their length at 253 or less so the byte does not wrap.
    frame += char(quint8(3 + 2 * words.size()));
    for (quint16 w : words) {
        frame += char(w & 0xFF);
        frame += char(w >> 8);
    }
    // The checksum covers the 55 AA header as well as the bytes after it.
    frame += char(low_sum(frame));
    return frame;
}

SerialThermometer::SerialThermometer(QObject *parent)
    : QObject(parent)
{
    termios raw;
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    // Raw from the start: the settings a port restores on close must not
    // echo our answers back to us.
    if (openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) {
        // Both descriptors are set to -1, so ok() reports false and read_host and write_master do
        // nothing.
        qWarning() << "serialsim: openpty failed" << strerror(errno);
        m_master = m_slave = -1;
        return;
    }
    char name[128] = {};
    // The slave's device name becomes port_name(), the port the code under test opens.
    ptsname_r(m_master, name, sizeof name);
    m_port = QString::fromLocal8Bit(name);
    // The master must be non-blocking: read_host stops at EAGAIN and write_master requeues on it,
    // so neither stalls the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The notifier fires read_host each time the host writes; tests can also drain it directly
    // through received() and commands().
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SerialThermometer::read_host);
    // The pump timer is single-shot and is restarted once per piece, which spaces the pieces by
    // gap_ms.
    m_pump.setSingleShot(true);
    connect(&m_pump, &QTimer::timeout, this, &SerialThermometer::pump);
}

SerialThermometer::~SerialThermometer()
{
    // vanish deletes the notifier and stops the pump before the object goes away. The port-list
    // override is removed only if this object installed it, because its lambda captures this.
    vanish();
    if (m_port_list_installed)
        port_list::set_override(nullptr);
}

void SerialThermometer::set_model(quint16 model)
{
    set_model(model, default_variant(model));
}

void SerialThermometer::set_model(quint16 model, quint16 variant_word)
{
    m_model = model;
    m_variant = variant_word;
}

void SerialThermometer::set_channels(const QVector<qint16> &raw) { m_channels = raw; }

void SerialThermometer::set_stored(const QVector<qint16> &raw, int words_per_frame)
{
    m_stored = raw;
    // Clamped to 1..125: 0 or a negative count sends one word per frame, and 200 becomes 125.
    m_words_per_frame = qBound(1, words_per_frame, 125);
}

void SerialThermometer::set_silent(bool silent) { m_silent = silent; }

void SerialThermometer::set_delivery(Delivery d, int gap_ms)
{
    m_delivery = d;
    m_gap_ms = qMax(0, gap_ms);
}

void SerialThermometer::set_answer_delay(int ms) { m_answer_delay_ms = qMax(0, ms); }

void SerialThermometer::send_raw(const QByteArray &bytes, int delay_ms)
{
    // The delayed copy is captured by value. queue_frames checks m_vanished when the timer fires,
    // so a send that falls due after vanish is dropped. Raw bytes skip queue_answer and so are
    // never split by pause_next_answer.
    if (delay_ms > 0) {
        QTimer::singleShot(delay_ms, this, [this, bytes] { queue_frames({bytes}); });
        return;
    }
    queue_frames({bytes});
}

void SerialThermometer::pause_next_answer(int after_bytes, int ms)
{
    // Arms a one-time pause; m_pause_at at -1 means none is armed.
    m_pause_at = qMax(0, after_bytes);
    m_pause_ms = qMax(0, ms);
}

void SerialThermometer::queue_answer(const QList<QByteArray> &frames)
{
    if (m_pause_at < 0) {
        queue_frames(frames);
        return;
    }
    QList<QByteArray> before;
    int left = m_pause_at;
    // The pause is disarmed before the split, so only this answer pauses. If after_bytes is at
    // least the answer's size, everything lands in before and nothing pauses.
    m_pause_at = -1;
    m_after_pause.clear();
    // Example with two 9-byte frames and after_bytes 12: the first frame goes whole (3 left), the
    // second splits into 3 bytes now and 6 after the pause.
    for (const QByteArray &f : frames) {
        if (left >= f.size()) {
            before << f;
            left -= f.size();
        } else if (left > 0) {
            before << f.left(left);
            m_after_pause << f.mid(left);
            left = 0;
        } else {
            m_after_pause << f;
        }
    }
    // With after_bytes 0 nothing goes first and the whole answer waits m_pause_ms. Otherwise pump
    // releases the rest once m_out has drained.
    if (before.isEmpty())
        release_after_pause();
    else
        queue_frames(before);
}

void SerialThermometer::vanish()
{
    // exchange makes a second call a no-op. Single-shot lambdas still pending later reach
    // queue_frames, which drops them.
    if (m_vanished.exchange(true))
        return;
    m_pump.stop();
    m_out.clear();
    m_after_pause.clear();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

QByteArray SerialThermometer::received()
{
    // Drains host bytes the notifier has not delivered yet. This also parses them and may answer
    // commands.
    read_host();
    return m_received;
}

QVector<int> SerialThermometer::commands()
{
    read_host();
    return m_commands;
}

void SerialThermometer::clear_received()
{
    // Reads first so bytes already written count as before the clear. m_pending_command is kept,
    // so a half-received frame still completes.
    read_host();
    m_received.clear();
    m_commands.clear();
}

void SerialThermometer::install_port_list()
{
    m_port_list_installed = true;
    const QString name = m_port;
    // Returns an empty list once vanished. The name is captured by value, but the lambda also
    // captures this, which is why the destructor removes it.
    port_list::set_override([this, name] {
        return m_vanished ? QStringList() : QStringList{name};
    });
}

void SerialThermometer::read_host()
{
    // After vanish or a failed openpty both descriptors are -1 and nothing is read.
    if (m_master < 0)
        return;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;   // EAGAIN: nothing more now
        m_received.append(buf, int(n));
        // Bytes go both to the full record and to the parse buffer, which parse_commands consumes.
        m_pending_command.append(buf, int(n));
    }
    parse_commands();
}

void SerialThermometer::parse_commands()
{
    QByteArray &p = m_pending_command;
    for (;;) {
        // Bytes before the header are dropped as noise.
        const int start = p.indexOf(QByteArray::fromHex("AA55"));
        if (start < 0) {
            // Keep a trailing AA: it may start the next frame.
            p = p.endsWith(char(0xAA)) ? QByteArray(1, char(0xAA)) : QByteArray();
            return;
        }
        p.remove(0, start);
        // At least header, command and length byte are needed before the frame size is known.
        if (p.size() < 4)
            return;
        const int length = quint8(p[3]);
        // L counts the command, length and sum bytes plus data, so total adds the 2 header bytes.
        // For example, AA 55 04 05 02 00 0A has L = 5 and total 7. qMax keeps a frame at 5 bytes
        // or more, so a tiny L still makes progress.
        const int total = qMax(length, 3) + 2;
        if (p.size() < total)
            return;
        const QByteArray frame = p.left(total);
        p.remove(0, total);
        const int command = quint8(frame[2]);
        // The command is recorded before the sum check, so commands() lists frames with bad sums
        // too.
        m_commands << command;
        if (low_sum(frame.left(total - 1)) != quint8(frame[total - 1])) {
            qDebug() << "serialsim: command frame with a bad sum" << frame.toHex(' ');
            continue;
        }
        if (m_silent)
            continue;
        if (m_answer_delay_ms > 0)
            QTimer::singleShot(m_answer_delay_ms, this, [this, command] { answer(command); });
        else
            answer(command);
    }
}

void SerialThermometer::answer(int command)
{
    QList<QByteArray> frames;
    switch (command) {
    case 0:
        frames << answer_frame(0, {m_model, m_variant});
        break;
    case 1: {
        QVector<quint16> words;
        // Negative readings go out as two's complement: -20 becomes 0xFFEC.
        for (qint16 v : m_channels)
            words << quint16(v);
        frames << answer_frame(1, words);
        break;
    }
    case 2: {
        QVector<quint16> words;
        for (int i = 0; i < m_stored.size(); ++i) {
            words << quint16(m_stored[i]);
            if (words.size() == m_words_per_frame) {
                frames << answer_frame(2, words);
                words.clear();
            }
        }
        // Example with 30 words per frame: 70 stored words give frames of 30, 30 and 10, while 60
        // words give exactly two frames. With no stored words the frames list is empty, so one
        // frame without words is sent.
        if (!words.isEmpty() || frames.isEmpty())
            frames << answer_frame(2, words);
        break;
    }
    default:
        // Unknown commands get no answer; parse_commands has already recorded them.
        return;
    }
    queue_answer(frames);
}

void SerialThermometer::queue_frames(const QList<QByteArray> &frames)
{
    if (m_vanished)
        return;
    // The delivery mode sets the pieces pump writes: Frame gives one per frame, Burst one for the
    // whole answer, ByteByByte one per byte.
    switch (m_delivery) {
    case Delivery::Frame:
        m_out += frames;
        break;
    case Delivery::Burst: {
        QByteArray all;
        for (const QByteArray &f : frames)
            all += f;
        m_out << all;
        break;
    }
    case Delivery::ByteByByte:
        for (const QByteArray &f : frames)
            for (char c : f)
                m_out << QByteArray(1, c);
        break;
    }
    // If the timer is running, the new pieces wait behind those already spaced out; otherwise the
    // first piece goes out now.
    if (!m_pump.isActive())
        pump();
}

void SerialThermometer::pump()
{
    if (m_out.isEmpty() || m_vanished)
        return;
    write_master(m_out.takeFirst());
    // When write_master hit a full buffer, it has already put the tail back and started the timer
    // at 1 ms, and the isActive check keeps that retry.
    if (!m_out.isEmpty() && !m_pump.isActive())
        m_pump.start(m_gap_ms);
    // The paused part of an answer starts its wait only after everything before it has been
    // written.
    if (m_out.isEmpty())
        release_after_pause();
}

void SerialThermometer::release_after_pause()
{
    if (m_after_pause.isEmpty())
        return;
    const QList<QByteArray> rest = m_after_pause;
    m_after_pause.clear();
    // m_pausing keeps sending() true during the wait, when m_after_pause is already empty and no
    // timer of the pump runs.
    m_pausing = true;
    QTimer::singleShot(m_pause_ms, this, [this, rest] {
        m_pausing = false;
        // The rest is cut by the delivery mode current when it fires.
        queue_frames(rest);
    });
}

void SerialThermometer::write_master(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0 && m_master >= 0) {
        // Short writes advance p and loop until the piece is all written or the master is closed.
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // The terminal's buffer is full: the rest goes first when
                // the host has read some.
                m_out.prepend(QByteArray(p, int(left)));
                m_pump.start(1);
                return;
            }
            // On any other error the rest of this piece is dropped.
            qWarning() << "serialsim: write failed" << strerror(errno);
            return;
        }
        p += n;
        left -= n;
    }
}

}
