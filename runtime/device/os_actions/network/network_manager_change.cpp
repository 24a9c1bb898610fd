/*
 * Carries out the Network page's changes by talking to NetworkManager over the system bus. Each
 * action opens one ServiceCall through with_networkmanager, reads what it needs (devices, saved
 * profiles, active connections, access points), builds or edits a Settings map, and sends it with
 * Update, AddConnection or AddAndActivateConnection before activating. Joins are followed to the
 * service's verdict by an ActivationWatch that every join sets up before the activation request is
 * sent. A join that creates a profile removes it again if it fails, and a join with a new password
 * puts the old password back if it fails. fill_changes at the end hands every action to the
 * Backend's slots.
 */
#include "bounded_text/bounded_text.hpp"
#include "os_actions/network/network_checks.hpp"
#include "os_actions/network/network_manager_activation.hpp"
#include "os_actions/network/network_manager.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "os_actions/network/network_state.hpp"
#include "os_actions/network/rfkill.hpp"
#include "uuid/uuid.hpp"

// What the Network page changes, through NetworkManager. Secrets go to the service only inside
// the call that saves or uses them; profiles are changed from the settings the service gives
// back (which never hold secrets), so a stored password stays where the service keeps it.
namespace mirn::os_actions::network::system {
namespace {

using mirn::secret::SecretString;
using nm::kNoObject;
using system_bus::ServiceCall;
using system_bus::value_or;
using Section = std::map<std::string, sdbus::Variant>;

// Wraps a kind and a message into the failing side of every std::expected this file returns.
std::unexpected<Error> fail(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

std::unexpected<Error> wifi_off() { return fail(ErrorKind::Unavailable, "Wi-Fi is turned off"); }

// Takes the name already bounded for display by the caller, not the raw SSID.
std::unexpected<Error> not_in_range(const std::string& ssid) {
    return fail(ErrorKind::NotFound, "Wi-Fi network \"" + ssid + "\" is not in range");
}

// NetworkManager's methods take object paths typed as such, not plain strings, so every path
// argument goes through here.
sdbus::ObjectPath object(const std::string& path) { return sdbus::ObjectPath(path); }

// NetworkManager holds an SSID as a byte array, not as text, so names are sent as their raw bytes.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Sends a password inside one value and wipes the copy this program made of it.
sdbus::Variant secret_value(const SecretString& secret) {
    // `plain` is this function's own copy of the secret. It is zeroed before its destructor frees
    // the memory, and the Variant keeps the value it was given.
    std::string plain(secret.view());
    sdbus::Variant value(plain);
    std::fill(plain.begin(), plain.end(), '\0');
    return value;
}

// Sends the whole settings map, so the profile becomes exactly what `profile.settings` holds. Any
// section or key left out of the map is dropped from the profile.
void update(ServiceCall& call, const nm::Profile& profile) {
    call.object(profile.path)
        .callMethod("Update")
        .onInterface(nm::kConnection)
        .withArguments(profile.settings);
}

// Passing "/" for the profile, device or specific object leaves that choice to the service. The
// returned path names the new Connection.Active object, which `joined` then follows.
std::string activate(ServiceCall& call, const std::string& profile, const std::string& device,
                     const std::string& specific) {
    // Filled from the reply, then converted to std::string on return.
    sdbus::ObjectPath active;
    call.object(nm::kManagerPath)
        .callMethod("ActivateConnection")
        .onInterface(nm::kManager)
        .withArguments(object(profile), object(device), object(specific))
        .storeResultsTo(active);
    return active;
}

// Follows an activation to the service's verdict. A failure says the service's reason; one for
// want of the right secret says `secret_refused` when given, as a refused argument (Invalid):
// only that failure asks the person for the password.
std::expected<void, Error> joined(nm::ActivationWatch& watch, const std::string& active,
                                  const std::string& name,
                                  const std::optional<std::string>& secret_refused) {
    // The watch was created before the activation request, so it is already listening when the
    // service starts the activation.
    const nm::ActivationEnd end = watch.follow(active);
    if (end.activated) return {};
    // A secret failure is reported as Invalid only when the caller gave a message for that case.
    // Otherwise it falls through to a Failed error with the service's reason.
    if (secret_refused && nm::failed_for_secrets(end)) {
        return fail(ErrorKind::Invalid, *secret_refused);
    }
    return fail(ErrorKind::Failed, nm::activation_failure(name, end));
}

// Matches on the whole SSID, and the first matching profile wins. Hotspot profiles are skipped, so
// the device's own access point profile is never used to join a network with the same name.
std::optional<nm::Profile> wifi_profile_for(ServiceCall& call, const std::string& ssid) {
    for (nm::Profile& profile : nm::profiles(call)) {
        if (profile.type() == "802-11-wireless" && !profile.is_access_point() &&
            profile.ssid() == ssid) {
            return std::move(profile);
        }
    }
    return std::nullopt;
}

// Only the first profile in "ap" mode is treated as the hotspot. configure_hotspot reuses its
// UUID, so it updates that same profile instead of adding another.
std::optional<nm::Profile> hotspot_profile(ServiceCall& call) {
    for (nm::Profile& profile : nm::profiles(call)) {
        if (profile.is_access_point()) return std::move(profile);
    }
    return std::nullopt;
}

// Looks up the running connection of a profile by its UUID. It returns none when the profile is
// not active.
std::optional<nm::ActiveConnection> active_of(ServiceCall& call, const std::string& uuid) {
    for (nm::ActiveConnection& active : nm::active_connections(call)) {
        if (active.uuid == uuid) return std::move(active);
    }
    return std::nullopt;
}

// Stops one running connection by its Connection.Active path. The profile itself stays saved.
void deactivate(ServiceCall& call, const std::string& active) {
    call.object(nm::kManagerPath)
        .callMethod("DeactivateConnection")
        .onInterface(nm::kManager)
        .withArguments(object(active));
}

// A join of a network no profile names yet: the service saves a profile for it and activates
// that. The profile is kept only once the join has joined (see `kept_if_joined`).
struct NewJoin {
    // Path of the Settings.Connection object the service saved for the join.
    std::string profile;
    // Path of the Connection.Active object that `joined` follows.
    std::string active;
};

// The service saves `settings` as a new profile and activates it on the access point's device,
// aimed at that access point, in one call. The reply gives both paths.
NewJoin add_and_activate(ServiceCall& call, const nm::Settings& settings,
                         const nm::AccessPoint& ap) {
    sdbus::ObjectPath profile;
    sdbus::ObjectPath active;
    call.object(nm::kManagerPath)
        .callMethod("AddAndActivateConnection")
        .onInterface(nm::kManager)
        .withArguments(settings, object(ap.device), object(ap.path))
        .storeResultsTo(profile, active);
    return {profile, active};
}

// The service keeps the profile a join made whatever the join came to: one refused (a wrong
// password, a network that did not answer) would be listed as a saved network and tried first
// by the next Connect, before the person is asked. Only a profile that joined stays.
std::expected<void, Error> kept_if_joined(ServiceCall& call, const NewJoin& join,
                                          std::expected<void, Error> result) {
    // A successful join is returned untouched and its profile stays.
    if (result) return result;
    try {
        // The profile is deleted only when the join failed.
        call.object(join.profile).callMethod("Delete").onInterface(nm::kConnection);
    } catch (const sdbus::Error& error) {
        // Gone already: nothing is left behind.
        const std::string& name = error.getName();
        // These two names mean the profile object is already gone, so the original failure is
        // returned unchanged.
        if (name == "org.freedesktop.DBus.Error.UnknownObject" ||
            name == "org.freedesktop.DBus.Error.UnknownMethod") {
            return result;
        }
        // Keeps the join's own error kind and message, and adds why the cleanup failed.
        return fail(result.error().kind,
                    result.error().message + "; the profile the join saved could not be removed: " +
                        call.failure(error).message);
    }
    return result;
}

// Puts the settings `profile` keeps in force on each device that runs it: NetworkManager keeps
// a running connection's addresses, gateway and servers until it is activated again otherwise.
std::expected<void, Error> reapplied(ServiceCall& call, const nm::Profile& profile) {
    // A profile that is not running has nothing to reapply, so the change stays only in the saved
    // settings.
    const auto active = active_of(call, profile.uuid());
    if (!active) return {};
    // The loop stops at the first device that refuses. Devices after it are not reapplied.
    for (const std::string& device : active->devices) {
        try {
            // No settings of its own: the device takes the profile's as now saved.
            call.object(device)
                .callMethod("Reapply")
                .onInterface(nm::kDevice)
                .withArguments(nm::Settings{}, std::uint64_t{0}, std::uint32_t{0});
        } catch (const sdbus::Error& error) {
            return fail(ErrorKind::Failed,
                        "they were saved, but the connection in use did not take them: " +
                            call.failure(error).message);
        }
    }
    return {};
}

// `in_force`: the change also takes effect on the connection in use, as its result says.
template <class F>
std::expected<void, Error> change_profile(const std::string& uuid, F&& edit,
                                          bool in_force = false) {
    // Reads the profile fresh inside the same call, lets `edit` change it in place, then saves the
    // whole profile. If `edit` fails, nothing is sent to the service.
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        auto profile = nm::profile_by_uuid(call, uuid);
        // An unknown UUID gets the shared not-found error from detail.
        if (!profile) return detail::unknown_profile(uuid);
        if (auto edited = edit(*profile); !edited) return edited;
        update(call, *profile);
        // Only callers that pass `in_force` push the saved change onto the running connection.
        if (in_force) return reapplied(call, *profile);
        return {};
    });
}

std::string address_of(const std::string& with_prefix, std::uint32_t& prefix) {
    const auto slash = with_prefix.find('/');
    prefix = static_cast<std::uint32_t>(std::stoul(with_prefix.substr(slash + 1)));
    return with_prefix.substr(0, slash);
}

std::expected<void, Error> set_wifi(bool enabled) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        // Writes the manager's WirelessEnabled property. Turning Wi-Fi off disconnects every Wi-Fi
        // network the service runs.
        call.set_property(nm::kManagerPath, nm::kManager, "WirelessEnabled", enabled);
        return {};
    });
}

