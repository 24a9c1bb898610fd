#pragma once

#include <string>
#include <string_view>

#include "secret/secret_string.hpp"

// What the simulated device keeps of a secret it must later recognise (a Wi-Fi passphrase, a SIM
// PIN): a salted keyed hash, never the secret itself.
namespace mirn::sim_device {

// "<salt hex>:<digest hex>" with a fresh random salt.
std::string secret_digest(const mirn::secret::SecretString& secret);

// Whether `secret` hashes to `stored`; a malformed `stored` matches nothing.
bool secret_matches(std::string_view stored, const mirn::secret::SecretString& secret);

}  // namespace mirn::sim_device
