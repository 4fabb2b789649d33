#ifndef AUTHORITY_LOADER_H
#define AUTHORITY_LOADER_H

#include <QList>
#include <QSslCertificate>
#include <functional>

class QObject;

// The update server's certificate is checked against the system's
// authorities; reading them is most of a start-up's work, so it runs in a
// thread of its own, at normal priority (one left to idle time can wait
// without end on a busy machine, and the update request with it).
//
// Nothing ever waits for that thread. Its receiver may be deleted first:
// the list is then dropped. When the application object is destroyed the
// reading stops for good between two certificates, so that the exit never
// tears down the TLS library or Qt under a certificate being read.
namespace updater {

using Authorities = QList<QSslCertificate>;

// Reads the system's authorities (and any extra ones) and hands them to
// `loaded`, called in `receiver`'s thread while `receiver` lives.
void load_authorities(QObject *receiver, std::function<void(const Authorities &)> loaded);

// The certificates of the system's authority folders and bundles, one PEM
// block at a time; `step` runs before each block is read and returns false
// to stop (the blocks read so far are returned).
Authorities read_system_authorities(const std::function<bool()> &step);

// Test seam: read in place of the system's list, in the loading thread
// (the extra authorities are added to what it returns). Empty: the system's.
void set_authority_source(std::function<Authorities()> source);

}

#endif
