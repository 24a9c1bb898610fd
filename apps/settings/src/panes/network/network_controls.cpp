// The control handler: once per sync, after every result is in, the pane compares its control
// document with its state and turns each difference and each press into work.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "log/log.hpp"
#include "panes/network/network_doc.hpp"
#include "panes/network/network_forms.hpp"
#include "panes/network/network_hotspot.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"
#include "payloads/operation_commands.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::network {
namespace {

namespace op = actions::network;
namespace lf = mirn::log::field;
using actions::NetworkOperation;

// The reason given when a job cannot start, for diagnostics, the portal lookup or a refresh.
constexpr std::string_view kClosing = "the settings window is closing";
// Answered at once to a wired request when the device reports no wired interface.
constexpr std::string_view kWiredUnavailable = "wired networking is unavailable on this device";

// A check's reason as a sentence of its own, beside the form it refuses.
std::string capitalised(std::string_view reason) {
    // Raises only an ASCII lowercase first letter and adds a final period when missing:
    // "passphrase is too short" becomes "Passphrase is too short."; empty text stays empty.
    std::string text(reason);
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    if (!text.empty() && !text.ends_with('.')) text += '.';
    return text;
}

}  // namespace

// Seeding comes first, so every later comparison starts from the device's state. The one request
// taken per sync is written into the document before the toggle handlers run, so the same pass
// turns it into a queued change.
void NetworkPane::handle_controls() {
    if (seed_pending_) seed();
    if (auto request = inbox_.next()) take_request(*request);
    handle_link_toggles();
    handle_radio_toggles();
    handle_vpn_toggles();
    handle_profiles();
    handle_share();
    handle_hotspot_buttons();
    handle_profile_choosers();
    handle_ipv4_apply();
    handle_mobile();
    handle_enterprise();
    handle_diagnostics();
    handle_policy_apply();
    handle_portal_and_chooser();
    handle_companion();
    handle_refresh();
    handle_wifi_rows();
}

// The control document is shared with the other sections and outlives this pane: what an earlier
// Network page left in it may no longer hold on the device. Every control starts from the device
// as it is now, so that nothing the person did not change here is ever written back.
void NetworkPane::seed() {
    mirn::collab::Document& d = document();
    // Any local Wi-Fi flip is dropped back to the reported power, keeping state_ and the flag
    // written below in step.
    state_.wifi_enabled = state_.wifi_enabled_reported;
    doc::put(d, keys::kWifiEnabled, state_.wifi_enabled_reported);
    doc::put(d, keys::kWiredEnabled, state_.wired.enabled);
    doc::put(d, keys::kAirplaneMode, state_.airplane_mode);
    doc::put(d, keys::kHotspot, state_.hotspot_active);
    doc::put(d, keys::kMobileBroadband, state_.mobile_broadband);
    for (const VpnConnection& c : state_.vpn_connections) {
        doc::put(d, keys::vpn(c.name), c.active);
        doc::put(d, keys::corvane(c.name), false);
    }
    // Press flags are cleared, so a press left in the shared document by an earlier page is not
    // acted on now.
    for (std::string_view key : {keys::kCorvaneOpen, keys::kHotspotApply, keys::kHotspotQr}) {
        doc::put(d, key, false);
    }
    doc::put_editable(d, keys::kHotspotSsid, state_.hotspot_ssid);
    doc::put_text(d, keys::kHotspotBand, state_.hotspot_band);
    for (const os_net::SavedProfile& p : state_.saved_profiles) {
        // A profile choice already in the document stands; only an empty chooser is filled from
        // the pane's remembered choice.
        if (state_.advanced_profile == p.uuid && !doc::text(d, keys::kAdvancedProfile)) {
            doc::put_text(d, keys::kAdvancedProfile, profile_label(p));
        }
        if (state_.ipv4_profile == p.uuid && !doc::text(d, keys::kIpv4Profile)) {
            doc::put_text(d, keys::kIpv4Profile, profile_label(p));
        }
    }
    for (std::string_view key :
         {keys::kMobileProfile, keys::kMobileApn, keys::kEnterpriseProfile, keys::kEnterpriseSsid,
          keys::kEnterpriseIdentity, keys::kEnterpriseAnonymous, keys::kEnterpriseCa,
          keys::kEnterpriseClientCert, keys::kEnterprisePrivateKey}) {
        doc::put_editable(d, key, "");
    }
    for (std::string_view key :
         {keys::kMobileCreate, keys::kMobileUnlock, keys::kEnterpriseConnect,
          keys::kEnterpriseEditor, keys::kEnterpriseCaChoose, keys::kCaptivePortalOpen,
          keys::kDiagnosticsRun, keys::kAdvanced}) {
        doc::put(d, key, false);
    }
    doc::put_text(d, keys::kEnterpriseMethod, "PEAP");
    doc::put_text(d, keys::kEnterprisePhase2, "MSCHAPv2");
    // The first SIM is chosen by default; with no SIMs the chooser is left as it is.
    if (!state_.sims.empty()) doc::put_text(d, keys::kMobileSim, state_.sims.front().identifier);
    for (const os_net::SavedProfile& p : state_.saved_profiles) seed_profile(p);
    doc::put(d, keys::kRefresh, false);
    // Any text already naming the expanded row, even an empty one, is kept.
    if (!doc::text(d, keys::kExpanded)) {
        doc::put_text(d, keys::kExpanded, state_.expanded_network.value_or(""));
    }
    // Seeding runs once, until seed_pending_ is set again.
    seed_pending_ = false;
}

