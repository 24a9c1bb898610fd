#include "panes/bluetooth/bluetooth_view.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "panes/bluetooth/bluetooth_entries.hpp"
#include "panes/bluetooth/bluetooth_messages.hpp"
#include "panes/bluetooth/device_keys.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace ma = mirn::actions;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::TextInput;
using mirn::ui::controls::Toggle;
using mirn::ui::widget::Column;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;

constexpr double kButtonSpacing = 8.0;
// Keeps a device's texts off the edge of its tinted block.
constexpr double kBlockPaddingX = 12.0;
constexpr double kBlockPaddingY = 8.0;
constexpr std::string_view kTrustNote =
    "A trusted device may use previously authorised services without another confirmation. "
    "This does not force reconnection.";
// What the rename field is called for assistive technology.
constexpr std::string_view kAliasName = "Name";
constexpr std::string_view kAudioNote =
    "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities.";

// A button whose press sets `key`, and runs `action` of `resource` when it has one.
std::unique_ptr<Button> button(std::string id, std::string label, const ControlDocument& controls,
                               std::string_view key, const ma::Resource* resource = nullptr,
                               std::string_view action = {}) {
    auto made = std::make_unique<Button>(std::move(id), std::move(label),
                                         controls.key(std::string(key)));
    if (resource != nullptr) {
        if (auto binding = ma::ActionBinding<ma::Unit>::unit_for(*resource, action)) {
            made->on_action(std::move(*binding));
        }
    }
    return made;
}

std::unique_ptr<Row> button_row(std::vector<WidgetBox> items) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kButtonSpacing);
    for (WidgetBox& item : items) row->push(std::move(item));
    return row;
}

struct Primary {
    std::string_view word;
    std::string_view label;
};

Primary primary_action(const BluetoothState& state, const BluetoothDevice& device) {
    if (state.pairing_device == device.path) return {"cancel", "Cancel pairing"};
    if (device.paired && device.connected) return {"disconnect", "Disconnect"};
    if (device.paired) return {"connect", "Connect"};
    return {"pair", "Pair"};
}

std::string state_line(const BluetoothDevice& device) {
    std::string line = device.connected ? "Connected" : device.paired ? "Paired" : "Nearby";
    if (device.battery) line += fmt::format(" \u00b7 Battery {}%", *device.battery);
    return line;
}

// Whether the page shows the device's block: only a listed device's, and with the adapter off,
// a paired one's (one it last saw then is not nearby now).
bool shown_in_row(const BluetoothState& state, const BluetoothDevice& device) {
    return !(state.adapter_off() && !device.paired) && state.listing == ListReading::read;
}

