// hidapi's C functions over a table of virtual devices.
#include "hidsim.h"

#include "common/link_clock.h"

#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// The opaque handle hidapi hands out. It is only ever marked closed or stale, never freed, so
// pointers a caller keeps stay valid.
struct hid_device_
{
    std::string path;
    // alive() compares this with the device's epoch; any unplug, blip or replug since the open
    // makes them differ.
    unsigned long epoch = 0;   // the device's plug epoch when opened
    bool closed = false;
    bool stale = false;        // from before the last reset()
    // Raised and lowered by the Reading guard in hid_read_timeout; hid_close records misuse while
    // it is above zero.
    int readers = 0;           // threads inside hid_read_timeout on it
    // The first report it can read: as with hidraw, a handle gets only the
    // reports that arrive while it is open.
    unsigned long since = 0;
    std::wstring error = L"Success";
};

namespace hidsim {
namespace {

constexpr size_t report_size = 64;

// One virtual device per path. The entry survives unplug, so counters and records stay queryable
// until reset().
struct Device
{
    DeviceSpec spec;
    std::shared_ptr<Instrument> instrument;
    bool present = true;
    unsigned long epoch = 1;   // bumped by every unplug: old handles go dead
    bool open_fails = false;
    bool read_fails = false;
    // Each read while this is above zero fails and lowers it by one.
    int fail_reads_left = 0;
    bool write_fails = false;
    // Reports readable now, each with the write it answers (-1: none).
    struct Queued
    {
        Bytes report;
        // An index into writes, so tests can match each report to the write that caused it.
        int write_no;
        // Compared with a handle's since, so reads skip reports queued before that handle opened.
        unsigned long seq = 0;   // arrival order
    };
    std::deque<Queued> input;
    unsigned long arrivals = 0;
    bool keep_across_open = false;   // blip_leaving: the next open reads what is queued
    // Every report entering the input queue takes the next arrival number here.
    void queue(Bytes report, int write_no) { input.push_back({std::move(report), write_no, arrivals++}); }
    // Answers held back until their time (delay_answers), with the plug
    // epoch they were given in.
    struct Later
    {
        qint64 due;   // on the links' clock
        unsigned long epoch;
        Bytes report;
        int write_no;
    };
    std::deque<Later> later;
    // answer_delay_ms holds the answers of the next delayed_writes_left writes, unless delay_fn is
    // set.
    int answer_delay_ms = 0, delayed_writes_left = 0;
    // Maps a write number to a delay in ms and takes precedence over answer_delay_ms.
    std::function<int(int)> delay_fn;
    int unplug_after = -1;     // reads left before the device goes (-1: never)
    bool answers_twice = false;
    int write_delay_ms = 0;
    // Included in unread(), so a test waiting for silence also sees answers still being produced.
    int writes_under_way = 0;   // called, their answers not yet given
    // The raw reports of every accepted write, including the report id byte.
    std::vector<Bytes> writes;
    // sent records every answer as produced (padded), and taken records every report actually
    // read.
    std::vector<SentReport> sent;
    std::vector<SentReport> taken;
    // handles counts handles currently open; the other three only ever rise until reset().
    int opens = 0, closes = 0, handles = 0, reads = 0;
};

// Global simulator state: one mutex guards every device, handle and counter, and changed wakes
// blocked readers and wait_for_writes.
struct State
{
    std::mutex mutex;
    std::condition_variable changed;
    // Waiters snapshot this value and sleep until it moves, so every notify() wakes them even when
    // their own condition has not changed.
    unsigned long changes = 0;   // bumped with every notify()
    void notify()
    {
        ++changes;
        changed.notify_all();
    }
    std::vector<Device> devices;   // in plug order: the enumeration order
    std::vector<std::unique_ptr<hid_device_>> all_handles;
    bool init_fails = false;
    int inits = 0, exits = 0, enumerates = 0;
    int enumerate_delay_ms = 0;
    // Raised by calls that drop the lock midway, such as a delayed enumerate, a read or an
    // instrument answer; hid_exit reports misuse while it is nonzero.
    int calls_in_progress = 0;   // calls that let go of the lock meanwhile
    std::vector<std::string> misuse;
    std::wstring global_error = L"Success";
    bool preload_done = false;
};

State &state()
{
    // Allocated once and never destroyed, so detached threads can still reach it during shutdown.
    static State *s = new State;   // never destroyed: threads may outlive statics
    return *s;
}

// Linear search; plug() reuses an existing entry, so a path appears only once.
Device *find(State &s, const std::string &path)
{
    for (Device &d : s.devices)
        if (d.spec.path == path)
            return &d;
    return nullptr;
}

// Moves held-back answers whose time has come to the input queue; those of
// an earlier plug epoch are dropped.
void release_due(Device &d)
{
    // Only the front is tested, so an entry waits behind any earlier-pushed entry that is not yet
    // due, even if its own time has come.
    const qint64 now = link_clock::now_ms();
    while (!d.later.empty() && d.later.front().due <= now) {
        // An answer given before an unplug or replug is discarded rather than delivered to the new
        // connection.
        if (d.present && d.later.front().epoch == d.epoch) {
            d.queue(std::move(d.later.front().report), d.later.front().write_no);
        }
        d.later.pop_front();
    }
}

Bytes padded(Bytes r)
{
    // Short reports are zero-padded to 64 bytes; longer ones are kept unchanged.
    r.resize(std::max(r.size(), report_size), 0);
    return r;
}

struct Registry
{
    // Maps a model name to its spec and factory. The map is ordered, so models() and the
    // unknown-model message list names alphabetically.
    std::map<std::string, std::pair<DeviceSpec, std::function<std::shared_ptr<Instrument>()>>> models;
    std::mutex mutex;
};

Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

// A handle still usable: open, its device present and not replugged since.
Device *alive(State &s, hid_device *h)
{
    // Stale handles are rejected before the path lookup, because reset() may have removed their
    // device.
    if (!h || h->closed || h->stale)
        return nullptr;
    Device *d = find(s, h->path);
    if (!d || !d->present || d->epoch != h->epoch)
        return nullptr;
    return d;
}

#ifdef HIDSIM_PRELOAD
// Preloaded into the program: plug in the model named in SENSAVO_SIM.
void preload_device(State &s)
{
    // Runs at most once per process, from whichever of hid_init, hid_enumerate or hid_open_path
    // comes first; callers already hold the State lock.
    if (s.preload_done)
        return;
    s.preload_done = true;
    const char *env = std::getenv("SENSAVO_SIM");
    if (!env || !*env)
        return;
    std::string model = env;
    // Upper-cased, so "kq285" selects a model registered as "KQ285"; a name registered with
    // lowercase letters cannot be selected this way.
    std::transform(model.begin(), model.end(), model.begin(), ::toupper);
    std::shared_ptr<Instrument> inst;
    DeviceSpec spec;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.models.find(model);
        if (it == r.models.end()) {
            std::string known;
            for (auto &m : r.models)
                known += " " + m.first;
            std::fprintf(stderr, "hidsim: no simulated model \"%s\"; known:%s\n", env, known.c_str());
            return;
        }
        spec = it->second.first;
        // The factory runs under the registry lock, nested inside the State lock the caller holds.
        inst = it->second.second();
    }
    Device d;
    d.spec = spec;
    d.instrument = inst;
    s.devices.push_back(std::move(d));
    std::fprintf(stderr, "hidsim: simulated %s plugged in at %s\n", model.c_str(), spec.path.c_str());
}
#endif

} // namespace

