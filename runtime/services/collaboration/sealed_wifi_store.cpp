/*
 * Reads and writes the JSON list of sealed Wi-Fi entries. load turns the whole file into
 * SealedWifi values through entry_of and refuses the whole store when any entry is off; json_of
 * turns entries back into JSON. find_sealed_wifi only reads. put_sealed_wifi holds the lock beside
 * the file across load, replace and write, so a writer in another process cannot drop an entry
 * written in between. An absent file reads as an empty list, and the first put creates it along
 * with its parent folder.
 */
#include "collaboration/sealed_wifi_store.hpp"

#include <sodium.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "atomic_file/atomic_file.hpp"
#include "collaboration/hex_text.hpp"
#include "collaboration/store_text.hpp"
#include "atomic_file/read_existing.hpp"
#include "file_lock/file_lock.hpp"

namespace mirn::collaboration::broker {
namespace {

using Json = nlohmann::json;
using user_identity::PublicKey;
using user_identity::device_box::Box;

// Owner read and write only, for the file put_sealed_wifi writes.
constexpr mode_t kStoreMode = 0600;
constexpr std::string_view kDamaged = "the sealed Wi-Fi passwords of your devices are damaged";
// The subject the lock beside the store is taken under.
constexpr std::string_view kGuarded = "the sealed Wi-Fi passwords";

// Exactly `size` bytes when `size` is given; any even number of digits otherwise.
std::optional<std::vector<std::uint8_t>> unhex(const Json& value,
                                               std::optional<std::size_t> size = std::nullopt) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Checked before decoding, so a value of the wrong length is refused even when its digits are
    // valid: a key must be exactly 64 digits, and 62 or 66 are refused.
    if (text.size() % 2 != 0 || (size && text.size() != *size * 2)) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 2);
    std::size_t written = 0;
    // With no characters to ignore, any non-hex character stops decoding. The count written must
    // then cover the whole buffer, so a stop part way through is refused too.
    if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written,
                       nullptr) != 0 ||
        written != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<PublicKey> key_of(const Json& value) {
    auto bytes = unhex(value, PublicKey{}.size());
    if (!bytes) return std::nullopt;
    PublicKey key{};
    std::ranges::copy(*bytes, key.begin());
    return key;
}

// Keys are unique in a parsed object, so an equal count with every name present means exactly
// these members and no others.
bool only_members(const Json& object, std::initializer_list<std::string_view> names) {
    return object.is_object() && object.size() == names.size() &&
           std::ranges::all_of(names, [&](std::string_view n) { return object.contains(n); });
}

std::optional<SealedWifi> entry_of(const Json& entry) {
    if (!only_members(entry, {"network", "class", "sender", "boxes"})) return std::nullopt;
    const Json& network_class = entry["class"];
    // The class must be an unsigned number of 0 or 1. A signed or floating number such as 1.0 is
    // refused before it is cast to NetworkClass.
    if (!entry["network"].is_string() || !network_class.is_number_unsigned() ||
        network_class.get<std::uint64_t>() > 1 || !entry["boxes"].is_array()) {
        return std::nullopt;
    }
    auto sender = key_of(entry["sender"]);
    if (!sender) return std::nullopt;
    SealedWifi read{entry["network"].get<std::string>(),
                    static_cast<NetworkClass>(network_class.get<std::uint64_t>()), *sender, {}};
    // An empty box list is accepted, but any malformed box refuses the whole entry rather than
    // dropping only that box.
    for (const Json& box : entry["boxes"]) {
        if (!only_members(box, {"device", "nonce", "sealed"})) return std::nullopt;
        auto device = key_of(box["device"]);
        // The nonce must have the device box nonce size exactly. The sealed bytes may be any even
        // number of digits, none included.
        auto nonce = unhex(box["nonce"], user_identity::device_box::kNonceSize);
        auto sealed = unhex(box["sealed"]);
        if (!device || !nonce || !sealed) return std::nullopt;
        Box kept;
        std::ranges::copy(*nonce, kept.nonce.begin());
        kept.sealed = std::move(*sealed);
        read.boxes.emplace_back(*device, std::move(kept));
    }
    return read;
}

Json json_of(const SealedWifi& entry) {
    Json boxes = Json::array();
    for (const auto& [device, box] : entry.boxes) {
        boxes.push_back({{"device", hex(device.data(), device.size())},
                         {"nonce", hex(box.nonce.data(), box.nonce.size())},
                         {"sealed", hex(box.sealed.data(), box.sealed.size())}});
    }
    return {{"network", entry.network},
            {"class", entry.network_class},
            {"sender", hex(entry.sender.data(), entry.sender.size())},
            {"boxes", std::move(boxes)}};
}

// Every entry, or an error when the store is there but not a list of well-formed entries.
std::expected<std::vector<SealedWifi>, std::string> load(const std::filesystem::path& store) {
    auto existing = mirn::atomic_file::read_existing(store);
    if (!existing) return std::unexpected(existing.error());
    std::vector<SealedWifi> entries;
    // No file yet reads as an empty store, not an error.
    if (!*existing) return entries;
    // Parsing without exceptions gives a discarded value on bad text. That value is not an array,
    // so it reads as damaged like any other malformed store.
    const Json parsed = Json::parse(**existing, nullptr, false);
    if (!parsed.is_array()) return std::unexpected(std::string(kDamaged));
    for (const Json& entry : parsed) {
        auto read = entry_of(entry);
        if (!read) return std::unexpected(std::string(kDamaged));
        entries.push_back(std::move(*read));
    }
    return entries;
}

}  // namespace

std::filesystem::path sealed_wifi_path(const std::filesystem::path& identity_dir,
                                       std::string_view identity_id) {
    // For instance, identity id "abc" gives <identity_dir>/wifi-continuity/abc.json.
    return identity_dir / "wifi-continuity" / (std::string(identity_id) + ".json");
}

std::expected<std::optional<SealedWifi>, std::string> find_sealed_wifi(
    const std::filesystem::path& store, std::string_view network, NetworkClass network_class) {
    auto entries = load(store);
    if (!entries) return std::unexpected(entries.error());
    // The first entry of the network and class wins; put_sealed_wifi keeps at most one of each.
    for (SealedWifi& entry : *entries) {
        if (entry.network == network && entry.network_class == network_class) {
            return std::optional<SealedWifi>(std::move(entry));
        }
    }
    return std::optional<SealedWifi>();
}

std::expected<void, std::string> put_sealed_wifi(const std::filesystem::path& store,
                                                 const SealedWifi& entry) {
    return mirn::file_lock::with_document_lock(
        store, kGuarded, [&]() -> std::expected<void, std::string> {
            auto entries = load(store);
            if (!entries) return std::unexpected(entries.error());
            Json kept = Json::array();
            for (const SealedWifi& other : *entries) {
                // Every entry of the same network and class is dropped, so the new entry replaces
                // it and any duplicates collapse to one.
                if (other.network != entry.network || other.network_class != entry.network_class) {
                    kept.push_back(json_of(other));
                }
            }
            kept.push_back(json_of(entry));
            // A name that is not UTF-8 fails here, before anything is written, so the file on disk
            // stays as it was.
            auto text = store_text(kept);
            if (!text) return std::unexpected(text.error());
            return mirn::atomic_file::write_creating_parent(store, *text, kStoreMode);
        });
}

}  // namespace mirn::collaboration::broker
