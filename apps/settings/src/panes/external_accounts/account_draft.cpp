/*
 * Validates and trims the account form, picks the account's id, and turns the inputs into an
 * account_store Account whose JSON config is merged into any stored one. draft_account returns the
 * first failing check, then reads the store to tell an edit from a new account.
 * build_account_draft adds the credential, typed or taken from the vault. set_key keeps existing
 * members in their order, so config fields this code never writes survive an edit.
 */
#include "panes/external_accounts/account_draft.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "account_probe/login_text.hpp"
#include "accounts/account_files.hpp"
#include "json/json.hpp"
#include "net/url.hpp"
#include "panes/external_accounts/accounts_messages.hpp"
#include "uuid/uuid.hpp"

namespace settings::panes::external_accounts {
namespace {

using settings::accounts::AccountConfig;
using settings::accounts::AccountKind;
using Object = mirn::json::Value::Object;

struct ProviderPreset {
    std::array<std::string_view, 3> domains;
    std::size_t domain_count;
    std::string_view imap_host;
    std::string_view smtp_host;
};

// The well-known mail providers whose servers a new mail account takes from its address.
constexpr std::array<ProviderPreset, 4> kProviderPresets = {{
    {{"gmail.com", "googlemail.com"}, 2, "imap.gmail.com", "smtp.gmail.com"},
    {{"outlook.com", "hotmail.com", "live.com"}, 3, "outlook.office365.com", "smtp.office365.com"},
    {{"icloud.com"}, 1, "imap.mail.me.com", "smtp.mail.me.com"},
    {{"yahoo.com", "ymail.com"}, 2, "imap.mail.yahoo.com", "smtp.mail.yahoo.com"},
}};

constexpr std::uint16_t kImapPort = 993;
constexpr std::uint16_t kSmtpPort = 465;

std::string trimmed(std::string_view text) {
    return std::string(account_probe::trim_white_space(text));
}

// Lowers A to Z only, whatever the locale; other bytes, UTF-8 included, pass through unchanged.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// Whether a white-space character starts anywhere in `text`: trimming the rest from there
// would drop its first character.
bool has_white_space(std::string_view text) {
    // For "a b" the suffix " b" trims to "b" at a later address, so the answer is true.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        const std::string_view kept = account_probe::trim_white_space(rest);
        if (kept.empty() || kept.data() != rest.data()) return true;
    }
    return false;
}

std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Replaces the first member named key in place, so members keep their order; a new key goes to the
// end.
void set_key(Object& object, std::string_view key, mirn::json::Value value) {
    for (auto& [name, member] : object) {
        if (name == key) {
            member = std::move(value);
            return;
        }
    }
    object.emplace_back(std::string(key), std::move(value));
}

std::expected<void, std::string> check_server_url(const std::string& url) {
    const auto parsed = mirn::net::parse_absolute_url(url);
    // The checks run as parse failure, then a scheme other than https, then credentials in the
    // URL, each with its own message.
    if (!parsed) return std::unexpected(std::string(msg::kInvalidServer));
    // No host is exempt, this device's own neither: the account check that follows never sends
    // a credential without TLS, so an account on plain HTTP could never be saved.
    if (parsed->scheme != "https") return std::unexpected(std::string(msg::kHttpsOnly));
    if (parsed->has_credentials) return std::unexpected(std::string(msg::kUrlCredentials));
    return {};
}

}  // namespace

bool apply_provider_presets(AccountConfig& config) {
    const auto at = config.email.find('@');
    if (at == std::string::npos) return false;
    const std::string local = config.email.substr(0, at);
    const std::string domain = ascii_lower(std::string_view(config.email).substr(at + 1));
    if (config.username.empty()) config.username = config.email;
    if (config.display_name.empty()) config.display_name = local;
    for (const ProviderPreset& preset : kProviderPresets) {
        // Only the filled slots are searched, so the empty views past domain_count never match.
        const auto domains = std::span(preset.domains).first(preset.domain_count);
        if (std::ranges::find(domains, std::string_view(domain)) != domains.end()) {
            config.imap_host = preset.imap_host;
            config.smtp_host = preset.smtp_host;
            return true;
        }
    }
    config.imap_host = "imap." + domain;
    config.smtp_host = "smtp." + domain;
    return false;
}

