#include "panes/network/network_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "panes/network/network_hotspot.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_wifi_list.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/icons/icon.hpp"
#include "ui/widget/icon.hpp"
#include "ui/widget/qr.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::network {
namespace {

using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::InputKind;
using mirn::ui::controls::TextInput;
using mirn::ui::controls::Toggle;
using mirn::ui::widget::IconWidget;
using mirn::ui::widget::QrWidget;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;
namespace glyph = mirn::ui::icons::glyph;

constexpr double kRowSpacing = 8.0;
constexpr double kGlyphSize = 16.0;
constexpr double kProxyFieldWidth = 340.0;
constexpr std::string_view kEnterpriseCardTitle = "Enterprise Wi-Fi";
// What a saved network's switch is called for assistive technology; the row shows the network.
constexpr std::string_view kAutoconnectName = "Connect automatically";

// Builds the page from one state; the controls write into the document.
class PageBuilder {
  public:
    explicit PageBuilder(const NetworkViewInputs& in) : in_(in), s_(in.state), c_(in.document) {}

    WidgetBox page() {
        if (!s_.status_loaded) {
            WidgetList body;
            body.push_back(hint_text("Reading network status from NetworkManager\u2026"));
            if (s_.notice) body.push_back(hint_text(*s_.notice));
            WidgetList cards;
            cards.push_back(card("Network", card_column(std::move(body))));
            return page_column(std::move(cards));
        }
        WidgetList cards;
        cards.push_back(internet_card());
        cards.push_back(wifi_card());
        cards.push_back(enterprise_card());
        cards.push_back(wired_card());
        cards.push_back(profiles_card());
        cards.push_back(diagnostics_card());
        cards.push_back(vpn_card());
        WidgetList airplane;
        airplane.push_back(hint_text("Disables Wi-Fi and mobile broadband together."));
        // On or off would be a guess: the card says it cannot tell, and why.
        if (s_.radio_known && s_.airplane_unread) {
            airplane.push_back(hint_text(
                fmt::format("Cannot tell whether airplane mode is on: {}.", *s_.airplane_unread)));
        }
        cards.push_back(card_with_action(
            "Airplane mode",
            unread_unless(s_.radio_known && !s_.airplane_unread,
                          toggle("settings.network.airplane", keys::kAirplaneMode)),
            card_column(std::move(airplane))));
        cards.push_back(hotspot_card());
        if (s_.mobile_available) cards.push_back(mobile_card());
        return page_column(std::move(cards));
    }

  private:
    // The dotted id is the switch's own; its row or card names it for a person.
    std::unique_ptr<Toggle> toggle(std::string id, std::string_view key) {
        auto made = std::make_unique<Toggle>(id, c_.key(std::string(key)));
        made->with_id(std::move(id));
        return made;
    }
    // A control shown but not offered while pressing it could only fail or act on a guess.
    template <class Control>
    static std::unique_ptr<Control> offered_if(bool usable, std::unique_ptr<Control> made) {
        if (!usable) made->set_enabled(false);
        return made;
    }
    // A switch whose state comes with the radios' reading: on or off would be a guess until it
    // has been read, and the page already says why it could not be.
    std::unique_ptr<Toggle> radio_toggle(std::string id, std::string_view key) {
        return unread_unless(s_.radio_known, toggle(std::move(id), key));
    }
    static std::unique_ptr<Toggle> unread_unless(bool read, std::unique_ptr<Toggle> made) {
        if (!read) made->with_state_unread();
        return made;
    }
    std::unique_ptr<Button> button(std::string id, std::string label, std::string_view key) {
        return std::make_unique<Button>(std::move(id), std::move(label), c_.key(std::string(key)));
    }
    static WidgetBox row(WidgetList items) {
        auto made = std::make_unique<Row>();
        made->with_spacing(kRowSpacing);
        for (WidgetBox& item : items) made->push(std::move(item));
        return made;
    }
    static WidgetBox one(WidgetBox item) {
        WidgetList items;
        items.push_back(std::move(item));
        return row(std::move(items));
    }
    static WidgetBox text(std::string value) {
        auto t = std::make_unique<Text>(std::move(value));
        t->with_size(kLabelTextSize);
        return t;
    }
    WidgetBox field(std::string_view key, std::string placeholder, std::string id = {}) {
        auto input = std::make_unique<TextInput>();
        input->with_id(id.empty() ? std::string(key) : std::move(id))
            .with_on_change_path(c_.key(std::string(key)))
            .with_placeholder(std::move(placeholder));
        return input;
    }
    WidgetBox dropdown(std::vector<std::string> options, std::string_view key,
                       std::string placeholder, std::string id = {}) {
        auto list = std::make_unique<Dropdown>(std::move(options), c_.key(std::string(key)));
        list->with_placeholder(std::move(placeholder));
        list->with_id(id.empty() ? std::string(key) : std::move(id));
        return list;
    }
    // A masked field on a secret buffer: the typed text stays in the buffer, never in the
    // document.
    WidgetBox secret_field(const mirn::secret::SecretBuffer& buffer, std::string id,
                           std::string placeholder, bool initial = true) {
        auto input = TextInput::local();
        input->with_id(std::move(id)).with_external_buffer(buffer);
        if (initial) {
            const mirn::secret::SecretString current = buffer.get();
            input->with_initial_value(current.view());
        }
        input->with_kind(InputKind::secret).with_placeholder(std::move(placeholder));
        return input;
    }
    // The buffer of the open join form's field; a form the pane holds no buffer for types into
    // one of its own, as it always did.
    mirn::secret::SecretBuffer open_form_password() const {
        if (!s_.expanded_network) return {};
        auto found = in_.wifi_passwords.find(*s_.expanded_network);
        return found != in_.wifi_passwords.end() ? found->second : mirn::secret::SecretBuffer();
    }

