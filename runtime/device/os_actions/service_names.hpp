#pragma once

// The system services whose state each area's machine backend reads, by bus name: what a page
// follows (ServiceWatch) to learn that its reading has gone out of date.

#include <string>
#include <vector>

namespace mirn::os_actions::service_names {

// NetworkManager, and ModemManager for mobile broadband.
std::vector<std::string> network();
// BlueZ.
std::vector<std::string> bluetooth();
// UPower, and the power-profiles service under both of its names.
std::vector<std::string> power();
// timedated, and timesyncd for the time source in use.
std::vector<std::string> time_and_date();

}  // namespace mirn::os_actions::service_names