// Every per-profile press flag is cleared. The chooser and field texts are seeded only once the
// profile's settings have been read, and the IPv4 fields only when those settings carry an IPv4
// part.
void NetworkPane::seed_profile(const os_net::SavedProfile& p) {
    mirn::collab::Document& d = document();
    doc::put(d, keys::autoconnect(p.uuid), p.autoconnect);
    doc::put(d, keys::share(p.uuid), false);
    for (const std::string& key : {keys::forget(p.uuid), keys::keep(p.uuid),
                                   keys::confirm_forget(p.uuid)}) {
        doc::put(d, key, false);
    }
    auto settings = state_.profile_settings.find(p.uuid);
    if (settings == state_.profile_settings.end()) return;
    const os_net::ProfileSettings& s = settings->second;
    seed_text(keys::metered(p.uuid), std::string(metered_text(s.metered)), false);
    seed_text(keys::mac(p.uuid), std::string(mac_policy_text(s.mac_policy)), false);
    // Only a URL proxy shows its address; any other proxy kind seeds an empty field.
    const auto* url = std::get_if<os_net::ProxyUrl>(&s.proxy);
    seed_text(keys::proxy(p.uuid), url != nullptr ? url->url : "", true);
    if (!s.ipv4) return;
    doc::put(d, keys::ipv4("automatic", p.uuid), s.ipv4->automatic);
    // IPv4 fields are editable texts, with lists joined into one line by join_list.
    auto field = [&](std::string_view name, std::string value) {
        seed_text(keys::ipv4(name, p.uuid), std::move(value), true);
    };
    field("address", join_list(s.ipv4->addresses));
    field("gateway", s.ipv4->gateway.value_or(""));
    field("dns", join_list(s.ipv4->dns_servers));
    doc::put(d, keys::ipv4("apply", p.uuid), false);
}

void NetworkPane::seed_text(const std::string& key, std::string value, bool editable) {
    mirn::collab::Document& d = document();
    // What the person typed or chose and has not applied yet stands: a profile read again (the
    // service restarted, and listed it again once its settings were loaded) shows the same.
    if (auto seeded = seeded_texts_.find(key); seeded != seeded_texts_.end()) {
        // seeded_texts_ holds what was last written per key. For example, if "automatic" was
        // seeded and the person chose "yes", the document shows "yes" and a reread leaves it; had
        // it still shown "automatic", or nothing, the new value would be written and remembered.
        const std::optional<std::string> shown = doc::text(d, key);
        if (shown && *shown != seeded->second) return;
    }
    if (editable) {
        doc::put_editable(d, key, value);
    } else {
        doc::put_text(d, key, value);
    }
    seeded_texts_.insert_or_assign(key, std::move(value));
}