    WidgetBox internet_card() {
        WidgetList body;
        body.push_back(value_row("Connectivity", connectivity_text(s_.connectivity)));
        // Nothing below was read: the page says why at its top.
        if (s_.service_failure) body.push_back(answer_text(*s_.service_failure, false));
        const bool portal = s_.connectivity == os_net::kConnectivityPortal;
        body.push_back(hint_text(
            portal ? "This network requires browser sign-in. NetworkManager will keep it below a "
                     "fully connected route until sign-in succeeds."
                   : "Connectivity comes from NetworkManager's captive-portal check, not merely "
                     "from having an IP address."));
        if (portal) {
            body.push_back(one(button(std::string(keys::kCaptivePortalId), "Open sign-in page",
                                      keys::kCaptivePortalOpen)));
        }
        return card("Internet access", card_column(std::move(body)));
    }

    WidgetBox wifi_card() {
        auto header = toggle("settings.network.wifi", keys::kWifiEnabled);
        header->with_id("network.wifi");
        // On or off would be a guess while the radio's state is unread; the card says why.
        if (!s_.wifi_known) {
            header->with_state_unread();
        } else if (in_.wifi_binding) {
            header->on_action(*in_.wifi_binding);
        } else {
            header->set_enabled(false);
        }
        WidgetList body;
        std::string status = "Wi-Fi is off";
        if (!s_.wifi_known) {
            status = "Not reported";
        } else if (s_.wifi_enabled) {
            status = "Not connected";
            for (const auto& n : s_.wifi_networks) {
                if (n.connected) {
                    status = fmt::format("Connected to {}", n.ssid);
                    break;
                }
            }
        }
        body.push_back(value_row("Status", status));
        // What the service said of itself, nobody having pressed for it (a scan that failed).
        // An answer to a press stands by the control pressed, where the pane base puts it. Not
        // brought into view: it answers no press, and the person may be reading further down.
        if (s_.notice && !s_.notice_control) body.push_back(answer_text(*s_.notice, false));
        if (s_.wifi_enabled) {
            push_item_list(body,
                           wifi_list({s_.wifi_networks, s_.expanded_network, s_.join_refusal,
                                      in_.new_join_refusal, open_form_password()},
                                     in_.document, in_.wifi_heights),
                           "Wi-Fi network", read_whole(s_.wifi_networks.size()));
        }
        if (s_.changes_busy) {
            body.push_back(hint_text("Applying network changes\u2026"));
        } else if (s_.refreshing) {
            body.push_back(hint_text("Refreshing\u2026"));
        }
        body.push_back(one(button("settings.network.refresh", "Refresh", keys::kRefresh)));
        // The note the card closes with drops its first clause, which named a command-line tool
        // the page no longer scans or joins through.
        body.push_back(hint_text("Secure networks prompt for a password before joining."));
        return card_with_action("Wi-Fi", std::move(header), card_column(std::move(body)));
    }

