// The alarm sounds as a user hears them: a KQ257 window polls a simulated
// instrument once a second, its readings go in and out of the limits, and
// what reaches a real sound server is recorded and cut into beeps. Every
// reading with a red cell must be heard as one whole beep of its kind
// (several channels of one reading may share one), however close the beeps.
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
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <memory>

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
        m_instrument = instrument();
        hidsim::plug(spec, m_instrument);
    }
    void cleanupTestCase()
    {
        hidsim::reset();
        m_dir.reset();
    }

    // Twelve readings at one a second, recorded from the sink: the beeps
    // heard, in order, are the red rows' alarms, each one whole.
    void every_alarm_reading_is_heard()
    {
        if (route() == QLatin1String("none"))
            QSKIP("no sound server in this run");
        const QString sink = qEnvironmentVariable("SENSAVO_PULSE_SINK");
        QVERIFY2(!sink.isEmpty(), "run under tests/shell/under_pulse.sh");
        // The route taken is the one this run is for.
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (route() == QLatin1String("alsa"))
            QVERIFY2(device.isNull(), "Qt's PulseAudio backend should find no server in this run");
        else
            QCOMPARE(device.realm(), QStringLiteral("default"));

        // The recorder asks for a quarter second, a desktop sound server's
        // common latency: the sink mixes that far ahead. (A recorder asking
        // less hides lost sounds: a player that stops and restarts one
        // stream passes at 150 ms. One asking none leaves the idle sink two
        // seconds ahead, and the first sound into it lands late.)
        constexpr int rate = 22050;
        QProcess parec;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!m_server.isEmpty())
            env.insert(QStringLiteral("PULSE_SERVER"), m_server);
        parec.setProcessEnvironment(env);
        const QString raw = m_dir->file(QStringLiteral("monitor.raw"));
        parec.setStandardOutputFile(raw);
        QStringList args{QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                         QStringLiteral("--rate=%1").arg(rate)};
        args << QStringLiteral("--latency-msec=250");
        parec.start(QStringLiteral("parec"), args);
        QVERIFY(parec.waitForStarted(5000));
        QVERIFY(testkit::wait_until([&] { return QFileInfo(raw).size() > 0; }, 5000));
        QTest::qWait(1000);   // the sink settles at the recorder's latency

        std::unique_ptr<KQ257_INTERFACE> w(new KQ257_INTERFACE);
        w->set_device_path(QString::fromStdString(m_path));
        w->show();
        w->set_limit_slot(t_up, t_down, h_up, h_down);
        auto *table = w->findChild<QTableWidget *>(QStringLiteral("RT_table_data"));
        QCOMPARE(w->frame_part()->poll_timer()->interval(), 1000);
        w->findChild<QPushButton *>(QStringLiteral("start_button"))->click();
        QVERIFY(testkit::wait_until([&] { return table->rowCount() >= k_count; }, (k_count + 10) * 1000));
        w->findChild<QPushButton *>(QStringLiteral("Pause_Button"))->click();
        QTest::qWait(4500);   // the last beep ends and reaches the recorder
        parec.terminate();
        QVERIFY(parec.waitForFinished(5000));

        QString red_rows, want;
        for (int r = 0; r < k_count; ++r) {
            const char kind = expected_kind(k_readings[r]);
            QCOMPARE(row_red(table, r), kind != '-');
            if (kind != '-') {
                red_rows += QLatin1Char(kind);
                want += QLatin1Char(kind);
            }
        }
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
        qInfo("red rows %d, beeps heard %s(lengths %s)", red_rows.size(), qPrintable(heard + ' '),
              qPrintable(lengths));
        QCOMPARE(heard, want);

        // The program ends while alarms still play out: nothing holds it
        // (ctest's time limit catches a hang).
        app_env::play_sound(DATA_STATISTICS::HIGH_SOUND);
        QTest::qWait(500);
        app_env::play_sound(DATA_STATISTICS::HIGH_SOUND);
        app_env::play_sound(DATA_STATISTICS::LOW_SOUND);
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
        }, 5000), listing.constData());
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
    std::shared_ptr<hidsim::GeneralInstrument> m_instrument;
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