// Writes the request into the document as the matching control would. A switch request for the
// state already shown, with no change of it under way, ends at once: nothing would ever answer
// it otherwise, and the executor would refuse every later operation.
void NetworkPane::take_request(const TakenOperation<NetworkOperation>& request) {
    mirn::collab::Document& d = document();
    // Answers the request as done without queueing any change.
    auto succeed = [&](std::string text) {
        inbox_.answer(request.key, DeviceLocalOutcome::success(text));
    };
    // True when a queued change or the one in flight matches; a request for the shown state is
    // then not answered here.
    auto pending = [&](auto matches) {
        return std::ranges::any_of(pending_changes_, matches) ||
               (in_flight_change_ && matches(*in_flight_change_));
    };
    std::visit(
        Overloaded{
            [&](const op::Refresh&) { doc::put(d, keys::kRefresh, true); },
            [&](const op::RunDiagnostics&) { doc::put(d, keys::kDiagnosticsRun, true); },
            [&](const op::SetWifiEnabled& o) {
                const bool queued = pending([](const NetworkChange& c) {
                    return std::holds_alternative<change::SetWifi>(c);
                });
                // With the same power and nothing queued, the request is answered now. Otherwise
                // only the flag is written, and handle_link_toggles acts on it in this same pass.
                if (o.enabled == state_.wifi_enabled && !queued) {
                    doc::put(d, keys::kWifiEnabled, o.enabled);
                    succeed(o.enabled ? "Wi-Fi enabled." : "Wi-Fi disabled.");
                    return;
                }
                doc::put(d, keys::kWifiEnabled, o.enabled);
            },
            [&](const op::SetWiredEnabled& o) {
                // With no wired interface, the request is refused before the flag is touched.
                if (!state_.wired.interface_name) {
                    inbox_.answer(request.key, DeviceLocalOutcome::failure(kWiredUnavailable));
                    return;
                }
                const bool queued = pending([](const NetworkChange& c) {
                    return std::holds_alternative<change::SetWired>(c);
                });
                // The flag is written first. When it equals the state and nothing is queued, the
                // request is answered; otherwise handle_link_toggles acts on the flag.
                doc::put(d, keys::kWiredEnabled, o.enabled);
                if (o.enabled == state_.wired.enabled && !queued) {
                    succeed(o.enabled ? "Wired networking enabled." : "Wired networking disabled.");
                }
            },
            [&](const auto& o) {
                // The three radios.
                std::uint8_t radio = change::kAirplane;
                // Airplane mode is the default; the branches below switch the radio, current state
                // and key for a hotspot or mobile broadband request.
                bool current = state_.airplane_mode;
                std::string_view key = keys::kAirplaneMode;
                if constexpr (std::is_same_v<std::decay_t<decltype(o)>, op::SetHotspot>) {
                    radio = change::kHotspot;
                    current = state_.hotspot_active;
                    key = keys::kHotspot;
                } else if constexpr (std::is_same_v<std::decay_t<decltype(o)>,
                                                    op::SetMobileBroadband>) {
                    radio = change::kMobile;
                    current = state_.mobile_broadband;
                    key = keys::kMobileBroadband;
                }
                const bool queued = pending([radio](const NetworkChange& c) {
                    const auto* r = std::get_if<change::SetRadio>(&c);
                    return r != nullptr && r->radio == radio;
                });
                doc::put(d, key, o.enabled);
                // A state nobody could read is not the one asked for: the change is made.
                const bool known =
                    state_.radio_known && (radio != change::kAirplane || !state_.airplane_unread);
                // A request for the shown state is answered when that state is known. When it is
                // not known, handle_radio_toggles would see no difference, so the change is queued
                // here. A request for another state is left to handle_radio_toggles.
                if (o.enabled == current && !queued) {
                    if (known) {
                        succeed(fmt::format("{} {}.", radio_name(radio),
                                            o.enabled ? "enabled" : "disabled"));
                    } else {
                        queue_change(change::SetRadio{o.enabled, radio});
                    }
                }
            },
        },
        request.operation);
}

void NetworkPane::handle_link_toggles() {
    mirn::collab::Document& d = document();
    // A flag missing from the document is ignored.
    if (auto wanted = doc::flag(d, keys::kWifiEnabled); wanted && *wanted != state_.wifi_enabled) {
        // The Wi-Fi switch acts through its action; a flip that no operation carries is put back.
        if (operation_allows(op::SetWifiEnabled{*wanted})) {
            state_.wifi_enabled = *wanted;
            queue_change(change::SetWifi{*wanted});
        } else {
            doc::put(d, keys::kWifiEnabled, state_.wifi_enabled);
        }
    }
    if (auto wanted = doc::flag(d, keys::kWiredEnabled); wanted && *wanted != state_.wired.enabled) {
        // The wired switch has no action of its own: like the radios, a flip is applied.
        if (state_.wired.interface_name) {
            state_.wired.enabled = *wanted;
            queue_change(change::SetWired{*wanted});
        } else {
            doc::put(d, keys::kWiredEnabled, state_.wired.enabled);
        }
    }
}

void NetworkPane::handle_radio_toggles() {
    mirn::collab::Document& d = document();
    struct Radio {
        std::string_view key;
        bool* flag;
        std::uint8_t radio;
    };
    for (const Radio& r : {Radio{keys::kAirplaneMode, &state_.airplane_mode, change::kAirplane},
                           Radio{keys::kHotspot, &state_.hotspot_active, change::kHotspot},
                           Radio{keys::kMobileBroadband, &state_.mobile_broadband, change::kMobile}}) {
        auto wanted = doc::flag(d, r.key);
        // The state is updated before queueing, so the next sync sees no difference and does not
        // queue the same change again.
        if (!wanted || *wanted == *r.flag) continue;
        *r.flag = *wanted;
        queue_change(change::SetRadio{*wanted, r.radio});
    }
}

