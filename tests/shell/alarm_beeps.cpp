// The alarm sounds on a real sound server: a KQ257 window polls a simulated
// instrument once a second and its readings go in and out of the limits.
//
// What the program does is judged everywhere: every reading with a red cell
// starts a playback, which the sound server reports as a new stream (several
// channels of one reading, or a reading while the same sound still sounds,
// share one), and every stream is closed once played out.
//
// What a user hears is judged where the host keeps pace: the sink is
// recorded and cut into beeps, and every alarm reading must be heard as one
// whole beep of its kind. A loaded host cannot feed a sound server in time
// (the streams run dry and beeps break up though the program started every
// one); the test measures how late this process's threads are woken and how
// long its threads and the sound server's wait for a processor while the
// beeps play and, past what a stream's buffer covers, says so and skips.
//
// Run by ctest beside a PulseAudio daemon of its own (under_pulse.sh), once
// through Qt's PulseAudio backend and once through ALSA's default device,
// sent to the same daemon by an .asoundrc (SENSAVO_AUDIO_ROUTE=alsa). With
// SENSAVO_AUDIO_ROUTE=none there is no device at all: the alarms are logged
// once per sound file and the window goes on.
#include "KQ257_interface/kq257_interface.h"

#include "common/app_env.h"
#include "data_process/data_statistics.h"
#include "frame/model_frame.h"
#include "general_instrument.h"
#include "hidsim.h"
#include "testkit.h"

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Limits of the test: temperature 10 to 30 ℃, humidity 20 to 70 %RH.
constexpr float t_up = 30, t_down = 10, h_up = 70, h_down = 20;

struct Reading
{
    int centi_c;
    int centi_rh;
};

// Twelve readings, one a second: high, high on both channels (one beep),
// none, low, low on both, alarms back to back. No reading mixes a high
// and a low alarm, so each beep has one kind.
const Reading k_readings[] = {
    {3500, 5000}, {3500, 8000}, {2500, 5000}, {2500, 8000}, {500, 5000}, {3500, 8000},
    {3500, 5000}, {500, 1000},  {2500, 5000}, {3500, 8000}, {3600, 5000}, {2500, 1000},
};
constexpr int k_count = int(sizeof(k_readings) / sizeof(k_readings[0]));

// 'H', 'L' or '-': what the reading should sound, from the limits above.
char expected_kind(const Reading &r)
{
    const double t = r.centi_c / 100.0, h = r.centi_rh / 100.0;
    if (t < t_down || h < h_down)
        return 'L';
    if (t > t_up || h > h_up)
        return 'H';
    return '-';
}

QString route() { return qEnvironmentVariable("SENSAVO_AUDIO_ROUTE", QStringLiteral("pulse")); }

// A beep found in a recording: its length and its main frequency.
struct Beep
{
    double at;
    double seconds;
    double hertz;
};

// Cuts a recording (signed 16-bit mono) into beeps: 10 ms windows louder
// than a tenth of the alarms' level, runs of them joined over gaps shorter
// than 0.2 s (the high alarm's two pips are 80 ms apart, the readings a
// second). The frequency comes from the zero crossings.
QList<Beep> beeps(const QByteArray &raw, int rate)
{
    const int n = raw.size() / 2;
    const auto *s = reinterpret_cast<const qint16 *>(raw.constData());
    const int window = rate / 100;
    const int join = rate / 5;
    QList<Beep> out;
    int start = -1, last_loud = -1;
    auto close = [&] {
        int crossings = 0;
        for (int i = start + 1; i < last_loud; ++i)
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        const double seconds = double(last_loud - start) / rate;
        out << Beep{double(start) / rate, seconds, crossings / 2.0 / seconds};
    };
    for (int w = 0; w + window <= n; w += window) {
        double sum = 0;
        for (int i = w; i < w + window; ++i)
            sum += double(s[i]) * s[i];
        const bool loud = std::sqrt(sum / window) > 1500;
        if (loud) {
            if (start >= 0 && w - last_loud > join) {
                close();
                start = -1;
            }
            if (start < 0)
                start = w;
            last_loud = w + window;
        }
    }
    if (start >= 0)
        close();
    return out;
}

