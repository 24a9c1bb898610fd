#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "account_probe/dav_probe.hpp"
#include "account_probe/imap_probe.hpp"
#include "json/value.hpp"

namespace settings::account_probe {

// The IMAP server and login name of an "email" account's config: the host as stored, the port
// when it is an integer from 0 to 65535 (993 otherwise), and the trimmed "username", or the
// trimmed "email" when the user name is missing or blank.
std::expected<ImapTarget, std::string> imap_target_from_config(const mirn::json::Value& config);

// The server URL and user name of a DAV account's config: "base_url" for "webdav",
// "server_url" for "caldav" and "nextcloud".
std::expected<DavTarget, std::string> dav_target_from_config(std::string_view type_id,
                                                             const mirn::json::Value& config);

// Checks a credential against the server that an account of `type_id` with `config` names.
ProbeOutcome probe_account_config(std::string_view type_id, const mirn::json::Value& config,
                                  const mirn::secret::SecretString& secret,
                                  const ProbeSettings& settings);

}  // namespace settings::account_probe
