/*
 * Builds the Devices & Sync page from one MeshState snapshot and the pane's settings document, and
 * supplies the mappings the pane uses between controls, operations and state. A private Page
 * object lays out each card in turn: its switches and lists take their action bindings from the
 * section's resource and read and write document keys named by control paths. device_mesh_view
 * fixes the order of the cards. changed_control, control_values, pairing_answer and
 * list_policy_answer use the same control paths as the cards, so that a status message or a seeded
 * value lands on the control that shows it. kServiceSwitches is the one table that the services
 * card, the operation mapping and the seeded values all read.
 */
#include "panes/devices_sync/device_mesh_view.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "panes/devices_sync/device_mesh_catalogue.hpp"
#include "panes/devices_sync/home_peer_controls.hpp"
#include "panes/devices_sync/mesh_policy.hpp"
#include "panes/devices_sync/revocation.hpp"
#include "preferences/overloaded.hpp"
#include "resources/binding_lookup.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/row.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;

// One device-service switch: its document control path, the service name an operation carries, the
// resource action id, the shown text, and the RelayConfig flag that holds its value. Adding a
// service means adding one kServiceSwitches entry, which the card, changed_control and
// control_values then all pick up.
struct ServiceSwitch {
    std::string_view control;
    std::string_view service;  // as the operation names it
    std::string_view action;
    std::string_view title;
    std::string_view description;
    // Pointer to the bool member of RelayConfig that this switch shows; control_values reads it as
    // state.relay_config.*field.
    bool relay::RelayConfig::*field;
};

// The order here is the order of rows in services_card. The control path and the service name need
// not match, as with "device_mesh.remote_relay" and "remote_control_relay"; changed_control maps
// between them by matching the service field.
constexpr std::array<ServiceSwitch, 4> kServiceSwitches = {{
    {"device_mesh.inbound_relay", "inbound_relay", "inbound-relay", "Collaboration and chat relay",
     "Keep workspace updates and messages moving between devices",
     &relay::RelayConfig::inbound_relay},
    {"device_mesh.remote_relay", "remote_control_relay", "remote-control", "Remote-control relay",
     "Connect remote-control sessions through this device when needed",
     &relay::RelayConfig::remote_control_relay},
    {"device_mesh.app_serving", "app_serving", "app-serving", "Serve app backends",
     "Run compatible app services from this device", &relay::RelayConfig::app_serving},
    {"device_mesh.compute", "compute", "compute", "Accept distributed jobs",
     "Run compatible background jobs from this device", &relay::RelayConfig::compute},
}};

// Document path of a capability's switch: a capability key "foo_bar" gives
// "device_mesh.continuity.foo_bar". This is also the string that changed_control's fallback builds
// from "device_mesh." plus an operation's "continuity.<key>" service.
std::string continuity_control(ContinuityCapability capability) {
    return "device_mesh.continuity." + std::string(capability.key());
}

// Action id of a capability's switch. Underscores become hyphens, so key "foo_bar" gives
// "continuity-foo-bar".
std::string continuity_action(ContinuityCapability capability) {
    std::string action = "continuity-" + std::string(capability.key());
    std::ranges::replace(action, '_', '-');
    return action;
}

// A workspace's switch is on when its id appears among the relay configuration's workspace
// bindings. The list of workspaces and the bindings are separate sources.
bool workspace_bound(const MeshState& state, std::uint64_t id) {
    return std::ranges::any_of(state.relay_config.workspaces,
                               [&](const auto& binding) { return binding.id == id; });
}

// The first row, in fleet order, that is another device and not revoked. When several qualify, the
// route card and every capability description name only this one.
const FleetCertificateRow* continuity_target(const MeshState& state) {
    for (const FleetCertificateRow& row : state.fleet_rows) {
        if (!row.this_device && !row.revoked) return &row;
    }
    return nullptr;
}

// This device's own row, or null when it is absent or revoked.
const FleetCertificateRow* continuity_source(const MeshState& state) {
    for (const FleetCertificateRow& row : state.fleet_rows) {
        if (row.this_device && !row.revoked) return &row;
    }
    return nullptr;
}

