#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "net/http_client.hpp"
#include "net/trust_roots.hpp"
#include "secret/secret_string.hpp"

namespace settings::account_probe {

// How the DAV client is built.
struct DavClientOptions {
    std::chrono::milliseconds request_timeout;  // the whole request, response included
    std::optional<std::chrono::milliseconds> connect_timeout;
    std::optional<std::string> user_agent;  // replaces the client's own when given
    bool no_redirects = false;
};

// The account's user name and secret; the secret is wiped when the credential goes.
struct DavCredential {
    std::string username;
    mirn::secret::SecretString secret;
};

struct DavClient {
    mirn::net::http::Client http;
    std::shared_ptr<const DavCredential> credential;  // none: requests go unauthenticated
};

// A DAV property: a namespace URI and a local name.
struct DavProperty {
    std::string namespace_uri;
    std::string local_name;
};

// The Depth header: "0", "1" or "infinity".
enum class PropfindDepth { zero, one, infinity };

// A request that could not be sent or got no response within the limits; the text is the
// HTTP client's own.
struct DavProbeError {
    std::string text;
};

// The HTTP client for DAV requests, from the preconfigured builder trusting `roots`.
std::expected<mirn::net::http::Client, std::string> dav_http_client(
    const DavClientOptions& options, const mirn::net::TrustRoots& roots);

// A request to `url`, with HTTP Basic authorisation when the client carries a credential.
mirn::net::http::Request dav_request(const DavClient& client, std::string method, std::string url);

// Sends one PROPFIND for `properties` and waits for the response head; the body is not read.
std::expected<mirn::net::http::ResponseHead, DavProbeError> dav_propfind(
    DavClient& client, std::string url, PropfindDepth depth,
    std::span<const DavProperty> properties);

// The XML body of a PROPFIND asking for `properties`, without white space between the parts.
std::string propfind_body(std::span<const DavProperty> properties);

}  // namespace settings::account_probe
