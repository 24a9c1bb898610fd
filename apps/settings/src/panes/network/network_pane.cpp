#include "panes/network/network_pane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "log/log.hpp"
#include "panes/kit/answer_place.hpp"
#include "panes/network/network_announcements.hpp"
#include "panes/network/network_catalogue.hpp"
#include "panes/network/network_doc.hpp"
#include "panes/network/network_job_failures.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_view.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::network {
namespace {

namespace op = actions::network;
namespace lf = mirn::log::field;
using actions::NetworkOperation;

constexpr std::string_view kNetworkCommand = actions::command::kNetworkOperation;
constexpr std::string_view kWindowClosing = "the settings window is closing";
constexpr std::string_view kHotspotActive = "Hotspot is active.";
constexpr std::string_view kDiagnosticsDone = "Network diagnostics completed.";

// The networks in range show the same: names, security, bars and which one is joined. The
// strength behind the bars moves all the time.
bool shows_the_same(const std::vector<os_net::WifiNetwork>& shown,
                    const std::vector<os_net::WifiNetwork>& read) {
    return std::ranges::equal(shown, read, [](const auto& a, const auto& b) {
        return a.ssid == b.ssid && a.secured == b.secured && a.connected == b.connected &&
               a.security == b.security && a.signal == b.signal;
    });
}

std::string on_off(bool enabled) { return enabled ? "enabled" : "disabled"; }

// The operation a change completes, for the changes that complete one.
std::optional<NetworkOperation> operation_of(const NetworkChange& change) {
    if (const auto* wifi = std::get_if<change::SetWifi>(&change)) {
        return op::SetWifiEnabled{wifi->enabled};
    }
    if (const auto* wired = std::get_if<change::SetWired>(&change)) {
        return op::SetWiredEnabled{wired->enabled};
    }
    if (const auto* radio = std::get_if<change::SetRadio>(&change)) {
        if (radio->radio == change::kHotspot) return op::SetHotspot{radio->enabled};
        if (radio->radio == change::kMobile) return op::SetMobileBroadband{radio->enabled};
        return op::SetAirplaneMode{radio->enabled};
    }
    return std::nullopt;
}

}  // namespace

NetworkPane::NetworkPane(NetworkBackends backends)
    : backends_(std::move(backends)),
      strengths_(std::make_shared<StrengthChanges>()),
      schedule_(backends_.services, std::nullopt, network_interest(strengths_)) {
    // A job whose task stops still answers, so no slot stays busy and the change queue drains.
    query_job_.on_failure(stopped_query);
    change_job_.on_failure([this](const JobFailure& failure) {
        return stopped_change(in_flight_change_.value_or(NetworkChange{}), failure);
    });
    diagnostics_job_.on_failure(stopped_diagnostics);
    lookup_job_.on_failure(stopped_lookup);
    ca_chooser_.on_failure([](const JobFailure& failure) -> CaAnswer {
        return ChooserFailed{failure.text};
    });
    if (!start_status_query()) {
        state_.notice = "Network status is unavailable while the window closes.";
    }
}

NetworkPane::~NetworkPane() { wipe_all_secrets(); }

std::optional<mirn::secret::SecretBuffer> NetworkPane::wifi_password(std::string_view ssid) const {
    auto found = wifi_passwords_.find(ssid);
    if (found == wifi_passwords_.end()) return std::nullopt;
    return found->second;
}

void NetworkPane::wipe_all_secrets() {
    hotspot_password_.clear();
    mobile_pin_.clear();
    enterprise_password_.clear();
    for (auto& [ssid, buffer] : wifi_passwords_) buffer.clear();
}

mirn::secret::SecretBuffer& NetworkPane::wifi_buffer(std::string_view ssid) {
    auto found = wifi_passwords_.find(ssid);
    if (found == wifi_passwords_.end()) {
        found = wifi_passwords_.emplace(std::string(ssid), mirn::secret::SecretBuffer()).first;
    }
    return found->second;
}

void NetworkPane::set_notice(std::string text) {
    // A reading that says the same again is no news to tell.
    if (state_.notice != text) notice_new_ = true;
    state_.notice = std::move(text);
}

