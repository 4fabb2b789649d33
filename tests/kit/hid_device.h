#ifndef HID_DEVICE_H
#define HID_DEVICE_H

// A simulated HID device as enumeration lists it, plugged in with the
// instrument that answers it.
#include "hidsim.h"
#include "testkit.h"
#include "test_clock.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

struct Dev
{
    Dev() = default;
    Dev(uint16_t v, uint16_t p, std::string at, std::wstring name, bool busy = false)
        : vid(v), pid(p), path(std::move(at)), product(std::move(name)), open_fails(busy)
    {
    }
    // With the ids of the instruments' own USB chip.
    Dev(std::string at, std::wstring name) : path(std::move(at)), product(std::move(name)) {}
    uint16_t vid = 0x6E72, pid = 0x5721;
    std::string path;
    std::wstring product;
    bool open_fails = false;   // held by another program: opens fail
};

// A null instrument never answers.
inline void plug(const Dev &d, std::shared_ptr<hidsim::Instrument> instrument = nullptr)
{
    hidsim::DeviceSpec spec;
    spec.vendor_id = d.vid;
    spec.product_id = d.pid;
    spec.path = d.path;
    spec.product = d.product;
    hidsim::plug(spec, std::move(instrument));
    hidsim::set_open_fails(d.path, d.open_fails);
}

// The first use of the simulated hidapi that a real program must not make
// (see hidsim::misuse) since the last reset; empty: none.
inline QString first_misuse()
{
    const std::vector<std::string> misuse = hidsim::misuse();
    return misuse.empty() ? QString() : QString::fromStdString(misuse.front());
}

// For a suite's cleanup(): the case's first misuse, with the simulator
// reset for the next case, so that a failing case leaves nothing behind.
//   void cleanup() { QCOMPARE(testkit::take_misuse(), QString()); }
inline QString take_misuse()
{
    const QString misuse = first_misuse();
    hidsim::reset();
    return misuse;
}

// The links' clock stands still while this lives: it moves only when the
// test advances it. Made after the link, so that the link can still end
// when a test fails.
struct ClockStopped
{
    ClockStopped() : m_scale(LinkClock::current() ? LinkClock::current()->scale() : 1.0)
    {
        if (LinkClock *c = LinkClock::current())
            c->set_scale(0);
    }
    ~ClockStopped()
    {
        if (LinkClock *c = LinkClock::current())
            c->set_scale(m_scale);
    }
    static void advance(qint64 ms) { LinkClock::current()->advance(ms); }

private:
    double m_scale;
};

// Every report sent on path so far has been read, the reader has come
// back for more twice since (so it is done with them), and what the link
// reported on the way has reached this thread. False after timeout_ms.
inline bool read_out(const std::string &path, int timeout_ms = k_hang_ms)
{
    int since = -1;
    const bool done = wait_until(
        [&] {
            if (hidsim::unread(path) != 0) {
                since = -1;
                return false;
            }
            if (since < 0)
                since = hidsim::read_count(path);
            return hidsim::read_count(path) >= since + 2;
        },
        timeout_ms);
    QCoreApplication::processEvents();
    return done;
}

}

#endif