std::expected<void, Error> set_mobile_broadband(bool enabled) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        // A modem is required only to turn mobile broadband on. Turning it off always goes
        // through.
        if (enabled && !nm::first_device_of_type(call, nm::kDeviceModem)) {
            return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
        }
        call.set_property(nm::kManagerPath, nm::kManager, "WwanEnabled", enabled);
        return {};
    });
}

// Works through the kernel's rfkill switches, not through a NetworkManager call.
std::expected<void, Error> set_airplane_mode(bool enabled) {
    // Every radio the kernel knows, Bluetooth included, whichever service runs it;
    // NetworkManager follows the kernel's blocks on its own.
    return rfkill::set_airplane_mode(enabled, rfkill::machine_paths().device);
}

std::expected<void, Error> set_wired(bool enabled) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        auto device = nm::first_device_of_type(call, nm::kDeviceEthernet);
        if (!device) return fail(ErrorKind::Unavailable, "the device has no wired network port");
        // The port counts as up whenever the device has an active connection, whatever state that
        // connection is in.
        const bool up = device->active_connection != kNoObject;
        // Asking for the state the port is already in does nothing and succeeds.
        if (enabled == up) return {};
        if (enabled) {
            // The service picks the best profile the port has, as plugging the cable in does.
            activate(call, kNoObject, device->path, kNoObject);
        } else {
            // Disconnect takes the device down without deleting or changing any profile.
            call.object(device->path).callMethod("Disconnect").onInterface(nm::kDevice);
        }
        return {};
    });
}