bool row_red(const QTableWidget *t, int r)
{
    for (int c = 1; c < t->columnCount(); ++c)
        if (const QTableWidgetItem *i = t->item(r, c))
            if (i->background() == QBrush(Qt::red, Qt::SolidPattern))
                return true;
    return false;
}

std::shared_ptr<hidsim::GeneralInstrument> instrument()
{
    auto realtime = [](int n) {
        const Reading &r = k_readings[qMin(n, k_count - 1)];
        const uint32_t now = uint32_t(std::time(nullptr));
        return hidsim::Words{uint16_t(now & 0xFFFF), uint16_t(now >> 16), uint16_t(int16_t(r.centi_c)),
                             uint16_t(r.centi_rh)};
    };
    return std::make_shared<hidsim::GeneralInstrument>(realtime, [](int) { return hidsim::Words(); }, 0);
}


QProcessEnvironment pulse_env(const QString &server)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!server.isEmpty())
        env.insert(QStringLiteral("PULSE_SERVER"), server);
    return env;
}

// A sound file's length in milliseconds, from its own header: the data
// chunk's size over the format's bytes a second.
int sound_ms(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wav = f.readAll();
    quint32 bytes_per_second = 0;
    for (int at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (id == "fmt ")
            bytes_per_second = qFromLittleEndian<quint32>(wav.constData() + at + 8 + 8);
        else if (id == "data" && bytes_per_second > 0)
            return int(qint64(size) * 1000 / bytes_per_second);
        at += 8 + int(size) + int(size & 1);
    }
    return -1;
}

// The fewest and the most streams the alarm readings may open: one for
// each reading of a kind, except that a reading of the same kind while the
// last stream of that kind still sounds (less than the sound's length
// after it started) shares it. `at` is when each reading reached the
// window; a reading within `slack` of a sound's end may go either way.
QPair<int, int> streams_expected(const QString &kinds, const QVector<qint64> &at, const QMap<QChar, int> &length_ms,
                                 int slack)
{
    int least = INT_MAX, most = 0;
    std::function<void(int, QMap<QChar, qint64>, int)> walk = [&](int i, QMap<QChar, qint64> started, int streams) {
        if (i == kinds.size()) {
            least = qMin(least, streams);
            most = qMax(most, streams);
            return;
        }
        const QChar kind = kinds[i];
        if (kind == QLatin1Char('-')) {
            walk(i + 1, started, streams);
            return;
        }
        const qint64 since = started.contains(kind) ? at[i] - started[kind] : LLONG_MAX;
        const int length = length_ms.value(kind);
        if (since < length + slack)   // shared
            walk(i + 1, started, streams);
        if (since >= length - slack) {   // a stream of its own
            started[kind] = at[i];
            walk(i + 1, started, streams + 1);
        }
    };
    walk(0, {}, 0);
    return {least, most};
}

