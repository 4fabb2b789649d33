/*
 * Runs the hot-plug pass on a thread of its own. start() launches run() once under m_mutex. run()
 * sleeps on m_wake until the next deadline or until stop() sets m_stopped. stop() moves the thread
 * out under the lock before notifying and joining it, so the join never happens while m_mutex is
 * held.
 */
#include "usb_help/plug_loop.h"

#include "common/link_clock.h"

#include <pthread.h>

#include <chrono>

PlugLoop::PlugLoop(int interval_ms, std::function<void()> pass)
    : m_interval_ms(interval_ms), m_pass(std::move(pass))
{
}

PlugLoop::~PlugLoop()
{
    stop();
}

void PlugLoop::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_stopped keeps a stopped loop from starting again, and joinable() keeps a second start()
    // from replacing a running thread.
    if (m_stopped || m_thread.joinable())
        return;
    m_thread = std::thread([this] { run(); });
}

void PlugLoop::stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        // The thread is taken under the lock, so a second stop() finds nothing to join; it is
        // joined after the lock is released because run() needs m_mutex to see m_stopped.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool PlugLoop::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void PlugLoop::run()
{
    pthread_setname_np(pthread_self(), "hid hot-plug");
    const qint64 interval = m_interval_ms;
    qint64 next = link_clock::now_ms() + interval;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (link_clock::wait_until(m_wake, lock, next, [this] { return m_stopped; }))
                return;
        }
        m_pass();
        // Passes stay an interval apart; one that overran is not caught up.
        next += interval;
        const qint64 now = link_clock::now_ms();
        // Example with a 1000 ms interval: the deadline was 5000 and a pass ends at 7300, so next
        // becomes 6000, which is already behind; the next pass then waits until 8300 instead of
        // running at once.
        if (next < now)
            next = now + interval;
    }
}
