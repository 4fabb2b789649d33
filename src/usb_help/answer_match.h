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
// next poll (an answer sent twice) answer nothing. A poll asked for while
// one is in flight is held and goes out once that one is answered, or,
// where readings take their poll's second, is not sent at all (the next
// one comes a period later). But a poll never holds the next one past the
// window's period: one asked for once the poll in flight has waited
// due_ms (a whole poll period, where an answer takes milliseconds) gives
// that one up, its reading lost (the window says so), and goes out. So do
// a poll whose answer went to a handle that died or was replaced (a handle
// never sees what came before it opened) and one unanswered for
// lost_after_ms while no other is asked for. No answer for give_up_ms
// since the first poll left unanswered makes the instrument silent (the
// window shows it) until an answer comes. Not thread-safe: the link calls
// it under its own lock.
class PollsWaiting
{
public:
    // A poll period of the window's: a poll unanswered this long holds the
    // next one no longer.
    static constexpr int due_ms = 1000;
    // No answer this long since a poll went unanswered: the instrument is silent.
    static constexpr int give_up_ms = 5000;
    // A poll unanswered this long, with no other asked for, is given up.
    static constexpr int lost_after_ms = 30000;

    explicit PollsWaiting(bool hold) : m_hold(hold) {}

    enum Ask {
        NotNow,      // held, or not sent: the one in flight is not due yet
        Send,        // write it now (sent(), then written() or unsent())
        SendLosing,  // the one in flight is given up, its reading lost: tell
                     // it, and write this one now
    };
    // A poll is asked for.
    Ask ask();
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
    // The handle a poll's answer would come to died or was replaced: true
    // when one was in flight (its reading is lost: tell it). The instrument
    // stays silent until an answer comes.
    bool forget_in_flight();
    // The poll in flight has waited due_ms (a request held behind it may go).
    bool overdue() const { return m_in_flight && m_clock.hasExpired(due_ms); }
    bool in_flight() const { return m_in_flight; }

private:
    const bool m_hold;
    bool m_in_flight = false;
    bool m_held = false;
    bool m_silent = false;
    quint32 m_second = 0;
    link_clock::Stopwatch m_clock;      // since the poll in flight went out
    link_clock::Stopwatch m_unanswered; // since the first poll after the last answer
};

#endif
