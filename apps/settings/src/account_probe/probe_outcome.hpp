#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "net/trust_roots.hpp"

namespace settings::account_probe {

// What a connection check answers: a success text or a failure text, both for the person.
using ProbeOutcome = std::expected<std::string, std::string>;

// What a check trusts and how long each of its network steps may take. The defaults are the
// product's: the system's roots and 8 seconds. Tests hand in their own CA and shorter limits.
struct ProbeSettings {
    mirn::net::TrustRoots roots = mirn::net::system_roots();
    std::chrono::milliseconds step_limit = std::chrono::seconds(8);
};

}  // namespace settings::account_probe