void NetworkPane::handle_vpn_toggles() {
    std::vector<change::SetVpn> changes;
    for (VpnConnection& c : state_.vpn_connections) {
        // A connection with no flag in the document counts as wanted off. Changes are gathered
        // during the walk and queued only after it.
        const bool wanted = doc::flag(document(), keys::vpn(c.name)).value_or(false);
        if (wanted == c.active) continue;
        c.active = wanted;
        changes.push_back({c.name, wanted});
    }
    for (change::SetVpn& c : changes) queue_change(std::move(c));
}

void NetworkPane::handle_profiles() {
    mirn::collab::Document& d = document();
    // The walk is over a copy, because the autoconnect values in state_.saved_profiles change
    // during it; comparisons use the value from the start of the pass.
    const std::vector<os_net::SavedProfile> profiles = state_.saved_profiles;
    for (const os_net::SavedProfile& p : profiles) {
        if (auto wanted = doc::flag(d, keys::autoconnect(p.uuid)); wanted && *wanted != p.autoconnect) {
            for (os_net::SavedProfile& own : state_.saved_profiles) {
                if (own.uuid == p.uuid) own.autoconnect = *wanted;
            }
            queue_change(change::SetAutoconnect{p.uuid, p.name, *wanted});
        }
        handle_forget(p);
    }
}

void NetworkPane::handle_forget(const os_net::SavedProfile& p) {
    mirn::collab::Document& d = document();
    // All three flags are taken on every sync, so a press that does not fit the current state,
    // such as Keep with no question shown, is dropped rather than kept for later.
    const bool asked = doc::take(d, keys::forget(p.uuid));
    const bool kept = doc::take(d, keys::keep(p.uuid));
    const bool confirmed = doc::take(d, keys::confirm_forget(p.uuid));
    const bool pending = state_.forget_pending == p.uuid;
    const std::string question = forget_question(p.name);
    if (asked && !pending) {
        // The question takes the press's place, with its way back where Forget… was (the page
        // hands it the keyboard), so that a second press (a double click, Return again) keeps
        // the network.
        state_.forget_pending = p.uuid;
        answer_under_profile(p.uuid);
        set_notice(question);
    } else if (kept && pending) {
        // Keep withdraws the pending question; the notice is cleared only if it still shows that
        // question, so a newer notice stays.
        state_.forget_pending.reset();
        // The question is withdrawn with it.
        if (state_.notice == question) state_.notice.reset();
        hand_keyboard_to(keys::control_id(keys::forget(p.uuid)));
        dirty_ = true;
    } else if (confirmed && pending) {
        state_.forget_pending.reset();
        // Forget… is back in the question's place until the network has gone.
        hand_keyboard_to(keys::control_id(keys::forget(p.uuid)));
        answer_under_profile(p.uuid);
        set_notice(fmt::format("Forgetting {}\u2026", p.name));
        // The removal runs as a queued change; forget_pending is already cleared, so a fresh
        // Forget press asks again.
        queue_change(change::Forget{p.uuid, p.name});
    }
}

void NetworkPane::handle_share() {
    for (const os_net::SavedProfile& p : state_.saved_profiles) {
        // Only saved Wi-Fi networks can be shared; a share flag on any other profile is not taken
        // and stays in the document.
        if (!is_saved_network(p) || !doc::take(document(), keys::share(p.uuid))) {
            continue;
        }
        answer_under_profile(p.uuid);
        set_notice(fmt::format("Sealing {} for your devices\u2026", p.name));
        // The worker gets the uuid and the service and consent handles by value and does not reach
        // into the pane's state.
        start_worker(job::SavedProfile{}, [uuid = p.uuid, continuity = backends_.continuity,
                                           consent = backends_.consent](WorkerChannel sender) {
            network_share_profile_worker(uuid, continuity, consent, sender);
        });
    }
}

