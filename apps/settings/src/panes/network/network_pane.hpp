#pragma once

// The Network section's pane: Wi-Fi, wired, airplane mode, the hotspot, mobile broadband,
// enterprise Wi-Fi, VPN, saved profiles with their IP settings and policy, the captive portal
// and diagnostics. It reads the device in one snapshot on a job, applies changes one at a time
// on another, and answers every network operation the executor hands it. UI thread only.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/resource.hpp"
#include "operation_state/operation_state.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/job_stream.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/reading_schedule.hpp"
#include "panes/network/network_announcements.hpp"
#include "panes/network/network_backends.hpp"
#include "panes/network/network_portal.hpp"
#include "panes/network/network_status.hpp"
#include "panes/network/network_workers.hpp"
#include "payloads/payload.hpp"
#include "secret/secret_buffer.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::network {

// The pane's cached picture of the device and its form state; the view reads only this.
struct NetworkState {
    std::vector<os_net::WifiNetwork> wifi_networks;
    std::vector<os_net::SavedProfile> saved_profiles;
    std::map<std::string, os_net::ProfileSettings> profile_settings;
    std::vector<mirn::os_actions::modem::MobileSim> sims;
    std::vector<VpnConnection> vpn_connections;
    std::vector<os_net::HotspotClient> hotspot_clients;
    os_net::WiredStatus wired;
    // Whether the last reading of each list or port succeeded. A list that could not be read is
    // never shown as empty, nor the port as unplugged: the page says they could not be read.
    bool profiles_read = false;
    bool vpn_read = false;
    bool wired_read = false;
    bool airplane_mode = false;
    bool mobile_available = false;
    bool mobile_broadband = false;
    bool hotspot_active = false;
    // Whether the radios' states were read; until then the airplane and hotspot switches show an
    // off nobody reported, so they are disabled.
    bool radio_known = false;
    // Why airplane mode could not be told at the last reading of the radios, which may fail for
    // it alone; its switch then shows no state.
    std::optional<std::string> airplane_unread;
    bool wifi_enabled_reported = true;
    // Whether the radio's state was read; a failed reading shows Wi-Fi as on, so the switch is
    // disabled rather than offering a state nobody reported.
    bool wifi_known = false;
    bool wifi_enabled = true;
    os_net::Connectivity connectivity = os_net::kConnectivityUnknown;
    std::optional<os_net::DiagnosticsReport> diagnostics;

    std::string hotspot_ssid = "Mirn Hotspot";
    std::string hotspot_band = "Automatic";
    std::optional<std::string> advanced_profile;
    std::optional<std::string> ipv4_profile;
    std::optional<std::string> expanded_network;
    bool policy_editor_open = false;
    bool enterprise_editor_open = false;
    bool qr_visible = false;
    // A refresh the person asked for is under way; a reading the page takes by itself says
    // nothing and moves nothing.
    bool refreshing = false;
    bool status_loaded = false;
    bool changes_busy = false;
    std::optional<std::string> notice;
    // The page's control whose press the notice answers (its accessible id, or the control
    // document entry a switch keeps its value in): the pane base says it by that control. None
    // for what the service said of itself, which the Wi-Fi card shows.
    std::optional<std::string> notice_control;
    // The control whose place `notice_control` takes as the page is built again (a forgotten
    // network's row, into whose place the next row moves up).
    std::optional<std::string> notice_in_place_of;
    // The saved network (by UUID) whose Forget asks to be confirmed, with its way back.
    std::optional<std::string> forget_pending;
    // Why the open join form was refused before anything was asked; shown beside its field,
    // which keeps what was typed.
    std::optional<std::string> join_refusal;
    // Why nothing of the device could be read at the last reading: the service is not running or
    // does not answer. Said on the page until a reading succeeds again.
    std::optional<std::string> service_failure;

    bool operator==(const NetworkState&) const = default;
};