void NetworkPane::answer_by(std::string control) {
    // The answer to an earlier press would stand by this one as if it answered it.
    state_.notice.reset();
    state_.notice_control = std::move(control);
    state_.notice_in_place_of.reset();
    notice_new_ = true;
    dirty_ = true;
}

void NetworkPane::answer_under_profile(const std::string& uuid) {
    // Its Share button stays in the row whatever else the row shows: the answer stands under it.
    answer_by(keys::control_id(keys::share(uuid)));
}

void NetworkPane::hand_answer_over() {
    std::optional<StandingAnswer> now;
    if (state_.notice && state_.notice_control) {
        now = StandingAnswer{*state_.notice_control, *state_.notice, state_.notice_in_place_of};
    }
    keep_answer(std::move(now), std::exchange(notice_new_, false));
}

void NetworkPane::sync_state(mirn::toolkit::SyncContext& context) {
    // The page is built again only when what it shows changed: a reading that brings what is
    // shown already leaves the page, its focus and an open list as they are.
    const NetworkState before = state_;
    // Worker answers first, then the jobs; changes before the snapshot, so that a snapshot
    // polled in the same pass sees what the changes left; the controls last.
    receive_ca_answer();
    receive_worker_messages();
    if (auto report = diagnostics_job_.poll()) finish_diagnostics(std::move(*report));
    if (auto opened = lookup_job_.poll()) finish_portal_lookup(*opened);
    receive_change_outcomes();
    if (auto status = query_job_.poll()) apply_status(std::move(*status));
    // NetworkManager said something the page shows changed, or started or stopped: read that.
    if (const ReadingParts parts = schedule_.due(context.now(), query_job_.is_active());
        parts != 0 && state_.status_loaded) {
        start_status_query(parts);
    }
    wake_at(schedule_.wake_at());
    inbox_.collect();
    if (state_.status_loaded) handle_controls();

    withdraw_stale_claims();
    hand_answer_over();
    state_.changes_busy = changes_busy();
    set_waiting(query_job_.is_active() || change_job_.is_active() ||
                diagnostics_job_.is_active() || lookup_job_.is_active() ||
                workers_.busy() || ca_chooser_.is_active() || inbox_.holds());
    if (std::exchange(dirty_, false) || !(state_ == before)) state_changed();
}

void NetworkPane::withdraw_stale_claims() {
    // The hotspot switched off, here or by another program, or no longer known to run: its card
    // would say "Off" with "Hotspot is active." under it.
    if (state_.notice == kHotspotActive && !(state_.radio_known && state_.hotspot_active)) {
        state_.notice.reset();
        if (claimed_notice_ == kHotspotActive) claimed_notice_.reset();
    }
}

void NetworkPane::receive_worker_messages() {
    while (auto message = workers_.poll()) apply_worker_message(std::move(*message));
}

void NetworkPane::apply_worker_message(NetworkWorkerMessage message) {
    const auto* named = std::get_if<job::Named>(&message.job);
    if (named != nullptr) std::erase(joins_in_flight_, named->network);
    const std::string label = job_label(message.job);
    // What the job came to answers the press that started it, by that control.
    std::visit(Overloaded{
                   [&](const job::Named& n) { answer_by(keys::control_id(keys::connect(n.network))); },
                   [&](const job::MobileProfile&) {
                       answer_by(keys::control_id(keys::kMobileCreate));
                   },
                   [&](const job::Sim&) { answer_by(keys::control_id(keys::kMobileUnlock)); },
                   [&](const job::EnterpriseWifi&) {
                       answer_by(keys::control_id(keys::kEnterpriseConnect));
                   },
                   // The row pressed was named by the press.
                   [](const job::SavedProfile&) {},
               },
               message.job);
    std::visit(
        Overloaded{
            [&](const outcome::Failed& failed) {
                set_notice(fmt::format("Could not configure {}: {}", label, failed.error));
                mirn::log::warn("network pane operation failed", {{lf::kOp, "network_job"},
                                                                   {lf::kSubject, label},
                                                                   {lf::kError, failed.error}});
            },
            [&](const outcome::Connected& connected) {
                set_notice(connected.note
                               ? fmt::format("Connected to {}. {}", label, *connected.note)
                               : fmt::format("Connected to {}.", label));
                claimed_notice_ = state_.notice;
                start_status_query();
                if (named != nullptr) set_expanded_network(std::nullopt);
            },
            [&](const outcome::NeedsPassword& needs) {
                if (named == nullptr) return;
                set_expanded_network(named->network);
                // The form the press opened takes the keyboard: the person types at once.
                hand_keyboard_to(keys::password_field(named->network));
                set_notice(needs.reason
                               ? fmt::format("Enter the password for {}. Shared password "
                                             "unavailable: {}",
                                             label, *needs.reason)
                               : fmt::format("Enter the password for {}.", label));
            },
            [&](const outcome::Sealed& sealed) {
                set_notice(fmt::format("{} is sealed for your certified devices. Device-specific "
                                       "profile settings were not shared.",
                                       sealed.name));
            },
            [&](const outcome::Done& done) { set_notice(done.text); },
        },
        message.outcome);
    dirty_ = true;
}