void NetworkPane::handle_hotspot_buttons() {
    mirn::collab::Document& d = document();
    // Both flags are taken every sync. When both were pressed, both are handled and the answer
    // goes under Apply.
    const bool apply = doc::take(d, keys::kHotspotApply);
    const bool qr = doc::take(d, keys::kHotspotQr);
    if (!apply && !qr) return;
    answer_by(keys::control_id(apply ? keys::kHotspotApply : keys::kHotspotQr));
    // An empty SSID falls back to the default name and a missing band to the automatic one. The
    // values read are kept in state_ even when validation then fails.
    auto read_form = [&] {
        std::string ssid = doc::text(d, keys::kHotspotSsid).value_or("");
        state_.hotspot_ssid = ssid.empty() ? std::string(kDefaultHotspotSsid) : std::move(ssid);
        state_.hotspot_band =
            doc::text(d, keys::kHotspotBand).value_or(std::string(kAutomaticBand));
    };
    if (apply) {
        read_form();
        auto configuration = hotspot_configuration(state_.hotspot_ssid, state_.hotspot_band, hotspot_password_);
        // Each button's refusal says which press it refuses: in the validation's words alone, a
        // press of the other button refused for the same reason changed nothing on the page
        // and was told to no one.
        if (!configuration) {
            set_notice("The hotspot was not started: " + configuration.error());
        } else {
            set_notice("Starting the hotspot\u2026");
            queue_change(change::ConfigureHotspot{std::move(*configuration)});
        }
    }
    if (qr) {
        read_form();
        auto configuration = hotspot_configuration(state_.hotspot_ssid, state_.hotspot_band, hotspot_password_);
        if (!configuration) {
            set_notice("The QR code was not shown: " + configuration.error());
        } else {
            // Each valid QR press toggles the code's visibility.
            state_.qr_visible = !state_.qr_visible;
            // The code is the answer: it comes into view whole, not a notice above it.
            qr_new_ = state_.qr_visible;
        }
    }
    dirty_ = true;
}

void NetworkPane::handle_profile_choosers() {
    struct Chooser {
        std::string_view key;
        std::optional<std::string>* chosen;
    };
    for (const Chooser& c : {Chooser{keys::kAdvancedProfile, &state_.advanced_profile},
                             Chooser{keys::kIpv4Profile, &state_.ipv4_profile}}) {
        // A label naming no saved profile leaves the choice as it was; of two profiles with the
        // same label, the first wins.
        auto label = doc::text(document(), c.key);
        if (!label) continue;
        for (const os_net::SavedProfile& p : state_.saved_profiles) {
            if (profile_label(p) != *label) continue;
            if (*c.chosen != p.uuid) {
                *c.chosen = p.uuid;
                dirty_ = true;
            }
            break;
        }
    }
}

void NetworkPane::handle_ipv4_apply() {
    mirn::collab::Document& d = document();
    const std::vector<os_net::SavedProfile> profiles = state_.saved_profiles;
    for (const os_net::SavedProfile& p : profiles) {
        // Only Ethernet profiles take an IPv4 apply press, and every such press is answered under
        // the one shared IPv4 apply control.
        if (p.connection_type != kEthernetType || !doc::take(d, keys::ipv4("apply", p.uuid))) {
            continue;
        }
        answer_by(std::string(keys::kIpv4ApplyId));
        auto settings = state_.profile_settings.find(p.uuid);
        // Without IPv4 settings read from the device, the form was never seeded from it, so its
        // values are not applied.
        if (settings == state_.profile_settings.end() || !settings->second.ipv4) {
            set_notice("IP settings were not applied because the profile could not be read safely.");
            continue;
        }
        os_net::Ipv4Settings ipv4 = ipv4_settings(d, p.uuid);
        set_notice(fmt::format("Applying IP settings to {}\u2026", p.name));
        queue_change(change::ConfigureIpv4{p.uuid, p.name, std::move(ipv4)});
    }
}

void NetworkPane::handle_policy_apply() {
    mirn::collab::Document& d = document();
    const std::vector<os_net::SavedProfile> profiles = state_.saved_profiles;
    for (const os_net::SavedProfile& p : profiles) {
        if (!doc::take(d, keys::policy(p.uuid))) continue;
        answer_by(keys::control_id(keys::policy(p.uuid)));
        auto settings = state_.profile_settings.find(p.uuid);
        // The patch is built against the values read from NetworkManager, so none can be built
        // when they were never read.
        if (settings == state_.profile_settings.end()) {
            set_notice("Policy was not applied because NetworkManager's current values could not "
                       "be read.");
            continue;
        }
        os_net::ConnectionPolicyPatch patch = policy_patch(d, p.uuid, settings->second);
        set_notice(fmt::format("Applying advanced policy to {}\u2026", p.name));
        queue_change(change::PatchPolicy{p.uuid, p.name, std::move(patch)});
    }
}

