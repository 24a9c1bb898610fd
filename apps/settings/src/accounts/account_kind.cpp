/*
 * Maps each AccountKind to its id, its label and its stored type id through one table indexed by
 * the enum's value. The table's order must therefore match the enum's numbers, 0 to 3.
 */
#include "accounts/account_kind.hpp"

namespace settings::accounts {

namespace {

struct KindNames {
    std::string_view id;
    std::string_view label;
    std::string_view type;
};

constexpr std::array<KindNames, 4> kKindNames = {{
    {"mail", "Email", type_id::kEmail},
    {"caldav", "Calendar (CalDAV)", type_id::kCaldav},
    {"webdav", "Files (WebDAV)", type_id::kWebdav},
    {"nextcloud", "Nextcloud", type_id::kNextcloud},
}};

const KindNames& names_of(AccountKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

}  // namespace

std::optional<AccountKind> account_kind_from_byte(std::uint8_t value) {
    // Values 0 to 3 give a kind and 4 and above give none, which keeps every later names_of lookup
    // in bounds.
    if (value >= kKindNames.size()) return std::nullopt;
    return static_cast<AccountKind>(value);
}

std::string_view account_kind_id(AccountKind kind) { return names_of(kind).id; }

std::string_view account_kind_label(AccountKind kind) { return names_of(kind).label; }

::mirn::account_store::AccountTypeId account_type_id(AccountKind kind) {
    return ::mirn::account_store::AccountTypeId(names_of(kind).type);
}

}  // namespace settings::accounts