std::expected<void, Error> set_hotspot(bool enabled) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        auto profile = hotspot_profile(call);
        // Turning off succeeds even when no hotspot profile exists or it is not running.
        if (!enabled) {
            if (profile) {
                if (auto active = active_of(call, profile->uuid())) deactivate(call, active->path);
            }
            return {};
        }
        // When Wi-Fi is off, the error says so, and this check comes before the check for a
        // missing profile.
        if (!nm::wireless_enabled(call)) return wifi_off();
        if (!profile) {
            return fail(ErrorKind::Conflict, "the hotspot has no network name and password yet");
        }
        auto device = nm::first_device_of_type(call, nm::kDeviceWifi);
        if (!device) return fail(ErrorKind::Unavailable, "the device has no Wi-Fi adapter");
        // Uses the first Wi-Fi device, with "/" for the specific object because an access point
        // serves no existing network.
        activate(call, profile->path, device->path, kNoObject);
        return {};
    });
}

std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration) {
    // Validation runs before the bus is touched, so an invalid configuration never reaches the
    // service.
    if (auto valid = configuration.validate(); !valid) return valid;
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        if (!nm::wireless_enabled(call)) return wifi_off();
        auto device = nm::first_device_of_type(call, nm::kDeviceWifi);
        if (!device) return fail(ErrorKind::Unavailable, "the device has no Wi-Fi adapter");
        auto existing = hotspot_profile(call);
        nm::Settings settings;
        settings["connection"]["id"] = sdbus::Variant(std::string("Hotspot"));
        settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
        settings["connection"]["autoconnect"] = sdbus::Variant(false);
        // Keeping the existing UUID makes the Update below replace the same profile instead of
        // creating a second hotspot.
        settings["connection"]["uuid"] =
            sdbus::Variant(existing ? existing->uuid() : mirn::uuid::new_v4());
        settings["802-11-wireless"]["ssid"] = sdbus::Variant(bytes_of(configuration.ssid));
        settings["802-11-wireless"]["mode"] = sdbus::Variant(std::string("ap"));
        // Band 0 leaves the band unset so the service chooses. 1 selects "bg" (2.4 GHz), and any
        // other value selects "a" (5 GHz).
        if (configuration.band != 0) {
            settings["802-11-wireless"]["band"] =
                sdbus::Variant(std::string(configuration.band == 1 ? "bg" : "a"));
        }
        settings["802-11-wireless-security"]["key-mgmt"] = sdbus::Variant(std::string("wpa-psk"));
        // The password is part of the settings sent here, so the service stores it with the
        // profile.
        settings["802-11-wireless-security"]["psk"] = secret_value(configuration.password);
        // In "shared" mode the device hands out addresses to the clients that join and shares its
        // own connection with them.
        settings["ipv4"]["method"] = sdbus::Variant(std::string("shared"));
        settings["ipv6"]["method"] = sdbus::Variant(std::string("ignore"));
        std::string path;
        // Update replaces the whole existing profile with these settings, so anything else it held
        // is dropped.
        if (existing) {
            path = existing->path;
            call.object(path)
                .callMethod("Update")
                .onInterface(nm::kConnection)
                .withArguments(settings);
        } else {
            sdbus::ObjectPath added;
            call.object(nm::kSettingsPath)
                .callMethod("AddConnection")
                .onInterface(nm::kSettings)
                .withArguments(settings)
                .storeResultsTo(added);
            path = added;
        }
        // The hotspot is started as soon as it is saved, even if it was not running before.
        activate(call, path, device->path, kNoObject);
        return {};
    });
}

