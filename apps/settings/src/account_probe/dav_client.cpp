/*
 * Builds the parts of a WebDAV request: an HTTP client configured from options and trust roots,
 * requests that carry a Basic Authorization header when the client holds a credential, and
 * PROPFIND bodies whose namespace declarations come from the requested properties. dav_propfind
 * joins them, sends the request and keeps only the response head. The credential and its base64
 * form are only ever written into SecretString storage.
 */
#include "account_probe/dav_client.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::account_probe {
namespace {

using mirn::secret::SecretString;

constexpr std::string_view kDavNamespace = "DAV:";

std::string depth_text(PropfindDepth depth) {
    switch (depth) {
        case PropfindDepth::zero:
            return "0";
        case PropfindDepth::one:
            return "1";
        case PropfindDepth::infinity:
            return "infinity";
    }
    // Reached only for a value outside the three enumerators, which then gets depth 0.
    return "0";
}

std::string escape_xml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string prefix_for(std::string_view uri, std::size_t already_assigned) {
    if (uri == kDavNamespace) {
        return "D";
    }
    if (uri == "urn:ietf:params:xml:ns:caldav") {
        return "C";
    }
    if (uri == "urn:ietf:params:xml:ns:carddav") {
        return "CR";
    }
    // Unknown namespaces get "x" plus the count of prefixes assigned so far. With only "DAV:"
    // registered, the first unknown URI becomes "x1".
    return "x" + std::to_string(already_assigned);
}

// Appends the base64 form of `bytes` (RFC 4648, with padding) to `out`.
void append_base64(SecretString& out, std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Each full group of three bytes becomes four characters: "Man" (0x4D 0x61 0x6E) gives the
    // indices 19, 22, 5 and 46, which spell "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        const auto c = static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[a >> 2]);
        out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
        out.push_back(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
        out.push_back(kAlphabet[c & 0x3F]);
    }
    // One leftover byte becomes two characters and "=="; two leftover bytes become three
    // characters and "=". An empty input appends nothing.
    if (i + 1 == bytes.size()) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        out.push_back(kAlphabet[a >> 2]);
        out.push_back(kAlphabet[(a & 0x03) << 4]);
        out.append("==");
    } else if (i + 2 == bytes.size()) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(kAlphabet[a >> 2]);
        out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
        out.push_back(kAlphabet[(b & 0x0F) << 2]);
        out.push_back('=');
    }
}

// "Basic " and base64 of "user:secret" (RFC 7617), built only in wiping storage.
SecretString basic_authorization(const DavCredential& credential) {
    SecretString pair;
    // The full size is reserved first, so the buffer does not need to grow while the credential is
    // written into it.
    pair.reserve(credential.username.size() + 1 + credential.secret.size());
    pair.append(credential.username);
    pair.push_back(':');
    pair.append(credential.secret.view());
    SecretString value;
    // Base64 needs four characters per started group of three bytes. A 10-byte pair gives 4 * ((10
    // + 2) / 3) = 16, plus 6 for "Basic ", so 22 are reserved.
    value.reserve(6 + 4 * ((pair.size() + 2) / 3));
    value.append("Basic ");
    append_base64(value, pair.view());
    return value;
}

}  // namespace

std::expected<mirn::net::http::Client, std::string> dav_http_client(
    const DavClientOptions& options, const mirn::net::TrustRoots& roots) {
    auto builder = mirn::net::http::blocking_client(roots);
    // The request timeout is always set. The connect timeout, user agent and redirect policy
    // change only when the options ask for it; otherwise the builder keeps its own.
    builder.timeout(options.request_timeout);
    if (options.connect_timeout) {
        builder.connect_timeout(*options.connect_timeout);
    }
    if (options.user_agent) {
        builder.user_agent(*options.user_agent);
    }
    if (options.no_redirects) {
        builder.redirects(mirn::net::http::RedirectPolicy::none);
    }
    return builder.build();
}

mirn::net::http::Request dav_request(const DavClient& client, std::string method, std::string url) {
    mirn::net::http::Request request(std::move(method), std::move(url));
    if (client.credential) {
        request.sensitive_header("Authorization", basic_authorization(*client.credential));
    }
    return request;
}

std::expected<mirn::net::http::ResponseHead, DavProbeError> dav_propfind(
    DavClient& client, std::string url, PropfindDepth depth,
    std::span<const DavProperty> properties) {
    auto request = dav_request(client, "PROPFIND", std::move(url));
    request.header("Depth", depth_text(depth));
    request.header("Content-Type", "application/xml; charset=utf-8");
    request.body(propfind_body(properties));
    // Only a failed send becomes a DavProbeError carrying the client's text; every HTTP status is
    // left for the caller to judge.
    auto head = client.http.send_for_head(request);
    if (!head) {
        return std::unexpected(DavProbeError{std::move(head.error())});
    }
    return *head;
}

std::string propfind_body(std::span<const DavProperty> properties) {
    std::vector<std::pair<std::string, std::string>> namespaces;  // URI, prefix
    const auto prefix_of = [&](std::string_view uri) -> const std::string& {
        for (const auto& [known, prefix] : namespaces) {
            if (known == uri) {
                return prefix;
            }
        }
        namespaces.emplace_back(std::string(uri), prefix_for(uri, namespaces.size()));
        return namespaces.back().second;
    };
    // Registering "DAV:" first makes sure it is declared as D, which the fixed D:prop and
    // D:propfind tags rely on even when no property uses it.
    prefix_of(kDavNamespace);
    std::string list = "<D:prop>";
    for (const DavProperty& property : properties) {
        // For a single DAV:resourcetype property, the result is the XML declaration, then
        // <D:propfind xmlns:D="DAV:">, then <D:prop><D:resourcetype/></D:prop>, then
        // </D:propfind>.
        list += "<" + prefix_of(property.namespace_uri) + ":" + property.local_name + "/>";
    }
    list += "</D:prop>";

    std::string body = R"(<?xml version="1.0" encoding="utf-8"?><D:propfind)";
    // Declarations follow first-use order and are known only after the property list has been
    // built, which is why the list is assembled before the opening tag.
    for (const auto& [uri, prefix] : namespaces) {
        body += " xmlns:" + prefix + "=\"" + escape_xml(uri) + "\"";
    }
    body += ">" + list + "</D:propfind>";
    return body;
}

}  // namespace settings::account_probe
