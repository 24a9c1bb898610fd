#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <span>

#include "net/deadline.hpp"
#include "net/server_name.hpp"
#include "net/socket.hpp"
#include "net/tls_client_config.hpp"

namespace mirn::net {

enum class TlsError {
    timed_out,  // the deadline passed first
    closed,     // the peer ended the stream
    failed,     // a protocol, verification or socket error
};

// A client TLS connection over a non-blocking socket. Every call takes its own deadline.
// Not shareable between threads.
class TlsStream {
  public:
    // Runs the handshake. The certificate must chain to the config's roots and match `name`:
    // DNS names are also sent as SNI, address literals are matched against IP entries.
    static std::expected<TlsStream, TlsError> connect(Socket socket, const TlsClientConfig& config,
                                                      const ServerName& name, Deadline deadline);

    // Reads at least one byte into `into`.
    std::expected<std::size_t, TlsError> read_some(std::span<char> into, Deadline deadline);
    std::expected<void, TlsError> write_all(std::span<const char> bytes, Deadline deadline);

  private:
    struct SslFree {
        void operator()(SSL* ssl) const;
    };
    TlsStream(Socket socket, std::unique_ptr<SSL, SslFree> ssl)
        : socket_(std::move(socket)), ssl_(std::move(ssl)) {}

    // Retries `operation` until it makes progress, waiting on the socket as OpenSSL asks.
    template <typename Operation>
    std::expected<int, TlsError> drive(Operation operation, Deadline deadline);

    Socket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;  // declared last: released before the socket closes
};

}  // namespace mirn::net
