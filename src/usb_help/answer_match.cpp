#include "usb_help/answer_match.h"

#include <QDebug>

#include <cmath>

namespace answer_match {

int drain(hid_device *dev)
{
    if (!dev)
        return 0;
    unsigned char buf[64];
    int dropped = 0;
    // Bounded: a device that never stops sending must not hold the caller.
    while (dropped < 256 && hid_read_timeout(dev, buf, sizeof buf, 0) > 0)
        ++dropped;
    if (dropped)
        qDebug() << "hid: dropped" << dropped << "report(s) queued while nothing was asked";
    return dropped;
}

}

PollsWaiting::Ask PollsWaiting::ask()
{
    if (!m_in_flight)
        return Send;
    if (m_clock.hasExpired(due_ms)) {
        // Late by a whole period: lost, or so late that holding polls for it
        // would stall them. Its answer, if it still comes, is the next poll's.
        qDebug() << "hid: a poll unanswered for" << m_clock.elapsed() << "ms is given up, its reading lost";
        m_in_flight = false;
        m_held = false;
        return SendLosing;
    }
    // Not sent is not lost: no reading was asked for.
    if (m_hold)
        m_held = true;
    return NotNow;
}

void PollsWaiting::sent(quint32 second)
{
    m_in_flight = true;
    m_second = second;
    m_clock.start();
    if (!m_unanswered.isValid())
        m_unanswered.start();
}

void PollsWaiting::written()
{
    if (m_in_flight)
        m_clock.restart();
}

bool PollsWaiting::take(quint32 *second)
{
    if (!m_in_flight)
        return false;
    if (m_silent)
        qDebug() << "hid: a poll is answered after" << m_clock.elapsed() << "ms";
    m_in_flight = false;
    m_silent = false;
    m_unanswered.invalidate();
    if (second)
        *second = m_second;
    return true;
}

PollsWaiting::Late PollsWaiting::check_late()
{
    if (!m_in_flight)
        return NotLate;
    if (m_clock.hasExpired(lost_after_ms)) {
        qDebug() << "hid: a poll unanswered for" << m_clock.elapsed() << "ms is given up, its reading lost";
        // Still silent: that ends with an answer.
        m_in_flight = false;
        return Lost;
    }
    if (!m_silent && m_unanswered.hasExpired(give_up_ms)) {
        qDebug() << "hid: no answer for" << m_unanswered.elapsed() << "ms: the instrument is silent";
        m_silent = true;
        return Silent;
    }
    return NotLate;
}

bool PollsWaiting::release_held()
{
    if (m_in_flight || !m_held)
        return false;
    m_held = false;
    return true;
}

void PollsWaiting::forget()
{
    m_in_flight = false;
    m_held = false;
    m_silent = false;
    m_unanswered.invalidate();
}

bool PollsWaiting::forget_in_flight()
{
    if (!m_in_flight)
        return false;
    // Logged with the spell of failures that dropped the handle.
    m_in_flight = false;
    return true;
}