std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        // Matches on the profile's display name, and only among VPN and WireGuard profiles. The
        // first match is the one acted on.
        for (const nm::Profile& profile : nm::profiles(call)) {
            if (profile.id() != name ||
                (profile.type() != "vpn" && profile.type() != "wireguard")) {
                continue;
            }
            auto active = active_of(call, profile.uuid());
            if (!enabled) {
                if (active) deactivate(call, active->path);
                return {};
            }
            // An already running VPN is left as it is, without being reconnected.
            if (active) return {};
            // The watch is not tied to a device, because the VPN is started with "/" as its
            // device.
            nm::ActivationWatch watch(call, kNoObject);
            const std::string started = activate(call, profile.path, kNoObject, kNoObject);
            return joined(watch, started, name,
                          "the VPN \"" + name + "\" did not accept its credentials");
        }
        // Reached only when no VPN or WireGuard profile has that name.
        return fail(ErrorKind::NotFound, "VPN connection \"" + name + "\" does not exist");
    });
}

// The security part of a Wi-Fi profile that joins with `secret`: a WPA or WPA3 password, or a
// WEP key given as itself or as the passphrase it is made from.
void put_secret(Section& security, std::uint8_t kind, const SecretString& secret) {
    // In NetworkManager's terms, wep-key-type 1 means the key itself and 2 means a passphrase from
    // which the key is derived.
    if (kind == security_wep) {
        security["key-mgmt"] = sdbus::Variant(std::string("none"));
        security["auth-alg"] = sdbus::Variant(std::string("open"));
        security["wep-key-type"] =
            sdbus::Variant(std::uint32_t{detail::wep_key_is_raw(secret.view()) ? 1U : 2U});
        security["wep-key0"] = secret_value(secret);
        return;
    }
    // Every secured kind other than WEP is sent as a pre-shared key. Only SAE is marked "sae", and
    // the rest are "wpa-psk".
    security["key-mgmt"] = sdbus::Variant(std::string(kind == security_sae ? "sae" : "wpa-psk"));
    security["psk"] = secret_value(secret);
}

