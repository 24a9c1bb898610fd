/*
 * Declares the saved settings of an email account, together with the JSON record that maps each
 * field to a key of the same name. Through that record, an account's config reads into
 * AccountConfig and writes back from it.
 */
#pragma once

#include <cstdint>
#include <string>

#include "json/record.hpp"

namespace settings::accounts {

// The configuration of an "email" account, kept as the account's config. Every key is required.
struct AccountConfig {
    std::string display_name{};
    std::string email{};
    std::string imap_host{};
    // Zero until set; a std::uint16_t holds every TCP port.
    std::uint16_t imap_port = 0;
    bool imap_tls = false;
    std::string smtp_host{};
    std::uint16_t smtp_port = 0;
    bool smtp_tls = false;
    std::string username{};

    // Defaulted comparison over all nine fields in declaration order.
    friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

inline auto json_record(std::type_identity<AccountConfig>) {
    using namespace mirn::json;
    return record<AccountConfig>(
        "AccountConfig", field("display_name", &AccountConfig::display_name),
        field("email", &AccountConfig::email), field("imap_host", &AccountConfig::imap_host),
        field("imap_port", &AccountConfig::imap_port), field("imap_tls", &AccountConfig::imap_tls),
        field("smtp_host", &AccountConfig::smtp_host),
        field("smtp_port", &AccountConfig::smtp_port), field("smtp_tls", &AccountConfig::smtp_tls),
        field("username", &AccountConfig::username));
}

}  // namespace settings::accounts
