/*
 * Simulates an instrument that speaks the AA 55 / 55 AA command-frame protocol over 64-byte HID
 * reports. on_write strips the report id and checks the length byte and sum, then records each
 * well-formed frame. For command 1 it returns one real-time answer from the realtime function. For
 * command 2 it builds every stored frame, passes each through the optional hook, groups the frames
 * per report and slices each group into 64-byte reports. The setters, the queries and on_write all
 * share one mutex, so tests may reconfigure the instrument while a host thread writes.
 */
#include "general_instrument.h"

#include <algorithm>

namespace hidsim {

namespace {
constexpr size_t report_size = 64;
}

// Wraps modulo 256: for AA 55 01 03 the running sum is 0x103, so the result is 0x03.
uint8_t frame_sum(const Bytes &bytes)
{
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = uint8_t(sum + b);
    return sum;
}

Bytes answer_frame(uint8_t cmd, const Words &words)
{
    // L counts the bytes from cmd through the sum, so the whole frame is L + 2 bytes. For example,
    // two words give L = 7 and a 9-byte frame; the uint8_t cast wraps past 126 words.
    Bytes f = {0x55, 0xAA, cmd, uint8_t(3 + 2 * words.size())};
    for (uint16_t w : words) {
        f.push_back(uint8_t(w & 0xFF));
        f.push_back(uint8_t(w >> 8));
    }
    f.push_back(frame_sum(f));
    return f;
}

Bytes command_frame(uint8_t cmd, const Bytes &data)
{
    // Same length rule as answer_frame, with raw data bytes instead of words.
    Bytes f = {0xAA, 0x55, cmd, uint8_t(3 + data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(frame_sum(f));
    return f;
}

GeneralInstrument::GeneralInstrument(RealtimeFn realtime, StoredFn stored, int stored_frames)
    : m_realtime(std::move(realtime)), m_stored(std::move(stored)), m_stored_frames(stored_frames)
{
}

void GeneralInstrument::set_stored_frames(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored_frames = n;
}

void GeneralInstrument::set_frames_per_report(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames_per_report = n;
}

void GeneralInstrument::set_stored_fault(std::function<void(int, Bytes &)> fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored_fault = std::move(fault);
}

void GeneralInstrument::set_answers_realtime(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers_realtime = on;
}

std::vector<Bytes> GeneralInstrument::on_write(const Bytes &report)
{
    // Report id, AA 55 cmd L ... sum, then padding.
    if (report.size() < 6 || report[0] != 0 || report[1] != 0xAA || report[2] != 0x55)
        return {};
    // report[0] is the report id and report[1..2] the header, so report[3] is cmd and report[4] is
    // L. The frame fills report[1..L+2], so the report must hold L + 3 bytes. An L below 3 cannot
    // hold cmd, L and sum.
    const size_t len = report[4];
    if (len < 3 || report.size() < len + 3)
        return {};
    Bytes frame(report.begin() + 1, report.begin() + 1 + len + 2);
    // The sum covers every frame byte but the last; it includes both header bytes.
    if (frame_sum(Bytes(frame.begin(), frame.end() - 1)) != frame.back())
        return {};   // a real instrument ignores a frame that fails its sum

    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(frame);
    const uint8_t cmd = frame[2];
    std::vector<Bytes> out;
    // The counter advances only when an answer is given, so n runs 0, 1, 2 over the answered
    // command-1 frames.
    if (cmd == 1 && m_answers_realtime && m_realtime) {
        out.push_back(answer_frame(1, m_realtime(m_rt_count++)));
    } else if (cmd == 2 && m_stored) {
        // Frames grouped per report; a group longer than a report runs on
        // into the next one.
        std::vector<Bytes> groups(1);
        // Starts with one empty group. With zero or negative stored frames no report comes out,
        // and m_last_upload is reset to empty.
        int in_group = 0;
        for (int i = 0; i < m_stored_frames; ++i) {
            // A frames-per-report value of 0 never opens a new group, so all frames form one
            // stream. With 5 frames and the default 2, the groups hold 2, 2 and 1 frames.
            if (m_frames_per_report > 0 && in_group == m_frames_per_report) {
                groups.emplace_back();
                in_group = 0;
            }
            Bytes f = answer_frame(2, m_stored(i));
            // The hook may resize or empty the frame; an emptied frame adds no bytes, and a group
            // left empty yields no report.
            if (m_stored_fault)
                m_stored_fault(i, f);
            groups.back().insert(groups.back().end(), f.begin(), f.end());
            ++in_group;
        }
        // Each group is cut every 64 bytes, with the last piece shorter. For example, a 130-byte
        // group gives reports of 64, 64 and 2 bytes, which hid_write later pads with zeros.
        for (const Bytes &g : groups)
            for (size_t at = 0; at < g.size(); at += report_size)
                out.emplace_back(g.begin() + at, g.begin() + std::min(g.size(), at + report_size));
        m_last_upload = out;
    }
    return out;
}

std::vector<Bytes> GeneralInstrument::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<Bytes> GeneralInstrument::received(uint8_t cmd) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Bytes> out;
    for (const Bytes &f : m_received)
        if (f[2] == cmd)
            out.push_back(f);
    return out;
}

int GeneralInstrument::realtime_answers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rt_count;
}

std::vector<Bytes> GeneralInstrument::last_upload() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last_upload;
}

GeneralModelRegistration::GeneralModelRegistration(const std::string &model, const std::wstring &product,
                                                   const std::string &path,
                                                   GeneralInstrument::RealtimeFn realtime,
                                                   GeneralInstrument::StoredFn stored, int stored_frames)
{
    DeviceSpec spec;
    spec.path = path;
    spec.product = product;
    // The lambda holds copies of both functions and the count, so each make_model call builds an
    // independent instrument with its own counters and records.
    ModelRegistration(model, spec, [realtime, stored, stored_frames] {
        return std::make_shared<GeneralInstrument>(realtime, stored, stored_frames);
    });
}

}
