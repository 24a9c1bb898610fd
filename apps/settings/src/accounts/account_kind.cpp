#include "accounts/account_kind.hpp"

namespace settings::accounts {

namespace {

struct KindNames {
    std::string_view id;
    std::string_view label;
    std::string_view type;
};

constexpr std::array<KindNames, 4> kind_names = {{
    {"mail", "Email", type_id::email},
    {"caldav", "Calendar (CalDAV)", type_id::caldav},
    {"webdav", "Files (WebDAV)", type_id::webdav},
    {"nextcloud", "Nextcloud", type_id::nextcloud},
}};

const KindNames& names_of(AccountKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

}  // namespace

std::optional<AccountKind> account_kind_from_byte(std::uint8_t value) {
    if (value >= kind_names.size()) return std::nullopt;
    return static_cast<AccountKind>(value);
}

std::string_view account_kind_id(AccountKind kind) { return names_of(kind).id; }

std::string_view account_kind_label(AccountKind kind) { return names_of(kind).label; }

::mirn::account_store::AccountTypeId account_type_id(AccountKind kind) {
    return ::mirn::account_store::AccountTypeId(names_of(kind).type);
}

}  // namespace settings::accounts
