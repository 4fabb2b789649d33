#include "sound_player.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <vector>

namespace {

// Streams one sound may have open at once. An alarm while the sound is
// still sounding shares it, so this many are reached only by alarms less
// than a sound's length apart for longer than a stream's play-out.
constexpr int k_max_voices = 6;
// The stream buffer asked for.
constexpr int k_buffer_ms = 100;
// Silence after the sound, longer than the buffer: a sound server holds
// back the last part of a stream below its start threshold until the
// stream is drained, and closing drops it; what is held back is silence.
constexpr int k_tail_ms = 500;
// How long a stream stays open after its sound and tail were handed over:
// a sound server mixes up to two seconds ahead, and closing a stream drops
// whatever it has not played yet.
constexpr int k_play_out_ms = 2000;

struct Wave
{
    QAudioFormat format;
    QByteArray samples;
};

// A RIFF WAVE file of PCM samples: its format and its data chunk.
bool parse_wave(const QByteArray &wav, Wave *out)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return false;
    bool have_format = false;
    for (int at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const int body = at + 8;
        if (size > quint32(wav.size() - body))
            return false;
        if (id == "fmt " && size >= 16) {
            const char *f = wav.constData() + body;
            if (qFromLittleEndian<quint16>(f) != 1)
                return false;   // not plain PCM
            QAudioFormat &format = out->format;
            format.setCodec(QStringLiteral("audio/pcm"));
            format.setChannelCount(qFromLittleEndian<quint16>(f + 2));
            format.setSampleRate(int(qFromLittleEndian<quint32>(f + 4)));
            const int bits = qFromLittleEndian<quint16>(f + 14);
            format.setSampleSize(bits);
            format.setSampleType(bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
            format.setByteOrder(QAudioFormat::LittleEndian);
            have_format = true;
        } else if (id == "data" && have_format) {
            out->samples = wav.mid(body, int(size));
            return out->format.isValid() && !out->samples.isEmpty();
        }
        at = body + int(size) + int(size & 1);
    }
    return false;
}

QString describe(const QAudioFormat &f)
{
    return QStringLiteral("%1 Hz, %2 channel(s), %3-bit").arg(f.sampleRate()).arg(f.channelCount()).arg(f.sampleSize());
}

// The sound server's default output or, where none answers (ALSA without a
// server, or with one the sound server's backend cannot reach), ALSA's
// default device. Empty, with the reason, when neither takes the format.
QAudioDeviceInfo pick_device(const QAudioFormat &format, QString *reason)
{
    QList<QAudioDeviceInfo> candidates;
    const QAudioDeviceInfo preferred = QAudioDeviceInfo::defaultOutputDevice();
    if (!preferred.isNull())
        candidates << preferred;
    for (const QAudioDeviceInfo &d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (d.deviceName() == QLatin1String("default") && !candidates.contains(d))
            candidates << d;
    QStringList refused;
    for (const QAudioDeviceInfo &d : candidates) {
        if (d.isFormatSupported(format))
            return d;
        refused << QStringLiteral("\"%1\" (%2)").arg(d.deviceName(), d.realm());
    }
    if (refused.isEmpty())
        *reason = QStringLiteral("there is no audio output device");
    else
        *reason = QStringLiteral("the audio output device %1 does not take %2")
                      .arg(refused.join(QStringLiteral(" nor ")), describe(format));
    return QAudioDeviceInfo();
}

QString error_text(QAudio::Error e)
{
    switch (e) {
    case QAudio::OpenError: return QStringLiteral("it could not be opened");
    case QAudio::IOError: return QStringLiteral("writing to it failed");
    case QAudio::FatalError: return QStringLiteral("it is not available");
    default: return QStringLiteral("it did not start");
    }
}

// One sound file on one device. Each alarm gets a stream of its own,
// closed only once the sound server has played it out: stopping a stream
// to start it again drops what the server still holds, and with a server
// that mixes ahead that is most of a beep.
class Player
{
public:
    explicit Player(const QString &resource)
        : m_resource(resource)
    {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            log_once(QStringLiteral("the file cannot be read"));
            return;
        }
        if (!parse_wave(file.readAll(), &m_wave)) {
            log_once(QStringLiteral("it is not a PCM WAVE file"));
            return;
        }
        m_length_ms = ms_of(m_wave.samples.size());
        m_sound = m_wave.samples;
        m_sound.append(QByteArray(m_wave.format.bytesForDuration(k_tail_ms * 1000), silence_byte()));
        QString reason;
        m_device = pick_device(m_wave.format, &reason);
        if (m_device.isNull())
            log_once(reason);
    }

    void play()
    {
        if (m_device.isNull())
            return;
        Voice *voice = nullptr;
        for (const auto &v : m_voices) {
            if (!v->busy()) {
                voice = voice ? voice : v.get();
            } else if (v->since.elapsed() < m_length_ms) {
                return;   // still sounding: this alarm shares it
            }
        }
        if (!voice && int(m_voices.size()) < k_max_voices) {
            m_voices.emplace_back(new Voice);
            voice = m_voices.back().get();
        }
        if (!voice)
            voice = oldest();
        if (start(voice))
            return;
        // A device that takes one stream at a time: end the beeps already
        // played out and try once more.
        for (const auto &v : m_voices)
            if (v.get() != voice && v->busy())
                v->finish();
        if (!start(voice))
            log_once(QStringLiteral("the audio output device \"%1\" (%2): %3")
                         .arg(m_device.deviceName(), m_device.realm(), error_text(m_error)));
    }

private:
    // One alarm's stream, from its start until the server has played it
    // out. A new output for each alarm: one output stopped and started
    // again lost every other sound on PulseAudio.
    struct Voice
    {
        QBuffer buffer;
        QAudioOutput *output = nullptr;
        QElapsedTimer since;
        QTimer closing;

        // At the application's end. Stopped first: an output deleted while
        // it plays still takes the data it had asked for, from no stream.
        ~Voice()
        {
            if (output)
                output->stop();
            delete output;
        }
        bool busy() const { return output != nullptr; }
        // Deleted later: an output's end runs events, and this may be
        // called in the middle of a window's reading.
        void finish()
        {
            closing.stop();
            if (output) {
                output->stop();
                output->deleteLater();
                output = nullptr;
            }
            buffer.close();
        }
    };

    char silence_byte() const
    {
        return m_wave.format.sampleType() == QAudioFormat::UnSignedInt ? char(0x80) : char(0);
    }

    qint64 ms_of(qint64 bytes) const
    {
        const qint64 per_second = qint64(m_wave.format.bytesForDuration(1000000));
        return per_second > 0 ? bytes * 1000 / per_second : 0;
    }

    Voice *oldest() const
    {
        Voice *out = m_voices.front().get();
        for (const auto &v : m_voices)
            if (v->since.elapsed() > out->since.elapsed())
                out = v.get();
        return out;
    }

    bool start(Voice *v)
    {
        v->finish();
        if (!v->closing.isSingleShot()) {
            QObject::connect(&v->closing, &QTimer::timeout, [v] { v->finish(); });
            v->closing.setSingleShot(true);
        }
        v->buffer.setData(m_sound);
        v->buffer.open(QIODevice::ReadOnly);
        v->output = new QAudioOutput(m_device, m_wave.format);
        // A short buffer of our own: the sound server then mixes only that
        // far ahead while the alarm plays. Left to itself it takes a longer
        // one, and mixing far ahead it cuts short sounds and drops some.
        v->output->setBufferSize(m_wave.format.bytesForDuration(k_buffer_ms * 1000));
        v->output->start(&v->buffer);
        if (v->output->error() != QAudio::NoError || v->output->state() == QAudio::StoppedState) {
            m_error = v->output->error();
            v->finish();
            return false;
        }
        v->since.start();
        v->closing.start(int(ms_of(m_sound.size()) + k_play_out_ms));
        // A device that took a longer buffer than the tail gets a longer
        // tail from the next alarm on.
        const int tail = m_sound.size() - m_wave.samples.size();
        if (v->output->bufferSize() > tail)
            m_sound.append(QByteArray(v->output->bufferSize() - tail, silence_byte()));
        return true;
    }

    void log_once(const QString &reason)
    {
        if (m_logged)
            return;
        m_logged = true;
        qWarning().noquote() << QStringLiteral("Alarm sound %1 is not played: %2").arg(m_resource, reason);
    }

    QString m_resource;
    Wave m_wave;
    QByteArray m_sound;   // the samples and a silent tail
    qint64 m_length_ms = 0;
    QAudioDeviceInfo m_device;
    std::vector<std::unique_ptr<Voice>> m_voices;
    QAudio::Error m_error = QAudio::NoError;
    bool m_logged = false;
};

// A desktop's mixer keeps the volume and mute a user sets for a stream by
// the stream's application name and role. Qt's sound server backend names
// its connection "QtPulseAudio:<pid>" (ALSA's server plug-in "ALSA plug-in
// [<binary>]"), new at every start; the server's client library takes a
// stable name and the alarm role from the environment, read when Qt's
// audio backend first connects. Set while the application is made, before
// any thread of ours reads the environment; a user's own setting stays.
void name_the_streams()
{
    if (!qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE_application.name"))
        qputenv("PULSE_PROP_OVERRIDE_application.name", "Sensavo");
    if (!qEnvironmentVariableIsSet("PULSE_PROP_media.role"))
        qputenv("PULSE_PROP_media.role", "alarm");
}
Q_COREAPP_STARTUP_FUNCTION(name_the_streams)

// The players, main thread only; they go with the application's post
// routines, while it still runs, and none is made after.
QHash<QString, Player *> *g_players = nullptr;
bool g_players_gone = false;

void release_players()
{
    // Gone before they are deleted: closing a stream runs events, and an
    // alarm among them must not reach a player half deleted.
    QHash<QString, Player *> *players = g_players;
    g_players = nullptr;
    g_players_gone = true;
    if (players)
        qDeleteAll(*players);
    delete players;
}

}

namespace sound_player {

void play(const QString &resource)
{
    if (g_players_gone || !QCoreApplication::instance())
        return;
    if (!g_players) {
        g_players = new QHash<QString, Player *>;
        qAddPostRoutine(release_players);
    }
    Player *&player = (*g_players)[resource];
    if (!player)
        player = new Player(resource);
    player->play();
}

}