// Interactive and hybrid roles get fixed text. Any other role falls through to text that depends
// on the bindings: with 0 workspaces the first sentence, with 3 workspaces and a full policy the
// "full file copies" sentence, and otherwise the workspace-state sentence.
std::string_view role_hint(const relay::RelayConfig& config, std::size_t bindings) {
    switch (config.role) {
    case relay::DeviceRole::interactive:
        return "Choose Always-on server to make this device your always-on sync home.";
    case relay::DeviceRole::hybrid:
        return "Workspace updates stay available to your other devices while this device is awake.";
    default:
        break;
    }
    if (bindings == 0) return "Workspaces added to this device stay available around the clock.";
    if (replication_policy(config) == relay::ReplicationPolicy::full) {
        return "Open workspaces, app progress, and full file copies stay available from this "
               "device.";
    }
    return "Open workspaces and app progress stay available from this device around the clock.";
}

// Whether the status message tells how the policy helper is doing with the change of `control`.
bool policy_status_of(const MeshState& state, std::string_view control) {
    // The status message belongs to `control` only while policy_control names it, and only when it
    // is one of the helper-outcome messages matched below. Example: policy_control
    // "device_mesh.role" with "Saving…" gives true, while "Could not start pairing" gives false.
    // "Saved" must match exactly; "Saved on this device…" is matched as a prefix.
    const std::string& message = state.status_message;
    if (state.policy_control != control) return false;
    return message.starts_with("Not saved") || message.starts_with("Saved on this device") ||
           message.starts_with("Saving") || message.starts_with("Waiting") || message == "Saved";
}

// A const builder over a single state snapshot. It holds a reference to the state, so it must not
// outlive the call that builds the page. doc_ names the document keys of the controls, and
// resource_ supplies their action bindings.
class Page {
  public:
    // The two flags only tell answer_text whether the status message or the continuity error is
    // new, so that a new one is brought into view.
    Page(const MeshState& state, mirn::collab::Document& document, bool new_status,
         bool new_continuity_error)
        : state_(state),
          doc_(document),
          resource_(device_mesh_resource()),
          new_status_(new_status),
          new_continuity_error_(new_continuity_error) {}

    // The status message, as the answer to what the person just did.
    WidgetBox status_text() const { return answer_text(state_.status_message, new_status_); }
    // How the policy helper is doing with the last change, beside the control that made it:
    // on the control's own line, so that no switch under it moves for the next click.
    bool says_policy_status(std::string_view control) const {
        return policy_status_of(state_, control);
    }
    // With the status, the answer text comes first and the control second, in a Row spaced at
    // twice the block spacing. Without it, the control is returned as it is.
    WidgetBox with_policy_status(std::string_view control, WidgetBox made) const {
        const std::string& message = state_.status_message;
        if (!says_policy_status(control)) return made;
        auto row = std::make_unique<mirn::ui::widget::Row>();
        row->with_spacing(kBlockSpacing * 2);
        row->push(answer_text(message, new_status_));
        row->push(std::move(made));
        return row;
    }

    // The toggle's id equals its document path, which lets changed_control's result and the seeded
    // values address it. The action comes from the section resource by action id, and a missing
    // binding leaves the toggle disabled.
    WidgetBox toggle(std::string_view control, std::string_view action, std::string_view name) const {
        auto made = std::make_unique<Toggle>(std::string(name), doc_.key(std::string(control)));
        made->with_id(std::string(control));
        bind_switch(*made, actions::switch_binding_by_id(resource_, action));
        return with_policy_status(control, std::move(made));
    }

    // A workspace the section's resource lists no item for (past the list's limit, or known
    // only from the relay configuration) has no action: its switch rests.
    WidgetBox workspace_toggle(const WorkspaceEntry& workspace) const {
        // The path is keyed by workspace id, so id 42 gives "device_mesh.workspace.42". This is
        // the same string changed_control makes for SetWorkspace and control_values seeds.
        const std::string control = "device_mesh.workspace." + std::to_string(workspace.id);
        auto made = std::make_unique<Toggle>(workspace.name, doc_.key(control));
        made->with_id(control);
        // The resource item is looked up by the workspace id as text among the resource's
        // children, and its "set-available" switch action is the one bound.
        auto item = actions::find_item_resource(resource_.children(), std::to_string(workspace.id));
        bind_switch(*made, item ? actions::switch_binding_by_id(*item, "set-available")
                                : std::nullopt);
        return with_policy_status(control, std::move(made));
    }

    // A switch acts only through its action; without one, pressing it would show a change that
    // nothing makes, so it is shown disabled.
    static void bind_switch(Toggle& made, std::optional<mirn::actions::ActionBinding<bool>> binding) {
        if (binding) {
            made.on_action(std::move(*binding));
        } else {
            made.set_enabled(false);
        }
    }

