/*
 * Answers Wi-Fi continuity requests from files in one folder. A Seal encrypts a passphrase with
 * libsodium's secretbox under a key kept in the folder and stores it in a JSON array. A Lookup
 * opens the entry for the same network and class. A ShareProfile only reads the simulated device's
 * document. call() holds a mutex around every request, so two requests on one instance never
 * interleave their read, change and rewrite of the store or their creation of the key. An empty
 * folder_ marks a failed libsodium start.
 */
#include "panes/network/continuity_stand_in.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/read_existing.hpp"
#include "lib/overloaded.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/state_path.hpp"

namespace settings::panes::network {
namespace {

using Json = nlohmann::json;

constexpr const char* kKeyFile = "wifi-continuity.key";
constexpr const char* kStoreFile = "wifi-continuity.json";
constexpr mode_t kPrivate = 0600;

// sodium_bin2hex writes a terminating NUL, so the buffer holds two characters per byte plus one,
// which pop_back drops: a 24-byte nonce takes a 49-character buffer and comes back as 48 hex
// characters.
std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// The buffer is sized for the most bytes the text could give, then cut to the count sodium_hex2bin
// reports. Text it rejects is reported as a damaged entry.
std::expected<std::vector<unsigned char>, std::string> unhex(const std::string& text) {
    std::vector<unsigned char> bytes(text.size() / 2);
    std::size_t size = 0;
    if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                       nullptr) != 0) {
        return std::unexpected(std::string("the sealed store holds a damaged entry"));
    }
    bytes.resize(size);
    return bytes;
}

// The store's key, made on first use. A key file that exists but does not read is an error:
// making a new one would orphan every sealed password.
std::expected<std::vector<unsigned char>, std::string> store_key(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kKeyFile;
    auto existing = mirn::atomic_file::read_existing(path);
    if (!existing) return std::unexpected(existing.error());
    if (*existing) {
        // Only a file of exactly crypto_secretbox_KEYBYTES bytes is used as the key.
        if ((*existing)->size() != crypto_secretbox_KEYBYTES) {
            return std::unexpected("the continuity key at " + path.string() + " is damaged");
        }
        return std::vector<unsigned char>((*existing)->begin(), (*existing)->end());
    }
    // With no key file yet, a fresh random key is written with mode 0600 and used at once. If the
    // write fails, the key is wiped and not returned, so nothing is sealed under a key that was
    // never kept.
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    auto written = mirn::atomic_file::write_creating_parent(
        path, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), kPrivate);
    if (!written) {
        sodium_memzero(key.data(), key.size());
        return std::unexpected(written.error());
    }
    return key;
}

std::expected<Json, std::string> load_store(const std::filesystem::path& folder) {
    auto existing = mirn::atomic_file::read_existing(folder / kStoreFile);
    if (!existing) return std::unexpected(existing.error());
    // A store file that does not exist reads as an empty array, so a first Lookup answers NotFound
    // and a first Seal starts the file.
    if (!*existing) return Json::array();
    // Parsing without exceptions gives a discarded value for malformed text, which, like any JSON
    // that is not an array, is reported as unreadable.
    Json store = Json::parse(**existing, nullptr, false);
    if (!store.is_array()) return std::unexpected(std::string("the sealed store cannot be read"));
    return store;
}

// An entry must match on both network name and class; a missing field falls back to an empty name
// or class -1, and a non-object never matches.
bool same_entry(const Json& entry, const std::string& network, int network_class) {
    return entry.is_object() && entry.value("network", "") == network &&
           entry.value("class", -1) == network_class;
}

// Zeroes the referred-to key on every return path. It is declared after the key vector, so it is
// destroyed before it.
struct KeyWipe {
    std::vector<unsigned char>& key;
    ~KeyWipe() { sodium_memzero(key.data(), key.size()); }
};

}  // namespace

// sodium_init returns a negative value only when libsodium cannot start; the cleared folder then
// makes call() answer that the service is unavailable.
ContinuityStandIn::ContinuityStandIn(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (sodium_init() < 0) folder_.clear();
}

ContinuityStandIn::ContinuityStandIn() : ContinuityStandIn(sim_device::state_path().parent_path()) {}

std::expected<ContinuityReply, std::string> ContinuityStandIn::call(const ContinuityRequest& request) {
    if (folder_.empty()) return std::unexpected(std::string("the Wi-Fi continuity service is unavailable"));
    std::lock_guard guard(lock_);
    return std::visit(Overloaded{
                          [&](const continuity::Lookup& r) { return lookup(r); },
                          [&](const continuity::Seal& r) { return seal(r); },
                          [&](const continuity::ShareProfile& r) { return share(r); },
                      },
                      request);
}

