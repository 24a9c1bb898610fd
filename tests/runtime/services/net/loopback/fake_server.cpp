#include "loopback/fake_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace loopback {
namespace {

// A poll slice bounds how long a blocked wait or the accept loop takes to notice stop().
constexpr int kSliceMs = 20;
// No script may keep a test waiting longer than this, whatever the client does.
constexpr auto kScriptLimit = std::chrono::seconds(30);

}  // namespace

FakeConnection::FakeConnection(int fd, SSL_CTX* tls, const std::atomic<bool>& stopping)
    : fd_(fd), tls_context_(tls), stopping_(stopping) {}

// SSL_shutdown sends a TLS close_notify before the session is freed. After reset, tls_ is null and
// fd_ is -1, so neither step runs a second time.
FakeConnection::~FakeConnection() {
    if (tls_ != nullptr) {
        SSL_shutdown(tls_);
        SSL_free(tls_);
    }
    if (fd_ >= 0) ::close(fd_);
}

void FakeConnection::reset() {
    // A close that lingers for no time sends a reset in place of the orderly end.
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // The session is freed without SSL_shutdown, so no close_notify goes out before the reset.
    if (tls_ != nullptr) {
        SSL_free(tls_);
        tls_ = nullptr;
    }
    ::close(fd_);
    // Setting fd_ to -1 keeps the destructor from closing the socket again.
    fd_ = -1;
}

// Returns true as soon as the socket is ready for events. It returns false on a poll error other
// than EINTR, on stop, or after kScriptLimit. EINTR and slice timeouts just start another 20 ms
// slice.
bool FakeConnection::wait(short events) {
    const auto give_up = std::chrono::steady_clock::now() + kScriptLimit;
    while (!stopping_.load() && std::chrono::steady_clock::now() < give_up) {
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, kSliceMs);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

bool FakeConnection::start_tls() {
    // Each call makes a new SSL session from the server's shared context, over this connection's
    // non-blocking socket.
    tls_ = SSL_new(tls_context_);
    if (tls_ == nullptr || SSL_set_fd(tls_, fd_) != 1) {
        return false;
    }
    while (true) {
        // The error queue is cleared first so that SSL_get_error is not misled by errors left over
        // from earlier calls.
        ERR_clear_error();
        // On a non-blocking socket SSL_accept returns early to ask for input or output. The loop
        // waits for the direction OpenSSL names and retries until the handshake finishes or the
        // wait fails.
        const int result = SSL_accept(tls_);
        if (result == 1) {
            return true;
        }
        const int error = SSL_get_error(tls_, result);
        if (error == SSL_ERROR_WANT_READ && wait(POLLIN)) {
            continue;
        }
        if (error == SSL_ERROR_WANT_WRITE && wait(POLLOUT)) {
            continue;
        }
        return false;
    }
}

// Loops until every byte is written, because each write may take only part of the buffer. It
// writes through TLS once start_tls has made a session, and to the raw socket otherwise.
bool FakeConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        long written = 0;
        if (tls_ != nullptr) {
            ERR_clear_error();
            const int result = SSL_write(tls_, bytes.data(), static_cast<int>(bytes.size()));
            if (result <= 0) {
                const int error = SSL_get_error(tls_, result);
                // A TLS write can need to read first, so a request for either direction is waited
                // on before retrying.
                if ((error == SSL_ERROR_WANT_WRITE && wait(POLLOUT)) ||
                    (error == SSL_ERROR_WANT_READ && wait(POLLIN))) {
                    continue;
                }
                return false;
            }
            written = result;
        } else {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send then fails with an
            // error, which returns false.
            written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (written < 0) {
                if ((errno == EAGAIN || errno == EINTR) && wait(POLLOUT)) {
                    continue;
                }
                return false;
            }
        }
        // For example, if 6 bytes of a 10-byte buffer are written, 4 are left for the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Appends one successful read, at most 4096 bytes, to pending_ and returns. It returns false at
// end of stream, on a hard error, or when wait gives up.
bool FakeConnection::fill() {
    std::array<char, 4096> chunk{};
    while (true) {
        if (tls_ != nullptr) {
            ERR_clear_error();
            const int result = SSL_read(tls_, chunk.data(), static_cast<int>(chunk.size()));
            if (result > 0) {
                pending_.append(chunk.data(), static_cast<std::size_t>(result));
                return true;
            }
            const int error = SSL_get_error(tls_, result);
            if ((error == SSL_ERROR_WANT_READ && wait(POLLIN)) ||
                (error == SSL_ERROR_WANT_WRITE && wait(POLLOUT))) {
                continue;
            }
            return false;
        }
        const long received = ::recv(fd_, chunk.data(), chunk.size(), 0);
        if (received > 0) {
            pending_.append(chunk.data(), static_cast<std::size_t>(received));
            return true;
        }
        // A recv result of 0 means the peer closed; it falls through to false.
        if (received < 0 && (errno == EAGAIN || errno == EINTR) && wait(POLLIN)) {
            continue;
        }
        return false;
    }
}

// Lines are cut at CRLF only, so a bare LF stays inside the line.
std::optional<std::string> FakeConnection::read_line() {
    while (true) {
        const std::size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            // Erases the line and its two-byte CRLF, leaving any later bytes for the next call.
            pending_.erase(0, end + 2);
            return line;
        }
        if (!fill()) {
            return std::nullopt;
        }
    }
}

