/*
 * Turns an account's stored JSON config into a network target and runs the check that matches its
 * type. "email" goes through IMAP target extraction to the IMAP probe, and the three DAV types go
 * through DAV target extraction to the DAV probe. Any other type fails with a fixed text. Missing
 * or unusable fields end as an error text before any network use.
 */
#include "account_probe/account_targets.hpp"

#include "account_probe/login_text.hpp"
#include "account_probe/probe_messages.hpp"

namespace settings::account_probe {
namespace {

constexpr std::uint16_t kDefaultImapPort = 993;

const std::string* text_at(const mirn::json::Value& config, std::string_view key) {
    const mirn::json::Value* value = config.find(key);
    return value != nullptr ? value->as_string() : nullptr;
}

std::uint16_t imap_port(const mirn::json::Value& config) {
    const mirn::json::Value* value = config.find("imap_port");
    const std::uint64_t* port = value != nullptr ? value->as_unsigned() : nullptr;
    // A port that is absent, not an unsigned value or above 65535 falls back to 993: 70000 gives
    // 993, while 0 passes through unchanged.
    return port != nullptr && *port <= 65535 ? static_cast<std::uint16_t>(*port)
                                             : kDefaultImapPort;
}

}  // namespace

std::expected<ImapTarget, std::string> imap_target_from_config(const mirn::json::Value& config) {
    const std::string* host = text_at(config, "imap_host");
    if (host == nullptr || trim_white_space(*host).empty()) {
        return std::unexpected(std::string(messages::kNoImapServer));
    }
    // The host is kept exactly as stored; it is trimmed only to test it for blankness.
    ImapTarget target{*host, imap_port(config), {}};
    const std::string* username = text_at(config, "username");
    if (username != nullptr && !trim_white_space(*username).empty()) {
        target.login_name = std::string(trim_white_space(*username));
        return target;
    }
    // Reached only when the user name is missing, not text, or blank. The email is trimmed but not
    // tested for blankness here.
    const std::string* email = text_at(config, "email");
    if (email == nullptr) {
        return std::unexpected(std::string(messages::kNoImapLogin));
    }
    target.login_name = std::string(trim_white_space(*email));
    return target;
}

std::expected<DavTarget, std::string> dav_target_from_config(std::string_view type_id,
                                                             const mirn::json::Value& config) {
    // Every type other than "webdav" reads "server_url". The URL is kept as stored and is parsed
    // later by the DAV probe.
    const std::string* url = text_at(config, type_id == "webdav" ? "base_url" : "server_url");
    if (url == nullptr) {
        return std::unexpected(std::string(messages::kNoServerUrl));
    }
    DavTarget target{*url, std::nullopt};
    // A user name that is absent or not text leaves the optional empty, and the DAV probe refuses
    // that case.
    if (const std::string* username = text_at(config, "username")) {
        target.username = *username;
    }
    return target;
}

ProbeOutcome probe_account_config(std::string_view type_id, const mirn::json::Value& config,
                                  const mirn::secret::SecretString& secret,
                                  const ProbeSettings& settings) {
    if (type_id == "email") {
        auto target = imap_target_from_config(config);
        if (!target) {
            return std::unexpected(std::move(target.error()));
        }
        return probe_imap_credentials(*target, secret, settings);
    }
    if (type_id == "caldav" || type_id == "webdav" || type_id == "nextcloud") {
        auto target = dav_target_from_config(type_id, config);
        if (!target) {
            return std::unexpected(std::move(target.error()));
        }
        return probe_dav_credentials(*target, secret, settings);
    }
    return std::unexpected(std::string(messages::kUnsupportedAccountType));
}

}  // namespace settings::account_probe