// Replugging an existing path swaps in the new instrument and bumps the epoch, so earlier handles
// die; its counters and records are kept.
void plug(const DeviceSpec &spec, std::shared_ptr<Instrument> instrument)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *old = find(s, spec.path)) {
        old->spec = spec;
        old->instrument = std::move(instrument);
        old->present = true;
        ++old->epoch;
        // Held-back answers are left in later, but release_due drops them because their epoch no
        // longer matches.
        old->input.clear();
    } else {
        Device fresh;
        fresh.spec = spec;
        fresh.instrument = std::move(instrument);
        s.devices.push_back(std::move(fresh));
    }
    s.notify();
}

// An unknown path changes nothing but still notifies.
void unplug(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        d->present = false;
        ++d->epoch;
        d->input.clear();
    }
    s.notify();
}

// Keeps the same instrument and records. The epoch is bumped only if the device was absent, so
// replug on a present device leaves open handles alive.
void replug(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        if (!d->present) {
            d->present = true;
            ++d->epoch;
        }
    }
    s.notify();
}

// The device stays present, but every open handle dies and queued input is dropped, as if the
// cable blinked.
void blip(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        if (d->present) {
            ++d->epoch;
            d->input.clear();
        }
    }
    s.notify();
}

// Drops all devices with their counters and instruments but keeps the model registry, so
// make_model still works afterwards.
void reset()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.devices.clear();
    s.init_fails = false;
    s.inits = s.exits = s.enumerates = 0;
    s.enumerate_delay_ms = 0;
    s.misuse.clear();
    s.global_error = L"Success";
    // Handles stay allocated (a caller may still hold one) but are dead.
    for (auto &h : s.all_handles)
        h->stale = true;
    s.notify();
}