    // A list sits in the control slot, too narrow for a reason beside it: how the helper is
    // doing with its change is said by the pane base (list_policy_answer).
    WidgetBox choice(std::string_view control, std::string_view action,
                     std::vector<std::string> labels, std::string_view shown) const {
        // The labels fix the list's order. The placeholder shows the current value's label before
        // any choice is made. Unlike toggle, the list is returned without with_policy_status.
        auto made = std::make_unique<Dropdown>(std::move(labels), doc_.key(std::string(control)));
        made->with_id(std::string(control));
        made->with_placeholder(std::string(shown));
        if (auto binding = actions::choice_binding_by_id(resource_, action)) {
            made->on_action(std::move(*binding));
        } else {
            made->set_enabled(false);
        }
        return made;
    }
    // The id is the control name and the document key is the name plus ".edit"; control_values
    // seeds the two pairing buttons' ".edit" keys with false.
    WidgetBox button(std::string_view control, std::string label) const {
        return std::make_unique<Button>(std::string(control), std::move(label),
                                        doc_.key(std::string(control) + ".edit"));
    }

    // A button whose id is its document path.
    WidgetBox path_button(const std::string& path, std::string label) const {
        return std::make_unique<Button>(path, std::move(label), doc_.key(path));
    }

    // "Pairing…" while a job of its kind runs, the found device while it waits for approval;
    // both buttons rest while any pairing job runs.
    WidgetBox pairing_button(std::string_view control, PairingKind kind,
                             std::string_view idle) const {
        // Example: while a personal-device job runs, the personal button reads "Pairing…" and the
        // home-server button keeps its idle text. Both are disabled, because enabling depends only
        // on pairing_running.
        const bool ours = state_.pairing_kind == kind;
        std::string label(idle);
        if (ours && state_.pairing_running) {
            label = "Pairing\u2026";
        } else if (ours && state_.candidate) {
            label = "Approve " + state_.candidate->label + " \u00b7 " +
                    state_.candidate->verification_code;
        }
        auto made = std::make_unique<Button>(std::string(control), std::move(label),
                                             doc_.key(std::string(control) + ".edit"));
        made->set_enabled(!state_.pairing_running);
        return made;
    }

    // The Files row offers the replication list only when the relay configuration has workspace
    // bindings; with none it shows a fixed value.
    WidgetBox continue_card() const {
        WidgetList rows;
        rows.push_back(value_row("Workspace and app activity", "Sync automatically"));
        rows.push_back(hint_text("Pick up your open workspaces, app tabs, reading position, and "
                                 "playback on any device signed in as you."));
        const relay::ReplicationPolicy policy = replication_policy(state_.relay_config);
        if (!state_.relay_config.workspaces.empty()) {
            // Only workspace_only and full have their own text; every other policy gets the
            // on-demand description.
            const std::string_view description =
                policy == relay::ReplicationPolicy::workspace_only
                    ? "Open workspaces and app progress sync here without keeping workspace files."
                : policy == relay::ReplicationPolicy::full
                    ? "Open workspaces, app progress, and full file copies stay synced on this "
                      "device."
                    : "File names, metadata, and preview thumbnails stay ready. File contents "
                      "download when opened.";
            rows.push_back(described_control_row(
                "Files", description,
                choice(kReplicationControl, "replication",
                       {"On demand", "Workspace state", "Full workspace copy"},
                       relay::replication_label(policy))));
        } else {
            rows.push_back(value_row("Files", "Download when opened"));
        }
        // Only configuration and pairing-start failures are said on this card. Other messages are
        // shown by the card or control they concern.
        const std::string& message = state_.status_message;
        if (message.starts_with("Configuration could not") ||
            message.starts_with("Could not start pairing")) {
            rows.push_back(status_text());
        }
        return card("Continue across devices", card_column(std::move(rows)));
    }

