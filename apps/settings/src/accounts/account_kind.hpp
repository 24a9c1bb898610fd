#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "account_store/ids.hpp"

namespace settings::accounts {

// The account type ids this application stores.
namespace type_id {
inline constexpr std::string_view kEmail = "email";
inline constexpr std::string_view kCaldav = "caldav";
inline constexpr std::string_view kWebdav = "webdav";
inline constexpr std::string_view kNextcloud = "nextcloud";
}  // namespace type_id

// The kinds of account the person manages; the order is the order of every list and card.
enum class AccountKind : std::uint8_t { mail = 0, caldav = 1, webdav = 2, nextcloud = 3 };

inline constexpr std::array<AccountKind, 4> kAllAccountKinds = {
    AccountKind::mail, AccountKind::caldav, AccountKind::webdav, AccountKind::nextcloud};

// The kind of a byte, none for any value past nextcloud.
std::optional<AccountKind> account_kind_from_byte(std::uint8_t value);

// "mail", "caldav", "webdav", "nextcloud".
std::string_view account_kind_id(AccountKind kind);
// "Email", "Calendar (CalDAV)", "Files (WebDAV)", "Nextcloud".
std::string_view account_kind_label(AccountKind kind);
::mirn::account_store::AccountTypeId account_type_id(AccountKind kind);

}  // namespace settings::accounts