void NetworkPane::finish_diagnostics(std::expected<os_net::DiagnosticsReport, std::string> result) {
    if (result) {
        state_.diagnostics = std::move(*result);
        // The report's rows run on below the button, out of the window where the card stands at
        // its foot, and a report like the last one brings nothing new: the press is answered
        // in words under the button, above the report.
        answer_by(std::string(keys::kDiagnosticsId));
        set_notice(std::string(kDiagnosticsDone));
        publish_outcome(op::RunDiagnostics{}, DeviceLocalOutcome::success(kDiagnosticsDone));
    } else {
        const std::string text = fmt::format("Diagnostics unavailable: {}", result.error());
        answer_by(std::string(keys::kDiagnosticsId));
        set_notice(text);
        publish_outcome(op::RunDiagnostics{}, DeviceLocalOutcome::failure(text));
    }
    dirty_ = true;
}

void NetworkPane::finish_portal_lookup(const std::expected<void, std::string>& result) {
    if (result) return;
    answer_by(std::string(keys::kCaptivePortalId));
    set_notice(fmt::format("Could not open network sign-in: {}", result.error()));
}

void NetworkPane::receive_ca_answer() {
    std::optional<CaAnswer> answer = ca_chooser_.poll();
    if (!answer) return;
    std::visit(Overloaded{
                   [&](const std::string& path) {
                       doc::put_editable(document(), keys::kEnterpriseCa, path);
                       answer_by(keys::control_id(keys::kEnterpriseCaChoose));
                       set_notice("CA certificate selected.");
                   },
                   [](const NoChoice&) {},
                   [&](const ChooserFailed& failed) {
                       answer_by(keys::control_id(keys::kEnterpriseCaChoose));
                       set_notice(fmt::format("Could not choose certificate: {}", failed.text));
                   },
               },
               *answer);
    dirty_ = true;
}

void NetworkPane::receive_change_outcomes() {
    bool applied = false;
    while (auto outcome = change_job_.poll()) {
        applied = true;
        in_flight_change_.reset();
        apply_change_outcome(*outcome);
        start_next_change();
    }
    if (!applied) return;
    if (!changes_busy()) start_status_query();
    dirty_ = true;
}

