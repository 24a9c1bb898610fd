#pragma once

// For the implementation files of os_actions only: IPP printers announced on the network
// (DNS-SD), asked of Avahi over the system bus within the limits of one conversation, and bounded
// as they are heard: at most the first 256 printers, each name a DNS-SD name can be and each TXT
// record read only for the few keys that describe a printer.

#include <chrono>
#include <cstdint>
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

// Where an announced printer is now, as Avahi resolves its service.
struct ResolvedPrinter {
    std::string host;     // the host name it is announced on: "office-laser.local"
    std::string address;  // a numeric address to reach it at: "192.0.2.7", "fe80::1%2"
    std::uint16_t port = 0;
    std::string resource;  // where it takes IPP, from its TXT record's rp: "/ipp/print", or empty
};

// Resolves the printer `name` announced under `type` ("_ipp._tcp", "_ipps._tcp") in `domain`,
// within one conversation's limit. Fails with NotFound when Avahi finds no such printer on the
// network, and naming Avahi when it is not there, does not answer or answers what no printer's
// service can be.
std::expected<ResolvedPrinter, Error> resolve_printer(const std::string& name,
                                                      const std::string& type,
                                                      const std::string& domain);

}  // namespace mirn::os_actions::printing::avahi