// Names the key under which the profile keeps the secret for this security kind.
const char* secret_key(std::uint8_t kind) { return kind == security_wep ? "wep-key0" : "psk"; }

// NetworkManager's secret flags (NMSettingSecretFlags): the desktop's secret agent keeps the
// secret for the person, or nobody does and it is asked for at every join.
constexpr std::uint32_t kAgentOwned = 0x1;
constexpr std::uint32_t kNotSaved = 0x2;

// The flags key that belongs with the secret key chosen by secret_key.
const char* secret_flags_key(std::uint8_t kind) {
    return kind == security_wep ? "wep-key-flags" : "psk-flags";
}

// Returns 0, meaning the service keeps the secret, when the profile has no security section or no
// flags key.
std::uint32_t secret_flags(const nm::Profile& profile, std::uint8_t kind) {
    const auto security = profile.settings.find("802-11-wireless-security");
    if (security == profile.settings.end()) return 0;
    return value_or<std::uint32_t>(security->second, secret_flags_key(kind), 0);
}

// A saved network joined with a password other than the one it keeps: the profile takes the new
// one for the try, and gets its own back unless the try joined. A stale password (shared from
// another device, or mistyped) never replaces one that works. A password the desktop's secret
// agent keeps is the person's, not the service's: the try goes in unsaved, so that the agent is
// never handed a password that has not joined, and a failed try leaves the agent's alone, where
// clearing the profile's secrets would have had the agent delete it.
std::expected<void, Error> join_with_new_secret(ServiceCall& call, nm::Profile saved,
                                                const nm::AccessPoint& ap,
                                                const SecretString& secret,
                                                const std::string& refused) {
    // The saved secret is read before anything changes, so it can be compared with the new one and
    // put back if needed.
    std::optional<SecretString> kept =
        nm::stored_wifi_secret(call, saved.path, secret_key(ap.security));
    // The watch is created before either activation below, so neither can finish unseen.
    nm::ActivationWatch watch(call, ap.device);
    // If the given password equals the saved one, there is nothing to swap. The profile is
    // activated as it is.
    if (kept && kept->view() == secret.view()) {
        kept->clear();
        return joined(watch, activate(call, saved.path, ap.device, ap.path), ap.ssid, refused);
    }
    const std::uint32_t flags = secret_flags(saved, ap.security);
    // Any of the two flags means the service does not store this secret itself.
    const bool service_keeps = (flags & (kAgentOwned | kNotSaved)) == 0;
    // `saved` is left unchanged as the copy to restore from, and `tried` carries the new password.
    nm::Profile tried = saved;
    Section& security = tried.settings["802-11-wireless-security"];
    put_secret(security, ap.security, secret);
    if (!service_keeps) {
        // For example, flags 0x1 (agent keeps it) become (0x1 & ~0x1) | 0x2 = 0x2, so the service
        // uses the password for this try but stores it nowhere.
        security[secret_flags_key(ap.security)] =
            sdbus::Variant((flags & ~kAgentOwned) | kNotSaved);
    }
    // The new password reaches the service here, before the activation that tries it.
    update(call, tried);
    auto result = joined(watch, activate(call, saved.path, ap.device, ap.path), ap.ssid, refused);
    try {
        if (result) {
            if (kept) kept->clear();
            // The agent keeps the password that joined, as it keeps the profile's.
            if (!service_keeps && (flags & kAgentOwned) != 0) {
                // Restores the agent-owned flags on the profile that still holds the password that
                // worked. The second Update gives that password to the agent.
                security[secret_flags_key(ap.security)] = sdbus::Variant(flags);
                update(call, tried);
            }
            return result;
        }
        // A saved secret is written back together with the original settings, which also restores
        // the original flags.
        if (kept) {
            saved.settings["802-11-wireless-security"][secret_key(ap.security)] =
                secret_value(*kept);
            kept->clear();
            update(call, saved);
        } else if (service_keeps) {
            // It kept none: it keeps none again.
            call.object(saved.path).callMethod("ClearSecrets").onInterface(nm::kConnection);
        } else {
            // Its own flags back; the secret stays where the agent keeps it.
            update(call, saved);
        }
    } catch (const sdbus::Error& error) {
        // Every exit wipes the saved secret held in memory.
        if (kept) kept->clear();
        if (result) {
            return fail(ErrorKind::Failed,
                        "joined \"" + ap.ssid + "\", but its password could not be kept: " +
                            call.failure(error).message);
        }
        // Keeps the join's error kind and adds why the old password could not be restored.
        return fail(result.error().kind,
                    result.error().message + "; the password kept before could not be put back: " +
                        call.failure(error).message);
    }
    return result;
}

