/*
 * Declares the records of the two legacy account files and how each maps to JSON. Each json_record
 * overload names one field per member. A field given or_value falls back to the same value as the
 * member's initializer. The id, label, URL and username fields give no such fallback. The
 * defaulted equality lets whole records and stores be compared.
 */
#pragma once

// The file-server account records: the entries of the two legacy settings files, and the config
// of the "webdav" and "nextcloud" accounts imported from them.

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace settings::accounts {

struct DavAccount {
    std::string id{};
    std::string label{};
    std::string base_url{};
    std::string username{};
    // A record without "enabled" loads as enabled, matching or_value(true) below.
    bool enabled = true;
    std::uint8_t tint = 0;

    friend bool operator==(const DavAccount&, const DavAccount&) = default;
};

struct NextcloudAccount {
    std::string id{};
    std::string label{};
    std::string server_url{};
    std::string username{};
    // Each service flag defaults to on, both here and in the JSON mapping, so a record that leaves
    // them out enables files, calendar and mail.
    bool use_files = true;
    bool use_calendar = true;
    bool use_mail = true;
    bool enabled = true;
    std::uint8_t tint = 0;

    friend bool operator==(const NextcloudAccount&, const NextcloudAccount&) = default;
};

// The legacy DAV file, "files/accounts.json".
struct DavStore {
    // A file without "version" reads as 1, the same version load_legacy_store gives an empty
    // store.
    std::uint32_t version = 1;
    std::vector<DavAccount> accounts;

    friend bool operator==(const DavStore&, const DavStore&) = default;
};

// The legacy Nextcloud file, "nextcloud/accounts.json".
struct NextcloudStore {
    std::uint32_t version = 1;
    std::vector<NextcloudAccount> accounts;

    friend bool operator==(const NextcloudStore&, const NextcloudStore&) = default;
};

inline auto json_record(std::type_identity<DavAccount>) {
    using namespace mirn::json;
    return record<DavAccount>(
        "DavAccount", field("id", &DavAccount::id), field("label", &DavAccount::label),
        field("base_url", &DavAccount::base_url), field("username", &DavAccount::username),
        field("enabled", &DavAccount::enabled).or_value(true),
        field("tint", &DavAccount::tint).or_value(std::uint8_t{0}));
}

inline auto json_record(std::type_identity<NextcloudAccount>) {
    using namespace mirn::json;
    using N = NextcloudAccount;
    return record<N>("NextcloudAccount", field("id", &N::id), field("label", &N::label),
                     field("server_url", &N::server_url), field("username", &N::username),
                     field("use_files", &N::use_files).or_value(true),
                     field("use_calendar", &N::use_calendar).or_value(true),
                     field("use_mail", &N::use_mail).or_value(true),
                     field("enabled", &N::enabled).or_value(true),
                     field("tint", &N::tint).or_value(std::uint8_t{0}));
}

inline auto json_record(std::type_identity<DavStore>) {
    using namespace mirn::json;
    // The fallback 1U is unsigned to match the std::uint32_t member.
    return record<DavStore>("DavStore", field("version", &DavStore::version).or_value(1U),
                            field("accounts", &DavStore::accounts));
}

inline auto json_record(std::type_identity<NextcloudStore>) {
    using namespace mirn::json;
    return record<NextcloudStore>("NextcloudStore",
                                  field("version", &NextcloudStore::version).or_value(1U),
                                  field("accounts", &NextcloudStore::accounts));
}

}  // namespace settings::accounts