    // The `under` lambda places the continuity error right after the switch whose control matches
    // continuity_error_control. If no switch on the card matched, the error still appears once at
    // the end as a plain hint, which is not marked as new.
    WidgetBox privacy_card() const {
        WidgetList rows;
        bool error_said = false;
        // A failed save's reason right under the switch it was for.
        const auto under = [&](std::string_view control) {
            if (!state_.continuity_error || state_.continuity_error_control != control) return;
            rows.push_back(answer_text(*state_.continuity_error, new_continuity_error_));
            error_said = true;
        };
        rows.push_back(described_row(
            "Allow Continuity from this device",
            "Master device-local kill switch. Turning it off stops every facet immediately "
            "without forgetting individual choices.",
            toggle("device_mesh.continuity.enabled", "continuity-enabled",
                   "Allow Continuity from this device")));
        under("device_mesh.continuity.enabled");
        // Capabilities appear in the order ContinuityCapability::all() gives. Each capability's
        // row and error placement use the same control path that continuity_control builds.
        for (ContinuityCapability capability : ContinuityCapability::all()) {
            const std::string control = continuity_control(capability);
            rows.push_back(described_row(
                capability.title(), capability_description(state_, capability),
                toggle(control, continuity_action(capability), capability.title())));
            under(control);
        }
        rows.push_back(hint_text("These hardware and privacy choices stay on this device. They "
                                 "are not copied by settings sync."));
        if (state_.continuity_error && !error_said) {
            rows.push_back(hint_text(*state_.continuity_error));
        }
        return card("Continuity privacy", card_column(std::move(rows)));
    }

    // Target and source are the first qualifying rows that continuity_target and continuity_source
    // return. The extra hint appears only when no other certified device qualifies.
    WidgetBox route_card() const {
        WidgetList rows;
        const FleetCertificateRow* target = continuity_target(state_);
        const FleetCertificateRow* source = continuity_source(state_);
        rows.push_back(value_row("Current target", target ? target->label : "No certified target"));
        rows.push_back(hint_text(
            target ? "Certified by your Mirn identity \u00b7 fingerprint " + target->fingerprint +
                         ". Private keys and pairing credentials never appear here."
                   : std::string("Add another personal device to make it an eligible Continuity "
                                 "target.")));
        rows.push_back(value_row(
            "Source", source ? source->label + " \u00b7 certified fingerprint " + source->fingerprint
                             : std::string("This source is not yet present in the "
                                           "certified-device fleet.")));
        if (!target) {
            rows.push_back(hint_text("No capability can become active until another non-revoked "
                                     "certified device is available."));
        }
        return card("Current Continuity route", card_column(std::move(rows)));
    }

    // One row per roaming setting and one per Wi-Fi profile. A provenance record with neither gets
    // its own hint, and a provenance error is shown whether or not a record exists.
    WidgetBox roaming_card() const {
        WidgetList rows;
        const auto& provenance = state_.provenance.provenance;
        if (!provenance) {
            rows.push_back(
                hint_text("No roaming settings decision has been published on this device yet."));
        } else {
            for (const auto& setting : provenance->settings) {
                rows.push_back(value_row(setting.key, provenance_text(setting.decision)));
            }
            for (const auto& wifi : provenance->wifi) {
                rows.push_back(value_row("Wi-Fi \u00b7 " + wifi.network,
                                         "Sealed " + wifi.kind + " profile. " +
                                             provenance_text(wifi.decision)));
            }
            if (provenance->settings.empty() && provenance->wifi.empty()) {
                rows.push_back(
                    hint_text("No personal settings or saved Wi-Fi profiles are roaming."));
            }
        }
        if (state_.provenance.error) rows.push_back(hint_text(*state_.provenance.error));
        rows.push_back(hint_text(
            "Settings conflicts use the newest certified revision, then the device identity as a "
            "stable tie-break. Wi-Fi rows contain only profile metadata; passwords and sealed "
            "envelopes never enter Settings."));
        return card("Roaming settings & Wi-Fi", card_column(std::move(rows)));
    }

    // Newest entry first: row i reads audit[size - 1 - i]. With 10 entries and the cap of 6,
    // entries 9 down to 4 are shown. An entry without a capability is a change of the master
    // switch and shows as "All Continuity".
    WidgetBox activity_card() const {
        WidgetList rows;
        const auto& audit = state_.continuity.audit;
        if (audit.empty()) {
            rows.push_back(hint_text("No local Continuity control changes have been recorded yet."));
        } else {
            rows.push_back(hint_text(
                "Only the latest 24 control changes stay on this device. Clipboard data, "
                "notification text, file names, session credentials, addresses, and input "
                "payloads are never logged."));
            const std::size_t shown = std::min<std::size_t>(audit.size(), 6);
            for (std::size_t i = 0; i < shown; ++i) {
                const AuditEntry& entry = audit[audit.size() - 1 - i];
                const std::string title = entry.capability
                                              ? std::string(entry.capability->title())
                                              : std::string("All Continuity");
                rows.push_back(value_row(
                    "Local policy change",
                    title + (entry.enabled ? " allowed" : " stopped") + " \u00b7 local record " +
                        std::to_string(entry.recorded_at_secs)));
            }
        }
        return card("Recent Continuity activity", card_column(std::move(rows)));
    }

