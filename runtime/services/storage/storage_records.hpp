/*
 * Describes the storage protocol's request and answer lines for the mirn::json reader and writer.
 * Each json_record overload, chosen by its type_identity tag, lists a record's member names and
 * the struct fields they fill. These names are the wire names in storage.hpp, so renaming one
 * changes what is sent or what is understood from the service.
 */
#pragma once

// For this module only: the JSON forms of the service's requests and answers.

#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "storage/storage.hpp"

namespace mirn::storage {

// request is "snapshot" or "evict"; selection is absent for a snapshot and holds the files to free
// for an evict.
struct Request {
    std::string request;
    std::optional<std::vector<EvictionSelection>> selection;
};

// payload in storage_client.cpp looks at error first, then at the one member its request needs,
// and ignores the other.
struct Answer {
    std::optional<SyncedStorageSnapshot> snapshot;
    std::optional<EvictionReport> evicted;
    std::optional<std::string> error;
};

// Each item in a snapshot's entries list reads through this record; path is what an eviction
// selection sends back.
inline auto json_record(std::type_identity<SyncedFileState>) {
    using namespace mirn::json;
    return record<SyncedFileState>("SyncedFileState", field("path", &SyncedFileState::path),
                                   field("name", &SyncedFileState::name),
                                   field("size", &SyncedFileState::size),
                                   field("reclaimable_bytes", &SyncedFileState::reclaimable_bytes));
}

inline auto json_record(std::type_identity<AccountingRecord>) {
    using namespace mirn::json;
    return record<AccountingRecord>(
        "AccountingRecord", field("scope", &AccountingRecord::scope),
        field("total_bytes", &AccountingRecord::total_bytes),
        field("local_bytes", &AccountingRecord::local_bytes),
        field("remote_only_bytes", &AccountingRecord::remote_only_bytes),
        field("reclaimable_bytes", &AccountingRecord::reclaimable_bytes));
}

inline auto json_record(std::type_identity<SyncedStorageSnapshot>) {
    using namespace mirn::json;
    return record<SyncedStorageSnapshot>("SyncedStorageSnapshot",
                                         field("entries", &SyncedStorageSnapshot::entries),
                                         field("accounting", &SyncedStorageSnapshot::accounting),
                                         field("online", &SyncedStorageSnapshot::online));
}

// expected_bytes carries the entry's reclaimable_bytes when built by eviction_selection.
inline auto json_record(std::type_identity<EvictionSelection>) {
    using namespace mirn::json;
    return record<EvictionSelection>("EvictionSelection", field("path", &EvictionSelection::path),
                                     field("expected_bytes", &EvictionSelection::expected_bytes));
}

inline auto json_record(std::type_identity<EvictionReport>) {
    using namespace mirn::json;
    return record<EvictionReport>("EvictionReport",
                                  field("queued_files", &EvictionReport::queued_files),
                                  field("freed_files", &EvictionReport::freed_files),
                                  field("freed_bytes", &EvictionReport::freed_bytes));
}

inline auto json_record(std::type_identity<Request>) {
    using namespace mirn::json;
    return record<Request>("Request", field("request", &Request::request),
                           field("selection", &Request::selection));
}

// Unlike HomePeerRegistration's record, none of these records is marked strict.
inline auto json_record(std::type_identity<Answer>) {
    using namespace mirn::json;
    return record<Answer>("Answer", field("snapshot", &Answer::snapshot),
                          field("evicted", &Answer::evicted), field("error", &Answer::error));
}

}  // namespace mirn::storage