WidgetBox device_block(const BluetoothState& state, const BluetoothDevice& device,
                       const ControlDocument& controls) {
    const ma::Resource item = device_item(device);
    const std::string& path = device.path;
    WidgetList parts;

    const Primary primary = primary_action(state, device);
    const bool open = state.expanded_device == path;
    std::vector<WidgetBox> heading;
    auto name = std::make_unique<Text>(device.name);
    name->with_size(kLabelTextSize);
    heading.push_back(std::move(name));
    heading.push_back(Spacer::flexible());
    auto act = button(device_control_id(path, primary.word), std::string(primary.label), controls,
                      device_control_path(path, primary.word), &item, primary.word);
    // An adapter that is off reaches no device: pressing could only fail.
    if (state.adapter_off()) act->set_enabled(false);
    heading.push_back(std::move(act));
    heading.push_back(button(device_control_id(path, kDetailsEntry), open ? "Less" : "Details",
                             controls, device_control_path(path, kDetailsEntry)));
    parts.push_back(button_row(std::move(heading)));
    parts.push_back(hint_text(state_line(device)));

    if (open) {
        parts.push_back(value_row("Address", device.address));
        if (device.rssi) parts.push_back(value_row("Signal", fmt::format("{} dBm", *device.rssi)));
        if (device.paired) {
            const std::string trust_id = device_control_id(path, kTrustedEntry);
            auto trust = std::make_unique<Toggle>(
                trust_id, controls.key(device_control_path(path, kTrustedEntry)));
            trust->with_id(trust_id);
            parts.push_back(labeled_row("Trust this device", std::move(trust)));
            parts.push_back(hint_text(kTrustNote));
            auto alias = std::make_unique<TextInput>();
            alias->with_id(fmt::format("bluetooth.alias.{}", device_key(path)))
                .with_placeholder(device.name)
                .with_on_change_path(controls.key(device_control_path(path, kAliasEntry)))
                .submits_to(controls.key(device_control_path(path, kRenameEntry)));
            // The placeholder is the name in use, which the field replaces: it describes the
            // field rather than names it.
            alias->set_row_label(std::string(kAliasName));
            parts.push_back(std::move(alias));
            const bool confirming = state.forget_pending == path;
            std::vector<WidgetBox> actions;
            actions.push_back(button(device_control_id(path, kRenameEntry), "Rename", controls,
                                     device_control_path(path, kRenameEntry)));
            // The way back takes the place of the press that asked, so a double click keeps the
            // device; only the confirming press, beside it, carries the operation.
            if (confirming) {
                auto keep = button(device_control_id(path, kKeepEntry), "Keep device", controls,
                                   device_control_path(path, kKeepEntry));
                // The question is what the way back answers: a screen reader says it there.
                keep->with_description(msg::forget_asked(device.name));
                actions.push_back(way_back(std::move(keep)));
            }
            actions.push_back(button(device_control_id(path, kForgetEntry),
                                     confirming ? "Confirm forget" : "Forget\u2026", controls,
                                     device_control_path(path, kForgetEntry),
                                     confirming ? &item : nullptr, kForgetAction));
            actions.push_back(Spacer::flexible());
            parts.push_back(button_row(std::move(actions)));
        }
        if (device.icon.starts_with("audio-")) parts.push_back(hint_text(kAudioNote));
    }

    auto block = std::make_unique<Column>();
    block->with_framed(true).with_dividers(true);
    block->with_padding(mirn::ui::layout::Edges::symmetric(kBlockPaddingX, kBlockPaddingY));
    block->push(card_column(std::move(parts)));
    // Every device's block has the same buttons: each says whose.
    return item_block(device.name, std::move(block));
}

// The devices the page shows, each block built as it comes into view: every one of the devices
// the reading kept is reached, by the wheel, the keyboard and its controls' ids.
ItemList device_list(const BluetoothState& state, mirn::collab::Document& document,
                     std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    auto shown = std::make_shared<const BluetoothState>(state);
    auto nearby = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < state.devices.size(); ++i) {
        if (shown_in_row(state, state.devices[i])) nearby->push_back(i);
    }
    const std::size_t count = nearby->size();
    return {
        .count = count,
        .row = [shown, nearby, &document](std::size_t index) {
            return device_block(*shown, shown->devices[(*nearby)[index]],
                                ControlDocument(document));
        },
        .find = [shown, nearby](std::string_view id) -> std::optional<std::size_t> {
            // "settings.bluetooth.<action>.<key>": a key holds no dot.
            constexpr std::string_view kPrefix = "settings.bluetooth.";
            const std::size_t dot = id.rfind('.');
            if (!id.starts_with(kPrefix) || dot < kPrefix.size()) return std::nullopt;
            const std::string_view key = id.substr(dot + 1);
            for (std::size_t i = 0; i < nearby->size(); ++i) {
                if (device_key(shown->devices[(*nearby)[i]].path) == key) return i;
            }
            return std::nullopt;
        },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

}  // namespace