    WidgetBox add_device_card() const {
        WidgetList rows;
        rows.push_back(hint_text(
            "On the new device, choose Use my existing Mirn identity. Compare the nearby six-digit "
            "code, then approve it here. Your open workspaces and trusted home peers appear "
            "automatically."));
        return card_with_action(
            "Add a personal device",
            pairing_button(kApprovePersonalDevice, PairingKind::PersonalDevice, "Add device"),
            card_column(std::move(rows)));
    }

    // Each row's control is chosen in this order: a pending revocation first, then revoked, this
    // device, a host-capable device, and otherwise "Decommission". "Decommission" and "Revoke
    // access" write the same revoke path; the pane makes a press a pending revocation when none is
    // pending and revokes on the press while one is pending.
    WidgetBox trusted_card() const {
        WidgetList rows;
        for (const FleetCertificateRow& row : state_.fleet_rows) {
            const bool pending = state_.pending_revocations.contains(row.device_public_key);
            WidgetBox control;
            if (pending) {
                control = path_button(device_revoke_path(row.device_public_key), "Revoke access");
            } else if (row.revoked) {
                control = status_badge("Revoked", 2);
            } else if (row.this_device) {
                control = status_badge("This device", 0);
            } else if (row.can_act_as_host) {
                control = status_badge("Home server", 2);
            } else {
                control = path_button(device_revoke_path(row.device_public_key), "Decommission");
            }
            WidgetList device;
            device.push_back(described_row(
                row.label, "Identity fingerprint \u00b7 " + row.fingerprint, std::move(control)));
            if (pending) {
                const std::string reason = device_reason_path(row.device_public_key);
                // The reason list is keyed by the device's reason path. Its "Retired" placeholder
                // matches the value control_values seeds, so an untouched list reads as Retired.
                auto list = std::make_unique<Dropdown>(
                    std::vector<std::string>{"Retired", "Lost", "Stolen", "Compromised"},
                    doc_.key(reason));
                list->with_id(reason);
                list->with_placeholder("Retired");
                device.push_back(described_control_row(
                    "Why is access ending?",
                    "This reason is signed into your device history and cannot be changed later.",
                    std::move(list)));
                device.push_back(described_row(
                    "Access ends permanently",
                    "The device stops receiving and authoring new workspace changes. Data already "
                    "on it is not remotely erased; change account passwords too if it is lost or "
                    "stolen.",
                    path_button(device_cancel_path(row.device_public_key), "Cancel")));
            }
            // A device's revocation asks more of it: every control of it says which device.
            rows.push_back(item_block(row.label, card_column(std::move(device))));
        }
        // A fleet read error takes precedence over the empty-list hint, so a failed read is never
        // shown as a fleet still being set up.
        if (state_.fleet_error) {
            rows.push_back(hint_text("Device list unavailable: " + *state_.fleet_error));
        } else if (state_.fleet_rows.empty()) {
            rows.push_back(hint_text("This device appears here after identity setup completes."));
        }
        return card("Your trusted devices", card_column(std::move(rows)));
    }

    // The role list always shows. The health row appears only when the role is not interactive,
    // which mirrors when the header's 2-second status checks run.
    WidgetBox availability_card() const {
        WidgetList rows;
        rows.push_back(described_control_row(
            "This device",
            "Use it normally, sync while it is awake, or make it the always-on home for your "
            "workspaces and files.",
            choice(kRoleControl, "role",
                   {"Personal device", "Available while active", "Always-on server"},
                   relay::role_label(state_.relay_config.role))));
        if (state_.relay_config.role != relay::DeviceRole::interactive) {
            struct HealthText {
                std::string_view badge;
                std::uint8_t tone;
                std::string_view description;
            };
            static constexpr std::array<HealthText, 4> kHealth = {{
                {"Offline", 2, "The sync service is not currently reachable."},
                {"Online", 0, "This device is reachable by your other devices."},
                {"Syncing", 1, "Keep this device powered and online while file copies finish."},
                {"Ready", 0, "All selected workspace files are available here."},
            }};
            // The table is indexed by the numeric value of relay_health, so its four rows must
            // stay in the enum's order: Offline, Online, Syncing, Ready.
            const HealthText& health = kHealth[static_cast<std::size_t>(state_.relay_health)];
            rows.push_back(described_row("Home peer", health.description,
                                         status_badge(health.badge, health.tone)));
        }
        const std::size_t bindings = state_.relay_config.workspaces.size();
        rows.push_back(value_row("Workspaces", std::to_string(bindings)));
        rows.push_back(hint_text(role_hint(state_.relay_config, bindings)));
        return card("Device availability", card_column(std::move(rows)));
    }