class NetworkPane final : public OperationPane<actions::NetworkOperation> {
  public:
    // Starts the first status query at once.
    explicit NetworkPane(NetworkBackends backends);
    ~NetworkPane() override;

    const NetworkState& state() const { return state_; }
    // The password field of the Wi-Fi network `ssid`; none when its form is not open.
    std::optional<mirn::secret::SecretBuffer> wifi_password(std::string_view ssid) const;
    const mirn::secret::SecretBuffer& hotspot_password() const { return hotspot_password_; }
    const mirn::secret::SecretBuffer& mobile_pin() const { return mobile_pin_; }
    const mirn::secret::SecretBuffer& enterprise_password() const { return enterprise_password_; }

    std::string_view type_name() const override { return "settings::panes::network::NetworkPane"; }
    std::string_view widget_name() const override { return "NetworkPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // Results of work.
    void receive_worker_messages();
    void apply_worker_message(NetworkWorkerMessage message);
    void receive_change_outcomes();
    void apply_change_outcome(const ChangeOutcome& outcome);
    void apply_stopped_change(const ChangeOutcome& outcome);
    // Records how a change of the switch under `key` ended: none when it succeeded (a failure
    // said by the switch goes), else the failure after `prefix` ("Could not change wired
    // networking: "), said by the switch as the answer to its change; `said_by_base` for a
    // switch that changes through its action, whose refusal the pane base says by it.
    std::optional<std::string> switch_failure(std::string_view key,
                                              const std::optional<std::string>& failure,
                                              std::string_view prefix, bool said_by_base = false);
    void apply_status(NetworkStatus status);
    // Takes down a notice that claims what the state in force no longer holds.
    void withdraw_stale_claims();
    void finish_diagnostics(std::expected<os_net::DiagnosticsReport, std::string> result);
    void finish_portal_lookup(const std::expected<void, std::string>& result);
    void receive_ca_answer();

    // The control handler, one pass.
    void handle_controls();
    void seed();
    // Seeds one saved profile's controls from the reading: the switch, the buttons and its
    // settings' fields.
    void seed_profile(const os_net::SavedProfile& profile);
    // Seeds one text of a profile's settings from the reading, unless the person changed what
    // this pane seeded there last; `editable` for a field typed into, else a choice.
    void seed_text(const std::string& key, std::string value, bool editable);
    void take_request(const TakenOperation<actions::NetworkOperation>& request);
    void handle_link_toggles();
    void handle_radio_toggles();
    void handle_vpn_toggles();
    void handle_profiles();
    // Forget asks; Keep network takes the question back; only the confirmation forgets.
    void handle_forget(const os_net::SavedProfile& profile);
    // Once a forgotten network's row has gone, the keyboard goes on to the next one's Forget…;
    // the answer to the forgetting is said by the row above the gone one, else the row that
    // moves up into its place.
    void hand_on_after_forget(const std::string& uuid);
    // After the last row, the next card's button takes the gone row's place and says the answer.
    void hand_on_past_the_last_row(const std::string& uuid);
    void handle_share();
    void handle_hotspot_buttons();
    void handle_profile_choosers();
    void handle_ipv4_apply();
    void handle_policy_apply();
    void handle_mobile();
    void handle_enterprise();
    void handle_companion();
    void handle_portal_and_chooser();
    void handle_diagnostics();
    void handle_refresh();
    void handle_wifi_rows();

    // Work.
    // Reads the `parts` of the device's state (reading_part), everything by default.
    bool start_status_query(ReadingParts parts = kWholeReading);
    void queue_change(NetworkChange change);
    void start_next_change();
    bool changes_busy() const;
    bool has_saved_wifi_profile(const std::string& ssid) const;
    void start_wifi_join(const std::string& ssid, std::uint8_t security,
                         std::optional<mirn::secret::SecretString> password, bool lookup,
                         bool saved = false);
    void set_expanded_network(std::optional<std::string> ssid);
    // Runs `work` beside the other workers; a worker that stops answers as failed for `job`.
    void start_worker(NetworkJob job, std::move_only_function<void(WorkerChannel)> work);

    // Operations.
    bool operation_allows(const actions::NetworkOperation& operation) const;
    void publish_outcome(const actions::NetworkOperation& operation, DeviceLocalOutcome outcome);

    void set_notice(std::string text);
    // The answers that follow are said by `control`, the control just pressed; what was said for
    // an earlier press goes.
    void answer_by(std::string control);
    // The same, under the row of the saved network `uuid`.
    void answer_under_profile(const std::string& uuid);
    // Hands the notice that answers a press to the pane base, which says it by its control, or
    // takes back the one handed when the notice went.
    void hand_answer_over();
    // Why a join of `network` with the typed password would be refused; none when it may go.
    std::optional<std::string> join_refusal(const os_net::WifiNetwork& network,
                                            const mirn::secret::SecretBuffer& typed) const;
    mirn::secret::SecretBuffer& wifi_buffer(std::string_view ssid);
    void wipe_all_secrets();

    NetworkBackends backends_;
    // What the page shows is read again whenever NetworkManager or ModemManager announces a
    // change of it, or starts or stops; only the parts the change touched.
    // The access points whose strength alone changed, heard by the schedule's watch.
    std::shared_ptr<StrengthChanges> strengths_;
    ReadingSchedule schedule_;
    JobSlot<NetworkStatus> query_job_;
    // What the reading in flight reads.
    ReadingParts query_parts_ = kWholeReading;
    std::vector<std::string> query_access_points_;
    JobSlot<ChangeOutcome> change_job_;
    JobSlot<std::expected<os_net::DiagnosticsReport, std::string>> diagnostics_job_;
    JobSlot<std::expected<void, std::string>> lookup_job_;
    // The CA chooser, while it is open.
    JobSlot<CaAnswer> ca_chooser_;
    std::deque<NetworkChange> pending_changes_;
    // The change the change job applies now.
    std::optional<NetworkChange> in_flight_change_;
    JobStream<NetworkWorkerMessage> workers_;
    std::vector<std::string> joins_in_flight_;
    // Each secret in a buffer of its own: a network's name never reaches another secret.
    mirn::secret::SecretBuffer hotspot_password_;
    mirn::secret::SecretBuffer mobile_pin_;
    mirn::secret::SecretBuffer enterprise_password_;
    std::map<std::string, mirn::secret::SecretBuffer, std::less<>> wifi_passwords_;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> wifi_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    NetworkState state_;
    bool seed_pending_ = true;
    bool dirty_ = false;
    // The refusal of a join answers the press just made: the next page brings it into view,
    // once. It stands beside its form while the person goes on elsewhere, and a later press's
    // answer is no reason to bring it into view again. Taken by the const view.
    mutable bool join_refusal_new_ = false;
    // The notice changed or answers a new press: handed to the pane base as a fresh answer.
    bool notice_new_ = false;
    // The hotspot's QR code has just been opened: the next page brings it into view whole.
    mutable bool qr_new_ = false;
    // The connection policy editor has just been opened: the next page hands it the keyboard.
    mutable bool policy_editor_new_ = false;
    // The notice a failed scan put up, taken down again by the next scan that succeeds.
    std::optional<std::string> scan_failure_notice_;
    // The notice a join or the hotspot put up ("Connected to …", "Hotspot is active."), taken
    // down when the networks can no longer be read: it would stand beside a status nobody
    // reported.
    std::optional<std::string> claimed_notice_;
    // Airplane mode as the page's last change of it asked, once the change answered: the first
    // reading started after that shows whether the radios followed, which the switch says when
    // they did not (it would otherwise turn back with no word).
    struct AirplaneAsked {
        bool enabled = false;
        bool read_since = false;
    };
    std::optional<AirplaneAsked> airplane_asked_;
    // What the pane last seeded into each text of a profile's settings, by key.
    std::map<std::string, std::string, std::less<>> seeded_texts_;
};

// The pane as the application shows it, with the cells it is handed.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::network