std::expected<void, Error> connect_wifi(const std::string& ssid,
                                        const std::optional<SecretString>& passphrase) {
    // An empty passphrase counts as none given.
    const bool given = passphrase.has_value() && !passphrase->empty();
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        if (!nm::wireless_enabled(call)) return wifi_off();
        // Searches both by the shown name and by the whole SSID, and takes the strongest signal if
        // several access points carry the network.
        auto ap = nm::strongest_access_point(call, ssid);
        if (!ap) return not_in_range(bounded_text::name_of(ssid));
        // The name as shown in every text, whole where the service is told which network.
        const std::string& name = ap->ssid;
        if (ap->security == security_enterprise) {
            return fail(
                ErrorKind::Invalid,
                "\"" + name + "\" uses enterprise sign-in; set it up as an enterprise network");
        }
        const bool secured = ap->security != security_open;
        if (given && secured) {
            // The passphrase is checked against the network's security kind before any profile is
            // touched. A passphrase given for an open network is ignored.
            if (auto checked = detail::check_passphrase(name, ap->security, *passphrase);
                !checked) {
                return checked;
            }
        }
        const std::string refused = "the password for \"" + name + "\" was not accepted";
        // A saved profile is looked up by the whole SSID, the same bytes that a profile made by a
        // join stores.
        if (auto saved = wifi_profile_for(call, ap->whole_ssid)) {
            if (given && secured) {
                // `saved` is moved in because that function edits its own copy to restore the
                // profile afterward.
                return join_with_new_secret(call, std::move(*saved), *ap, *passphrase, refused);
            }
            // A saved network joins with the secret the service keeps for it.
            nm::ActivationWatch watch(call, ap->device);
            return joined(watch, activate(call, saved->path, ap->device, ap->path), name,
                          "the saved password for \"" + name + "\" was not accepted");
        }
        // Refused before anything is saved, so a missing password never leaves a profile behind.
        if (secured && !given) {
            return fail(ErrorKind::Invalid, "a password is required to join \"" + name + "\"");
        }
        nm::Settings settings;
        // The profile is named by the shown name, but it joins by the whole SSID bytes.
        settings["connection"]["id"] = sdbus::Variant(name);
        settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
        settings["802-11-wireless"]["ssid"] = sdbus::Variant(bytes_of(ap->whole_ssid));
        settings["802-11-wireless"]["mode"] = sdbus::Variant(std::string("infrastructure"));
        if (secured) put_secret(settings["802-11-wireless-security"], ap->security, *passphrase);
        nm::ActivationWatch watch(call, ap->device);
        const NewJoin join = add_and_activate(call, settings, *ap);
        // `joined` runs first and its result decides whether the new profile is kept.
        return kept_if_joined(call, join, joined(watch, join.active, name, refused));
    });
}