void NetworkPane::apply_change_outcome(const ChangeOutcome& outcome) {
    mirn::collab::Document& document = this->document();
    const std::optional<std::string>& failure = outcome.failure;
    if (outcome.stopped) {
        apply_stopped_change(outcome);
        return;
    }
    std::visit(
        Overloaded{
            [&](const change::SetWifi& c) {
                const auto said = switch_failure(keys::kWifiEnabled, failure,
                                                 "Could not change Wi-Fi power: ",
                                                 /*said_by_base=*/true);
                if (!said) {
                    state_.wifi_known = true;
                    publish_outcome(op::SetWifiEnabled{c.enabled},
                                    DeviceLocalOutcome::success(c.enabled ? "Wi-Fi enabled."
                                                                          : "Wi-Fi disabled."));
                    return;
                }
                mirn::log::warn("network pane dispatch failed",
                                {{lf::kOp, "set_wifi"}, {lf::kError, *failure}});
                state_.wifi_enabled = !c.enabled;
                doc::put(document, keys::kWifiEnabled, !c.enabled);
                publish_outcome(op::SetWifiEnabled{c.enabled}, DeviceLocalOutcome::failure(*said));
            },
            [&](const change::SetWired& c) {
                const auto said = switch_failure(keys::kWiredEnabled, failure,
                                                 "Could not change wired networking: ");
                if (!said) {
                    publish_outcome(op::SetWiredEnabled{c.enabled},
                                    DeviceLocalOutcome::success(
                                        c.enabled ? "Wired networking enabled."
                                                  : "Wired networking disabled."));
                    return;
                }
                mirn::log::warn("network pane dispatch failed",
                                {{lf::kOp, "set_wired"}, {lf::kError, *failure}});
                state_.wired.enabled = !c.enabled;
                doc::put(document, keys::kWiredEnabled, !c.enabled);
                publish_outcome(op::SetWiredEnabled{c.enabled}, DeviceLocalOutcome::failure(*said));
            },
            [&](const change::SetRadio& c) {
                const std::string_view name = radio_name(c.radio);
                NetworkOperation operation = op::SetAirplaneMode{c.enabled};
                bool* field = &state_.airplane_mode;
                std::string_view key = keys::kAirplaneMode;
                if (c.radio == change::kHotspot) {
                    operation = op::SetHotspot{c.enabled};
                    field = &state_.hotspot_active;
                    key = keys::kHotspot;
                } else if (c.radio == change::kMobile) {
                    operation = op::SetMobileBroadband{c.enabled};
                    field = &state_.mobile_broadband;
                    key = keys::kMobileBroadband;
                }
                const std::string prefix = fmt::format("Could not change {} state: ", name);
                const auto said = switch_failure(key, failure, prefix);
                if (!said) {
                    if (c.radio == change::kAirplane) airplane_asked_ = AirplaneAsked{c.enabled};
                    publish_outcome(operation, DeviceLocalOutcome::success(
                                                   fmt::format("{} {}.", name, on_off(c.enabled))));
                    return;
                }
                mirn::log::warn("radio action failed", {{lf::kOp, name}, {lf::kError, *failure}});
                *field = !c.enabled;
                doc::put(document, key, !c.enabled);
                publish_outcome(operation, DeviceLocalOutcome::failure(*said));
            },
            [&](const change::SetVpn& c) {
                const std::string prefix = fmt::format(
                    "Could not {} {}: ", c.active ? "connect" : "disconnect", c.name);
                if (!switch_failure(keys::vpn(c.name), failure, prefix)) return;
                mirn::log::warn("VPN action failed", {{lf::kOp, "set_vpn_connection"},
                                                       {lf::kProfile, c.name},
                                                       {lf::kError, *failure}});
                for (VpnConnection& connection : state_.vpn_connections) {
                    if (connection.name == c.name) connection.active = !c.active;
                }
                doc::put(document, keys::vpn(c.name), !c.active);
            },
            [&](const change::SetAutoconnect& c) {
                if (!failure) return;
                answer_under_profile(c.profile);
                set_notice(fmt::format("Could not update {}: {}", c.label, *failure));
                for (os_net::SavedProfile& profile : state_.saved_profiles) {
                    if (profile.uuid == c.profile) profile.autoconnect = !c.enabled;
                }
                doc::put(document, keys::autoconnect(c.profile), !c.enabled);
            },
            [&](const change::Forget& c) {
                if (failure) {
                    answer_under_profile(c.profile);
                    set_notice(fmt::format("Could not forget {}: {}", c.label, *failure));
                    return;
                }
                hand_on_after_forget(c.profile);
                set_notice(fmt::format("Forgot {}.", c.label));
                std::erase_if(state_.saved_profiles,
                              [&](const os_net::SavedProfile& p) { return p.uuid == c.profile; });
            },
            [&](const change::ConfigureHotspot&) {
                answer_by(keys::control_id(keys::kHotspotApply));
                if (failure) {
                    set_notice(fmt::format("Hotspot failed: {}", *failure));
                    return;
                }
                state_.hotspot_active = true;
                doc::put(document, keys::kHotspot, true);
                set_notice(std::string(kHotspotActive));
                claimed_notice_ = state_.notice;
            },
            [&](const change::ConfigureIpv4& c) {
                answer_by(std::string(keys::kIpv4ApplyId));
                set_notice(failure ? fmt::format("IP settings were not applied: {}", *failure)
                                   : fmt::format("Applied IP settings to {}.", c.label));
            },
            [&](const change::PatchPolicy& c) {
                answer_by(keys::control_id(keys::policy(c.profile)));
                set_notice(failure ? fmt::format("Policy was not applied: {}", *failure)
                                   : fmt::format("Applied advanced policy to {}.", c.label));
            },
        },
        outcome.change);
}

