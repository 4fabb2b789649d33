#ifndef ANSWER_MATCH_H
#define ANSWER_MATCH_H

// What both HID links need to take an answer only for the request it
// answers: an instrument may answer late, send an answer twice, or leave a
// report queued from before a request, and none of those may pass for the
// answer to a later request, nor may a late answer be thrown away.

#include "common/link_clock.h"

#include <QByteArray>

#include <hidapi.h>

#include <atomic>
#include <cstdint>

namespace answer_match {

// Reads and drops the reports already queued on dev, without waiting: they
// answer no request sent from now on. Only while no other thread reads dev
// and nothing is owed an answer. Returns how many were dropped.
int drain(hid_device *dev);

}

// Real-time requests. Answers carry no sequence, but an instrument answers
// in order, so only one poll is in flight at a time: its answer is the one
// real-time answer that comes next, however late, and any more before the
// next poll (an answer sent twice) answer nothing. A poll unanswered for
// give_up_ms makes the instrument silent (the window shows it) but stays
// owed; only one unanswered for lost_after_ms is given up, its reading lost
// (the window says so), so that polling goes on. A poll asked for meanwhile
// is held and goes out once the one in flight is answered or lost, or,
// where readings take their poll's second, is not sent at all (the next
// one comes a second later). Not thread-safe: the link calls it under its
// own lock.
class PollsWaiting
{
public:
    // How long a poll waits for its answer before the instrument counts as silent.
    static constexpr int give_up_ms = 5000;
    // How long before its reading counts as lost and the next poll may go.
    static constexpr int lost_after_ms = 30000;

    explicit PollsWaiting(bool hold) : m_hold(hold) {}

    // A poll is asked for: true when it is to be written now (then call
    // sent(), then written() or unsent()); false when it is held or not
    // sent.
    bool ask();
    // The poll goes out at `second` (counted before the write: a prompt
    // answer may be read before it returns).
    void sent(quint32 second);
    // The write returned: the wait for the answer counts from here, so a
    // write held up (a loaded machine) never eats into it.
    void written();
    void unsent() { m_in_flight = false; }
    // A real-time answer came: true when a poll was in flight for it; the
    // second it went out in is put in *second.
    bool take(quint32 *second = nullptr);
    // After a read that worked and brought nothing (silence). Failing
    // reads don't count: an answer may wait behind them.
    enum Late { NotLate, Silent, Lost };
    // Silent once when a poll has waited give_up_ms (it stays owed), until
    // an answer comes; Lost when the poll in flight has waited
    // lost_after_ms (it is dropped; the instrument stays silent).
    Late check_late();
    // No answer since a poll waited give_up_ms.
    bool silent() const { return m_silent; }
    // True once when a held poll may go out now (after take or loss).
    bool release_held();
    // Drops the held poll (a request of another kind came).
    void drop_held() { m_held = false; }
    // The instrument was reset (unplugged): nothing before is owed.
    void forget();
    bool in_flight() const { return m_in_flight; }

private:
    const bool m_hold;
    bool m_in_flight = false;
    bool m_held = false;
    bool m_silent = false;
    quint32 m_second = 0;
    link_clock::Stopwatch m_clock;   // since the poll in flight went out
};

#endif
