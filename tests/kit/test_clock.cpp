#include "test_clock.h"

#include "common/app_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace testkit {

namespace {

std::atomic<LinkClock *> g_current{nullptr};

// Threads that have waited on the clock and are still running. Kept for
// the process: a thread may end after the clock it waited on.
struct Threads
{
    std::mutex mutex;
    std::set<std::thread::id> alive;
};
Threads &threads()
{
    static Threads *t = new Threads;
    return *t;
}
struct ThreadMark
{
    ThreadMark()
    {
        std::lock_guard<std::mutex> lock(threads().mutex);
        threads().alive.insert(std::this_thread::get_id());
    }
    ~ThreadMark()
    {
        std::lock_guard<std::mutex> lock(threads().mutex);
        threads().alive.erase(std::this_thread::get_id());
    }
};
void mark_this_thread()
{
    thread_local ThreadMark mark;
    (void)mark;
}

qint64 real_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The longest a wait sleeps in real time before looking at the clock.
constexpr qint64 look_again_ms = 5;

}

struct LinkClock::State
{
    std::mutex mutex;
    double scale = 1.0;          // real ms per clock ms
    double base_ms = 0;          // the clock at base_real
    qint64 base_real = 0;        // ns
    struct Wait
    {
        std::condition_variable *cv;   // null: a timer's time
        qint64 deadline;
        std::thread::id thread;
    };
    std::map<quintptr, Wait> waits;
    quintptr next_token = 1;
    std::atomic<quint64> epoch{0};   // bumped by every wait that begins or ends
    std::thread::id driver;          // the test's thread
    QTimer *jumper = nullptr;
    quint64 epoch_seen = ~quint64(0);

    qint64 now_locked() const
    {
        if (scale <= 0)
            return qint64(base_ms);
        return qint64(base_ms + double(real_ns() - base_real) / 1e6 / scale);
    }
    void rebase_locked()
    {
        const double now = double(now_locked());
        base_real = real_ns();
        base_ms = now;
    }
    void jump_locked(qint64 to)
    {
        const qint64 now = now_locked();
        if (to <= now)
            return;
        base_ms += double(to - now);
        ++epoch;
        for (auto &w : waits)
            if (w.second.cv)
                w.second.cv->notify_all();
    }
};

LinkClock::LinkClock(double scale) : m_state(new State)
{
    m_state->scale = scale;
    m_state->base_real = real_ns();
    // Well away from 0, as a steady clock is: "started at 0" is no special time.
    m_state->base_ms = 1e9;
    m_state->driver = std::this_thread::get_id();
    g_current = this;
    link_clock::set_source(this);
}

LinkClock::~LinkClock()
{
    link_clock::set_source(nullptr);
    g_current = nullptr;
    if (m_drives_pc)
        app_env::set_clock(nullptr);
    delete m_state->jumper;
    delete m_state;
}

LinkClock *LinkClock::current()
{
    return g_current.load();
}

void LinkClock::set_scale(double scale)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->rebase_locked();
    m_state->scale = scale;
    ++m_state->epoch;
    for (auto &w : m_state->waits)
        if (w.second.cv)
            w.second.cv->notify_all();
}

double LinkClock::scale() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->scale;
}

void LinkClock::advance(qint64 ms)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->jump_locked(m_state->now_locked() + ms);
}

void LinkClock::pass(qint64 ms)
{
    const qint64 end = now_ms() + ms;
    QElapsedTimer guard;
    guard.start();
    while (now_ms() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!jump_if_idle(end))
            QThread::usleep(200);
        // A thread that never waits again (stuck) must not hold the test.
        if (guard.hasExpired(60000)) {
            advance(end - now_ms());
            break;
        }
    }
}

void LinkClock::jump_when_idle(bool on)
{
    if (!on) {
        delete m_state->jumper;
        m_state->jumper = nullptr;
        return;
    }
    if (m_state->jumper)
        return;
    m_state->jumper = new QTimer;
    m_state->jumper->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_state->jumper, &QTimer::timeout, [this] { jump_if_idle(); });
    m_state->jumper->start(1);
}

bool LinkClock::jump_if_idle(qint64 limit)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const quint64 epoch = m_state->epoch;
    // Something began or ended waiting since the last look: its thread may
    // have posted work to this one, which is handled before the next look.
    if (epoch != m_state->epoch_seen) {
        m_state->epoch_seen = epoch;
        return false;
    }
    const qint64 now = m_state->now_locked();
    qint64 next = limit;
    std::set<std::thread::id> waiting;
    for (const auto &w : m_state->waits) {
        if (w.second.deadline <= now)
            return false;   // due: its thread has not run yet
        next = qMin(next, w.second.deadline);
        if (w.second.cv)
            waiting.insert(w.second.thread);
    }
    if (next == link_clock::never || next <= now)
        return false;
    {
        std::lock_guard<std::mutex> t(threads().mutex);
        for (const std::thread::id &id : threads().alive)
            if (id != m_state->driver && !waiting.count(id))
                return false;   // busy
    }
    m_state->jump_locked(next);
    m_state->epoch_seen = m_state->epoch;
    return true;
}

void LinkClock::drive_pc_clock(const QDateTime &base)
{
    const qint64 start = now_ms();
    m_drives_pc = true;
    app_env::set_clock([base, start] { return base.addMSecs(link_clock::now_ms() - start); });
}

qint64 LinkClock::now_ms()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->now_locked();
}

quintptr LinkClock::wait_begins(std::condition_variable *cv, qint64 deadline)
{
    if (cv)
        mark_this_thread();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const quintptr token = m_state->next_token++;
    m_state->waits[token] = State::Wait{cv, deadline, std::this_thread::get_id()};
    ++m_state->epoch;
    return token;
}

void LinkClock::wait_ends(quintptr token)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->waits.erase(token);
    ++m_state->epoch;
}

qint64 LinkClock::real_wait_ms(qint64 left)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->scale <= 0 || left == link_clock::never)
        return look_again_ms;
    const double real = double(left) * m_state->scale;
    return qBound<qint64>(1, qint64(real + 0.999), look_again_ms);
}

}
