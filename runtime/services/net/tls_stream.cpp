/*
 * Runs an OpenSSL client session over a non-blocking socket. connect sets up the session from the
 * shared context and the server name, then runs the handshake. read_some and write_all each wrap
 * one OpenSSL call in drive, which retries that call while OpenSSL asks for readability or
 * writability and uses wait_for to poll the socket until the deadline. SslFree ends a session with
 * a single close_notify before freeing it.
 */
#include "net/tls_stream.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>
#include <climits>

#include "rt/sigpipe_guard.hpp"

namespace mirn::net {
namespace {

// Waits until the socket is ready for `events`; false once the deadline has passed.
bool wait_for(int fd, short events, Deadline deadline) {
    // EINTR, and a zero from poll while time is left, both loop back and poll again with the
    // remaining time.
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, deadline.poll_timeout_ms());
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            // Let the next OpenSSL call report the socket's error; the deadline still bounds
            // the retries should it not.
            return !deadline.passed();
        }
        if (ready == 0 && deadline.passed()) {
            return false;
        }
    }
}

}  // namespace

void TlsStream::SslFree::operator()(SSL* ssl) const {
    // One non-blocking close_notify; the peer's answer is not awaited.
    if (SSL_is_init_finished(ssl)) {
        const mirn::rt::SigpipeGuard kGuard;
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // Clears any errors that SSL_shutdown or SSL_free queued, so a later OpenSSL call on this
    // thread does not read them.
    ERR_clear_error();
}

template <typename Operation>
std::expected<int, TlsError> TlsStream::drive(Operation operation, Deadline deadline) {
    // The guard spans every retry, so any write OpenSSL makes to the socket inside this loop,
    // including during a read, fails with EPIPE instead of raising SIGPIPE.
    const mirn::rt::SigpipeGuard guard;
    while (true) {
        // Both are reset before each call so that SSL_get_error and the SYSCALL check below see
        // only this call's failure, not one left over from earlier.
        ERR_clear_error();
        errno = 0;
        const int result = operation(ssl_.get());
        if (result > 0) {
            return result;
        }
        switch (SSL_get_error(ssl_.get(), result)) {
            case SSL_ERROR_WANT_READ:
                if (!wait_for(socket_.fd(), POLLIN, deadline)) {
                    return std::unexpected(TlsError::timed_out);
                }
                break;
            case SSL_ERROR_WANT_WRITE:
                if (!wait_for(socket_.fd(), POLLOUT, deadline)) {
                    return std::unexpected(TlsError::timed_out);
                }
                break;
            case SSL_ERROR_ZERO_RETURN:
                return std::unexpected(TlsError::closed);
            case SSL_ERROR_SYSCALL:
                // With no queued OpenSSL error and no errno set, the failure is treated as the
                // peer ending the stream.
                if (ERR_peek_error() == 0 && errno == 0) {
                    return std::unexpected(TlsError::closed);
                }
                return std::unexpected(TlsError::failed);
            default:
                return std::unexpected(TlsError::failed);
        }
    }
}

std::expected<TlsStream, TlsError> TlsStream::connect(Socket socket, const TlsClientConfig& config,
                                                      const ServerName& name, Deadline deadline) {
    ERR_clear_error();
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(config.context()));
    if (!ssl || SSL_set_fd(ssl.get(), socket.fd()) != 1) {
        return std::unexpected(TlsError::failed);
    }
    // A wildcard matches only as a whole left-most label, so a certificate for "w*.example.com"
    // does not match.
    SSL_set_hostflags(ssl.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A DNS name is sent as SNI and also set as the hostname to check. An address literal sets
    // only the IP check, because SNI carries no addresses.
    const bool named =
        name.kind == ServerName::Kind::dns
            ? SSL_set_tlsext_host_name(ssl.get(), name.text.c_str()) == 1 &&
                  SSL_set1_host(ssl.get(), name.text.c_str()) == 1
            : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), name.text.c_str()) == 1;
    if (!named) {
        return std::unexpected(TlsError::failed);
    }
    // From here the stream owns the session, so a failed handshake frees it through SslFree; no
    // close_notify is sent then, because the handshake never finished.
    TlsStream stream(std::move(socket), std::move(ssl));
    auto handshake = stream.drive([](SSL* s) { return SSL_connect(s); }, deadline);
    if (!handshake) {
        // An early end of stream during the handshake is a failed handshake too.
        return std::unexpected(handshake.error() == TlsError::timed_out ? TlsError::timed_out
                                                                        : TlsError::failed);
    }
    return stream;
}

std::expected<std::size_t, TlsError> TlsStream::read_some(std::span<char> into, Deadline deadline) {
    // SSL_read takes an int length, so a larger buffer is offered at most INT_MAX bytes per call.
    // drive returns only a positive count, so at least one byte arrives.
    const int size = static_cast<int>(std::min<std::size_t>(into.size(), INT_MAX));
    auto read = drive([&](SSL* s) { return SSL_read(s, into.data(), size); }, deadline);
    if (!read) {
        return std::unexpected(read.error());
    }
    return static_cast<std::size_t>(*read);
}

std::expected<void, TlsError> TlsStream::write_all(std::span<const char> bytes, Deadline deadline) {
    while (!bytes.empty()) {
        const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        // After a wait, the retry repeats SSL_write with the same pointer and size, as OpenSSL
        // requires; the span moves forward only after a success. For example, 5 GiB goes out in
        // chunks of at most INT_MAX bytes.
        auto written = drive([&](SSL* s) { return SSL_write(s, bytes.data(), size); }, deadline);
        if (!written) {
            return std::unexpected(written.error());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(*written));
    }
    return {};
}

}  // namespace mirn::net
