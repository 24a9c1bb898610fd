#include "net/trust_roots.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

namespace mirn::net {

TrustRoots system_roots() {
    // OpenSSL's default paths honour SSL_CERT_FILE, the HTTP client's built-in bundle does not:
    // naming the file here makes every client trust the same roots.
    const char* named = std::getenv("SSL_CERT_FILE");
    if (named == nullptr || *named == '\0') return TrustRoots{};
    const std::filesystem::path file(named);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || ::access(named, R_OK) != 0) {
        return TrustRoots{};
    }
    return roots_from_file(file);
}

TrustRoots roots_from_file(std::filesystem::path ca_file) { return TrustRoots{std::move(ca_file)}; }

}  // namespace mirn::net