void set_open_fails(const std::string &path, bool fails)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->open_fails = fails;
}

// Closed but not stale handles are included, though their reader counts return to zero once their
// reads end.
int readers(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const auto &h : s.all_handles)
        if (!h->stale && h->path == path)
            n += h->readers;
    return n;
}

void set_read_fails(const std::string &path, bool fails)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->read_fails = fails;
    s.notify();
}

// Replaces any remaining count rather than adding to it.
void fail_next_reads(const std::string &path, int n)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->fail_reads_left = n;
    s.notify();
}

void set_write_fails(const std::string &path, bool fails)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->write_fails = fails;
}

void set_init_fails(bool fails)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.init_fails = fails;
}

// For example, delay_answers(p, 200, 2) holds the answers to the next two writes for 200 ms, and
// the third write is answered at once.
void delay_answers(const std::string &path, int ms, int writes)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        d->answer_delay_ms = ms;
        d->delayed_writes_left = writes;
    }
}

void set_answers_twice(const std::string &path, bool twice)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->answers_twice = twice;
}

void set_write_delay(const std::string &path, int ms)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->write_delay_ms = ms;
}

// The report is queued after the epoch bump, and keep_across_open makes the next open start at the
// oldest queued report instead of at the next arrival.
void blip_leaving(const std::string &path, const Bytes &report)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        if (d->present) {
            ++d->epoch;
            d->queue(padded(report), -1);
            d->keep_across_open = true;
        }
    }
    s.notify();
}

// A value above zero holds that write's answers; 0 or less queues them at once.
void set_answer_delays(const std::string &path, std::function<int(int)> delay_ms)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->delay_fn = std::move(delay_ms);
}

// Counts successful reads only; n of 0 or less never triggers.
void unplug_after_reads(const std::string &path, int n)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->unplug_after = n;
}

std::vector<SentReport> sent(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Device *d = find(s, path);
    return d ? d->sent : std::vector<SentReport>();
}

// An unsolicited report with write number -1; it is dropped while the device is absent.
void push_report(const std::string &path, const Bytes &report)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path)) {
        if (d->present)
            d->queue(padded(report), -1);
    }
    s.notify();
}

std::vector<SentReport> taken(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Device *d = find(s, path);
    return d ? d->taken : std::vector<SentReport>();
}

std::vector<Bytes> writes(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Device *d = find(s, path);
    return d ? d->writes : std::vector<Bytes>();
}

void clear_writes(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Device *d = find(s, path))
        d->writes.clear();
}

// Uses the real steady clock, not link_clock, and returns false on timeout; hid_write notifies
// after recording each write.
bool wait_for_writes(const std::string &path, size_t n, int timeout_ms)
{
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        Device *d = find(s, path);
        return d && d->writes.size() >= n;
    });
}

// Each counter reads 0 for an unknown path.
#define HIDSIM_COUNTER(name, field)                        \
    int name(const std::string &path)                      \
    {                                                      \
        State &s = state();                                \
        std::lock_guard<std::mutex> lock(s.mutex);         \
        Device *d = find(s, path);                         \
        return d ? d->field : 0;                           \
    }
HIDSIM_COUNTER(open_count, opens)
HIDSIM_COUNTER(close_count, closes)
HIDSIM_COUNTER(open_handles, handles)
HIDSIM_COUNTER(read_count, reads)
#undef HIDSIM_COUNTER

int unread(const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Device *d = find(s, path);
    if (!d || !d->present)
        return -1;
    // The count includes reports a read would discard as older than its handle, writes still being
    // answered, and held answers of the current epoch only. It is -1 when the device is absent or
    // unknown.
    int n = int(d->input.size()) + d->writes_under_way;
    for (const Device::Later &l : d->later)
        n += l.epoch == d->epoch;
    return n;
}

int init_count()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.inits;
}

int exit_count()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.exits;
}

int enumerate_count()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.enumerates;
}

void set_enumerate_delay(int ms)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.enumerate_delay_ms = ms;
}

std::vector<std::string> misuse()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.misuse;
}

