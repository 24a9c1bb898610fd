/*
 * Gives Account its JSON codec. Reading goes through a record description where every member but
 * "id" and "type_id" has a fallback. Writing is spelled out member by member, so that an account
 * without an owner gets no "owner" key at all.
 */
#include "account_store/account.hpp"

#include "account_store/ids_json.hpp"
#include "json/record.hpp"

namespace mirn::account_store {

namespace {

// Reading follows the description; writing leaves "owner" out when there is none, which a
// description cannot say.
auto account_description() {
    using namespace mirn::json;
    // The fallbacks are an empty name, a null config, enabled, tint 0 and no owner.
    return record<Account>("Account", field("id", &Account::id),
                           field("type_id", &Account::type_id),
                           field("display_name", &Account::display_name).or_value(std::string()),
                           field("config", &Account::config).or_value(Value()),
                           field("enabled", &Account::enabled).or_value(true),
                           field("tint", &Account::tint).or_value(std::uint8_t{0}),
                           field("owner", &Account::owner).or_value(std::nullopt));
}

}  // namespace

}  // namespace mirn::account_store

namespace mirn::json {

std::string Codec<::mirn::account_store::Account>::expecting() { return "struct Account"; }

bool Codec<::mirn::account_store::Account>::read(Reader& r, ::mirn::account_store::Account& out) {
    // Built on the first read and reused by every later one.
    static const auto description = ::mirn::account_store::account_description();
    return detail::read_record(r, out, description, {"struct", {}, description.name});
}

void Codec<::mirn::account_store::Account>::write(Writer& w,
                                                  const ::mirn::account_store::Account& value) {
    w.begin_object();
    w.key("id");
    Codec<::mirn::account_store::AccountId>::write(w, value.id);
    w.key("type_id");
    Codec<::mirn::account_store::AccountTypeId>::write(w, value.type_id);
    w.key("display_name");
    w.string(value.display_name);
    w.key("config");
    Codec<Value>::write(w, value.config);
    w.key("enabled");
    w.boolean(value.enabled);
    w.key("tint");
    w.unsigned_integer(value.tint);
    // Only the owner is conditional; every other member is written even when it holds its default.
    if (value.owner) {
        w.key("owner");
        w.string(*value.owner);
    }
    w.end_object();
}

}  // namespace mirn::json