std::optional<std::string> NetworkPane::switch_failure(std::string_view key,
                                                      const std::optional<std::string>& failure,
                                                      std::string_view prefix, bool said_by_base) {
    dirty_ = true;
    if (!failure) {
        // What an earlier change of the switch said no longer holds.
        if (state_.notice_control == key) state_.notice.reset();
        return std::nullopt;
    }
    std::string said = std::string(prefix) + *failure;
    if (said_by_base) return said;
    // Said by the switch (which a person finds by its entry): whoever flipped it, the page
    // answers there, not in a place of its own.
    answer_by(std::string(key));
    set_notice(said);
    return said;
}

void NetworkPane::hand_on_after_forget(const std::string& uuid) {
    std::vector<std::string> shown;
    for (const os_net::SavedProfile& p : state_.saved_profiles) {
        if (is_saved_network(p)) shown.push_back(p.uuid);
    }
    const auto at = std::ranges::find(shown, uuid);
    if (at == shown.end()) {
        answer_by(keys::control_id(keys::kAdvanced));
        return;
    }
    const bool next = at + 1 != shown.end();
    if (!next) {
        hand_on_past_the_last_row(uuid);
        return;
    }
    // The row below moves up into its place.
    hand_keyboard_if_lost_to(keys::control_id(keys::forget(*(at + 1))));
    // The answer stands where the gone row stood: under the row above it.
    if (at != shown.begin()) {
        answer_by(keys::control_id(keys::share(*(at - 1))));
        return;
    }
    // The first row: under the row below, which takes its place and the keyboard there. Judged
    // where it stands now, that row would have had its answer drawn over the card's heading
    // whenever the gone row stood near the window's foot.
    answer_by(keys::control_id(keys::share(*(at + 1))));
    state_.notice_in_place_of = keys::control_id(keys::share(uuid));
}

void NetworkPane::hand_on_past_the_last_row(const std::string& uuid) {
    // No row moves up into the last one's place: the next card's Run diagnostics, next in order,
    // takes the keyboard. Brought into view from under the window's foot, it would scroll the
    // view and the card's words up past the place pressed; handed on in the gone row's place, it
    // stands where the person pressed, and the answer is told by it, under it, there.
    const std::string diagnostics(keys::kDiagnosticsId);
    const std::string forget = keys::control_id(keys::forget(uuid));
    if (child() != nullptr && focused_control(*child()) == forget) {
        hand_keyboard_to(diagnostics);
    } else {
        // The person took the keyboard elsewhere meanwhile: it stays where they put it.
        hand_keyboard_if_lost_to(diagnostics);
    }
    answer_by(diagnostics);
    state_.notice_in_place_of = keys::control_id(keys::share(uuid));
}

void NetworkPane::apply_stopped_change(const ChangeOutcome& outcome) {
    const std::string text = outcome.failure.value_or(std::string());
    mirn::log::warn("network change stopped", {{lf::kOp, "network_action"}, {lf::kError, text}});
    const std::string notice = fmt::format(fmt::runtime(stopped_text::kChangeNotice), text);
    set_notice(notice);
    // The operation the change carried ends with it instead of staying shown as running.
    if (auto operation = operation_of(outcome.change)) {
        publish_outcome(*operation, DeviceLocalOutcome::failure(notice));
    }
}

