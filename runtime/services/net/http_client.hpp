#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/trust_roots.hpp"
#include "secret/secret_string.hpp"

namespace mirn::net::http {

// One HTTP request. Header values given as sensitive stay in a wiping container and every copy
// the client makes of them is wiped after the request.
class Request {
  public:
    Request(std::string method, std::string url);

    Request& header(std::string name, std::string value);
    Request& sensitive_header(std::string name, mirn::secret::SecretString value);
    Request& body(std::string bytes);

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    const std::optional<std::string>& body() const { return body_; }

    struct Header {
        std::string name;
        mirn::secret::SecretString value;  // wiping even when not sensitive: one type for all
    };
    const std::vector<Header>& headers() const { return headers_; }

  private:
    std::string method_;
    std::string url_;
    std::vector<Header> headers_;
    std::optional<std::string> body_;
};

struct ResponseHead {
    int status = 0;
};

enum class RedirectPolicy {
    follow,  // up to 10 redirects
    none,    // a redirect status is the answer
};

class Client;

// The preconfigured builder: the system's trust settings, HTTP and HTTPS only, the environment's
// proxy settings, no user agent, redirects followed.
class ClientBuilder {
  public:
    explicit ClientBuilder(TrustRoots roots) : roots_(std::move(roots)) {}

    ClientBuilder& timeout(std::chrono::milliseconds limit);
    ClientBuilder& connect_timeout(std::chrono::milliseconds limit);
    ClientBuilder& user_agent(std::string agent);
    ClientBuilder& redirects(RedirectPolicy policy);

    // The error text is libcurl's own.
    std::expected<Client, std::string> build() const;

  private:
    TrustRoots roots_;
    std::optional<std::chrono::milliseconds> timeout_;
    std::optional<std::chrono::milliseconds> connect_timeout_;
    std::optional<std::string> user_agent_;
    RedirectPolicy redirects_ = RedirectPolicy::follow;
};

ClientBuilder blocking_client(TrustRoots roots = system_roots());

// A blocking HTTP client. One thread at a time.
class Client {
  public:
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Sends `request` and waits for the head of the final response. The body is never read:
    // the connection is dropped once the head is in. The error is libcurl's text for a request
    // that could not be sent or got no response within the limits.
    std::expected<ResponseHead, std::string> send_for_head(const Request& request);

  private:
    friend class ClientBuilder;
    struct Handle;
    explicit Client(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> handle_;
};

}  // namespace mirn::net::http
