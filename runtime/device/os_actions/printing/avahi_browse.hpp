#pragma once

// For the implementation files of os_actions only: IPP printers announced on the network
// (DNS-SD), asked of Avahi over the system bus within the limits of one conversation, and bounded
// as they are heard: at most the first 256 printers, each name a DNS-SD name can be and each TXT
// record read only for the few keys that describe a printer.

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

namespace mirn::os_actions::printing::avahi {

struct AnnouncedPrinter {
    // The service's instance name: at most 63 bytes, as in any DNS-SD name.
    std::string name;
    // The name CUPS resolves when it sets a queue up: "ipps://Office%20Laser._ipps._tcp.local/".
    std::string address;
    // Make and model as the TXT record gives them (at most 255 bytes each), or empty.
    std::string model;
    // False for a printer whose TXT record lists what it takes, none of it printable without a
    // driver.
    bool driverless = true;
};

// The printers announced under _ipp._tcp and _ipps._tcp whose TXT record Avahi gave within
// `browse_time` (sooner once Avahi has said all it knows), a printer announced under both once,
// as _ipps; at most the first 256. Fails, naming Avahi, when it is not there or does not answer.
std::expected<std::vector<AnnouncedPrinter>, Error> announced_printers(
    std::chrono::milliseconds browse_time);

}  // namespace mirn::os_actions::printing::avahi