void NetworkPane::apply_status(NetworkStatus status) {
    namespace part = reading_part;
    mirn::collab::Document& document = this->document();
    const bool loaded = state_.status_loaded;
    const auto took = [&](ReadingParts p) { return (status.parts & p) != 0; };
    DeviceLocalOutcome refreshed = DeviceLocalOutcome::success("Network list refreshed.");
    if (!took(part::kWifiList | part::kStrengths)) {
        // The list was not read this time.
    } else if (status.networks) {
        // A strength that moved within its bars shows nothing new.
        if (!shows_the_same(state_.wifi_networks, *status.networks)) {
            state_.wifi_networks = std::move(*status.networks);
        }
        if (scan_failure_notice_ && state_.notice == scan_failure_notice_) state_.notice.reset();
        scan_failure_notice_.reset();
    } else {
        mirn::log::warn("network scan failed",
                        {{lf::kOp, "list_wifi_networks"}, {lf::kError, status.networks.error()}});
        refreshed = DeviceLocalOutcome::failure(
            fmt::format("Could not refresh network list: {}", status.networks.error()));
        // Networks nobody can see any more are not offered: the service may have gone.
        state_.wifi_networks.clear();
        // Nor does the page still say it is connected: nobody can tell now.
        if (claimed_notice_ && state_.notice == claimed_notice_) state_.notice.reset();
        claimed_notice_.reset();
        // While Wi-Fi does not read as off, a failed scan is the page's only sign that the
        // service behind it is missing or broken; a notice of the person's own stays.
        if (status.wifi_enabled != 0 && (!state_.notice || state_.notice == scan_failure_notice_)) {
            scan_failure_notice_ = status.networks.error();
            // Nobody pressed for it: the Wi-Fi card says it.
            state_.notice_control.reset();
            set_notice(*scan_failure_notice_);
        }
    }
    // The service is there again once any reading answers.
    state_.service_failure = status.service_failure;
    if (status.service_failure) {
        // Nor are the radios known any more: the hotspot is not shown as running.
        state_.radio_known = false;
    }
    if (state_.refreshing && status.parts == kWholeReading) {
        state_.refreshing = false;
        // A refresh pressed on the page is answered there too, under its button: a list that
        // came back as it was showed nothing for the press.
        answer_by(keys::control_id(keys::kRefresh));
        set_notice(refreshed.message);
        if (!refreshed.succeeded) {
            // Taken down again by the next reading that succeeds, as a failed scan's is.
            scan_failure_notice_ = refreshed.message;
        }
        publish_outcome(op::Refresh{}, std::move(refreshed));
    }
    // Readings taken while changes were under way may already be stale; the query that follows
    // the last change brings fresh ones.
    if (loaded && changes_busy()) return;

    if (status.sims) state_.sims = std::move(*status.sims);
    // Mirrors a reading into its switch, unless the switch holds a flip the controls have not
    // handled yet: the person's input wins over a reading taken before it.
    auto mirror = [&](std::string_view key, bool shown, bool read) {
        if (!loaded) return;
        const std::optional<bool> held = doc::flag(document, key);
        if (!held || *held == shown) doc::put(document, key, read);
    };
    if (took(part::kLinks) && status.wifi_enabled != kWifiUnknown) {
        const bool shown = state_.wifi_enabled;
        state_.wifi_enabled_reported = state_.wifi_enabled = status.wifi_enabled == 1;
        state_.wifi_known = !status.wifi_unreadable;
        mirror(keys::kWifiEnabled, shown, state_.wifi_enabled);
    }
    // A port that could not be read keeps what was shown, marked as not read; a device without
    // a port reads as none.
    if (took(part::kLinks)) state_.wired_read = !status.wired_unreadable;
    if (took(part::kLinks) && state_.wired_read) {
        const bool shown = state_.wired.enabled;
        state_.wired = std::move(status.wired).value_or(os_net::WiredStatus{});
        mirror(keys::kWiredEnabled, shown, state_.wired.enabled);
    }
    if (took(part::kLinks) && !status.radio_unreadable) {
        const bool airplane = state_.airplane_mode;
        const bool hotspot = state_.hotspot_active;
        const bool mobile = state_.mobile_broadband;
        state_.mobile_available = status.radio.modem_available == 1;
        state_.mobile_broadband = status.radio.mobile_broadband_enabled == 1;
        state_.hotspot_active = status.radio.hotspot_active == 1;
        state_.radio_known = true;
        // Airplane mode has a reading of its own, which may fail alone: it then keeps what was
        // shown, marked as not told.
        if (status.radio.airplane_mode == os_net::kAirplaneUnknown) {
            state_.airplane_unread = status.radio.airplane_unread.value_or("it was not reported");
        } else {
            state_.airplane_unread.reset();
            state_.airplane_mode = status.radio.airplane_mode == 1;
            mirror(keys::kAirplaneMode, airplane, state_.airplane_mode);
            if (airplane_asked_ && airplane_asked_->read_since) {
                if (airplane_asked_->enabled != state_.airplane_mode) {
                    answer_by(std::string(keys::kAirplaneMode));
                    set_notice(state_.airplane_mode
                                   ? "Airplane mode is still on: the radios did not turn back on."
                                   : "Airplane mode did not turn on: the radios are still on.");
                }
                airplane_asked_.reset();
            }
        }
        mirror(keys::kHotspot, hotspot, state_.hotspot_active);
        mirror(keys::kMobileBroadband, mobile, state_.mobile_broadband);
    }
    if (took(part::kLinks)) {
        if (status.connectivity != kNoConnectivityReading) {
            state_.connectivity = status.connectivity;
        }
        state_.hotspot_clients = std::move(status.hotspot_clients);
    }

    if (took(part::kProfiles)) state_.profiles_read = !status.profiles_unreadable;
    if (took(part::kProfiles) && state_.profiles_read) {
        const std::vector<os_net::SavedProfile> shown =
            std::exchange(state_.saved_profiles, std::move(status.profiles));
        const std::map<std::string, os_net::ProfileSettings> shown_settings =
            std::exchange(state_.profile_settings, std::move(status.profile_settings));
        // A profile made or first read while the page is open gets its controls from this
        // reading, and one the service changed is mirrored: a switch left unseeded reads as
        // off, and its first flip would send nothing and the second the opposite of the intent.
        for (const os_net::SavedProfile& p : state_.saved_profiles) {
            if (!loaded) break;
            const auto before = std::ranges::find(shown, p.uuid, &os_net::SavedProfile::uuid);
            if (before == shown.end() || (!shown_settings.contains(p.uuid) &&
                                          state_.profile_settings.contains(p.uuid))) {
                seed_profile(p);
            } else {
                mirror(keys::autoconnect(p.uuid), before->autoconnect, p.autoconnect);
            }
        }
        // A network forgotten elsewhere while its question stood takes the question with it.
        if (state_.forget_pending &&
            std::ranges::find(state_.saved_profiles, *state_.forget_pending,
                              &os_net::SavedProfile::uuid) == state_.saved_profiles.end()) {
            state_.forget_pending.reset();
        }
    }
    auto first_of_type = [&](std::string_view type) -> std::optional<std::string> {
        for (const os_net::SavedProfile& p : state_.saved_profiles) {
            if (p.connection_type == type && !p.hotspot) return p.uuid;
        }
        return std::nullopt;
    };
    auto names_profile = [&](const std::optional<std::string>& uuid) {
        return uuid && std::ranges::any_of(state_.saved_profiles, [&](const auto& p) {
                   return p.uuid == *uuid;
               });
    };
    if (!names_profile(state_.advanced_profile)) state_.advanced_profile = first_of_type(kWirelessType);
    if (!names_profile(state_.ipv4_profile)) state_.ipv4_profile = first_of_type(kEthernetType);

    if (took(part::kVpn)) state_.vpn_read = status.vpn.has_value();
    if (took(part::kVpn) && status.vpn) {
        const std::vector<VpnConnection> shown = std::exchange(state_.vpn_connections, std::move(*status.vpn));
        for (const VpnConnection& c : state_.vpn_connections) {
            const auto before = std::ranges::find(shown, c.name, &VpnConnection::name);
            if (before == shown.end()) {
                if (loaded) doc::put(document, keys::vpn(c.name), c.active);
            } else {
                mirror(keys::vpn(c.name), before->active, c.active);
            }
        }
    }
    state_.status_loaded = true;
}