// What the sound server saw of this test's playbacks, from `pactl
// subscribe`. Qt's PulseAudio backend opens a stream for each playback on
// one connection; ALSA's plug-in opens a connection for each device it
// opens (a playback, or the check of a sound file's format when the file
// is first played), with streams that come and go as the device is set up
// and restarted.
class ServerEvents
{
public:
    explicit ServerEvents(const QString &server) : m_server(server), m_sink(qEnvironmentVariable("SENSAVO_PULSE_SINK"))
    {
        m_subscribe.setProcessEnvironment(pulse_env(server));
        QObject::connect(&m_subscribe, &QProcess::readyReadStandardOutput, [this] {
            m_pending += m_subscribe.readAllStandardOutput();
            int end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray line = m_pending.left(end);
                m_pending.remove(0, end + 1);
                const bool made = line.startsWith("Event 'new'"), gone = line.startsWith("Event 'remove'");
                const int index = line.mid(line.lastIndexOf('#') + 1).toInt();
                if (line.contains(" on sink-input ")) {
                    m_streams_made += made;
                    m_streams_gone += gone;
                } else if (line.contains(" on client ") && index > m_last_own) {
                    m_clients_made += made;
                    m_clients_gone += gone;
                } else if (line.startsWith("Event 'change' on sink ")) {
                    ++m_sink_changes;
                }
            }
        });
    }
    ~ServerEvents()
    {
        m_subscribe.terminate();
        m_subscribe.waitForFinished(testkit::k_hang_ms);
    }
    // Listening (a change made to the sink is heard back); connections are
    // counted from the next one on (each pactl call is one too).
    bool start()
    {
        m_subscribe.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("pactl"), QStringLiteral("subscribe")});
        if (!m_subscribe.waitForStarted(testkit::k_hang_ms))
            return false;
        const bool heard = testkit::wait_until([&] {
            if (m_sink_changes > 0)
                return true;
            // Muted and unmuted again: only a real change is reported.
            for (int i = 0; i < 2; ++i)
                pactl({QStringLiteral("set-sink-mute"), m_sink, QStringLiteral("toggle")});
            return testkit::wait_until([this] { return m_sink_changes > 0; }, 500);
        });
        // Connections are numbered in turn; the listing's own is the last.
        const QByteArray list = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("clients")});
        int last = -1;
        for (const QByteArray &line : list.split('\n'))
            if (!line.isEmpty())
                last = qMax(last, line.left(line.indexOf('\t')).toInt());
        m_last_own = last;
        m_clients_made = m_clients_gone = 0;
        return heard && last >= 0;
    }
    // Playbacks started since start(): streams, or through ALSA the
    // connections less the format checks.
    int playbacks(bool alsa, int format_checks) const
    {
        return alsa ? m_clients_made - format_checks : m_streams_made;
    }
    // Every playback closed again. (The streams ALSA's plug-in sets up and
    // drops at once may be left out of the events: the server reports
    // nothing of what comes and goes between two reports.)
    bool all_closed(bool alsa) const
    {
        return alsa ? m_clients_gone == m_clients_made : m_streams_gone == m_streams_made;
    }
    QString counts() const
    {
        return QStringLiteral("streams %1 opened, %2 closed; connections %3 opened, %4 closed")
            .arg(m_streams_made)
            .arg(m_streams_gone)
            .arg(m_clients_made)
            .arg(m_clients_gone);
    }

private:
    QByteArray pactl(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(pulse_env(m_server));
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(testkit::k_hang_ms);
        return p.readAllStandardOutput();
    }

    QString m_server, m_sink;
    QProcess m_subscribe;
    QByteArray m_pending;
    int m_streams_made = 0, m_streams_gone = 0, m_clients_made = 0, m_clients_gone = 0, m_sink_changes = 0;
    int m_last_own = INT_MAX;   // connections up to this one are not counted
};

// Whether the host kept pace while the beeps played. Sound is fed to the
// server by threads of this process and played out by the server's: one
// that waits for a processor longer than a stream's buffer lasts lets the
// stream run dry whatever the program does. A thread that sleeps 5 ms at a
// time notes the worst delay past that in its own wake-ups, and every 20 ms
// reads the kernel's count of the time each thread of this process and of
// the sound server (SENSAVO_PULSE_PID) spent ready to run but waiting: the
// most any one of them waited within 100 ms.
class HostPace
{
public:
    HostPace()
        : m_server_pid(qEnvironmentVariable("SENSAVO_PULSE_PID")), m_thread([this] {
              using clock = std::chrono::steady_clock;
              const auto start = clock::now();
              int since_sample = 0;
              while (!m_stop) {
                  const auto due = clock::now() + std::chrono::milliseconds(5);
                  std::this_thread::sleep_until(due);
                  const int late = int(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - due).count());
                  if (late > m_worst_late)
                      m_worst_late = late;
                  if ((since_sample += 5) >= 20) {
                      since_sample = 0;
                      sample(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
                  }
              }
          })
    {
    }
    ~HostPace()
    {
        m_stop = true;
        m_thread.join();
    }
    int worst_late_ms() const { return m_worst_late; }
    int worst_wait_ms() const { return m_worst_wait; }

private:
    // Each thread's waiting time so far, in ns: the second field of its
    // schedstat.
    static void read_waits(const QString &pid, const QString &tag, QMap<QString, qint64> *waits)
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = f.readAll().split(' ');
            if (fields.size() >= 2)
                waits->insert(tag + tid, fields[1].toLongLong());
        }
    }
    void sample(qint64 now_ms)
    {
        QMap<QString, qint64> waits;
        read_waits(QStringLiteral("self"), QStringLiteral("own:"), &waits);
        if (!m_server_pid.isEmpty())
            read_waits(m_server_pid, QStringLiteral("server:"), &waits);
        m_samples.append({now_ms, waits});
        while (m_samples.size() > 1 && now_ms - m_samples.first().first > 100)
            m_samples.removeFirst();
        const QMap<QString, qint64> &old = m_samples.first().second;
        for (auto it = waits.cbegin(); it != waits.cend(); ++it) {
            const int waited = int((it.value() - old.value(it.key(), it.value())) / 1000000);
            if (waited > m_worst_wait)
                m_worst_wait = waited;
        }
    }

    const QString m_server_pid;
    QVector<QPair<qint64, QMap<QString, qint64>>> m_samples;   // the last 100 ms
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_worst_late{0}, m_worst_wait{0};
    std::thread m_thread;
};

