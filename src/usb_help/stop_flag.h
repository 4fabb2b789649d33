#ifndef STOP_FLAG_H
#define STOP_FLAG_H

#include "common/link_clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// A stop request that a thread sleeping in wait() or wait_work() wakes up
// for at once; wait_work() also wakes for work announced with wake().
class StopFlag
{
public:
    void set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_flag = true;
        }
        m_cv.notify_all();
    }
    bool is_set() const { return m_flag.load(); }
    explicit operator bool() const { return is_set(); }
    // Sleeps up to ms of the links' clock, returning early once set; true when set.
    bool wait(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return link_clock::wait_for(m_cv, lock, ms, [this] { return m_flag.load(); });
    }
    // Something changed that the waiting thread has to look at.
    void wake()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_work;
        }
        m_cv.notify_all();
    }
    // Taken before looking for work: a wake() after it ends wait_work(seen).
    unsigned long work_seen() const { return m_work.load(); }
    // Sleeps until woken after `seen` was taken, or set, however long that is.
    void wait_work(unsigned long seen)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        link_clock::wait_until(m_cv, lock, link_clock::never,
                               [this, seen] { return m_flag.load() || m_work.load() != seen; });
    }
    // Runs f unless set, in one step with set(): what f starts, a set()
    // made later finds started.
    template <class F>
    bool unless_set(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_flag)
            return false;
        f();
        return true;
    }

private:
    std::atomic<bool> m_flag{false};
    std::atomic<unsigned long> m_work{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

#endif