    WidgetBox workspaces_card() const {
        WidgetList rows;
        // Another program writes the list: the workspaces the section's resource lists are laid
        // out, each with its action, and the rest is counted.
        const std::size_t shown = std::min(state_.workspaces.size(), kMaxWorkspaceItems);
        for (std::size_t i = 0; i < shown; ++i) {
            const WorkspaceEntry& workspace = state_.workspaces[i];
            rows.push_back(item_block(
                workspace.name, described_row(workspace.name,
                                              "Keep this workspace available from this device",
                                              workspace_toggle(workspace))));
        }
        if (shown < state_.workspaces.size()) {
            rows.push_back(hint_text(more_rows_text(state_.workspaces.size() - shown, "workspace")));
        }
        // An access state that did not read is said, never taken for one without workspaces.
        if (state_.workspaces_unreadable) {
            rows.push_back(hint_text("Workspaces unavailable: " + *state_.workspaces_unreadable));
        } else if (state_.workspaces.empty()) {
            rows.push_back(hint_text("Your workspaces appear here as soon as they are opened."));
        }
        return card("Synced workspaces", card_column(std::move(rows)));
    }

    // The status is said here only when it starts with "Home server" and is not the pairing road's
    // own message. The pane says that message beside the pairing button (see pairing_answer), so
    // it never appears twice.
    WidgetBox home_server_card() const {
        WidgetList rows;
        rows.push_back(hint_text("Choose Pair home server while your new Mirn server is starting. "
                                 "It receives its identity and full-sync setup automatically."));
        if (state_.home_peers_unreadable) {
            rows.push_back(
                hint_text("Paired home servers unavailable: " + *state_.home_peers_unreadable));
        } else if (!state_.home_peers.empty()) {
            rows.push_back(
                value_row("Paired home servers", std::to_string(state_.home_peers.size())));
        }
        // The pairing road's own messages answer the button (the pane says them by it).
        if (state_.status_message.starts_with("Home server") &&
            state_.pairing_message != state_.status_message) {
            rows.push_back(status_text());
        }
        return card_with_action(
            "Home server or NAS",
            pairing_button(kApproveEnrollment, PairingKind::HomeServer, "Pair home server"),
            card_column(std::move(rows)));
    }

    // Every control path is built from the control kind and the server's device_node_id, so two
    // cards never share a key. The name field's placeholder is the current label, and its edits
    // write to the name path.
    WidgetBox home_peer_card(const mirn::relay_protocol::HomePeerRegistration& peer) const {
        const std::string& id = peer.device_node_id;
        const std::string name_path = home_peer_control(kHomePeerName, id);
        auto name = std::make_unique<mirn::ui::controls::TextInput>();
        name->with_id(name_path).with_placeholder(peer.label).with_on_change_path(
            doc_.key(name_path));
        WidgetList rows;
        rows.push_back(
            described_row("Name", "Name this home server", fixed_width_box(std::move(name), 280)));
        rows.push_back(described_row("Apply name", "Updates the authenticated home server",
                                     path_button(home_peer_control(kHomePeerRenamePress, id),
                                                 "Rename")));
        // The availability line and its badge come from the same text: live status first, then
        // last-seen time, then "Checking…".
        const std::string status = home_peer_status_text(state_, id);
        const HomePeerBadge badge = home_peer_badge(status);
        rows.push_back(
            described_row("Availability", status, status_badge(badge.label, badge.tone)));
        // While a removal is pending, a Cancel row appears and the remove button reads "Revoke &
        // remove". The button keeps its path, so the next press on it goes to the same remove
        // control.
        const bool removing = state_.pending_removals.contains(id);
        if (removing) {
            rows.push_back(described_row(
                "Files are not remotely erased",
                "Revoking stops this server receiving new changes. Make sure another device has "
                "any files whose only full copy is here.",
                path_button(home_peer_control(kHomePeerCancelPress, id), "Cancel")));
        }
        // Every home server's card has the same fields and buttons: each says whose.
        return item_card_with_action(
            peer.label,
            path_button(home_peer_control(kHomePeerRemovePress, id),
                        removing ? "Revoke & remove" : "Remove server"),
            card_column(std::move(rows)));
    }

