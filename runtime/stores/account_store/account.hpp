#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "account_store/ids.hpp"
#include "json/value.hpp"

namespace mirn::account_store {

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

}  // namespace mirn::account_store

namespace mirn::json {

// {"id","type_id","display_name","config","enabled","tint"[,"owner"]}; every key but "id" and
// "type_id" may be absent.
template <>
struct Codec<::mirn::account_store::Account> {
    static std::string expecting();
    static bool read(Reader& r, ::mirn::account_store::Account& out);
    static void write(Writer& w, const ::mirn::account_store::Account& value);
};

}  // namespace mirn::json
