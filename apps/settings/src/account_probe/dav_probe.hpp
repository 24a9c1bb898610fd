#pragma once

#include <optional>
#include <string>

#include "account_probe/probe_outcome.hpp"
#include "secret/secret_string.hpp"

namespace settings::account_probe {

// The server URL and user name of a calendar or file-server account, as stored.
struct DavTarget {
    std::string server_url;
    std::optional<std::string> username;  // none when the account's config holds no text
};

// Sends one authenticated PROPFIND (depth 0, "resourcetype") to the account's server over
// HTTPS and judges the status: 2xx accepted, 401 rejected, anything else reported with its
// code. Refuses, before any network use, a URL that is not absolute HTTPS or that carries
// credentials of its own.
ProbeOutcome probe_dav_credentials(const DavTarget& target,
                                   const mirn::secret::SecretString& secret,
                                   const ProbeSettings& settings);

}  // namespace settings::account_probe