std::optional<FakeConnection::HttpRequest> FakeConnection::read_http_request() {
    std::size_t end = std::string::npos;
    // Reads until the blank line that ends the head. Bytes after it stay in pending_ as the start
    // of the body.
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (!fill()) {
            return std::nullopt;
        }
    }
    HttpRequest request;
    request.head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    std::size_t length = 0;
    // Header names are matched regardless of case by searching a lowercased copy; request.head
    // keeps its original case.
    std::string lower = request.head;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The leading CRLF skips the request line and matches the header only at the start of a line.
    // The search text is 17 characters long, so strtoul starts just after the colon and skips any
    // spaces there.
    if (const std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        // With no such header the length stays 0 and the body is empty. With "Content-Length: 5",
        // the loop below reads until 5 bytes are pending.
        length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }
    while (pending_.size() < length) {
        if (!fill()) {
            return std::nullopt;
        }
    }
    request.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return request;
}

// Each fill reads at most 4096 bytes and the loop drops them, so memory stays bounded while the
// peer keeps sending.
void FakeConnection::hold() {
    while (fill()) {
        pending_.clear();
    }
}

std::expected<std::unique_ptr<FakeServer>, std::string> FakeServer::start(const TestCa& ca,
                                                                          Session session) {
    // The server is built with new because its constructor is private.
    std::unique_ptr<FakeServer> server(new FakeServer());
    server->session_ = std::move(session);
    server->tls_ = SSL_CTX_new(TLS_server_method());
    if (server->tls_ == nullptr ||
        SSL_CTX_use_certificate_chain_file(server->tls_, ca.server_cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(server->tls_, ca.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
        // On this return or the next, the unique_ptr's destructor frees what was made so far; stop
        // finds no thread to join.
        return std::unexpected(std::string("could not load the fake server's certificate"));
    }
    server->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in address lets the kernel choose; getsockname then writes the chosen port back into
    // the same struct.
    socklen_t length = sizeof(address);
    if (server->listener_ < 0 ||
        ::bind(server->listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(server->listener_, 8) != 0 ||
        ::getsockname(server->listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::unexpected(std::string("could not listen on 127.0.0.1"));
    }
    server->port_ = ntohs(address.sin_port);
    // The thread holds a raw pointer, so it must be joined before the server is freed. The
    // destructor does this through stop.
    server->thread_ = std::thread([raw = server.get()] { raw->run(); });
    return server;
}

void FakeServer::run() {
    // Clients hang up mid-script on purpose; a write to them must fail, not kill the test.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // pthread_sigmask blocks SIGPIPE only on this thread, so signal handling on the test thread is
    // untouched.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    while (!stopping_.load()) {
        pollfd entry{listener_, POLLIN, 0};
        // Timeouts and poll errors both loop back, so stop is seen within one slice.
        if (::poll(&entry, 1, kSliceMs) <= 0) {
            continue;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        connections_.fetch_add(1);
        // The connection lives only for this pass of the loop; its destructor closes the socket
        // before the next accept.
        FakeConnection connection(fd, tls_, stopping_);
        session_(connection);
    }
}

// stop may run more than once: the destructor calls it after the test's own call, and by then the
// thread is no longer joinable.
void FakeServer::stop() {
    stopping_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

FakeServer::~FakeServer() {
    stop();
    if (listener_ >= 0) {
        ::close(listener_);
    }
    SSL_CTX_free(tls_);
}

}  // namespace loopback