    WidgetBox enterprise_card() {
        WidgetList body;
        body.push_back(hint_text("Use an enterprise network for PEAP, TTLS, or EAP-TLS sign-in. "
                                 "Server certificate validation is mandatory."));
        // The button stands over the form it opens, so that nothing comes above it for its
        // press. The profile is saved and joined by the service whose radios could not be read,
        // so setting one up could only fail; a form already open can still be closed.
        body.push_back(one(offered_if(
            s_.radio_known || s_.enterprise_editor_open,
            button("settings.network.enterprise.editor",
                   s_.enterprise_editor_open ? "Close enterprise setup" : "Set up enterprise",
                   keys::kEnterpriseEditor))));
        if (s_.enterprise_editor_open) {
            // The form opens with the keyboard in its first field.
            body.push_back(labeled_control_row(
                "Method", first_field(dropdown({"PEAP", "TTLS", "TLS"}, keys::kEnterpriseMethod,
                                               "PEAP"))));
            body.push_back(labeled_control_row(
                "Inner authentication",
                dropdown({"MSCHAPv2", "PAP", "CHAP"}, keys::kEnterprisePhase2, "MSCHAPv2")));
            body.push_back(field(keys::kEnterpriseProfile, "Profile name"));
            body.push_back(field(keys::kEnterpriseClientCert, "Client certificate path (TLS)"));
            body.push_back(field(keys::kEnterprisePrivateKey, "Private key path (TLS)"));
            body.push_back(field(keys::kEnterpriseSsid, "Network name (SSID)"));
            body.push_back(field(keys::kEnterpriseIdentity, "Username / identity"));
            body.push_back(field(keys::kEnterpriseAnonymous, "Anonymous identity (optional)"));
            body.push_back(field(keys::kEnterpriseCa, "Absolute path to CA certificate"));
            body.push_back(one(button("settings.network.enterprise.ca.choose",
                                      "Choose CA certificate\u2026", keys::kEnterpriseCaChoose)));
            // Named "Password" like the hotspot's, it is told apart by its form, not by the
            // last text above it (the label of the inner authentication list).
            body.push_back(item_block(
                kEnterpriseCardTitle,
                secret_field(in_.enterprise_password, "network.enterprise.password", "Password")));
            body.push_back(one(
                offered_if(s_.radio_known, button("settings.network.enterprise.connect",
                                                  "Save and connect", keys::kEnterpriseConnect))));
        }
        return card(kEnterpriseCardTitle, card_column(std::move(body)));
    }

    WidgetBox wired_card() {
        WidgetList body;
        const os_net::WiredStatus& w = s_.wired;
        if (!s_.wired_read) {
            body.push_back(value_row("Ethernet", "Not reported"));
        } else if (!w.enabled) {
            body.push_back(value_row("Ethernet", "Not connected"));
            body.push_back(hint_text("Plug in an Ethernet cable to use a wired connection."));
        } else {
            body.push_back(value_row("Ethernet", w.connection_name
                                                     ? fmt::format("Connected \u00b7 {}",
                                                                   *w.connection_name)
                                                     : std::string("Connected")));
            if (w.interface_name) body.push_back(value_row("Interface", *w.interface_name));
            body.push_back(value_row("IPv4", w.ipv4_address.value_or("\u2014")));
            ipv4_editor(body);
        }
        if (!w.interface_name) return card("Wired", card_column(std::move(body)));
        auto header = unread_unless(s_.wired_read, toggle("settings.network.wired", keys::kWiredEnabled));
        header->with_id("network.wired");
        return card_with_action("Wired", std::move(header), card_column(std::move(body)));
    }