void NetworkPane::handle_mobile() {
    mirn::collab::Document& d = document();
    if (doc::take(d, keys::kMobileCreate)) {
        answer_by(keys::control_id(keys::kMobileCreate));
        set_notice("Creating mobile profile\u2026");
        // The name and APN are read when the press is taken; missing texts become empty.
        start_worker(job::MobileProfile{},
                     [name = doc::text(d, keys::kMobileProfile).value_or(""),
                      apn = doc::text(d, keys::kMobileApn).value_or("")](WorkerChannel sender) {
                         mobile_profile_worker(sender, name, apn);
                     });
    }
    if (doc::take(d, keys::kMobileUnlock)) {
        answer_by(keys::control_id(keys::kMobileUnlock));
        // The PIN is copied out and its buffer cleared before the worker starts, so the typed PIN
        // does not stay on the page.
        mirn::secret::SecretString pin = mobile_pin_.get();
        mobile_pin_.clear();
        std::optional<std::string> modem;
        const std::optional<std::string> chosen = doc::text(d, keys::kMobileSim);
        // The chosen SIM's modem is used, the last SIM with that identifier if several share it.
        // Otherwise the first SIM's is used, and none when the device lists no SIM.
        for (const auto& sim : state_.sims) {
            if (chosen == sim.identifier) modem = sim.modem;
        }
        if (!modem && !state_.sims.empty()) modem = state_.sims.front().modem;
        set_notice("Unlocking SIM\u2026");
        start_worker(job::Sim{}, [pin = std::move(pin), modem = std::move(modem)](
                                     WorkerChannel sender) mutable {
            sim_unlock_worker(sender, std::move(pin), std::move(modem));
        });
    }
}

void NetworkPane::handle_enterprise() {
    mirn::collab::Document& d = document();
    if (doc::take(d, keys::kEnterpriseEditor)) {
        // Each press flips the editor's visibility.
        state_.enterprise_editor_open = !state_.enterprise_editor_open;
        dirty_ = true;
    }
    if (doc::take(d, keys::kAdvanced)) {
        state_.policy_editor_open = !state_.policy_editor_open;
        policy_editor_new_ = state_.policy_editor_open;
        // Opening the policy editor rewrites each saved network's proxy text as editable, keeping
        // what it already shows.
        if (state_.policy_editor_open) {
            for (const os_net::SavedProfile& p : state_.saved_profiles) {
                if (!is_saved_network(p)) continue;
                doc::put_editable(d, keys::proxy(p.uuid),
                                  doc::text(d, keys::proxy(p.uuid)).value_or(""));
            }
        }
        dirty_ = true;
    }
    if (!doc::take(d, keys::kEnterpriseConnect)) return;
    answer_by(keys::control_id(keys::kEnterpriseConnect));
    os_net::EnterpriseWifiConfiguration configuration = enterprise_request(d);
    mirn::secret::SecretString password = enterprise_password_.get();
    // A form the service would refuse keeps everything typed and says why beside it.
    if (auto checked = os_net::check_enterprise_wifi(configuration, password); !checked) {
        // Only the local copy is wiped; the typed password stays in its buffer for another try.
        password.clear();
        set_notice(capitalised(checked.error().text()));
        return;
    }
    // A form that passes the check clears the typed password, and its only copy moves into the
    // worker.
    enterprise_password_.clear();
    set_notice("Connecting to enterprise Wi-Fi\u2026");
    start_worker(job::EnterpriseWifi{}, [configuration = std::move(configuration),
                                         password = std::move(password)](WorkerChannel sender) mutable {
        enterprise_connect_worker(sender, std::move(configuration), std::move(password));
    });
}

void NetworkPane::handle_diagnostics() {
    if (!doc::take(document(), keys::kDiagnosticsRun)) return;
    // The job publishes the report or the layer's error message. When it cannot be spawned, the
    // run is finished at once with the closing reason.
    const bool started = diagnostics_job_.spawn(
        [](JobTicket<std::expected<os_net::DiagnosticsReport, std::string>> ticket,
           std::stop_token) {
            auto report = os_net::connection_diagnostics();
            if (report) {
                std::move(ticket).publish(std::move(*report));
            } else {
                std::move(ticket).publish(std::unexpected(report.error().message));
            }
        });
    if (!started) finish_diagnostics(std::unexpected(std::string(kClosing)));
}

