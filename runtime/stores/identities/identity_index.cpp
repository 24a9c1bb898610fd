/*
 * Reads and writes an identity folder's index as a JSON array of IdentityEntry records, described
 * once by json_record so that reading and writing share one field list. read_index turns a missing
 * index into an empty list and refuses a malformed one. write_index replaces the whole file and
 * takes no lock itself, so a change must hold the index's lock around its read and write.
 */
#include "identities/identity_index.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"

namespace mirn::identities {

inline auto json_record(std::type_identity<IdentityEntry>) {
    using namespace mirn::json;
    using E = IdentityEntry;
    // strict() makes any member outside these seven fail the read, so an unknown member is
    // reported instead of being dropped when the entries are written back.
    return record<E>("IdentityEntry", field("id", &E::id), field("label", &E::label),
                     field("public_key", &E::public_key), field("threshold", &E::threshold),
                     field("shares", &E::shares), field("active", &E::active),
                     field("protection", &E::protection))
        .strict();
}

namespace detail {

std::expected<std::vector<IdentityEntry>, std::string> read_index(
    const std::filesystem::path& dir) {
    const std::filesystem::path path = unix::index_path(dir);
    auto bytes = mirn::atomic_file::read_document(path);
    if (!bytes) {
        return std::unexpected(fmt::format("the identity index {} cannot be read: {}",
                                           path.string(), bytes.error().reason));
    }
    // The outer expected is the read itself, the inner optional whether the file exists; a missing
    // index lists no identities.
    if (!bytes->has_value()) return std::vector<IdentityEntry>{};
    auto entries = mirn::json::read_bytes<std::vector<IdentityEntry>>(**bytes);
    if (!entries) {
        return std::unexpected(fmt::format("the identity index {} is not valid: {}", path.string(),
                                           entries.error().message));
    }
    // JSON parsing only checks that public_key is a list of bytes; the length of 32 is enforced
    // here, so later code can copy a fixed 32 bytes.
    for (const IdentityEntry& entry : *entries) {
        if (entry.public_key.size() != kPublicKeySize) {
            return std::unexpected(
                fmt::format("the identity index {} is not valid: the public key of \"{}\" holds {} "
                            "bytes, expected {}",
                            path.string(), entry.id, entry.public_key.size(), kPublicKeySize));
        }
    }
    return std::move(*entries);
}

std::expected<void, std::string> write_index(const std::filesystem::path& dir,
                                             const std::vector<IdentityEntry>& entries) {
    auto text = mirn::json::write_pretty(mirn::json::to_value(entries));
    if (!text) return std::unexpected(std::move(text).error());
    text->push_back('\n');
    return mirn::atomic_file::write_creating_parent(unix::index_path(dir), *text, 0600, 0700);
}

}  // namespace detail
}  // namespace mirn::identities
