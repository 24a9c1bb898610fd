#pragma once

#include <openssl/types.h>

#include <expected>
#include <memory>
#include <string>

#include "net/trust_roots.hpp"

namespace mirn::net {

// A TLS client context that verifies peers against a set of trusted roots.
// Immutable once built; connections share it through copies of the handle.
class TlsClientConfig {
  public:
    SSL_CTX* context() const { return context_.get(); }

  private:
    friend std::expected<TlsClientConfig, std::string> client_config_with_roots(
        const TrustRoots& roots);
    explicit TlsClientConfig(std::shared_ptr<SSL_CTX> context) : context_(std::move(context)) {}

    std::shared_ptr<SSL_CTX> context_;
};

// TLS 1.2 or newer, peer verification required, roots loaded from `roots`.
// The error text is OpenSSL's own.
std::expected<TlsClientConfig, std::string> client_config_with_roots(const TrustRoots& roots);

}  // namespace mirn::net
