/*
 * Checks a DAV account's credential with one PROPFIND. The stored URL is validated offline first.
 * A client is then built that uses the step limit for both the connection and the whole request
 * and follows no redirects. The response status is mapped to a success or failure text.
 */
#include "account_probe/dav_probe.hpp"

#include <fmt/format.h>

#include <array>
#include <memory>

#include "account_probe/dav_client.hpp"
#include "account_probe/probe_messages.hpp"
#include "net/url.hpp"

namespace settings::account_probe {
namespace {

std::unexpected<std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

}  // namespace

ProbeOutcome probe_dav_credentials(const DavTarget& target,
                                   const mirn::secret::SecretString& secret,
                                   const ProbeSettings& settings) {
    const auto url = mirn::net::parse_absolute_url(target.server_url);
    if (!url) {
        return failure(messages::kInvalidServerUrl);
    }
    // Plain HTTP and every other scheme are refused here, so the credential is only ever sent to
    // an HTTPS URL.
    if (url->scheme != "https") {
        return failure(messages::kHttpsRequired);
    }
    if (url->has_credentials) {
        return failure(messages::kCredentialsInUrl);
    }
    if (!target.username) {
        return failure(messages::kNoUsername);
    }

    const DavClientOptions options{
        .request_timeout = settings.step_limit,
        .connect_timeout = settings.step_limit,
        .user_agent = std::nullopt,
        .no_redirects = true,
    };
    auto http = dav_http_client(options, settings.roots);
    if (!http) {
        return failure(messages::kHttpClientFailed);
    }
    // The user name and secret are copied into a credential that only this client holds.
    DavClient client{std::move(*http), std::make_shared<const DavCredential>(
                                           DavCredential{*target.username, secret})};
    const std::array properties = {DavProperty{"DAV:", "resourcetype"}};
    const auto head = dav_propfind(client, url->text, PropfindDepth::zero, properties);
    client.credential.reset();  // the secret's copy goes as soon as the answer is in
    if (!head) {
        return std::unexpected(
            fmt::format(fmt::runtime(messages::kConnectionFailedFormat), head.error().text));
    }
    // Any 2xx counts as accepted, for example 207 Multi-Status. Only 401 counts as rejected. A
    // redirect such as 301 is reported with its code, because redirects are not followed.
    if (head->status >= 200 && head->status <= 299) {
        return std::string(messages::kDavSucceeded);
    }
    if (head->status == 401) {
        return failure(messages::kDavRejected);
    }
    return std::unexpected(fmt::format(fmt::runtime(messages::kHttpStatusFormat), head->status));
}

}  // namespace settings::account_probe