// Matches the name exactly, with no upper-casing, and builds a fresh instrument on each call;
// unknown names give nullptr.
std::shared_ptr<Instrument> make_model(const std::string &model)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.models.find(model);
    return it == r.models.end() ? nullptr : it->second.second();
}

DeviceSpec model_device(const std::string &model)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.models.find(model);
    return it == r.models.end() ? DeviceSpec() : it->second.first;
}

std::vector<std::string> models()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> out;
    for (auto &m : r.models)
        out.push_back(m.first);
    return out;
}

// Registering the same name again replaces the earlier entry. The registry is created on first
// use, so static registrations in any file find it.
ModelRegistration::ModelRegistration(const std::string &model, const DeviceSpec &spec,
                                     std::function<std::shared_ptr<Instrument>()> factory)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.models[model] = {spec, std::move(factory)};
}

} // namespace hidsim

// ---- hidapi

using namespace hidsim;

namespace {
// Uses malloc so that hid_free_enumeration can release the copy with free.
char *dup_str(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

wchar_t *dup_wstr(const std::wstring &s)
{
    wchar_t *p = static_cast<wchar_t *>(std::malloc((s.size() + 1) * sizeof(wchar_t)));
    std::wmemcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Truncates to maxlen - 1 characters and always terminates; it still returns 0 when truncated.
int copy_wstr(const std::wstring &s, wchar_t *out, size_t maxlen)
{
    if (!out || maxlen == 0)
        return -1;
    size_t n = std::min(s.size(), maxlen - 1);
    std::wmemcpy(out, s.c_str(), n);
    out[n] = 0;
    return 0;
}
}

extern "C" {

// Counts failing calls too, and plugs in the preloaded model before the failure is reported.
int hid_init(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.inits;
#ifdef HIDSIM_PRELOAD
    preload_device(s);
#endif
    return s.init_fails ? -1 : 0;
}

// Leaves all devices and handles in place; it only counts the call and records misuse.
int hid_exit(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.exits;
    if (s.calls_in_progress > 0)
        s.misuse.push_back("hid_exit while another call is in progress");
    return 0;
}

struct hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
#ifdef HIDSIM_PRELOAD
    preload_device(s);
#endif
    ++s.enumerates;
    // The lock is released while sleeping so other calls proceed. The device list is read after
    // relocking, so plugs and unplugs during the delay show in the result.
    if (s.enumerate_delay_ms > 0) {
        const int ms = s.enumerate_delay_ms;
        ++s.calls_in_progress;
        lock.unlock();
        link_clock::sleep_for(ms);
        lock.lock();
        --s.calls_in_progress;
    }
    // The tail pointer appends in plug order, so enumeration lists devices in the order they were
    // first plugged.
    hid_device_info *head = nullptr, **tail = &head;
    for (const Device &d : s.devices) {
        if (!d.present)
            continue;
        // A zero id matches any device, as in hidapi.
        if (vendor_id && d.spec.vendor_id != vendor_id)
            continue;
        if (product_id && d.spec.product_id != product_id)
            continue;
        // calloc leaves every field not set here zero, including next.
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        info->path = dup_str(d.spec.path);
        info->vendor_id = d.spec.vendor_id;
        info->product_id = d.spec.product_id;
        info->serial_number = dup_wstr(d.spec.serial);
        info->manufacturer_string = dup_wstr(d.spec.manufacturer);
        info->product_string = dup_wstr(d.spec.product);
        info->bus_type = HID_API_BUS_USB;
        *tail = info;
        tail = &info->next;
    }
    return head;
}

void hid_free_enumeration(struct hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device *hid_open_path(const char *path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
#ifdef HIDSIM_PRELOAD
    preload_device(s);
#endif
    // A null or unknown path and an absent device give the same error.
    Device *d = path ? find(s, path) : nullptr;
    if (!d || !d->present) {
        s.global_error = L"No such device";
        return nullptr;
    }
    if (d->open_fails) {
        s.global_error = L"Device or resource busy";
        return nullptr;
    }
    auto h = std::make_unique<hid_device_>();
    h->path = path;
    h->epoch = d->epoch;
    // A handle normally sees only reports arriving after it opens. After blip_leaving it starts at
    // the oldest queued report instead: with seqs 5 and 6 queued and arrivals at 7, since becomes
    // 5, not 7.
    h->since = d->keep_across_open && !d->input.empty() ? d->input.front().seq : d->arrivals;
    // The flag is cleared by any successful open, so only the first handle after blip_leaving
    // reads the older reports.
    d->keep_across_open = false;
    hid_device *raw = h.get();
    s.all_handles.push_back(std::move(h));
    ++d->opens;
    ++d->handles;
    s.global_error = L"Success";
    return raw;
}

// The first match in plug order wins. The lock is dropped before hid_open_path, so the device can
// change in between, and that call then reports the error.
hid_device *hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t *serial_number)
{
    std::string path;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const Device &d : s.devices) {
            if (d.present && d.spec.vendor_id == vendor_id && d.spec.product_id == product_id
                && (!serial_number || d.spec.serial == serial_number)) {
                path = d.spec.path;
                break;
            }
        }
    }
    return path.empty() ? nullptr : hid_open_path(path.c_str());
}

int hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    State &s = state();
    std::shared_ptr<Instrument> inst;
    Bytes report(data, data + length);
    std::string path;
    unsigned long epoch;
    int write_no = 0;
    int held_ms = 0;
    std::string held_path;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // This first pass only reads the write delay and marks the write under way. For a dead
        // handle the counter is not raised and held_path stays empty.
        if (Device *d = alive(s, dev)) {
            held_ms = d->write_delay_ms;
            held_path = d->spec.path;
            ++d->writes_under_way;
        }
    }
    // Counted as under way until its answers are given, whichever way it ends.
    struct UnderWay
    {
        State &s;
        const std::string &path;
        // The destructor runs on every return, including the failing one, so unread() never counts
        // a finished write.
        ~UnderWay()
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (Device *d = find(s, path))
                --d->writes_under_way;
        }
    } under_way{s, held_path};
    // Sleeps unlocked, so reads and other writes proceed during the delay.
    if (held_ms > 0)
        link_clock::sleep_for(held_ms);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A closed handle is flagged only while it is not stale; after reset() the write just
        // fails.
        if (dev && dev->closed && !dev->stale)
            s.misuse.push_back("hid_write on a closed handle");
        Device *d = alive(s, dev);
        // A failing write is not added to writes and reaches no instrument.
        if (!d || d->write_fails) {
            if (dev)
                dev->error = L"Broken pipe";
            return -1;
        }
        d->writes.push_back(report);
        // Zero-based and never reused until clear_writes empties the list.
        write_no = int(d->writes.size()) - 1;
        inst = d->instrument;
        if (inst)
            ++s.calls_in_progress;
        path = d->spec.path;
        epoch = d->epoch;
        // Wakes wait_for_writes before the instrument answers.
        s.notify();
    }
    if (inst) {
        // The answerer runs unlocked: it may call back into the control side.
        std::vector<Bytes> answers = inst->on_write(report);
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.calls_in_progress;
        Device *d = find(s, path);
        // Answers are dropped if the device was unplugged or replugged while on_write ran.
        if (d && d->present && d->epoch == epoch) {
            const int delay_ms = d->delay_fn ? d->delay_fn(write_no) : d->answer_delay_ms;
            // With delay_fn, a write is held when its delay is positive. Otherwise it is held
            // while the delayed-write countdown lasts, which is lowered in both cases.
            const bool hold = d->delay_fn ? delay_ms > 0 : d->delayed_writes_left > 0;
            if (d->delayed_writes_left > 0)
                --d->delayed_writes_left;
            const qint64 due = link_clock::now_ms() + delay_ms;
            // Copies go after the originals, so answers A, B are queued as A, B, A, B.
            if (d->answers_twice) {
                const size_t n = answers.size();
                for (size_t i = 0; i < n; ++i)
                    answers.push_back(answers[i]);
            }
            for (Bytes &a : answers) {
                // sent records every answer whether held or queued; held ones reach input only
                // through release_due.
                d->sent.push_back({write_no, padded(a)});
                if (hold)
                    d->later.push_back({due, epoch, padded(std::move(a)), write_no});
                else
                    d->queue(padded(std::move(a)), write_no);
            }
        }
        s.notify();
    }
    // Reports full success even with no instrument or when answers were dropped.
    return int(length);
}