bool NetworkPane::start_status_query(ReadingParts parts) {
    const bool first = !state_.status_loaded;
    // A reading in flight is replaced: what it was to read is read by this one too.
    std::vector<std::string> access_points;
    if (query_job_.is_active()) {
        parts |= query_parts_;
        access_points = std::move(query_access_points_);
    }
    if (first) parts = kWholeReading;
    // The access points whose strength changed; a reading of the whole list reads them anyway.
    for (std::string& path : strengths_->take()) {
        if (std::ranges::find(access_points, path) == access_points.end()) {
            access_points.push_back(std::move(path));
        }
    }
    if ((parts & reading_part::kWifiList) != 0) access_points.clear();
    const bool started = query_job_.spawn(
        [scanner = backends_.wifi_scanner, strengths = backends_.strength_reader,
         lister = backends_.vpn_lister, access_points, first,
         parts](JobTicket<NetworkStatus> ticket, std::stop_token) {
            std::move(ticket).publish(network_status_snapshot(scanner, strengths, access_points,
                                                              lister, first, parts));
        });
    if (started) {
        query_parts_ = parts;
        query_access_points_ = std::move(access_points);
        schedule_.started(parts);
        if (airplane_asked_ && (parts & reading_part::kLinks) != 0) airplane_asked_->read_since = true;
    }
    return started;
}

