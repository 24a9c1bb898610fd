#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "accounts/ids.hpp"
#include "json/value.hpp"

namespace accounts {

// One entry of the account store. `config` is free JSON whose shape the type id decides.
struct Account {
    AccountId id;
    AccountTypeId type_id;
    std::string display_name;
    mirn::json::Value config;
    bool enabled = true;
    std::uint8_t tint = 0;
    // Written only when present: an account without an owner has no "owner" key at all.
    std::optional<std::string> owner;

    friend bool operator==(const Account&, const Account&) = default;
};

}  // namespace accounts

namespace mirn::json {

// {"id","type_id","display_name","config","enabled","tint"[,"owner"]}; every key but "id" and
// "type_id" may be absent.
template <>
struct Codec<::accounts::Account> {
    static std::string expecting();
    static bool read(Reader& r, ::accounts::Account& out);
    static void write(Writer& w, const ::accounts::Account& value);
};

}  // namespace mirn::json