    // Only device_mesh_view's non-interactive branch adds this card. Each switch gets its policy
    // status beside it through toggle.
    WidgetBox services_card() const {
        WidgetList rows;
        for (const ServiceSwitch& service : kServiceSwitches) {
            rows.push_back(described_row(service.title, service.description,
                                         toggle(service.control, service.action, service.title)));
        }
        return card("Device services", card_column(std::move(rows)));
    }

  private:
    const MeshState& state_;
    ControlDocument doc_;
    mirn::actions::Resource resource_;
    bool new_status_ = false;
    bool new_continuity_error_ = false;
};

}  // namespace

// Gives the control whose line should carry the helper's status for an operation. The result must
// equal the control paths the Page uses, because policy_status_of compares it with policy_control.
std::string changed_control(const actions::DeviceMeshOperation& operation) {
    return std::visit(
        Overloaded{
            [](const actions::device_mesh::SetRole&) { return std::string(kRoleControl); },
            [](const actions::device_mesh::SetReplication&) {
                return std::string(kReplicationControl);
            },
            [](const actions::device_mesh::SetService& r) {
                // A service found in the table maps to its control path. Any other service is
                // taken as a Continuity switch and prefixed with "device_mesh.", so
                // "continuity.enabled" gives "device_mesh.continuity.enabled".
                for (const ServiceSwitch& service : kServiceSwitches) {
                    if (service.service == r.service) return std::string(service.control);
                }
                // The Continuity switches: "continuity.enabled", "continuity.<capability>".
                return "device_mesh." + r.service;
            },
            [](const actions::device_mesh::SetWorkspace& r) {
                return "device_mesh.workspace." + std::to_string(r.id);
            },
        },
        operation);
}

// The value each control's document key should hold for this state. The entries given a third
// value of true are the ones a person types or presses: server names, the press flags and
// revocation reasons.
std::vector<ControlValue> control_values(const MeshState& state) {
    std::vector<ControlValue> values;
    values.push_back({std::string(kRoleControl),
                      std::string(relay::role_label(state.relay_config.role))});
    values.push_back({std::string(kReplicationControl),
                      std::string(relay::replication_label(replication_policy(state.relay_config)))});
    values.push_back({"device_mesh.continuity.enabled", state.continuity.enabled});
    for (ContinuityCapability capability : ContinuityCapability::all()) {
        values.push_back({continuity_control(capability), state.continuity.choice(capability)});
    }
    for (const WorkspaceEntry& workspace : state.workspaces) {
        values.push_back({"device_mesh.workspace." + std::to_string(workspace.id),
                          workspace_bound(state, workspace.id)});
    }
    for (const ServiceSwitch& service : kServiceSwitches) {
        // Reads each service flag through the table's pointer to member.
        values.push_back({std::string(service.control), state.relay_config.*service.field});
    }
    for (const auto& peer : state.home_peers) {
        // A server's name field is seeded with its current label, which is also the field's
        // placeholder.
        values.push_back({home_peer_control(kHomePeerName, peer.device_node_id), peer.label, true});
        for (std::string_view press :
             {kHomePeerRenamePress, kHomePeerRemovePress, kHomePeerCancelPress}) {
            // The rename, remove and cancel flags of each server rest at false. A true flag is a
            // press waiting to be handled.
            values.push_back({home_peer_control(press, peer.device_node_id), false, true});
        }
    }
    for (const FleetCertificateRow& row : state.fleet_rows) {
        values.push_back({device_revoke_path(row.device_public_key), false, true});
        values.push_back({device_cancel_path(row.device_public_key), false, true});
        // "Retired" is the same default the reason list shows as its placeholder.
        values.push_back({device_reason_path(row.device_public_key), std::string("Retired"), true});
    }
    // The pairing buttons' ".edit" flags rest at false, like the other press flags.
    values.push_back({std::string(kApproveEnrollment) + ".edit", false, true});
    values.push_back({std::string(kApprovePersonalDevice) + ".edit", false, true});
    return values;
}