// The alarm streams ask for a 100 ms buffer (sound_player.cpp); a stream
// refilled this late may already have run dry.
constexpr int k_late_ms = 40;

}

class alarm_beeps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_dir.reset(new testkit::ProgramDir);
        hidsim::reset();
        const hidsim::DeviceSpec spec = hidsim::model_device("KQ257");
        m_path = spec.path;
    }
    void cleanupTestCase()
    {
        hidsim::reset();
        m_dir.reset();
    }

private:
    // The route taken is the one this run is for.
    void check_route()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("SENSAVO_PULSE_SINK"), "run under tests/shell/under_pulse.sh");
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (route() == QLatin1String("alsa"))
            QVERIFY2(device.isNull(), "Qt's PulseAudio backend should find no server in this run");
        else
            QCOMPARE(device.realm(), QStringLiteral("default"));
    }

    // The twelve readings from a freshly plugged instrument, polled once a
    // second, until the window has shown them all; then paused. Notes when
    // each reached the window, in ms from the start, and checks that the
    // alarm readings' rows are red.
    void play_readings(KQ257_INTERFACE *w, QVector<qint64> *arrivals)
    {
        hidsim::reset();
        hidsim::plug(hidsim::model_device("KQ257"), instrument());
        w->set_device_path(QString::fromStdString(m_path));
        w->show();
        w->set_limit_slot(t_up, t_down, h_up, h_down);
        auto *table = w->findChild<QTableWidget *>(QStringLiteral("RT_table_data"));
        QElapsedTimer clock;
        clock.start();
        connect(table->model(), &QAbstractItemModel::rowsInserted, w,
                [arrivals, &clock](const QModelIndex &, int first, int last) {
                    for (int r = first; r <= last; ++r)
                        arrivals->append(clock.elapsed());
                });
        QCOMPARE(w->frame_part()->poll_timer()->interval(), 1000);
        w->findChild<QPushButton *>(QStringLiteral("start_button"))->click();
        QVERIFY(testkit::wait_until([&] { return table->rowCount() >= k_count; }));
        w->findChild<QPushButton *>(QStringLiteral("Pause_Button"))->click();
        disconnect(table->model(), nullptr, w, nullptr);
        for (int r = 0; r < k_count; ++r)
            QCOMPARE(row_red(table, r), expected_kind(k_readings[r]) != '-');
    }

