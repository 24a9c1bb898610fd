#pragma once

// For network_backend.cpp only: NetworkManager's network operations, filled into the backend
// table by the two files that hold them.

#include "os_actions/network/network_backend.hpp"

namespace mirn::os_actions::network::system {

// What the page reads (network_manager_read.cpp).
void fill_reads(Backend& slots);
// What the page changes (network_manager_change.cpp).
void fill_changes(Backend& slots);
// A saved profile's own password, for sharing it (network_manager_secrets.cpp).
void fill_secrets(Backend& slots);

}  // namespace mirn::os_actions::network::system
