#pragma once

#include <filesystem>
#include <optional>

namespace mirn::net {

// Where trusted root certificates come from: the system's store, or one PEM bundle.
struct TrustRoots {
    // Empty means the system's default store (OpenSSL's default verify paths).
    std::optional<std::filesystem::path> ca_file;
};

// The system's trusted root certificates: the PEM bundle that SSL_CERT_FILE names when it names
// a readable file, else the system's default store.
TrustRoots system_roots();

// Roots read from one PEM file instead of the system store (private deployments and tests).
TrustRoots roots_from_file(std::filesystem::path ca_file);

}  // namespace mirn::net