void NetworkPane::queue_change(NetworkChange change) {
    pending_changes_.push_back(std::move(change));
    start_next_change();
    dirty_ = true;
}

void NetworkPane::start_next_change() {
    if (change_job_.is_active() || pending_changes_.empty()) return;
    in_flight_change_ = std::move(pending_changes_.front());
    pending_changes_.pop_front();
    const bool started = change_job_.spawn(
        [change = *in_flight_change_, dispatcher = backends_.dispatcher](
            JobTicket<ChangeOutcome> ticket, std::stop_token) mutable {
            std::move(ticket).publish(network_apply_change(std::move(change), *dispatcher));
        });
    // The window is closing: nothing queued can be applied any more.
    if (!started) {
        in_flight_change_.reset();
        pending_changes_.clear();
    }
}

bool NetworkPane::changes_busy() const {
    return !pending_changes_.empty() || change_job_.is_active();
}

bool NetworkPane::operation_allows(const NetworkOperation& operation) const {
    if (!inbox_.status_attached()) return true;
    auto key = actions::operation_key(kNetworkCommand, operation);
    return key && inbox_.running(*key);
}

void NetworkPane::publish_outcome(const NetworkOperation& operation, DeviceLocalOutcome outcome) {
    if (auto key = actions::operation_key(kNetworkCommand, operation)) {
        inbox_.answer(*key, std::move(outcome));
    }
}

void NetworkPane::start_worker(NetworkJob job, std::move_only_function<void(WorkerChannel)> work) {
    const bool started = workers_.spawn(
        [work = std::move(work)](WorkerChannel sender, std::stop_token) mutable {
            work(std::move(sender));
        },
        [job](const JobFailure& failure) { return stopped_worker(job, failure); });
    if (!started) apply_worker_message(stopped_worker(job, JobFailure{std::string(kWindowClosing)}));
}

}  // namespace settings::panes::network

namespace settings::panes::network {

mirn::toolkit::WidgetBox NetworkPane::view() const {
    auto wifi = network_switch_binding(kWifiAction);
    if (!wifi) {
        mirn::log::warn("Wi-Fi power action is part of the static resource contract",
                        {{lf::kOp, "network_switch_binding"}, {lf::kAction, kWifiAction}});
    }
    return network_view({state_, document(), wifi_passwords_, hotspot_password_, mobile_pin_,
                         enterprise_password_, std::move(wifi),
                         std::exchange(join_refusal_new_, false),
                         std::exchange(qr_new_, false),
                         std::exchange(policy_editor_new_, false), wifi_heights_});
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<NetworkPane>(live_backends());
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::network
