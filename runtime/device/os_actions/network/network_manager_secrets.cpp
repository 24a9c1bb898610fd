/*
 * Fetches a saved Wi-Fi profile's passphrase from NetworkManager, and fill_secrets puts the reader
 * into the Backend. saved_wifi_secret checks the profile's type and key management, then
 * nm::stored_wifi_secret calls GetSecrets on the profile's object for the Wi-Fi security setting.
 * secret_of walks the reply's nested dictionaries by hand and copies one value straight into a
 * SecretString. A missing or empty password becomes an Unavailable error.
 */
#include <string>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/network/network_manager.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "os_actions/network/network_state.hpp"

// A saved Wi-Fi profile's own password, asked of NetworkManager when the person shares the
// profile with their other devices.
namespace mirn::os_actions::network::system {
namespace {

using system_bus::ServiceCall;

constexpr const char* kWifiSecurity = "802-11-wireless-security";

// The `wanted` member of the Wi-Fi security part of GetSecrets' answer, read straight from the
// message into a secret: the password never passes through a plain string of this program.
std::optional<mirn::secret::SecretString> secret_of(sdbus::MethodReply& reply,
                                                    const std::string& wanted) {
    std::optional<mirn::secret::SecretString> secret;
    // Walks the a{sa{sv}} reply: each outer entry names a setting, each inner entry a key and a
    // variant. If the reply does not start with that dictionary, no secret is returned.
    if (!reply.enterContainer("{sa{sv}}")) return secret;
    while (reply.enterDictEntry("sa{sv}")) {
        std::string setting;
        reply >> setting;
        reply.enterContainer("{sv}");
        while (reply.enterDictEntry("sv")) {
            std::string key;
            reply >> key;
            // Only a string variant under the wanted key of the security setting is taken. A
            // matching key holding any other type fails enterVariant and is skipped below like the
            // rest.
            if (setting == kWifiSecurity && key == wanted && reply.enterVariant("s")) {
                char* text = nullptr;
                reply >> text;
                // If several entries match, emplace replaces the earlier secret, so the last one
                // wins.
                if (text != nullptr) secret.emplace(std::string_view(text));
                reply.exitVariant();
            } else {
                sdbus::Variant skipped;
                // Reading every other value into a throwaway Variant moves the message past it, so
                // the next entry starts in the right place.
                reply >> skipped;
            }
            reply.exitDictEntry();
        }
        reply.exitContainer();
        reply.exitDictEntry();
    }
    reply.exitContainer();
    return secret;
}

// Checks run in order: unknown profile, then not Wi-Fi, then key management other than wpa-psk or
// sae (an open network's empty key-mgmt included), then no stored password.
std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string& uuid) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<SavedWifiSecret, Error> {
        auto profile = nm::profile_by_uuid(call, uuid);
        if (!profile) return detail::unknown_profile(uuid);
        if (profile->type() != "802-11-wireless") {
            return std::unexpected(Error(ErrorKind::Invalid, "only Wi-Fi profiles can be shared"));
        }
        const std::string key_management = profile->text(kWifiSecurity, "key-mgmt");
        SavedWifiSecret saved;
        if (key_management == "wpa-psk") {
            saved.security = security_wpa_psk;
        } else if (key_management == "sae") {
            saved.security = security_sae;
        } else {
            return std::unexpected(Error(
                ErrorKind::Invalid, "only WPA and WPA3 personal networks can be shared"));
        }
        auto psk = nm::stored_wifi_secret(call, profile->path, "psk");
        // A password the desktop's own secret agent keeps for the person is not the service's
        // to give.
        if (!psk || psk->empty()) {
            return std::unexpected(Error(ErrorKind::Unavailable,
                                         "NetworkManager holds no password for this profile"));
        }
        saved.name = bounded_text::name_of(profile->id());
        saved.ssid = profile->ssid();
        saved.passphrase = std::move(*psk);
        return saved;
    });
}

}  // namespace

void fill_secrets(Backend& slots) { slots.saved_wifi_secret = saved_wifi_secret; }

}  // namespace mirn::os_actions::network::system

namespace mirn::os_actions::network::nm {

// Errors from the GetSecrets call itself are not caught here. An empty secret is turned into
// nullopt, so callers test only for presence.
std::optional<mirn::secret::SecretString> stored_wifi_secret(system_bus::ServiceCall& call,
                                                             const std::string& profile,
                                                             const std::string& key) {
    sdbus::IProxy& connection = call.object(profile);
    auto request = connection.createMethodCall(kConnection, "GetSecrets");
    request << std::string(system::kWifiSecurity);
    auto reply = connection.callMethod(request);
    auto secret = system::secret_of(reply, key);
    if (secret && secret->empty()) secret.reset();
    return secret;
}

}  // namespace mirn::os_actions::network::nm
