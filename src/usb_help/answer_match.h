#ifndef ANSWER_MATCH_H
#define ANSWER_MATCH_H

// What both HID links need to take an answer only for the request it
// answers: an instrument may answer late, send an answer twice, or leave a
// report queued across a reopen, and none of those may pass for the
// answer to a later request.

#include <QByteArray>

#include <hidapi.h>

#include <atomic>
#include <cstdint>

namespace answer_match {

// Reads and drops the reports already queued on dev, without waiting: they
// answer no request sent from now on. Only while no other thread reads dev.
// Returns how many were dropped.
int drain(hid_device *dev);

}

// Real-time requests written and not yet answered. Polls may overlap when
// the instrument answers later than the poll interval; each answer takes
// one, and an answer with none waiting (a repeat, or one to a request
// that another kind of request replaced) is no reading.
class PollsWaiting
{
public:
    // A poll went out.
    void sent();
    // Any other request went out, or the handle changed: the polls before
    // it are no longer waited for.
    void forget() { m_waiting = 0; }
    // A real-time answer came: true when a poll was waiting for it.
    bool take();
    bool any() const { return m_waiting > 0; }

private:
    // A few overlapping polls at most; more are an instrument that stopped
    // answering them, whose later answers are not owed to every one.
    static constexpr int max_waiting = 3;
    std::atomic<int> m_waiting{0};
};

// The reports of one answer that spans several, collected for the request
// now waiting. An instrument that sends the whole answer again starts with
// its first report again right after the padded last one; that repeat is
// dropped up to the next request.
class AnswerReports
{
public:
    // A new request went out.
    void begin();
    // A report of the answer: false when it belongs to a repeat.
    bool take(const uint8_t *report, int size);

private:
    QByteArray m_first;
    bool m_last_padded = false;
    bool m_repeating = false;
};

#endif
