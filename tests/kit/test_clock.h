#ifndef TEST_CLOCK_H
#define TEST_CLOCK_H

// The clocks a suite runs on: the HID links' waits and periods (the silence
// that ends an upload, the recognition's searches, the retries) scaled down
// so that a suite need not sit through the program's seconds, and the
// process's local time zone pinned so that times on screen and in files do
// not depend on the machine.
#include "usb_help/answer_match.h"

#include <QByteArray>

#include <ctime>

namespace testkit {

// The HID links run their waits and periods at `scale` of the program's
// while it lives, and at `after` from then on.
struct LinkTimeScale
{
    LinkTimeScale(double scale, double after) : m_after(after) { answer_match::set_time_scale(scale); }
    ~LinkTimeScale() { answer_match::set_time_scale(m_after); }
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
// the links at `scale` of the program's pace (1.0: the program's own), and
// local time in `zone`, a TZ value (null: the machine's zone).
class TestClock
{
public:
    explicit TestClock(double scale, const char *zone = nullptr) : m_scale(scale, 1.0)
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

private:
    LinkTimeScale m_scale;
};

}

#endif