void NetworkPane::handle_portal_and_chooser() {
    mirn::collab::Document& d = document();
    // A second press while the chooser is open does nothing.
    if (doc::take(d, keys::kEnterpriseCaChoose) && !ca_chooser_.is_active()) {
        // The flag is taken before the chooser is checked, so a press made while it is open is
        // cleared, not kept.
        answer_by(keys::control_id(keys::kEnterpriseCaChoose));
        ca_chooser_.spawn([choose = backends_.choose_file](JobTicket<CaAnswer> ticket, std::stop_token) {
            std::move(ticket).publish(ca_answer(choose(std::string(kCaChooserTitle))));
        });
    }
    if (!doc::take(d, keys::kCaptivePortalOpen)) return;
    // The portal address is looked up inside the job, off the page's thread. A failed lookup's
    // message is passed on as the error, and the job's stop token goes to the page opener.
    const bool started = lookup_job_.spawn(
        [open = backends_.open_page](JobTicket<std::expected<void, std::string>> ticket,
                                     std::stop_token stop) {
            std::expected<std::string, std::string> uri = std::unexpected(std::string());
            if (auto found = os_net::captive_portal_uri()) {
                uri = std::move(*found);
            } else {
                uri = std::unexpected(found.error().message);
            }
            std::move(ticket).publish(open_sign_in_page(uri, open, std::move(stop)));
        });
    if (!started) finish_portal_lookup(std::unexpected(std::string(kClosing)));
}

void NetworkPane::handle_companion() {
    mirn::collab::Document& d = document();
    // Corvane's own window is the answer to a press that opened it; one that did not open says
    // why under the button pressed, naming the connection it was pressed for, or the press would
    // go unanswered.
    const auto answer = [this](std::string control, const std::optional<std::string>& name,
                               const std::expected<void, std::string>& opened) {
        if (opened) {
            withdraw_answer();
        } else if (name) {
            answer_press(std::move(control),
                         fmt::format("Corvane did not open for {}: {}", *name, opened.error()));
        } else {
            answer_press(std::move(control), "Corvane did not open: " + opened.error());
        }
    };
    // Each connection's request flag is cleared before the companion is opened, and the opener
    // runs here on the page's thread.
    for (const std::string& name : companion_requests(state_.vpn_connections, d)) {
        doc::put(d, keys::corvane(name), false);
        const auto opened = backends_.tool_opener(name);
        if (!opened) {
            mirn::log::warn("could not open Corvane",
                            {{lf::kProfile, name}, {lf::kError, opened.error()}});
        }
        answer("settings.network.corvane." + name, name, opened);
    }
    // The general open button passes no connection name.
    if (doc::take(d, keys::kCorvaneOpen)) {
        const auto opened = backends_.tool_opener(std::nullopt);
        if (!opened) mirn::log::warn("could not open Corvane", {{lf::kError, opened.error()}});
        answer("settings.network.corvane.open", std::nullopt, opened);
    }
}

void NetworkPane::handle_refresh() {
    if (!doc::take(document(), keys::kRefresh)) return;
    // refreshing is set before the query starts and put back when it could not start. The Refresh
    // operation is then answered at once as failed, e.g. "Could not refresh network list: the
    // settings window is closing".
    state_.refreshing = true;
    if (start_status_query()) return;
    state_.refreshing = false;
    publish_outcome(op::Refresh{}, DeviceLocalOutcome::failure(fmt::format(
                                       "Could not refresh network list: {}", kClosing)));
}

void NetworkPane::handle_wifi_rows() {
    mirn::collab::Document& d = document();
    // An empty text means no row is expanded; a missing text leaves the expansion as it is.
    if (auto expanded = doc::text(d, keys::kExpanded)) {
        std::optional<std::string> wanted;
        if (!expanded->empty()) wanted = std::move(*expanded);
        if (wanted != state_.expanded_network) set_expanded_network(std::move(wanted));
    }
    const std::vector<os_net::WifiNetwork> networks = state_.wifi_networks;
    for (const os_net::WifiNetwork& n : networks) {
        // Connect on an expanded secured row collapses it. On any other secured row it joins with
        // the shared-password lookup, noting whether a saved profile exists. On an open row it
        // joins without a password and closes any form.
        if (!doc::take(d, keys::connect(n.ssid))) continue;
        answer_by(keys::control_id(keys::connect(n.ssid)));
        if (n.secured && state_.expanded_network == n.ssid) {
            set_expanded_network(std::nullopt);
        } else if (n.secured) {
            start_wifi_join(n.ssid, n.security, std::nullopt, true, has_saved_wifi_profile(n.ssid));
        } else {
            start_wifi_join(n.ssid, n.security, std::nullopt, false);
            set_expanded_network(std::nullopt);
        }
    }
    for (const os_net::WifiNetwork& n : networks) {
        if (!doc::take(d, keys::join(n.ssid))) continue;
        // Under the network's row: the form goes once the join starts.
        answer_by(keys::control_id(keys::connect(n.ssid)));
        mirn::secret::SecretBuffer& typed = wifi_buffer(n.ssid);
        if (auto refused = join_refusal(n, typed)) {
            // Said beside the form's field and brought into view for this press alone.
            state_.join_refusal = std::move(refused);
            join_refusal_new_ = true;
            dirty_ = true;
            continue;
        }
        state_.join_refusal.reset();
        std::optional<mirn::secret::SecretString> password;
        // An empty buffer gives no password. The buffer is cleared once the join has its copy.
        if (!typed.is_empty()) password = typed.get();
        start_wifi_join(n.ssid, n.security, std::move(password), false);
        typed.clear();
        set_expanded_network(std::nullopt);
        // The form goes with the keyboard in it: its way back, the network's own button, takes
        // the keyboard, so that a second Return never reaches a control further down the page.
        hand_keyboard_if_lost_to(keys::control_id(keys::connect(n.ssid)));
    }
}