std::string status_control(const BluetoothState& state) {
    const BluetoothDevice* device =
        state.status_device ? state.find(*state.status_device) : nullptr;
    if (device == nullptr || !shown_in_row(state, *device)) {
        // The adapter's control, or, for a device whose block went (forgotten, out of reach)
        // and a reading nobody pressed for, the buttons over the list it reads.
        if (state.status_entry == kEnabledKey) return std::string(kPowerToggleId);
        if (state.status_entry == kScanKey) return std::string(kScanButtonId);
        return std::string(kRefreshButtonId);
    }
    const std::string& path = device->path;
    // The controls of the details, while they are open and show them.
    if (state.expanded_device == path && device->paired) {
        if (state.status_entry == kTrustedEntry) return device_control_id(path, kTrustedEntry);
        if (state.status_entry == kRenameEntry) return device_control_id(path, kRenameEntry);
        // The way back goes with the question; Forget stands in the same row.
        if (state.status_entry == kForgetEntry || state.status_entry == kKeepEntry) {
            return device_control_id(path, kForgetEntry);
        }
    }
    // The row's own button changes with the device (Pair, Cancel pairing, Connect, Disconnect),
    // and an answer handed over by another control is news again, brought into view: Details,
    // in the same row, stays the same control while the device does.
    return device_control_id(path, kDetailsEntry);
}

mirn::toolkit::WidgetBox bluetooth_page(
    const BluetoothState& state, mirn::collab::Document& document,
    std::optional<ma::ActionBinding<bool>> power,
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    const ControlDocument controls(document);
    const ma::Resource section = bluetooth_resource(std::span<const BluetoothDevice>());

    WidgetList content;
    std::vector<WidgetBox> top;
    auto scan =
        button(std::string(kScanButtonId), state.scanning ? "Stop discovery" : "Find devices",
               controls, kScanKey, &section, kScanAction);
    // Discovery runs on the adapter: until it has answered, pressing could only fail.
    if (!state.power_known) scan->set_enabled(false);
    top.push_back(std::move(scan));
    top.push_back(button(std::string(kRefreshButtonId), "Refresh", controls, kRefreshKey,
                         &section, kRefreshAction));
    top.push_back(Spacer::flexible());
    content.push_back(button_row(std::move(top)));
    // Only a list that was read is shown, and only such a list can be empty: before the first
    // reading, or after one that failed (the line above says why), there is nothing to claim.
    if (state.listing == ListReading::pending) {
        content.push_back(hint_text("Reading Bluetooth devices\u2026"));
    } else if (state.listing == ListReading::failed) {
        content.push_back(hint_text(msg::list_unread(state.listing_failure)));
    } else {
        // A device the adapter last saw before it was turned off is not nearby now; only the
        // paired ones stay, to be reached once it is on again.
        push_item_list(content, device_list(state, document, std::move(heights)), "device",
                       read_whole(state.devices.size()));
    }
    if (state.listing == ListReading::read && state.adapter_off()) {
        if (state.status != msg::kPoweredOff) content.push_back(hint_text(std::string(msg::kPoweredOff)));
    } else if (state.listing == ListReading::read && state.devices.empty()) {
        content.push_back(hint_text(state.scanning
                                        ? "Looking for nearby devices\u2026"
                                        : "No devices found. Put a device in pairing mode, then "
                                          "start discovery."));
    }

    auto toggle = std::make_unique<Toggle>(std::string(kPowerToggleName),
                                           controls.key(std::string(kEnabledKey)));
    toggle->with_id(std::string(kPowerToggleId));
    // Off would be a guess while the adapter has never answered; the page says why instead.
    if (!state.power_known) {
        toggle->with_state_unread();
    } else if (power) {
        toggle->on_action(std::move(*power));
    } else {
        toggle->set_enabled(false);
    }

    WidgetList page;
    page.push_back(card_with_action("Bluetooth", std::move(toggle), card_column(std::move(content))));
    return page_column(std::move(page));
}

}  // namespace settings::panes::bluetooth
