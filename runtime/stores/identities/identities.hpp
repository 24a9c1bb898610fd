#pragma once

// The person's signing identities, kept in one folder:
//   - the folder is $MIRN_IDENTITY_DIR when set, non-empty and absolute, else the data home
//     joined with "mirn/identities";
//   - "identities.json" there is a JSON array of entries
//       {"id": text, "label": text, "public_key": [32 integers 0..255], "threshold": u16,
//        "shares": u16, "active": bool, "protection": u8}
//     read strictly (a member outside these fails the read);
//   - each identity's signing key is "<id>/signing-key.bin": 32 raw bytes for protections 1 and
//     3, sealed (24-byte nonce, then the key enciphered with XChaCha20-Poly1305 under a key the
//     desktop Secret Service keeps, the id as associated data) for protection 0.
// Files are written atomically with mode 0600, folders made with mode 0700. A missing folder or
// index lists no identities; an index that is there but cannot be read or parsed is reported and
// never rewritten. Every change holds the index's lock from reading it to writing it back.
//
// Protection kinds: 0 sealed with a Secret Service key, 1 an owner-only private file, 2 sealed by
// a hardware provider, 3 a key from before custody was kept (its file's mode and folder were
// never checked) that must be secured, 4 sealed by a provider that is not available now.
//
// The program never creates an identity; it lists, activates, secures and removes them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::identities {

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::string_view kIndexFileName = "identities.json";
inline constexpr std::string_view kSigningKeyFileName = "signing-key.bin";

enum class Protection : std::uint8_t {
    secret_service = 0,
    private_file = 1,
    hardware = 2,
    migration_required = 3,
    provider_unavailable = 4,
};

struct IdentityEntry {
    std::string id;
    std::string label;
    std::vector<std::uint8_t> public_key;  // exactly kPublicKeySize bytes
    std::uint16_t threshold = 0;
    std::uint16_t shares = 0;
    bool active = false;
    std::uint8_t protection = 0;

    bool operator==(const IdentityEntry&) const = default;
};

// Whether `id` can name a folder inside the identity folder: not empty, not "." or "..", no "/"
// and no NUL.
bool plain_identity_id(std::string_view id);

namespace unix {

// The identity folder, none when neither $MIRN_IDENTITY_DIR nor a home folder is known (an
// identity never goes to a folder under "/").
std::optional<std::filesystem::path> identity_dir_from_env();

std::filesystem::path index_path(const std::filesystem::path& dir);
std::filesystem::path signing_key_path(const std::filesystem::path& dir, std::string_view id);

// The identities in index order; none listed when the folder or the index is missing.
std::expected<std::vector<IdentityEntry>, std::string> list_identities(
    const std::filesystem::path& dir);

// Makes `id` the one active identity.
std::expected<void, std::string> set_active_identity(const std::filesystem::path& dir,
                                                     std::string_view id);

// Removes the entry and its key folder. Refuses the active identity and an id that is not plain.
// A refusal leaves the identity listed with its key: a key that cannot be removed puts the entry
// back. Once the entry and the key are gone the removal stands, even when something else in the
// folder stays (that is logged).
std::expected<void, std::string> remove_identity(const std::filesystem::path& dir,
                                                 std::string_view id);

// Takes an identity of protection 3 into custody: its key sealed under a key that the desktop
// Secret Service keeps when one answers (protection 0), else rewritten as an owner-only file
// (protection 1). An identity already in custody is left as it is. The Secret Service is the
// one of mirn::account_store::key_providers_for the key's folder, so tests replace it as they do a
// vault's.
std::expected<void, std::string> secure_identity(const std::filesystem::path& dir,
                                                 std::string_view id);

}  // namespace unix
}  // namespace mirn::identities