private slots:
    // Every alarm reading starts a playback of its sound, which the server
    // sees as a new stream, unless it shares one still sounding; every
    // stream is closed again once played out.
    void every_alarm_reading_starts_a_stream()
    {
        if (route() == QLatin1String("none"))
            QSKIP("no sound server in this run");
        check_route();
        if (QTest::currentTestFailed())
            return;
        ServerEvents events(m_server);
        QVERIFY(events.start());
        QVector<qint64> arrivals;
        std::unique_ptr<KQ257_INTERFACE> w(new KQ257_INTERFACE);
        play_readings(w.get(), &arrivals);
        if (QTest::currentTestFailed())
            return;
        QString kinds;
        for (const Reading &r : k_readings)
            kinds += QLatin1Char(expected_kind(r));
        const QMap<QChar, int> length{{QLatin1Char('H'), sound_ms(DATA_STATISTICS::HIGH_SOUND)},
                                      {QLatin1Char('L'), sound_ms(DATA_STATISTICS::LOW_SOUND)}};
        QVERIFY(length.first() > 0 && length.last() > 0);
        const QPair<int, int> expected = streams_expected(kinds, arrivals.mid(0, k_count), length, 150);
        // Every stream closes after its sound; the server reports in order,
        // and the last readings' streams were open together at the pause:
        // once all are heard closed, every event is in.
        const bool alsa = route() == QLatin1String("alsa");
        const int format_checks = 2;   // one for each sound file, when first played
        QVERIFY2(testkit::wait_until(
                     [&] { return events.playbacks(alsa, format_checks) >= expected.first && events.all_closed(alsa); }),
                 qPrintable(events.counts()));
        QStringList gaps;
        for (int i = 1; i < arrivals.size(); ++i)
            gaps << QString::number(arrivals[i] - arrivals[i - 1]);
        const int started = events.playbacks(alsa, format_checks);
        qInfo("readings %s, ms apart: %s; %s: playbacks %d, expected %d to %d", qPrintable(kinds),
              qPrintable(gaps.join(' ')), qPrintable(events.counts()), started, expected.first, expected.second);
        QVERIFY(started >= expected.first && started <= expected.second);

        // The program ends while alarms still play out: nothing holds it
        // (ctest's time limit catches a hang).
        app_env::play_sound(DATA_STATISTICS::HIGH_SOUND);
        QTest::qWait(500);
        app_env::play_sound(DATA_STATISTICS::HIGH_SOUND);
        app_env::play_sound(DATA_STATISTICS::LOW_SOUND);
    }

    // The same readings recorded from the sink: the beeps heard, in order,
    // are the red rows' alarms, each one whole. Judged only when this
    // process was woken in time while they played.
    void every_alarm_reading_is_heard()
    {
        if (route() == QLatin1String("none"))
            QSKIP("no sound server in this run");
        check_route();
        if (QTest::currentTestFailed())
            return;
        // The recorder asks for a quarter second, a desktop sound server's
        // common latency: the sink mixes that far ahead. (A recorder asking
        // less hides lost sounds: a player that stops and restarts one
        // stream passes at 150 ms. One asking none leaves the idle sink two
        // seconds ahead, and the first sound into it lands late.)
        constexpr int rate = 22050;
        QProcess parec;
        parec.setProcessEnvironment(pulse_env(m_server));
        const QString raw = m_dir->file(QStringLiteral("monitor.raw"));
        parec.setStandardOutputFile(raw);
        QStringList args{QStringLiteral("-d"), qEnvironmentVariable("SENSAVO_PULSE_SINK") + QStringLiteral(".monitor"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                         QStringLiteral("--rate=%1").arg(rate)};
        args << QStringLiteral("--latency-msec=250");
        parec.start(QStringLiteral("parec"), args);
        QVERIFY(parec.waitForStarted(testkit::k_hang_ms));
        QVERIFY(testkit::wait_until([&] { return QFileInfo(raw).size() > 0; }));
        QTest::qWait(1000);   // the sink settles at the recorder's latency

        ServerEvents events(m_server);
        QVERIFY(events.start());
        QVector<qint64> arrivals;
        std::unique_ptr<KQ257_INTERFACE> w(new KQ257_INTERFACE);
        int worst_late = 0, worst_wait = 0;
        {
            HostPace pace;
            play_readings(w.get(), &arrivals);
            if (QTest::currentTestFailed())
                return;
            // Every stream played out and closed, then a quarter second
            // more reaches the recorder.
            const bool alsa = route() == QLatin1String("alsa");
            QVERIFY(testkit::wait_until([&] { return events.playbacks(alsa, 2) > 0 && events.all_closed(alsa); }));
            const qint64 played = QFileInfo(raw).size();
            QVERIFY(testkit::wait_until([&] { return QFileInfo(raw).size() >= played + rate / 2; }));
            worst_late = pace.worst_late_ms();
            worst_wait = pace.worst_wait_ms();
        }
        parec.terminate();
        QVERIFY(parec.waitForFinished(testkit::k_hang_ms));

        QString want;
        for (const Reading &r : k_readings)
            if (expected_kind(r) != '-')
                want += QLatin1Char(expected_kind(r));
        QFile f(raw);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString heard, lengths;
        const QList<Beep> found = beeps(f.readAll(), rate);
        for (const Beep &b : found) {
            heard += QLatin1Char(b.hertz > 1000 ? 'H' : 'L');
            lengths += QString::number(b.at, 'f', 2) + QLatin1Char('+') + QString::number(b.seconds, 'f', 2) + QLatin1Char(' ');
            // Both files last close to 0.4 s: at least half of one is heard,
            // and two merged into one are too long. The first alarm's stream
            // asks the sink for less latency than the recorder: the sink
            // lowers it and mixes again what it had mixed ahead; a listener
            // hears the whole beep, but the monitor had handed the earlier
            // mix to the recorder, so up to the recorder's latency of the
            // first beep is not recorded.
            const double least = &b == &found.first() ? 0.1 : 0.2;
            if (b.seconds < least || b.seconds > 0.6)
                heard += QLatin1Char('?');
        }
        qInfo("alarm readings %d, beeps heard %s(lengths %s); woken up to %d ms late, a thread waited up to %d ms "
              "for a processor within 100 ms", want.size(), qPrintable(heard + ' '), qPrintable(lengths), worst_late,
              worst_wait);
        if (worst_late > k_late_ms || worst_wait > k_late_ms)
            QSKIP(qPrintable(QStringLiteral("the host fell behind: while the beeps played this process was woken up "
                                            "to %1 ms late and a thread of it or of the sound server waited up to %2 ms "
                                            "for a processor (a stream's buffer covers %3 ms), so what was heard is not "
                                            "judged; the playbacks are judged by every_alarm_reading_starts_a_stream")
                                 .arg(worst_late)
                                 .arg(worst_wait)
                                 .arg(k_late_ms)));
        QCOMPARE(heard, want);
    }

    // The desktop's mixer remembers a stream's volume and mute by its
    // application and role: the alarm streams carry a stable application
    // name and the alarm role, on either route, whatever the process.
    void alarm_streams_carry_name_and_role()
    {
        if (route() == QLatin1String("none"))
            QSKIP("no sound server in this run");
        app_env::play_sound(DATA_STATISTICS::LOW_SOUND);
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        QMap<QByteArray, QByteArray> ours;   // the properties of our stream
        QByteArray listing;
        QVERIFY2(testkit::wait_until([&] {
            QProcess pactl;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!m_server.isEmpty())
                env.insert(QStringLiteral("PULSE_SERVER"), m_server);
            pactl.setProcessEnvironment(env);
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
            if (!pactl.waitForFinished(5000))
                return false;
            listing = pactl.readAllStandardOutput();
            // One block per stream; properties as  key = "value".
            QMap<QByteArray, QByteArray> props;
            const auto take = [&] {
                if (props.value("application.process.id") == pid)
                    ours = props;
                props.clear();
            };
            for (const QByteArray &line : listing.split('\n')) {
                if (line.startsWith("Sink Input #"))
                    take();
                const int eq = line.indexOf(" = \"");
                if (eq > 0 && line.endsWith('"'))
                    props.insert(line.left(eq).trimmed(), line.mid(eq + 4, line.size() - eq - 5));
            }
            take();
            return !ours.isEmpty();
        }), listing.constData());
        QCOMPARE(ours.value("application.name"), QByteArray("Sensavo"));
        QCOMPARE(ours.value("media.role"), QByteArray("alarm"));
    }

    // No device: each sound file is logged once with the reason, however
    // many alarms; the window goes on showing and counting readings.
    void no_device_logs_once_per_file()
    {
        if (route() != QLatin1String("none"))
            QSKIP("a sound server runs in this run");
        QVERIFY(QAudioDeviceInfo::defaultOutputDevice().isNull());
        testkit::LogLines log;
        std::unique_ptr<KQ257_INTERFACE> w(new KQ257_INTERFACE);
        w->show();
        w->set_limit_slot(t_up, t_down, h_up, h_down);
        auto *table = w->findChild<QTableWidget *>(QStringLiteral("RT_table_data"));
        const quint32 t0 = 1700000000;
        int high = 0, low = 0;
        for (int i = 0; i < 3 * k_count; ++i) {
            const Reading &r = k_readings[i % k_count];
            QQueue<quint16> q;
            q << quint16((t0 + i) & 0xFFFF) << quint16((t0 + i) >> 16) << quint16(qint16(r.centi_c))
              << quint16(r.centi_rh);
            w->get_rt_data(q);
            QTest::qWait(5);
            high += expected_kind(r) == 'H';
            low += expected_kind(r) == 'L';
        }
        QTest::qWait(200);
        QCOMPARE(table->rowCount(), 3 * k_count);
        for (int r = 0; r < table->rowCount(); ++r)
            QCOMPARE(row_red(table, r), expected_kind(k_readings[r % k_count]) != '-');
        // Counters: each channel's alarms, from the readings themselves.
        int t_high = 0, t_low = 0;
        for (int i = 0; i < 3 * k_count; ++i) {
            const double t = k_readings[i % k_count].centi_c / 100.0;
            t_high += t > t_up;
            t_low += t < t_down;
        }
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("T_up_num_2"))->text(), QString::number(t_high));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("T_down_num_2"))->text(), QString::number(t_low));
        QVERIFY(high > 1 && low > 1);

        QStringList sound_lines;
        for (const QString &line : log.lines())
            if (line.contains(QLatin1String("alarm.WAV")))
                sound_lines << line;
        qInfo("%s", qPrintable(sound_lines.join(QLatin1Char('\n'))));
        QCOMPARE(sound_lines.size(), 2);
        QCOMPARE(sound_lines.filter(DATA_STATISTICS::HIGH_SOUND).size(), 1);
        QCOMPARE(sound_lines.filter(DATA_STATISTICS::LOW_SOUND).size(), 1);
        // No server, and ALSA's default device is on a card that is not there.
        for (const QString &line : sound_lines)
            QVERIFY2(line.endsWith(QLatin1String("is not played: the audio output device \"default\" (alsa) "
                                                 "does not take 22050 Hz, 1 channel(s), 16-bit")),
                     qPrintable(line));
    }

