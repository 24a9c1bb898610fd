#pragma once

#include <openssl/types.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "loopback/test_ca.hpp"

namespace loopback {

// One accepted connection of a FakeServer, seen from the server side. Every wait ends when the
// server stops, so a script never hangs a test.
class FakeConnection {
  public:
    FakeConnection(int fd, SSL_CTX* tls, const std::atomic<bool>& stopping);
    ~FakeConnection();
    FakeConnection(const FakeConnection&) = delete;
    FakeConnection& operator=(const FakeConnection&) = delete;

    // Server side of the TLS handshake, with the test CA's server certificate.
    bool start_tls();
    bool send(std::string_view bytes);
    // The next line without its CRLF; nothing once the peer has closed.
    std::optional<std::string> read_line();

    struct HttpRequest {
        std::string head;  // request line and headers, up to and including the blank line
        std::string body;  // Content-Length bytes
    };
    std::optional<HttpRequest> read_http_request();

    // Waits, reading and dropping whatever arrives, until the peer closes.
    void hold();
    // Waits until the peer has said something (a client's greeting), leaving it unread; false
    // when nothing came.
    bool await_greeting() { return wait(POLLIN); }
    // Drops the connection at once with a reset, as a server that gives up on a request does.
    void reset();

  private:
    bool fill();  // reads more bytes into `pending_`; false at end of stream or on stop
    bool wait(short events);

    int fd_;
    SSL_CTX* tls_context_;
    SSL* tls_ = nullptr;
    const std::atomic<bool>& stopping_;
    std::string pending_;
};

// A scripted server on 127.0.0.1 for what real servers will not do. Each accepted connection
// runs the session script on the server's thread, one connection at a time.
class FakeServer {
  public:
    using Session = std::function<void(FakeConnection&)>;

    static std::expected<std::unique_ptr<FakeServer>, std::string> start(const TestCa& ca,
                                                                         Session session);
    ~FakeServer();

    std::uint16_t port() const { return port_; }
    int connections() const { return connections_.load(); }
    // Ends the current session and joins the thread; the scripts' results are final after it.
    void stop();

  private:
    FakeServer() = default;
    void run();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    SSL_CTX* tls_ = nullptr;
    Session session_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace loopback