std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& c,
                                                   const SecretString& password) {
    // The configuration is checked before the bus is touched.
    if (auto checked = detail::check_enterprise(c, password); !checked) return checked;
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        if (!nm::wireless_enabled(call)) return wifi_off();
        auto ap = nm::strongest_access_point(call, c.ssid);
        if (!ap) return not_in_range(bounded_text::name_of(c.ssid));
        const std::string& name = ap->ssid;
        if (ap->security != security_enterprise) {
            return fail(ErrorKind::Invalid, "\"" + name + "\" is not an enterprise network");
        }
        nm::Settings settings;
        auto saved = wifi_profile_for(call, ap->whole_ssid);
        // Starting from a saved profile's settings keeps its other sections, such as IPv4 choices.
        // The 802-1x section is replaced as a whole below.
        if (saved) settings = saved->settings;
        settings["connection"]["id"] =
            sdbus::Variant(c.profile_name.empty() ? name : c.profile_name);
        settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
        settings["802-11-wireless"]["ssid"] = sdbus::Variant(bytes_of(ap->whole_ssid));
        settings["802-11-wireless"]["mode"] = sdbus::Variant(std::string("infrastructure"));
        settings["802-11-wireless-security"]["key-mgmt"] = sdbus::Variant(std::string("wpa-eap"));
        Section eap;
        eap["eap"] = sdbus::Variant(std::vector<std::string>{detail::method_name(c.method)});
        eap["identity"] = sdbus::Variant(c.identity);
        if (c.anonymous_identity) eap["anonymous-identity"] = sdbus::Variant(*c.anonymous_identity);
        // The server's certificate is always checked against the chosen CA.
        eap["ca-cert"] = sdbus::Variant(nm::file_reference(c.ca_certificate));
        if (c.phase2) eap["phase2-auth"] = sdbus::Variant(*c.phase2);
        if (c.method == EapMethod::Tls) {
            eap["client-cert"] = sdbus::Variant(nm::file_reference(*c.client_certificate));
            eap["private-key"] = sdbus::Variant(nm::file_reference(*c.private_key));
            // An empty password with TLS means the private key file has no password, so the key is
            // left unset.
            if (!password.empty()) eap["private-key-password"] = secret_value(password);
        } else {
            eap["password"] = secret_value(password);
        }
        settings["802-1x"] = std::move(eap);
        const std::string refused = "could not sign in to \"" + name + "\"";
        nm::ActivationWatch watch(call, ap->device);
        // A saved profile keeps the new settings whatever the join comes to. Only a profile newly
        // created by this call is removed on failure.
        if (saved) {
            saved->settings = std::move(settings);
            update(call, *saved);
            return joined(watch, activate(call, saved->path, ap->device, ap->path), name,
                          refused);
        }
        const NewJoin join = add_and_activate(call, settings, *ap);
        return kept_if_joined(call, join, joined(watch, join.active, name, refused));
    });
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    // The settings are checked before the profile is read, so an invalid request never opens the
    // call.
    if (auto checked = detail::check_ipv4(settings); !checked) return checked;
    return change_profile(uuid, [&](nm::Profile& profile) -> std::expected<void, Error> {
        if (profile.type() != "802-11-wireless" && profile.type() != "802-3-ethernet") {
            return fail(ErrorKind::Invalid,
                        "IPv4 settings cannot be edited on a " + profile.type() + " profile");
        }
        Section& ipv4 = profile.settings["ipv4"];
        // Clears both the older "addresses" form and "address-data", along with the gateway and
        // DNS. This way no value from the previous settings survives next to the new ones.
        ipv4.erase("addresses");
        ipv4.erase("address-data");
        ipv4.erase("gateway");
        ipv4.erase("dns");
        ipv4["method"] = sdbus::Variant(std::string(settings.automatic ? "auto" : "manual"));
        std::vector<std::map<std::string, sdbus::Variant>> addresses;
        for (const std::string& entry : settings.addresses) {
            std::uint32_t prefix = 32;
            std::string address = address_of(entry, prefix);
            addresses.push_back(
                {{"address", sdbus::Variant(address)}, {"prefix", sdbus::Variant(prefix)}});
        }
        // Each entry becomes a dictionary with "address" and "prefix", the form NetworkManager
        // takes for "address-data".
        if (!addresses.empty()) ipv4["address-data"] = sdbus::Variant(addresses);
        if (settings.gateway) ipv4["gateway"] = sdbus::Variant(*settings.gateway);
        std::vector<std::uint32_t> dns;
        for (const std::string& server : settings.dns_servers) {
            // Servers that packed_ipv4 cannot read are left out without an error.
            if (auto packed = nm::packed_ipv4(server)) dns.push_back(*packed);
        }
        if (!dns.empty()) ipv4["dns"] = sdbus::Variant(dns);
        return {};
    }, true);
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    if (auto checked = detail::check_policy_patch(patch); !checked) return checked;
    return change_profile(uuid, [&](nm::Profile& profile) -> std::expected<void, Error> {
        if (patch.metered) {
            // Maps the patch to NetworkManager's metered values: metered_yes becomes 1, metered_no
            // becomes 2, and anything else becomes 0, which lets the service decide.
            const std::int32_t metered = *patch.metered == metered_yes  ? 1
                                         : *patch.metered == metered_no ? 2
                                                                        : 0;
            profile.settings["connection"]["metered"] = sdbus::Variant(metered);
        }
        if (patch.mac_policy) {
            // Any profile that is not wired Ethernet has its MAC policy written to the Wi-Fi
            // section.
            const char* section =
                profile.type() == "802-3-ethernet" ? "802-3-ethernet" : "802-11-wireless";
            const char* policy = *patch.mac_policy == mac_random   ? "random"
                                 : *patch.mac_policy == mac_stable ? "stable"
                                                                   : "permanent";
            profile.settings[section]["cloned-mac-address"] = sdbus::Variant(std::string(policy));
        }
        // The outer optional means the proxy should change. An inner value sets method 1 with that
        // PAC address, and none sets method 0, which turns off the profile's proxy.
        if (patch.proxy) {
            // The service keeps a proxy per profile only as an automatic configuration address.
            Section& proxy = profile.settings["proxy"];
            // Clearing the section first means no key from an earlier proxy setting is kept.
            proxy.clear();
            if (*patch.proxy) {
                proxy["method"] = sdbus::Variant(std::int32_t{1});
                proxy["pac-url"] = sdbus::Variant(**patch.proxy);
            } else {
                proxy["method"] = sdbus::Variant(std::int32_t{0});
            }
        }
        // These changes are not pushed to a running connection, since `in_force` is left false.
        return {};
    });
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    return change_profile(uuid, [&](nm::Profile& profile) -> std::expected<void, Error> {
        // Changes only whether the service may start this profile by itself. A running connection
        // is not affected.
        profile.settings["connection"]["autoconnect"] = sdbus::Variant(enabled);
        return {};
    });
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        auto profile = nm::profile_by_uuid(call, uuid);
        if (!profile) return detail::unknown_profile(uuid);
        // Deleting the profile also ends any connection running from it, and the service drops the
        // secrets it stored.
        call.object(profile->path).callMethod("Delete").onInterface(nm::kConnection);
        return {};
    });
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    if (auto checked = detail::check_mobile_profile(name, apn); !checked) return checked;
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<void, Error> {
        // A modem must be present before a profile is created. Unlike the other profile functions,
        // this one does not activate the new profile.
        if (!nm::first_device_of_type(call, nm::kDeviceModem)) {
            return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
        }
        nm::Settings settings;
        settings["connection"]["id"] = sdbus::Variant(name);
        settings["connection"]["type"] = sdbus::Variant(std::string("gsm"));
        settings["connection"]["uuid"] = sdbus::Variant(mirn::uuid::new_v4());
        settings["connection"]["autoconnect"] = sdbus::Variant(true);
        // The APN is the only mobile setting given, and IPv4 uses automatic addressing.
        settings["gsm"]["apn"] = sdbus::Variant(apn);
        settings["ipv4"]["method"] = sdbus::Variant(std::string("auto"));
        sdbus::ObjectPath added;
        call.object(nm::kSettingsPath)
            .callMethod("AddConnection")
            .onInterface(nm::kSettings)
            .withArguments(settings)
            .storeResultsTo(added);
        // The new profile's path is read from the reply but not used.
        return {};
    });
}

}  // namespace

// Installs every change action above into the backend's function slots. Each slot takes the
// function of the same name.
void fill_changes(Backend& slots) {
    slots.set_wifi = set_wifi;
    slots.set_mobile_broadband = set_mobile_broadband;
    slots.set_airplane_mode = set_airplane_mode;
    slots.set_wired = set_wired;
    slots.set_hotspot = set_hotspot;
    slots.configure_hotspot = configure_hotspot;
    slots.set_vpn_connection = set_vpn_connection;
    slots.connect_wifi = connect_wifi;
    slots.connect_enterprise_wifi = connect_enterprise_wifi;
    slots.configure_ipv4 = configure_ipv4;
    slots.configure_connection_policy_patch = configure_connection_policy_patch;
    slots.set_network_autoconnect = set_network_autoconnect;
    slots.forget_network_profile = forget_network_profile;
    slots.create_mobile_profile = create_mobile_profile;
}

}  // namespace mirn::os_actions::network::system