    void ipv4_editor(WidgetList& body) {
        // The profiles behind the editor could not be read: nothing here would be the device's.
        if (!s_.profiles_read) return;
        std::vector<os_net::SavedProfile> wired;
        for (const auto& p : s_.saved_profiles) {
            if (p.connection_type == kEthernetType) wired.push_back(p);
        }
        if (wired.empty()) return;
        const os_net::SavedProfile* chosen = &wired.front();
        for (const auto& p : wired) {
            if (s_.ipv4_profile == p.uuid) chosen = &p;
        }
        if (wired.size() >= 2) {
            body.push_back(labeled_control_row(
                "Edit profile",
                dropdown(profile_labels(wired), keys::kIpv4Profile, profile_label(*chosen))));
        }
        auto settings = s_.profile_settings.find(chosen->uuid);
        if (settings == s_.profile_settings.end() || !settings->second.ipv4) {
            body.push_back(hint_text("This profile's IPv4 method is unsupported or could not be "
                                     "read; Settings will leave it unchanged."));
            return;
        }
        const std::string& uuid = chosen->uuid;
        body.push_back(labeled_control_row(
            "Automatic IPv4",
            toggle("settings.network.ipv4.automatic", keys::ipv4("automatic", uuid))));
        body.push_back(field(keys::ipv4("address", uuid), "Address/prefix \u00b7 e.g. 192.0.2.10/24",
                             "network.ipv4.address"));
        body.push_back(field(keys::ipv4("gateway", uuid), "Gateway", "network.ipv4.gateway"));
        body.push_back(field(keys::ipv4("dns", uuid), "DNS servers \u00b7 comma-separated",
                             "network.ipv4.dns"));
        body.push_back(one(button(std::string(keys::kIpv4ApplyId), "Apply IP settings",
                                  keys::ipv4("apply", uuid))));
        body.push_back(hint_text("NetworkManager validates and applies this profile. Custom DNS "
                                 "disables DHCP-provided DNS for this connection only."));
    }

    WidgetBox profiles_card() {
        if (!s_.profiles_read) {
            auto header = offered_if(false, button("settings.network.advanced", "Connection policy",
                                                   keys::kAdvanced));
            return card_with_action("Connection profiles", std::move(header),
                                    hint_text("Saved networks could not be read."));
        }
        auto header = button("settings.network.advanced",
                             s_.policy_editor_open ? "Hide connection policy" : "Connection policy",
                             keys::kAdvanced);
        std::vector<os_net::SavedProfile> wifi;
        for (const auto& p : s_.saved_profiles) {
            if (is_saved_network(p)) wifi.push_back(p);
        }
        WidgetList body;
        if (wifi.empty()) {
            body.push_back(hint_text("No saved Wi-Fi networks."));
            return card_with_action("Connection profiles", std::move(header),
                                    card_column(std::move(body)));
        }
        // The button stands over the editor it opens, so that the editor opens where it was
        // pressed rather than under every saved network, out of the window.
        if (s_.policy_editor_open) policy_editor(wifi, body);
        for (const auto& p : wifi) {
            WidgetList items;
            items.push_back(text(p.name));
            items.push_back(Spacer::flexible());
            items.push_back(button("settings.network.profile.share." + p.uuid,
                                   "Share with my devices", keys::share(p.uuid)));
            const bool asking = s_.forget_pending == p.uuid;
            if (asking) {
                // The way back goes last, where Forget… was, so that a double click keeps the
                // network; the confirmation goes before it.
                items.push_back(button(keys::control_id(keys::confirm_forget(p.uuid)),
                                       "Confirm forget", keys::confirm_forget(p.uuid)));
                // The question is told as the way back takes the keyboard, as every answer is:
                // the way back does not say it again as its own description.
                items.push_back(way_back(button(keys::control_id(keys::keep(p.uuid)),
                                                "Keep network", keys::keep(p.uuid))));
            } else {
                items.push_back(button(keys::control_id(keys::forget(p.uuid)), "Forget\u2026",
                                       keys::forget(p.uuid)));
            }
            // The switch turns the profile's automatic joining on and off, not the network: it
            // says so, and for which network.
            auto auto_switch = toggle("settings.network.profile.autoconnect." + p.uuid,
                                      keys::autoconnect(p.uuid));
            auto_switch->with_id(keys::autoconnect(p.uuid));
            auto_switch->set_row_label(std::string(kAutoconnectName));
            items.push_back(std::move(auto_switch));
            body.push_back(item_block(p.name, row(std::move(items))));
        }
        body.push_back(hint_text(
            "Sharing is opt-in and seals only the network name, security mode, and passphrase for "
            "your certified devices. Interface, MAC, IP, DNS, proxy, and auto-connect settings "
            "stay on this device."));
        return card_with_action("Connection profiles", std::move(header),
                                card_column(std::move(body)));
    }

