#ifndef HID_DEVICE_H
#define HID_DEVICE_H

// A simulated HID device as enumeration lists it, plugged in with the
// instrument that answers it.
#include "hidsim.h"

#include <memory>
#include <string>

namespace testkit {

struct Dev
{
    Dev() = default;
    Dev(uint16_t v, uint16_t p, std::string at, std::wstring name, bool busy = false)
        : vid(v), pid(p), path(std::move(at)), product(std::move(name)), open_fails(busy)
    {
    }
    // With the ids of the instruments' own USB chip.
    Dev(std::string at, std::wstring name) : path(std::move(at)), product(std::move(name)) {}
    uint16_t vid = 0x6E72, pid = 0x5721;
    std::string path;
    std::wstring product;
    bool open_fails = false;   // held by another program: opens fail
};

// A null instrument never answers.
inline void plug(const Dev &d, std::shared_ptr<hidsim::Instrument> instrument = nullptr)
{
    hidsim::DeviceSpec spec;
    spec.vendor_id = d.vid;
    spec.product_id = d.pid;
    spec.path = d.path;
    spec.product = d.product;
    hidsim::plug(spec, std::move(instrument));
    hidsim::set_open_fails(d.path, d.open_fails);
}

}

#endif
