#include "usb_help/answer_match.h"

#include <QDebug>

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
        qDebug() << "hid: dropped" << dropped << "report(s) left queued";
    return dropped;
}

}

void PollsWaiting::sent()
{
    int n = m_waiting.load();
    while (!m_waiting.compare_exchange_weak(n, n < max_waiting ? n + 1 : n)) {
    }
}

bool PollsWaiting::take()
{
    int n = m_waiting.load();
    while (n > 0 && !m_waiting.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

void AnswerReports::begin()
{
    m_first.clear();
    m_last_padded = false;
    m_repeating = false;
}

bool AnswerReports::take(const uint8_t *report, int size)
{
    if (m_repeating)
        return false;
    const QByteArray r(reinterpret_cast<const char *>(report), size);
    if (m_first.isEmpty()) {
        m_first = r;
    } else if (m_last_padded && r == m_first) {
        qDebug() << "hid: an answer sent again is dropped";
        m_repeating = true;
        return false;
    }
    m_last_padded = size > 0 && report[size - 1] == 0;
    return true;
}