// Without a pairing message there is no answer. While the job runs the message stays by its
// button; once the job is over it stays only while it is still the status message, so any newer
// status withdraws it. A home-server kind answers by the enrollment button and any other kind by
// the personal-device button.
std::optional<PairingAnswer> pairing_answer(const MeshState& state) {
    if (!state.pairing_message) return std::nullopt;
    if (!state.pairing_running && state.pairing_message != state.status_message) {
        return std::nullopt;
    }
    return PairingAnswer{state.pairing_kind == PairingKind::HomeServer ? kApproveEnrollment
                                                                       : kApprovePersonalDevice,
                         *state.pairing_message};
}

// The role list is checked before replication. Both are compared with the single policy_control,
// so at most one of them can match.
std::optional<PairingAnswer> list_policy_answer(const MeshState& state) {
    for (std::string_view list : {kRoleControl, kReplicationControl}) {
        if (policy_status_of(state, list)) return PairingAnswer{list, state.status_message};
    }
    return std::nullopt;
}

// A live status reply wins over a last-seen time, and a server with neither reads "Checking…".
std::string home_peer_status_text(const MeshState& state, const std::string& device_node_id) {
    if (auto found = state.peer_status.find(device_node_id); found != state.peer_status.end()) {
        return found->second;
    }
    if (auto found = state.peer_last_seen.find(device_node_id);
        found != state.peer_last_seen.end()) {
        return last_seen_text(found->second, std::chrono::system_clock::now());
    }
    return "Checking\u2026";
}

// Example traces: "Online · Syncing" gives label Syncing with tone 0; "Checking…" gives Checking
// with tone 1; "Connecting…" gives Checking with tone 2, since the tone test matches only
// "Checking…"; "Removed" gives Removed with tone 2; any other text gives Offline with tone 2.
HomePeerBadge home_peer_badge(std::string_view status) {
    const bool online = status.starts_with("Online");
    const bool syncing = status.find("Syncing") != std::string_view::npos;
    std::string_view label = "Offline";
    if (online) {
        label = syncing ? "Syncing" : "Online";
    } else if (status == "Checking\u2026" || status == "Connecting\u2026") {
        label = "Checking";
    } else if (status == "Removed") {
        label = "Removed";
    }
    const std::uint8_t tone = online ? 0 : (syncing || status == "Checking\u2026") ? 1 : 2;
    return {label, tone};
}

// The suffix is decided in this order: the capability's own choice, then the master switch, then
// whether a target exists. A capability switched on with the master switch off therefore reads
// "Prepared" and never "Active", whatever the fleet holds.
std::string capability_description(const MeshState& state, ContinuityCapability capability) {
    std::string text(capability.description());
    if (!state.continuity.choice(capability)) return text + " Off on this device.";
    if (!state.continuity.enabled) return text + " Prepared, but stopped by the master switch.";
    const FleetCertificateRow* target = continuity_target(state);
    // Without a target nothing is active: the route card says why, and this line must not claim
    // otherwise.
    if (target == nullptr) return text + " Not active: no certified target.";
    return text + " Active for " + target->label + ".";
}

// A new Page is built on every call, over the state and document given.
mirn::toolkit::WidgetBox device_mesh_view(const MeshState& state,
                                          mirn::collab::Document& document, bool new_status,
                                          bool new_continuity_error) {
    const Page page(state, document, new_status, new_continuity_error);
    WidgetList cards;
    cards.push_back(page.continue_card());
    cards.push_back(page.privacy_card());
    cards.push_back(page.route_card());
    cards.push_back(page.roaming_card());
    cards.push_back(page.activity_card());
    cards.push_back(page.add_device_card());
    cards.push_back(page.trusted_card());
    cards.push_back(page.availability_card());
    cards.push_back(page.workspaces_card());
    cards.push_back(page.home_server_card());
    // One card per paired server, in home_peers order, right after the home-server card.
    for (const auto& peer : state.home_peers) cards.push_back(page.home_peer_card(peer));
    // The services card appears only when the device serves others, matching the health row in
    // availability_card.
    if (state.relay_config.role != relay::DeviceRole::interactive) {
        cards.push_back(page.services_card());
    }
    return page_column(std::move(cards));
}

}  // namespace settings::panes::devices_sync
