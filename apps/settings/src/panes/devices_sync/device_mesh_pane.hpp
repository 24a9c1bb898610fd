#pragma once

// The Devices & Sync section's pane: this device's role, replication, relay services,
// workspaces and continuity choices. A change to the relay configuration ends as soon as the
// pane accepts it; the privileged helper then applies it, and its outcome shows in the pane's
// message line, so that a helper waiting behind the privilege prompt holds up no other change.
// A continuity change is saved in the settings document and ends with the save. UI thread only.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "panes/devices_sync/device_mesh_view.hpp"
#include "panes/devices_sync/helper_job.hpp"
#include "panes/devices_sync/mesh_programs.hpp"
#include "panes/devices_sync/mesh_state.hpp"
#include "panes/devices_sync/relay_admin.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::chrono::seconds kRefreshPeriod{2};
// How far ahead the pane asks for a turn while a helper program runs: it polls the run once per
// turn and never waits for it.
inline constexpr std::chrono::milliseconds kHelperPollAhead{100};

class DevicesSyncPane final : public OperationPane<actions::DeviceMeshOperation, PreferencePane> {
  public:
    // Tests hand the pane fake programs; the section always runs the shipped ones.
    explicit DevicesSyncPane(MeshPrograms programs = {});

    const MeshState& state() const { return state_; }

    // Discovers a device of the kind, or approves the one discovery found; nothing while a
    // pairing job runs.
    void start_pairing(PairingKind kind);

    // A helper program runs: the policy, pairing or administration one.
    bool helper_running() const;

    // Starts one relay administration run for `server`; while another run holds the slot, a
    // rename or removal waits for it (the latest one only) and a status check is dropped.
    // `pressed`: the button whose press asked for it, where what it came to is said.
    void run_relay_admin(const mirn::relay_protocol::HomePeerRegistration& server,
                         std::string_view subcommand, std::optional<std::string> label,
                         std::optional<std::string> pressed = std::nullopt);

    // Tests shorten the period of the status checks; the section keeps 2 seconds.
    DevicesSyncPane& with_refresh_period(std::chrono::milliseconds period);

    // 100 ms ahead while a helper program runs; otherwise every 2 seconds for a device that
    // serves others, so that the relay's health follows; otherwise none.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

    std::string_view type_name() const override {
        return "settings::panes::device_mesh::DeviceMeshPane";
    }
    std::string_view widget_name() const override { return "DeviceMeshPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void poll_apply_job();
    void take_request(const TakenOperation<actions::DeviceMeshOperation>& request);
    void save_continuity(const std::string& key, std::string control, const AuditEntry& change);
    // The helper's failure `reason`, as the answer beside the control that led to its run.
    std::string not_saved(std::string_view reason) const;
    // Starts the helper with the present configuration; a start that fails shows as not saved.
    void apply_policy();
    // Runs the helper now, or once more after the run in progress.
    void hand_policy_to_helper();
    // Writes the state's value under every control entry that differs from it; person-owned
    // entries only on the first call. A switch whose change was refused goes back this way.
    void seed_controls();
    void refresh_status();
    // The continuity choices another program stored.
    void show_stored_continuity(ContinuityPrivacy stored);
    // The home servers' registrations and the workspaces as another program left them.
    void show_stored_records(MeshState stored);
    // A continuity choice of the page's waits for its save.
    bool holds_unsaved_change() const override;
    // The home-server steps of a turn: a finished administration run, the presses on the
    // servers' cards, and the periodic retry or status check.
    void poll_admin_job();
    void handle_home_peer_presses();
    void check_home_peers();
    // Says what the pressed rename or removal `request` came to, `text`, by its button; by the
    // next server's like button when the removal took the card away (`before`: the servers the
    // page showed).
    void answer_admin_press(const AdminRequest& request, std::string text,
                            const std::vector<mirn::relay_protocol::HomePeerRegistration>& before);

    // Pairing and revocation (device_mesh_pairing.cpp, device_mesh_revocation.cpp).
    void approve(PairingKind kind);
    void poll_pairing_job();
    void press_pairing_buttons();
    void set_pairing_message(std::string text);
    // Says the pairing road's latest message by the button it answers, else how the helper is
    // doing with a list's change by that list; withdraws it once it is no longer the page's
    // latest word.
    void answer_pairing();
    void press_device_rows();
    void revoke(const FleetCertificateRow& row);

    MeshPrograms programs_;
    MeshState state_;
    // The relay configuration the system holds: as read when the page opened, then what each
    // helper run that succeeded applied. A run that fails puts it back on the page.
    mirn::relay_protocol::RelayConfig in_force_;
    // What the running helper was given.
    mirn::relay_protocol::RelayConfig sent_;
    // The status message the page last showed: a new one is brought into view. Kept by the
    // const view that builds the page.
    mutable std::string shown_status_;
    // Continuity saves refused, and as many as the page last showed: a refusal is brought into
    // view once, even one worded as the last.
    std::uint64_t continuity_refusals_ = 0;
    mutable std::uint64_t shown_continuity_refusals_ = 0;
    // The policy helper; discovery and approval, which share one job; status checks, renames
    // and removals.
    HelperJob apply_job_;
    HelperJob pairing_job_;
    HelperJob admin_job_;
    // The server the administration run concerns; none for a retry of pending removals.
    std::optional<std::string> admin_target_;
    std::optional<AdminRequest> waiting_admin_;
    // The rename or removal the person pressed that the running administration run carries out.
    std::optional<AdminRequest> admin_pressed_;
    std::size_t status_cursor_ = 0;
    // A change arrived while the helper ran: the configuration is applied again when it ends.
    bool reapply_pending_ = false;
    // The change that led to the present helper run was a continuity choice, already stored:
    // the run's failure is no failure of that choice.
    bool choice_stored_ = false;
    PreferenceSaves<std::expected<ContinuityPrivacy, std::string>> saves_;
    bool first_seed_done_ = false;
    std::chrono::steady_clock::duration refresh_period_ = kRefreshPeriod;
    std::chrono::steady_clock::time_point next_refresh_ =
        std::chrono::steady_clock::now() + kRefreshPeriod;
};

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::devices_sync