// The first matching entry decides. The key is read or made only once a match is found, so a
// lookup with no match never creates a key file.
std::expected<ContinuityReply, std::string> ContinuityStandIn::lookup(const continuity::Lookup& request) {
    auto store = load_store(folder_);
    if (!store) return std::unexpected(store.error());
    for (const Json& entry : *store) {
        if (!same_entry(entry, request.network, request.network_class)) continue;
        auto key = store_key(folder_);
        if (!key) return std::unexpected(key.error());
        KeyWipe wipe{*key};
        auto nonce = unhex(entry.value("nonce", ""));
        auto sealed = unhex(entry.value("sealed", ""));
        // A nonce of the wrong size, or sealed text shorter than its tag, is answered as a Failed
        // reply, not an error.
        if (!nonce || !sealed || nonce->size() != crypto_secretbox_NONCEBYTES ||
            sealed->size() < crypto_secretbox_MACBYTES) {
            return continuity::Failed{"the sealed store holds a damaged entry"};
        }
        // The plain text is the sealed text less the 16-byte tag: a 12-byte passphrase seals to 28
        // bytes and opens back to 12.
        std::vector<unsigned char> plain(sealed->size() - crypto_secretbox_MACBYTES);
        if (crypto_secretbox_open_easy(plain.data(), sealed->data(), sealed->size(), nonce->data(),
                                       key->data()) != 0) {
            return continuity::Failed{"the sealed password does not open with this device's key"};
        }
        mirn::secret::SecretString passphrase(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        sodium_memzero(plain.data(), plain.size());
        return continuity::Found{std::move(passphrase)};
    }
    return continuity::NotFound{};
}

// Each seal draws a fresh random nonce, so sealing the same passphrase twice stores different
// text.
std::expected<ContinuityReply, std::string> ContinuityStandIn::seal(const continuity::Seal& request) {
    auto store = load_store(folder_);
    if (!store) return std::unexpected(store.error());
    auto key = store_key(folder_);
    if (!key) return std::unexpected(key.error());
    KeyWipe wipe{*key};
    std::vector<unsigned char> nonce(crypto_secretbox_NONCEBYTES);
    randombytes_buf(nonce.data(), nonce.size());
    std::vector<unsigned char> sealed(request.passphrase.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(sealed.data(),
                          reinterpret_cast<const unsigned char*>(request.passphrase.data()),
                          request.passphrase.size(), nonce.data(), key->data());
    // Every earlier entry for this network and class is dropped and the new one appended, so one
    // entry per pair remains once the write succeeds.
    Json kept = Json::array();
    for (Json& entry : *store) {
        if (!same_entry(entry, request.network, request.network_class)) kept.push_back(std::move(entry));
    }
    kept.push_back({{"network", request.network},
                    {"class", request.network_class},
                    {"nonce", hex(nonce.data(), nonce.size())},
                    {"sealed", hex(sealed.data(), sealed.size())}});
    auto written =
        mirn::atomic_file::write_creating_parent(folder_ / kStoreFile, kept.dump(2) + "\n", kPrivate);
    // A failed write is a Failed reply rather than an error.
    if (!written) return continuity::Failed{written.error()};
    return continuity::Sealed{request.network};
}

// Touches neither the store nor the key; the first profile whose uuid matches decides. For
// example, an 802-11-wireless profile with has_secret true gives Sealed with its name, and a wired
// one gives the only-Wi-Fi failure.
std::expected<ContinuityReply, std::string> ContinuityStandIn::share(
    const continuity::ShareProfile& request) {
    ContinuityReply reply = continuity::Failed{"no saved Wi-Fi profile has that identifier"};
    auto read = sim_device::read([&](const sim_device::Json& device) {
        const auto network = device.find("network");
        // No network section or no profiles list leaves the default reply.
        if (network == device.end() || !network->contains("profiles")) return;
        for (const auto& profile : (*network)["profiles"]) {
            if (!profile.is_object() || profile.value("uuid", "") != request.profile) continue;
            if (profile.value("type", "") != "802-11-wireless") {
                reply = continuity::Failed{"only Wi-Fi profiles can be shared"};
            } else if (!profile.value("has_secret", false)) {
                reply = continuity::Failed{"this device holds no password for the profile"};
            } else {
                reply = continuity::Sealed{profile.value("name", "")};
            }
            return;
        }
    });
    if (!read) return std::unexpected(read.error().message);
    return reply;
}

}  // namespace settings::panes::network