    void policy_editor(const std::vector<os_net::SavedProfile>& wifi, WidgetList& body) {
        const os_net::SavedProfile* chosen = &wifi.front();
        for (const auto& p : wifi) {
            if (s_.advanced_profile == p.uuid) chosen = &p;
        }
        // The editor opens with the keyboard in its first control. Standing open, it takes
        // nothing: a profile joined or forgotten changes which profile it shows, and with it the
        // ids of its controls, which would otherwise be taken for a form just opened and pull
        // the keyboard, and the view, away from what the person pressed.
        bool first = in_.new_policy_editor;
        const auto landing = [&first](WidgetBox control) {
            return std::exchange(first, false) ? first_field(std::move(control)) : std::move(control);
        };
        if (wifi.size() >= 2) {
            body.push_back(labeled_control_row(
                "Edit profile", landing(dropdown(profile_labels(wifi), keys::kAdvancedProfile,
                                                 profile_label(*chosen)))));
        }
        body.push_back(hint_text(fmt::format(
            "Connection policy for {}. NetworkManager remains the source of truth.", chosen->name)));
        const std::string& uuid = chosen->uuid;
        if (!s_.profile_settings.contains(uuid)) {
            body.push_back(hint_text("Policy values could not be read from NetworkManager, so "
                                     "Settings will not offer a destructive default editor."));
            return;
        }
        body.push_back(labeled_control_row(
            "Metered", landing(dropdown({"Automatic", "Metered", "Unmetered"}, keys::metered(uuid),
                                        "Automatic"))));
        body.push_back(labeled_control_row(
            "Wi-Fi address",
            dropdown({"Stable per network", "Random each connection", "Permanent hardware address"},
                     keys::mac(uuid), "Stable per network")));
        // Wider than a control slot: an address needs the room.
        body.push_back(labeled_row(
            "Automatic proxy URL",
            fixed_width_box(field(keys::proxy(uuid), "http://proxy.example.com/proxy.pac"),
                            kProxyFieldWidth)));
        body.push_back(one(button("settings.network.profile.policy." + uuid, "Apply policy",
                                  keys::policy(uuid))));
    }

    WidgetBox diagnostics_card() {
        WidgetList body;
        body.push_back(
            one(button(std::string(keys::kDiagnosticsId), "Run diagnostics", keys::kDiagnosticsRun)));
        if (s_.diagnostics) {
            const os_net::DiagnosticsReport& r = *s_.diagnostics;
            body.push_back(value_row("NetworkManager", r.networkmanager_state));
            body.push_back(value_row("Internet", connectivity_text(r.connectivity)));
            if (r.device) body.push_back(value_row("Device", *r.device));
            if (r.address) body.push_back(value_row("Address", *r.address));
            if (r.gateway) body.push_back(value_row("Gateway", *r.gateway));
            const std::string dns = join_list(r.dns_servers);
            body.push_back(value_row("DNS", dns.empty() ? std::string("Not provided") : dns));
            for (const std::string& note : r.notes) body.push_back(hint_text(note));
        } else {
            body.push_back(hint_text("Checks NetworkManager state, address, gateway and DNS "
                                     "without sending traffic to a Mirn service."));
        }
        return card("Connection diagnostics", card_column(std::move(body)));
    }

    WidgetBox vpn_card() {
        WidgetList body;
        if (!s_.vpn_read) {
            body.push_back(hint_text("VPN profiles could not be read."));
        } else if (!s_.vpn_connections.empty()) {
            for (const VpnConnection& v : s_.vpn_connections) {
                WidgetList items;
                items.push_back(text(v.name));
                items.push_back(Spacer::flexible());
                items.push_back(button("settings.network.corvane." + v.name, "Open Corvane",
                                       keys::corvane(v.name)));
                auto connect = toggle("settings.network.vpn." + v.name, keys::vpn(v.name));
                connect->set_row_label(v.name);
                items.push_back(std::move(connect));
                body.push_back(item_block(v.name, row(std::move(items))));
            }
            body.push_back(hint_text("Connect here day to day. Use Corvane only for imports, DNS, "
                                     "routing, and kill-switch rules."));
        } else {
            body.push_back(hint_text("No VPN profiles yet. Corvane can import WireGuard and "
                                     "OpenVPN configurations."));
        }
        body.push_back(
            one(button("settings.network.corvane.open", "Open Corvane", keys::kCorvaneOpen)));
        return card("VPN", card_column(std::move(body)));
    }

