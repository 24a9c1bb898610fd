/*
 * Builds TrustRoots: system_roots default-constructs one, and roots_from_file wraps the given CA
 * file path.
 */
#include "mirn_net/trust_roots.hpp"

#include <utility>

namespace mirn_net {

TrustRoots system_roots() { return TrustRoots{}; }

TrustRoots roots_from_file(std::filesystem::path ca_file) { return TrustRoots{std::move(ca_file)}; }

}  // namespace mirn_net