std::optional<std::string> NetworkPane::join_refusal(const os_net::WifiNetwork& network,
                                                     const mirn::secret::SecretBuffer& typed) const {
    // An open network takes no password. An enterprise one is joined through a form of its own:
    // a join from this form could only fail, and its failure came once the form had closed,
    // far from the Join pressed and with nothing left holding the keyboard.
    if (!network.secured) return std::nullopt;
    // Checks run in order: enterprise, an empty password, then the passphrase rules. The first
    // that fails is the refusal, worded as a sentence.
    if (network.security == os_net::security_enterprise) {
        return fmt::format("\"{}\" uses enterprise sign-in; set it up with \"Set up "
                           "enterprise\" below the networks.",
                           network.ssid);
    }
    if (typed.is_empty()) {
        return fmt::format("Type the password of \"{}\" to join it.", network.ssid);
    }
    // The copy made for the check is wiped whatever the result.
    mirn::secret::SecretString password = typed.get();
    auto checked = os_net::check_wifi_passphrase(network.ssid, network.security, password);
    password.clear();
    if (checked) return std::nullopt;
    return capitalised(checked.error().text());
}

bool NetworkPane::has_saved_wifi_profile(const std::string& ssid) const {
    // The profile's own network counts, not its name: a profile may be called anything.
    return std::ranges::any_of(state_.saved_profiles, [&](const os_net::SavedProfile& p) {
        // Only saved Wi-Fi networks count, matched on their SSID.
        return is_saved_network(p) && p.ssid == ssid;
    });
}

void NetworkPane::start_wifi_join(const std::string& ssid, std::uint8_t security,
                                  std::optional<mirn::secret::SecretString> password, bool lookup,
                                  bool saved) {
    // A second join for an SSID already joining is dropped and its password wiped; the SSID is
    // recorded in joins_in_flight_ before the worker starts.
    if (std::ranges::find(joins_in_flight_, ssid) != joins_in_flight_.end()) {
        if (password) password->clear();
        return;
    }
    joins_in_flight_.push_back(ssid);
    // A secured network the device keeps no password for is only looked up in the person's
    // shared passwords: where none is found, its answer is the form asking for the password,
    // and "Connecting" would be told while nothing connects.
    if (!lookup || saved) set_notice(fmt::format("Connecting to {}\u2026", ssid));
    ConnectRequest request{ssid, std::move(password), lookup, security, saved};
    // The worker owns the request, password included, and gets its own copies of the service
    // handles.
    start_worker(job::Named{ssid}, [request = std::move(request), continuity = backends_.continuity,
                                    consent = backends_.consent,
                                    dispatcher = backends_.dispatcher](WorkerChannel sender) mutable {
        network_connect_worker(std::move(request), continuity, consent, dispatcher, sender);
    });
}

void NetworkPane::set_expanded_network(std::optional<std::string> ssid) {
    // Setting the row already expanded changes nothing, not even the join refusal.
    if (ssid == state_.expanded_network) return;
    doc::put_text(document(), keys::kExpanded, ssid.value_or(""));
    // The newly expanded row gets its password buffer, and the replaced row's buffer is wiped and
    // dropped, so a password typed into one form never carries over to another.
    if (ssid) wifi_buffer(*ssid);
    if (state_.expanded_network && state_.expanded_network != ssid) {
        if (auto old = wifi_passwords_.find(*state_.expanded_network);
            old != wifi_passwords_.end()) {
            old->second.clear();
            wifi_passwords_.erase(old);
        }
    }
    state_.expanded_network = std::move(ssid);
    // Any refusal shown beside the old form goes with it.
    state_.join_refusal.reset();
    dirty_ = true;
}

}  // namespace settings::panes::network
