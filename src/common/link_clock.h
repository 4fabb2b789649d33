#ifndef LINK_CLOCK_H
#define LINK_CLOCK_H

// The one clock of the links and of everything that waits on time with
// them (read slices, silences, retries, answer waits, the simulated
// instruments' delays): milliseconds that run with the machine's steady
// clock in the program. A test puts a source of its own in (set_source):
// faster than real time, or only moved by the test, so that it advances
// time instead of sitting through it. Every wait here wakes when that
// source's time jumps.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

class QTimer;

namespace link_clock {

constexpr qint64 never = std::numeric_limits<qint64>::max();

// Milliseconds of the clock, from an arbitrary start; never goes back.
qint64 now_ms();

// What a test puts in place of the steady clock. Thread-safe.
class Source
{
public:
    virtual ~Source() = default;
    virtual qint64 now_ms() = 0;
    // A wait on the clock begins (until `deadline`, `never`: for work
    // only) or ends, in the calling thread; the token pairs them.
    virtual quintptr wait_begins(std::condition_variable *cv, qint64 deadline) = 0;
    virtual void wait_ends(quintptr token) = 0;
    // The longest real wait before the clock is looked at again, with
    // `left` ms of the clock to go.
    virtual qint64 real_wait_ms(qint64 left) = 0;
};
// Null: the steady clock again. The source outlives every wait on it.
void set_source(Source *source);
Source *source();

// QElapsedTimer's calls, on the clock.
class Stopwatch
{
public:
    void start() { m_start = now_ms(); }
    qint64 restart()
    {
        const qint64 now = now_ms();
        const qint64 was = m_start == unset ? 0 : now - m_start;
        m_start = now;
        return was;
    }
    void invalidate() { m_start = unset; }
    bool isValid() const { return m_start != unset; }
    qint64 elapsed() const { return m_start == unset ? 0 : now_ms() - m_start; }
    bool hasExpired(qint64 ms) const { return m_start == unset || elapsed() > ms; }
    qint64 started_at() const { return m_start; }

private:
    static constexpr qint64 unset = std::numeric_limits<qint64>::min();
    qint64 m_start = unset;
};

namespace detail {
// One wait on a test's source: real waits in short steps while its time
// is looked at, so that a jump of it is seen.
struct Registration
{
    Registration(Source *s, std::condition_variable *cv, qint64 deadline) : s(s), token(s->wait_begins(cv, deadline)) {}
    ~Registration() { s->wait_ends(token); }
    Source *s;
    quintptr token;
};
}

// Waits on cv (lock held on its mutex) until pred() holds or the clock
// reaches `deadline` (`never`: no time limit); returns pred().
template <class Pred>
bool wait_until(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, qint64 deadline, Pred pred)
{
    Source *s = source();
    if (!s) {
        if (deadline == never) {
            cv.wait(lock, pred);
            return true;
        }
        const qint64 left = deadline - now_ms();
        return cv.wait_for(lock, std::chrono::milliseconds(left > 0 ? left : 0), pred);
    }
    detail::Registration r(s, &cv, deadline);
    while (!pred()) {
        const qint64 left = deadline == never ? never : deadline - s->now_ms();
        if (left <= 0)
            return pred();
        cv.wait_for(lock, std::chrono::milliseconds(s->real_wait_ms(left)));
    }
    return true;
}
template <class Pred>
bool wait_for(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, qint64 ms, Pred pred)
{
    return wait_until(cv, lock, ms <= 0 ? now_ms() : now_ms() + ms, pred);
}
// Sleeps ms of the clock.
void sleep_for(qint64 ms);

// A QTimer on the clock, in the thread it lives in: timeout() every
// interval (once when single-shot), counted on the clock.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setSingleShot(bool single) { m_single = single; }
    bool isSingleShot() const { return m_single; }
    // Whole intervals apart, never early (QTimer's Qt::PreciseTimer).
    void setPrecise(bool precise);
    bool isActive() const;

public slots:
    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

private:
    void tick();
    void arm(qint64 due);
    void disarm();

    QTimer *m_timer;
    int m_interval = 0;
    bool m_single = false;
    bool m_active = false;
    qint64 m_due = 0;
    quintptr m_token = 0;   // the test source's registration of m_due
    Source *m_source = nullptr;
};

}

#endif