int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (dev && dev->closed && !dev->stale)
        s.misuse.push_back("hid_read_timeout on a closed handle");
    // Counts every call on a live handle, including those that time out or fail.
    if (Device *d = alive(s, dev))
        ++d->reads;
    // Leaves the read's bookkeeping on every way out.
    struct Reading
    {
        State &s;
        hid_device *dev;
        // The guard runs before the wait loop, so a thread blocked in the wait shows in readers()
        // and in calls_in_progress.
        Reading(State &s, hid_device *dev) : s(s), dev(dev)
        {
            ++s.calls_in_progress;
            if (dev)
                ++dev->readers;
        }
        ~Reading()
        {
            --s.calls_in_progress;
            if (dev)
                --dev->readers;
        }
    } reading(s, dev);
    // True when there is something to return: a dead handle, a set or pending read failure, or a
    // queued report. Before that it releases due answers and discards reports older than the
    // handle.
    auto ready = [&] {
        Device *d = alive(s, dev);
        if (d) {
            release_due(*d);
            // Came before this handle opened: went to handles now gone.
            while (!d->input.empty() && d->input.front().seq < dev->since)
                d->input.pop_front();
        }
        return !d || d->read_fails || d->fail_reads_left > 0 || !d->input.empty();
    };
    // Wakes for held-back answers falling due, too. Read slices and delays
    // are on the links' clock, which a test may run faster or jump.
    const qint64 deadline = milliseconds < 0 ? link_clock::never : link_clock::now_ms() + milliseconds;
    for (;;) {
        if (ready() || link_clock::now_ms() >= deadline)
            break;
        Device *d = alive(s, dev);
        // Wakes at the deadline or when the front held answer falls due, whichever is first.
        const qint64 until = d && !d->later.empty() ? qMin(deadline, d->later.front().due) : deadline;
        unsigned long changes = s.changes;
        link_clock::wait_until(s.changed, lock, until, [&] { return s.changes != changes; });
    }
    Device *d = alive(s, dev);
    // One pending failure is consumed per read, even when a report is waiting.
    const bool fail_once = d && d->fail_reads_left > 0;
    if (fail_once)
        --d->fail_reads_left;
    if (!d || d->read_fails || fail_once) {
        if (dev)
            dev->error = L"Input/output error";
        return -1;
    }
    // Nothing arrived before the deadline: 0, as hidapi returns on timeout.
    if (d->input.empty())
        return 0;
    Bytes r = std::move(d->input.front().report);
    // taken keeps the whole padded report, even when the caller's buffer takes fewer bytes.
    d->taken.push_back({d->input.front().write_no, r});
    d->input.pop_front();
    // For example, unplug_after_reads(p, 3) lets the third read return its report and then takes
    // the device away.
    if (d->unplug_after > 0 && --d->unplug_after == 0) {
        // This report was the last to make it through the cable.
        d->unplug_after = -1;
        d->present = false;
        ++d->epoch;
        d->input.clear();
        s.notify();
    }
    // A buffer shorter than the report gets only its first bytes; the rest is lost.
    size_t n = std::min(length, r.size());
    std::memcpy(data, r.data(), n);
    return int(n);
}

int hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    return hid_read_timeout(dev, data, length, -1);
}

// Accepted but ignored: hid_read still blocks, and only hid_read_timeout's timeout controls
// waiting.
int hid_set_nonblocking(hid_device *, int)
{
    return 0;
}

void hid_close(hid_device *dev)
{
    if (!dev)
        return;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Closing a handle from before reset() is ignored entirely and not counted.
    if (dev->stale)
        return;
    if (dev->closed)
        s.misuse.push_back("hid_close of a handle closed before");
    if (dev->readers > 0)
        s.misuse.push_back("hid_close of a handle another thread is reading from");
    // Counted on the device even when the handle was closed before, so a
    // double close shows in close_count.
    if (Device *d = find(s, dev->path)) {
        ++d->closes;
        if (!dev->closed)
            --d->handles;
    }
    // The handle stays owned by all_handles; only the flag changes.
    dev->closed = true;
    s.notify();
}

const wchar_t *hid_error(hid_device *dev)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null handle reads the global error, which hid_open_path sets on every call.
    return dev ? dev->error.c_str() : s.global_error.c_str();
}

// Each string getter returns -1 for a dead handle and otherwise copies the device spec's field
// with truncation.
#define HIDSIM_STRING(fn, field)                                        \
    int fn(hid_device *dev, wchar_t *string, size_t maxlen)             \
    {                                                                   \
        State &s = state();                                             \
        std::lock_guard<std::mutex> lock(s.mutex);                      \
        Device *d = alive(s, dev);                                      \
        return d ? copy_wstr(d->spec.field, string, maxlen) : -1;       \
    }
HIDSIM_STRING(hid_get_manufacturer_string, manufacturer)
HIDSIM_STRING(hid_get_product_string, product)
HIDSIM_STRING(hid_get_serial_number_string, serial)
#undef HIDSIM_STRING

} // extern "C"