public:
    QString m_server;

private:
    std::unique_ptr<testkit::ProgramDir> m_dir;
    std::string m_path;
};

// The audio route is chosen before Qt's audio backends start: they read
// the environment once.
int main(int argc, char *argv[])
{
    const QString route = ::route();
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    QTemporaryDir home;
    const QByteArray nowhere = "unix:" + QFile::encodeName(home.filePath(QStringLiteral("no-server")));
    if (route == QLatin1String("alsa")) {
        // ALSA's default device plays into the daemon; Qt's own backend finds none.
        QFile rc(QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral(".asoundrc")));
        if (!rc.open(QIODevice::WriteOnly))
            return 2;
        rc.write("pcm.!default { type pulse server \"" + server.toUtf8() + "\" }\n"
                 "ctl.!default { type pulse server \"" + server.toUtf8() + "\" }\n");
        rc.close();
        qputenv("PULSE_SERVER", nowhere);
    } else if (route == QLatin1String("none")) {
        // No server, and an ALSA default device on a card that is not there.
        QFile rc(home.filePath(QStringLiteral(".asoundrc")));
        if (!rc.open(QIODevice::WriteOnly))
            return 2;
        rc.write("pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n");
        rc.close();
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("PULSE_SERVER", nowhere);
    }
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    alarm_beeps t;
    t.m_server = server;
    return QTest::qExec(&t, argc, argv);
}
#include "alarm_beeps.moc"
