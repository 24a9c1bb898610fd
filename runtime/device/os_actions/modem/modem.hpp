#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "os_actions/error.hpp"
#include "secret/secret_string.hpp"

// Mobile broadband modems and their SIM cards.
namespace mirn::os_actions::modem {

struct MobileSim {
    // The modem the SIM sits in, handed back to unlock_mobile_sim_on.
    std::string modem;
    // The SIM's ICCID.
    std::string identifier;
    std::string operator_name;
    bool locked = false;
    // PIN attempts left before the SIM needs its PUK.
    std::uint32_t unlock_retries = 0;
    bool operator==(const MobileSim&) const = default;
};

std::expected<std::vector<MobileSim>, Error> list_mobile_sims();

// Unlocks the locked SIM of `modem` with its PIN (4 to 8 digits). A wrong PIN uses up one
// attempt; with none left the SIM stays blocked.
std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin);

}  // namespace mirn::os_actions::modem
