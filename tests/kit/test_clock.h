#ifndef TEST_CLOCK_H
#define TEST_CLOCK_H

// The clocks a suite runs on: the links' one clock (link_clock: every wait
// of the links, the simulated instruments' delays, the windows' polls),
// run faster than real time and jumped over the time a test only waits
// through; and the process's local time zone pinned so that times on
// screen and in files do not depend on the machine.
//
// Jumps: while a test waits (testkit::wait_until, pass()), whenever every
// thread that waits on the clock is waiting and none is due, and the test's
// thread has handled what they posted, the clock jumps to the nearest time
// one of them waits for. So a 30 s wait costs a few real milliseconds, and
// nothing due is ever skipped, however loaded the machine: the clock does
// not move past a wait before its thread has run.

#include "common/link_clock.h"

#include <QByteArray>
#include <QDateTime>

#include <ctime>

namespace testkit {

// The links' clock while it lives. `scale`: real ms per ms of the clock
// (0.1: ten times faster; 0: it moves only by jumps).
class LinkClock : public link_clock::Source
{
public:
    explicit LinkClock(double scale);
    ~LinkClock() override;
    LinkClock(const LinkClock &) = delete;
    LinkClock &operator=(const LinkClock &) = delete;

    static LinkClock *current();

    // Real ms per ms of the clock from now on.
    void set_scale(double scale);
    double scale() const;
    // Moves the clock on by ms at once, waking every wait (a wait due
    // meanwhile sees it late, as on a machine that stalled).
    void advance(qint64 ms);
    // Lets ms of the clock pass, each thread taking its turn at every time
    // one waits for on the way (events handled here meanwhile).
    void pass(qint64 ms);
    // When everything waiting on the clock is idle, jumps to the nearest
    // time one waits for (at most to `limit`). True when it jumped.
    bool jump_if_idle(qint64 limit = link_clock::never);
    // Jumps whenever idle, from this thread's event loop (any wait of the
    // test's, a modal box's loop included), while on.
    void jump_when_idle(bool on);
    // A PC clock (app_env::now) that starts at `base` and follows this one.
    void drive_pc_clock(const QDateTime &base);

    // link_clock::Source
    qint64 now_ms() override;
    quintptr wait_begins(std::condition_variable *cv, qint64 deadline) override;
    void wait_ends(quintptr token) override;
    qint64 real_wait_ms(qint64 left) override;

    struct State;

private:
    State *m_state;
    bool m_drives_pc = false;
};

// Real ms that ms of the links' clock take at the present scale, at least 1
// (for a wait that lets them pass in real time).
inline int real_ms(qint64 clock_ms)
{
    LinkClock *c = LinkClock::current();
    const double real = c ? double(clock_ms) * c->scale() : double(clock_ms);
    return real <= 0 ? 0 : qMax(1, int(real + 0.5));
}

// The HID links' clock at `scale` of the program's pace while it lives,
// at `after` from then on (a suite's clock slowed down for one case).
struct LinkTimeScale
{
    LinkTimeScale(double scale, double after) : m_after(after)
    {
        if (LinkClock *c = LinkClock::current())
            c->set_scale(scale);
    }
    ~LinkTimeScale()
    {
        if (LinkClock *c = LinkClock::current())
            c->set_scale(m_after);
    }
    LinkTimeScale(const LinkTimeScale &) = delete;
    LinkTimeScale &operator=(const LinkTimeScale &) = delete;

private:
    double m_after;
};

// A zone for a suite that ctest also runs in other zones: the process's
// TZ when one is set, else this one.
struct ZoneUnlessSet
{
    const char *zone;
};

// A suite's clock, as a member of its test object (so for the whole run):
// the links' clock at `scale` (real ms per ms of the clock; 1.0 the
// program's own pace), and local time in `zone`, a TZ value (null: the
// machine's zone).
class TestClock
{
public:
    explicit TestClock(double scale, const char *zone = nullptr) : m_links(scale)
    {
        if (zone) {
            qputenv("TZ", zone);
            tzset();
        }
    }
    TestClock(double scale, ZoneUnlessSet fallback)
        : TestClock(scale, qEnvironmentVariableIsEmpty("TZ") ? fallback.zone : nullptr)
    {
        tzset();
    }
    LinkClock &links() { return m_links; }
    void pass(qint64 ms) { m_links.pass(ms); }
    void jump_when_idle(bool on) { m_links.jump_when_idle(on); }
    void advance(qint64 ms) { m_links.advance(ms); }

private:
    LinkClock m_links;
};

}

#endif