std::expected<::mirn::account_store::Account, std::string> draft_account(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& in) {
    // Checks go display name, identity, then the address or server URL, then a new account's
    // password; the first failure is returned.
    const bool mail = in.kind == AccountKind::mail;
    const std::string display_name = trimmed(in.display_name);
    const std::string identity = trimmed(in.identity);
    const std::string login_name = trimmed(in.login_name);
    const std::string server_url = without_trailing_slashes(trimmed(in.server_url));
    // A password of only spaces counts as not given; the typed text itself is not trimmed here.
    const bool password_given = !account_probe::trim_white_space(in.password.view()).empty();

    if (display_name.empty()) return std::unexpected(std::string(msg::kEnterDisplayName));
    if (identity.empty()) {
        return std::unexpected(std::string(mail ? msg::kEnterEmail : msg::kEnterUsername));
    }
    if (mail) {
        if (identity.find('@') == std::string::npos || has_white_space(identity)) {
            return std::unexpected(std::string(msg::kInvalidEmail));
        }
    } else if (auto checked = check_server_url(server_url); !checked) {
        return std::unexpected(std::move(checked).error());
    }

    std::string id;
    // An edit keeps its id and needs no password here; a preset id from the check wins over a new
    // one.
    if (in.edit_id) {
        id = *in.edit_id;
    } else {
        if (!password_given) return std::unexpected(std::string(msg::kEnterPassword));
        if (in.preset_id) {
            id = *in.preset_id;
        } else if (mail) {
            id = ascii_lower(identity);
        } else {
            // Other kinds get the kind's id, a hyphen and a random v4 UUID, so each new account
            // gets a fresh id.
            id = std::string(settings::accounts::account_kind_id(in.kind)) + "-" +
                 mirn::uuid::new_v4();
        }
    }

    const ::mirn::account_store::AccountId account_id(id);
    const ::mirn::account_store::AccountTypeId type = settings::accounts::account_type_id(in.kind);
    const auto read = settings::accounts::read_account_store(dir_override);
    if (!read) return std::unexpected(read.error());
    const ::mirn::account_store::AccountStore& store = *read;
    const ::mirn::account_store::Account* stored = store.get(account_id);
    ::mirn::account_store::Account account;
    // An edit needs the stored account to exist with the same type; a new account must not find
    // its id already taken.
    if (in.edit_id) {
        if (stored == nullptr) return std::unexpected(std::string(msg::kAccountGone));
        if (stored->type_id != type) return std::unexpected(std::string(msg::kTypeChanged));
        account = *stored;
    } else {
        if (stored != nullptr) return std::unexpected(std::string(msg::kAlreadyConfigured));
        account = settings::accounts::new_account(account_id, type);
    }
    account.display_name = display_name;

    Object config;
    // Starts from the stored config object, if it is one, so keys this code does not set are kept.
    if (const Object* object = account.config.as_object()) config = *object;
    switch (in.kind) {
        case AccountKind::mail:
            // An edit rewrites only the address, name and user name; hosts, ports and TLS flags
            // stay as stored.
            if (in.edit_id) {
                set_key(config, "email", identity);
                set_key(config, "display_name", display_name);
                set_key(config, "username", login_name.empty() ? identity : login_name);
            } else {
                AccountConfig mail_config{.display_name = display_name,
                                          .email = identity,
                                          .imap_host = {},
                                          .imap_port = kImapPort,
                                          .imap_tls = true,
                                          .smtp_host = {},
                                          .smtp_port = kSmtpPort,
                                          .smtp_tls = true,
                                          .username = login_name};
                // Presets fill the hosts and, when login_name is blank, the user name from the
                // address. The display name is already set, so it stays.
                apply_provider_presets(mail_config);
                const mirn::json::Value written = mirn::json::to_value(mail_config);
                const Object* members = written.as_object();
                if (members == nullptr) {
                    return std::unexpected(std::string(msg::kMailSettingsFailed));
                }
                for (const auto& [key, value] : *members) set_key(config, key, value);
            }
            break;
        case AccountKind::caldav:
            set_key(config, "display_name", display_name);
            set_key(config, "server_url", server_url);
            set_key(config, "username", identity);
            break;
        case AccountKind::webdav:
        case AccountKind::nextcloud:
            set_key(config, "id", id);
            set_key(config, "label", display_name);
            // WebDAV stores its URL as base_url and Nextcloud as server_url; both also keep the id
            // in the config.
            set_key(config, in.kind == AccountKind::webdav ? "base_url" : "server_url", server_url);
            set_key(config, "username", identity);
            break;
    }
    account.config = mirn::json::Value(std::move(config));
    return account;
}

std::expected<AccountDraft, std::string> build_account_draft(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& in) {
    // draft_account has already refused a blank password for a new account, so the vault is
    // consulted only when an account is edited.
    auto account = draft_account(dir_override, in);
    if (!account) return std::unexpected(std::move(account).error());
    AccountDraft draft{std::move(*account), {}};
    if (!account_probe::trim_white_space(in.password.view()).empty()) {
        draft.credential = in.password;
    } else if (auto saved =
                   settings::accounts::open_secret_vault(dir_override).get(draft.account.id);
               saved && !saved->empty()) {
        draft.credential = std::move(*saved);
    } else {
        return std::unexpected(std::string(msg::kNoSavedCredential));
    }
    return draft;
}

}  // namespace settings::panes::external_accounts
