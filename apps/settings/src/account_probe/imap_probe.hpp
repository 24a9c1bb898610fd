#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "account_probe/probe_outcome.hpp"
#include "net/server_name.hpp"
#include "net/tls_client_config.hpp"
#include "secret/secret_string.hpp"

namespace settings::account_probe {

// The IMAP server and login name of a mail account, as the check uses them.
struct ImapTarget {
    std::string host;  // as stored; shown in "could not reach" texts
    std::uint16_t port = 993;
    std::string login_name;  // trimmed
};

// Checks the credential and then signs in: refuses an empty secret and control characters in
// the trimmed login name and secret before any network use, builds the TLS configuration and
// the server name, and runs `imap_probe` with the trimmed secret.
ProbeOutcome probe_imap_credentials(const ImapTarget& target,
                                    const mirn::secret::SecretString& secret,
                                    const ProbeSettings& settings);

// One IMAP sign-in over implicit TLS: resolution, connection, handshake, greeting, LOGIN and
// LOGOUT, each within `step_limit`. The connection is closed on every path.
ProbeOutcome imap_probe(const ImapTarget& target, const mirn::net::ServerName& server_name,
                        const mirn::net::TlsClientConfig& tls,
                        const mirn::secret::SecretString& secret,
                        std::chrono::milliseconds step_limit);

}  // namespace settings::account_probe
