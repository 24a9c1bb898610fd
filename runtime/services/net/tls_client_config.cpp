#include "net/tls_client_config.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "net/openssl_error.hpp"

namespace mirn::net {

std::expected<TlsClientConfig, std::string> client_config_with_roots(const TrustRoots& roots) {
    ERR_clear_error();
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) {
        return std::unexpected(detail::take_openssl_error("could not create a TLS context"));
    }
    if (SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) {
        return std::unexpected(detail::take_openssl_error("could not set the TLS versions"));
    }
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // A peer that drops the connection without close_notify reads as end of stream; the
    // protocols spoken over this context frame their own messages.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);

    const int loaded = roots.ca_file ? SSL_CTX_load_verify_locations(
                                           context.get(), roots.ca_file->c_str(), nullptr)
                                     : SSL_CTX_set_default_verify_paths(context.get());
    if (loaded != 1) {
        return std::unexpected(detail::take_openssl_error("could not load trusted roots"));
    }
    return TlsClientConfig(std::move(context));
}

}  // namespace mirn::net
