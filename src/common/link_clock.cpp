#include "common/link_clock.h"

#include <QTimer>

#include <atomic>

namespace link_clock {

namespace {
std::atomic<Source *> g_source{nullptr};

qint64 steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}

qint64 now_ms()
{
    Source *s = g_source.load();
    return s ? s->now_ms() : steady_ms();
}

void set_source(Source *source)
{
    g_source = source;
}

Source *source()
{
    return g_source.load();
}

void sleep_for(qint64 ms)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    wait_for(cv, lock, ms, [] { return false; });
}

Timer::Timer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Timer::tick);
}

Timer::~Timer()
{
    disarm();
}

void Timer::setInterval(int ms)
{
    m_interval = ms < 0 ? 0 : ms;
    if (m_active)
        start();
}

void Timer::setPrecise(bool precise)
{
    m_timer->setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
}

bool Timer::isActive() const
{
    return m_active;
}

void Timer::start(int ms)
{
    m_interval = ms < 0 ? 0 : ms;
    start();
}

void Timer::start()
{
    disarm();
    m_active = true;
    arm(now_ms() + m_interval);
}

void Timer::stop()
{
    disarm();
    m_active = false;
    m_timer->stop();
}

void Timer::arm(qint64 due)
{
    m_due = due;
    m_source = source();
    if (!m_source) {
        const qint64 left = due - now_ms();
        m_timer->start(int(qBound<qint64>(0, left, std::numeric_limits<int>::max())));
        return;
    }
    // A test's clock: its source knows when this is due, and the real
    // timer only looks at the clock often enough to see its jumps.
    m_token = m_source->wait_begins(nullptr, due);
    const qint64 left = due - m_source->now_ms();
    m_timer->start(int(left <= 0 ? 0 : qBound<qint64>(0, m_source->real_wait_ms(left), std::numeric_limits<int>::max())));
}

void Timer::disarm()
{
    if (m_source && m_token)
        m_source->wait_ends(m_token);
    m_token = 0;
    m_source = nullptr;
}

void Timer::tick()
{
    if (!m_active)
        return;
    const qint64 now = now_ms();
    if (m_source != source() || now < m_due) {
        // Not yet (a real timer a little early, or the test's clock has
        // not got there), or the clock was replaced meanwhile.
        const qint64 due = m_due;
        disarm();
        arm(due);
        return;
    }
    disarm();
    if (m_single) {
        m_active = false;
    } else {
        // An overrun is not caught up: the next one an interval on.
        qint64 next = m_due + qMax(1, m_interval);
        if (next <= now)
            next = now + qMax(1, m_interval);
        arm(next);
    }
    emit timeout();
}

}
