/*
 * Serves Wi-Fi continuity for the simulated device from two files in one folder: a secretbox key
 * made on first use and a JSON list of sealed passwords. call sends each request to lookup, seal
 * or share. lookup and seal each load the whole store and refuse it when any entry is malformed,
 * then read or make the key and wipe it on every return. share reads the device document for the
 * profile, then only checks the store for an entry already sealed for its network. Store, key and
 * document problems come back as service errors, while a damaged entry or a failed write is a
 * Failed reply.
 */
#include "collaboration/simulated_continuity.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file/atomic_file.hpp"
#include "collaboration/hex_text.hpp"
#include "collaboration/store_text.hpp"
#include "atomic_file/read_existing.hpp"
#include "rt/overloaded.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/state_path.hpp"

namespace mirn::collaboration::broker {
namespace {

using Json = nlohmann::json;

constexpr const char* kKeyFile = "wifi-continuity.key";
constexpr const char* kStoreFile = "wifi-continuity.json";
constexpr mode_t kPrivate = 0600;

// Decodes the digits of an entry already checked to be text; the result is cut to the bytes
// actually decoded.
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
    // The key file holds the raw key bytes, not hex.
    const std::filesystem::path path = folder / kKeyFile;
    auto existing = mirn::atomic_file::read_existing(path);
    if (!existing) return std::unexpected(existing.error());
    if (*existing) {
        // Anything but exactly crypto_secretbox_KEYBYTES (32) bytes is refused rather than
        // replaced.
        if ((*existing)->size() != crypto_secretbox_KEYBYTES) {
            return std::unexpected("the continuity key at " + path.string() + " is damaged");
        }
        return std::vector<unsigned char>((*existing)->begin(), (*existing)->end());
    }
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    // The key is written before use, so a password is never sealed under a key that was not kept.
    // On failure the fresh key is wiped and nothing is sealed.
    auto written = mirn::atomic_file::write_creating_parent(
        path, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), kPrivate);
    if (!written) {
        sodium_memzero(key.data(), key.size());
        return std::unexpected(written.error());
    }
    return key;
}

// An entry as this service writes it: the network's name, its class and the sealed password
// with its nonce, each of its own kind.
bool well_formed(const Json& entry) {
    if (!entry.is_object()) return false;
    const auto text = [&](const char* key) {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string();
    };
    const auto network_class = entry.find("class");
    // The class may be up to 255, the range of NetworkClass, which lets same_entry read it as an
    // int without loss.
    return text("network") && text("nonce") && text("sealed") && network_class != entry.end() &&
           network_class->is_number_unsigned() && network_class->get<std::uint64_t>() <= 255;
}

// A store that is not a list of well-formed entries is answered like one that cannot be read:
// its entries are never trusted one by one.
std::expected<Json, std::string> load_store(const std::filesystem::path& folder) {
    auto existing = mirn::atomic_file::read_existing(folder / kStoreFile);
    if (!existing) return std::unexpected(existing.error());
    if (!*existing) return Json::array();
    Json store = Json::parse(**existing, nullptr, false);
    // One malformed entry makes the whole store unreadable.
    if (!store.is_array() || !std::all_of(store.begin(), store.end(), well_formed)) {
        return std::unexpected(std::string(simulated_text::kUnreadableStore));
    }
    return store;
}

// A member of the device document's text; empty when it is missing or not a text.
std::string_view text_member(const mirn::sim_device::Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get_ref<const std::string&>();
}

// Only called on entries well_formed accepted, so the network member is there and is text.
bool same_network(const Json& entry, const std::string& network) {
    return entry.at("network").get_ref<const std::string&>() == network;
}

bool same_entry(const Json& entry, const std::string& network, int network_class) {
    return same_network(entry, network) && entry.at("class").get<int>() == network_class;
}

// Wipes the key bytes when it leaves scope, so every return after the key is read, early ones
// included, clears it.
struct KeyWipe {
    std::vector<unsigned char>& key;
    ~KeyWipe() { sodium_memzero(key.data(), key.size()); }
};

}  // namespace

SimulatedContinuity::SimulatedContinuity(std::filesystem::path folder) : folder_(std::move(folder)) {
    // When libsodium cannot start, the emptied folder marks the service unavailable for every
    // call.
    if (sodium_init() < 0) folder_.clear();
}

SimulatedContinuity::SimulatedContinuity()
    : SimulatedContinuity(mirn::sim_device::state_path().parent_path()) {}

std::expected<WifiContinuityReply, std::string> SimulatedContinuity::call(const WifiContinuityRequest& request) {
    if (folder_.empty()) return std::unexpected(std::string("the Wi-Fi continuity service is unavailable"));
    return std::visit(mirn::rt::Overloaded{
                          [&](const Lookup& r) { return lookup(r); },
                          [&](const Seal& r) { return seal(r); },
                          [&](const ShareProfile& r) { return share(r); },
                      },
                      request);
}