    WidgetBox hotspot_card() {
        WidgetList body;
        body.push_back(value_row(
            "Status", !s_.radio_known ? "Not reported" : (s_.hotspot_active ? "Active" : "Off")));
        body.push_back(field(keys::kHotspotSsid, "Hotspot name"));
        body.push_back(secret_field(in_.hotspot_password, "network.hotspot.password",
                                    "Password \u00b7 at least 8 characters"));
        body.push_back(labeled_control_row(
            "Band", dropdown({"Automatic", "2.4 GHz", "5 GHz"}, keys::kHotspotBand, "Automatic",
                             std::string(keys::kHotspotBand))));
        WidgetList buttons;
        // Starting needs the service whose radios could not be read; the QR code does not.
        buttons.push_back(offered_if(
            s_.radio_known,
            button("settings.network.hotspot.apply", "Apply and start", keys::kHotspotApply)));
        buttons.push_back(button("settings.network.hotspot.qr",
                                 s_.qr_visible ? "Hide QR" : "Share QR", keys::kHotspotQr));
        body.push_back(row(std::move(buttons)));
        if (s_.qr_visible) {
            auto configuration =
                hotspot_configuration(s_.hotspot_ssid, s_.hotspot_band, in_.hotspot_password);
            if (configuration) {
                if (auto payload = configuration->qr_payload()) {
                    body.push_back(std::make_unique<QrWidget>(std::move(*payload)));
                    // Brought into view from its foot, it brings the code above it too.
                    body.push_back(answer_text(
                        "Scan to join. The QR code contains the hotspot password.", in_.new_qr));
                }
            }
        }
        if (s_.hotspot_active) {
            body.push_back(
                value_row("Connected devices", fmt::format("{}", s_.hotspot_clients.size())));
            for (const os_net::HotspotClient& client : s_.hotspot_clients) {
                body.push_back(value_row(client.name, client.signal_dbm
                                                          ? fmt::format("{} dBm", *client.signal_dbm)
                                                          : std::string("signal unknown")));
            }
            body.push_back(hint_text("Client names are not guessed from traffic. Turn the hotspot "
                                     "off to disconnect every client immediately."));
        }
        return card_with_action("Wi-Fi hotspot",
                                radio_toggle("settings.network.hotspot", keys::kHotspot),
                                card_column(std::move(body)));
    }

    WidgetBox mobile_card() {
        WidgetList body;
        body.push_back(hint_text("Create the carrier profile through NetworkManager. The APN is "
                                 "supplied by your carrier."));
        body.push_back(field(keys::kMobileProfile, "Profile name"));
        body.push_back(field(keys::kMobileApn, "Access point name (APN)"));
        body.push_back(
            one(button("settings.network.mobile.create", "Create profile", keys::kMobileCreate)));
        body.push_back(hint_text("If the SIM is locked, enter its PIN. It is sent directly to "
                                 "ModemManager over the system bus and is never saved."));
        if (!s_.sims.empty()) {
            body.push_back(labeled_control_row(
                "SIM", dropdown(sim_choices(s_.sims), keys::kMobileSim, s_.sims.front().identifier)));
        }
        body.push_back(secret_field(in_.mobile_pin, "network.mobile.pin", "SIM PIN"));
        // Without a SIM the modem service listed (none, or the service did not answer) there is
        // nothing to send the PIN to.
        body.push_back(
            one(offered_if(!s_.sims.empty(), button("settings.network.mobile.unlock", "Unlock SIM",
                                                    keys::kMobileUnlock))));
        return card_with_action("Mobile broadband",
                                toggle("settings.network.mobile", keys::kMobileBroadband),
                                card_column(std::move(body)));
    }

    const NetworkViewInputs& in_;
    const NetworkState& s_;
    ControlDocument c_;
};

}  // namespace

std::uint8_t signal_glyph(std::uint8_t level) {
    switch (level) {
        case 0:
            return glyph::kWifiSignal0;
        case 1:
            return glyph::kWifiSignal1;
        case 2:
            return glyph::kWifiSignal2;
        case 3:
            return glyph::kWifiSignal3;
        default:
            return glyph::kWifiSignalUnknown;
    }
}

std::uint8_t lock_glyph(bool secured) { return secured ? glyph::kSecured : glyph::kOpen; }

WidgetBox network_view(const NetworkViewInputs& inputs) { return PageBuilder(inputs).page(); }

}  // namespace settings::panes::network
