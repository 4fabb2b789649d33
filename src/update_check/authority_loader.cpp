#include "authority_loader.h"

#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Held by a loading thread while it uses Qt or the TLS library, one small
// piece of work at a time. Taken for good when the application object is
// destroyed: a reading still under way then stops at its next piece, so the
// exit waits at most for one certificate, never for the whole list. Never
// destroyed (a thread may still be parked on it at the very end).
QMutex &gate()
{
    static QMutex *m = new QMutex;
    return *m;
}
std::atomic<bool> g_closing{false};

void close_gate()
{
    g_closing = true;
    gate().lock();   // not given back: the process is ending
}

// Waits for the process to end (a reading that met the closed gate).
[[noreturn]] void park()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Takes the gate for the next piece of work; once it is closing, never
// returns.
void enter_gate()
{
    if (g_closing)
        park();
    gate().lock();
    if (g_closing) {
        gate().unlock();
        park();
    }
}

QMutex g_source_mutex;
std::function<updater::Authorities()> g_source;

// Where systems keep their authorities (the folders and bundles Qt's own
// system list reads).
const char *const k_folders[] = {
    "/etc/ssl/certs/", "/usr/lib/ssl/certs/", "/usr/share/ssl/", "/usr/local/ssl/", "/var/ssl/certs/",
    "/usr/local/ssl/certs/", "/etc/openssl/certs/", "/opt/openssl/certs/", "/etc/ssl/",
};
const char *const k_bundles[] = {
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/usr/local/share/certs/ca-root-nss.crt",
};

// A file's bytes, read without Qt (outside the gate).
std::string file_bytes(const QString &path)
{
    std::ifstream in(path.toLocal8Bit().constData(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each PEM certificate block of `text`, whole ("-----BEGIN" to the end line).
std::vector<std::string> pem_blocks(const std::string &text)
{
    static const std::string begin = "-----BEGIN CERTIFICATE-----";
    static const std::string end = "-----END CERTIFICATE-----";
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while ((at = text.find(begin, at)) != std::string::npos) {
        const std::size_t stop = text.find(end, at + begin.size());
        if (stop == std::string::npos)
            break;
        std::size_t after = stop + end.size();
        if (after < text.size() && text[after] == '\r')
            ++after;
        if (after < text.size() && text[after] == '\n')
            ++after;
        blocks.push_back(text.substr(at, after - at));
        at = after;
    }
    return blocks;
}

// Delivery to the receiver, dropped once it is gone.
struct Ticket
{
    QMutex mutex;
    QObject *receiver = nullptr;
};

}

namespace updater {

Authorities read_system_authorities(const std::function<bool()> &step)
{
    Authorities all;
    if (!step())
        return all;
    // The same file reached through several folders and links is read once.
    QSet<QString> unique;
    for (const char *folder : k_folders) {
        QDir dir(QString::fromLatin1(folder));
        dir.setNameFilters({QStringLiteral("*.pem"), QStringLiteral("*.crt")});
        QDirIterator it(dir);
        while (it.hasNext()) {
            it.next();
            const QString path = it.fileInfo().canonicalFilePath();
            if (!path.isEmpty())
                unique.insert(path);
        }
    }
    QStringList files(unique.cbegin(), unique.cend());
    for (const char *bundle : k_bundles)
        files << QString::fromLatin1(bundle);

    for (const QString &file : qAsConst(files)) {
        for (const std::string &block : pem_blocks(file_bytes(file))) {
            if (!step())
                return all;
            all += QSslCertificate::fromData(QByteArray::fromStdString(block), QSsl::Pem);
        }
    }
    return all;
}

void set_authority_source(std::function<Authorities()> source)
{
    QMutexLocker lock(&g_source_mutex);
    g_source = std::move(source);
}

void load_authorities(QObject *receiver, std::function<void(const Authorities &)> loaded)
{
    static bool gate_registered = false;
    if (!gate_registered) {
        qAddPostRoutine(close_gate);
        gate_registered = true;
    }

    auto ticket = std::make_shared<Ticket>();
    ticket->receiver = receiver;
    QObject::connect(receiver, &QObject::destroyed, [ticket] {
        QMutexLocker lock(&ticket->mutex);
        ticket->receiver = nullptr;
    });
    std::function<Authorities()> source;
    {
        QMutexLocker lock(&g_source_mutex);
        source = g_source;
    }

    std::thread([ticket, source, loaded] {
        // Each piece runs under the gate; between two pieces it is given
        // back, so that the exit can take it.
        bool held = false;
        auto next_piece = [&held] {
            if (held)
                gate().unlock();
            enter_gate();
            held = true;
            return true;
        };
        // A test's stand-in runs outside the gate, as a reading held up anywhere.
        Authorities list = source ? source() : read_system_authorities(next_piece);
        next_piece();
        list += extra_authorities();
        {
            QMutexLocker lock(&ticket->mutex);
            if (ticket->receiver)
                QMetaObject::invokeMethod(ticket->receiver, [loaded, list] { loaded(list); }, Qt::QueuedConnection);
        }
        list.clear();   // the certificates are freed under the gate too
        gate().unlock();
    }).detach();
}

}