std::expected<WifiContinuityReply, std::string> SimulatedContinuity::lookup(const Lookup& request) {
    auto store = load_store(folder_);
    if (!store) return std::unexpected(store.error());
    for (const Json& entry : *store) {
        // The key is read only once a matching entry is found, so a lookup with no match never
        // reads or creates the key file.
        if (!same_entry(entry, request.network, request.network_class)) continue;
        auto key = store_key(folder_);
        if (!key) return std::unexpected(key.error());
        KeyWipe wipe{*key};
        auto nonce = unhex(entry.at("nonce").get_ref<const std::string&>());
        auto sealed = unhex(entry.at("sealed").get_ref<const std::string&>());
        // A nonce of any other size, or a box shorter than its 16-byte MAC, is refused before
        // opening, so the plaintext size below cannot go below zero.
        if (!nonce || !sealed || nonce->size() != crypto_secretbox_NONCEBYTES ||
            sealed->size() < crypto_secretbox_MACBYTES) {
            return Failed{"the sealed store holds a damaged entry"};
        }
        std::vector<unsigned char> plain(sealed->size() - crypto_secretbox_MACBYTES);
        // Opening checks the MAC, so a box sealed under another key, or an altered one, fails here
        // instead of yielding wrong bytes.
        if (crypto_secretbox_open_easy(plain.data(), sealed->data(), sealed->size(), nonce->data(),
                                       key->data()) != 0) {
            return Failed{"the sealed password does not open with this device's key"};
        }
        mirn::secret::SecretString passphrase(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        // The plaintext is copied into the SecretString first, then the plain buffer is zeroed.
        sodium_memzero(plain.data(), plain.size());
        return Found{std::move(passphrase)};
    }
    // No entry of this network and class.
    return NotFound{};
}

std::expected<WifiContinuityReply, std::string> SimulatedContinuity::seal(const Seal& request) {
    auto store = load_store(folder_);
    if (!store) return std::unexpected(store.error());
    auto key = store_key(folder_);
    if (!key) return std::unexpected(key.error());
    KeyWipe wipe{*key};
    // A fresh random nonce for each seal, so sealing the same password twice gives different
    // boxes.
    std::vector<unsigned char> nonce(crypto_secretbox_NONCEBYTES);
    randombytes_buf(nonce.data(), nonce.size());
    // The box is the passphrase plus the MAC: an 8-character passphrase gives 24 bytes, written as
    // 48 hex digits.
    std::vector<unsigned char> sealed(request.passphrase.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(sealed.data(),
                          reinterpret_cast<const unsigned char*>(request.passphrase.data()),
                          request.passphrase.size(), nonce.data(), key->data());
    Json kept = Json::array();
    // Entries are moved out of the loaded store, which is not used again. Any entry of the same
    // network and class is dropped, so the new one replaces it.
    for (Json& entry : *store) {
        if (!same_entry(entry, request.network, request.network_class)) kept.push_back(std::move(entry));
    }
    kept.push_back({{"network", request.network},
                    {"class", request.network_class},
                    {"nonce", hex(nonce.data(), nonce.size())},
                    {"sealed", hex(sealed.data(), sealed.size())}});
    auto text = store_text(kept);
    if (!text) return Failed{text.error()};
    // No lock is taken here; the calls are serialised by the caller.
    auto written = mirn::atomic_file::write_creating_parent(folder_ / kStoreFile, *text, kPrivate);
    if (!written) return Failed{written.error()};
    return Sealed{request.network};
}

// The device keeps no saved password in a form this service can read, so a saved profile is
// shared only when its password was sealed already, when the person typed it to join. The reply
// says which: it never claims a seal that did not happen.
std::expected<WifiContinuityReply, std::string> SimulatedContinuity::share(
    const ShareProfile& request) {
    // The reply when no profile matches. The first profile with the request's uuid replaces or
    // clears it, and the search stops there.
    std::optional<WifiContinuityReply> refusal =
        Failed{"no saved Wi-Fi profile has that identifier"};
    std::string name;
    std::string network;
    auto read = mirn::sim_device::read([&](const mirn::sim_device::Json& device) {
        const auto found = device.find("network");
        if (found == device.end() || !found->is_object()) return;
        const auto profiles = found->find("profiles");
        if (profiles == found->end() || !profiles->is_array()) return;
        for (const auto& profile : *profiles) {
            if (!profile.is_object() || text_member(profile, "uuid") != request.profile) continue;
            const auto has_secret = profile.find("has_secret");
            if (text_member(profile, "type") != "802-11-wireless") {
                refusal = Failed{"only Wi-Fi profiles can be shared"};
            } else if (has_secret == profile.end() || *has_secret != true) {
                refusal = Failed{"this device holds no password for the profile"};
            } else {
                // Cleared only for a Wi-Fi profile holding a password; its name and SSID are kept
                // for the store check.
                refusal.reset();
                name = std::string(text_member(profile, "name"));
                network = std::string(text_member(profile, "ssid"));
            }
            return;
        }
    });
    // A device document that cannot be read is a service error, not a refusal.
    if (!read) return std::unexpected(read.error().message);
    if (refusal) return std::move(*refusal);
    auto store = load_store(folder_);
    if (!store) return std::unexpected(store.error());
    // Any entry of the SSID counts, whatever its class, and an empty SSID never matches.
    const bool sealed =
        !network.empty() && std::any_of(store->begin(), store->end(), [&](const Json& entry) {
            return same_network(entry, network);
        });
    if (!sealed) return Failed{std::string(simulated_text::kNothingSealed)};
    // The reply names the profile, not its network.
    return Sealed{std::move(name)};
}

}  // namespace mirn::collaboration::broker
