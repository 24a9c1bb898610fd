/*
 * Builds the Wi-Fi network list as an ItemList whose rows are made on demand. Each row is a card
 * holding the network's signal and lock glyphs, its name and one button, plus a password form and
 * any join refusal when that network is the expanded one. wifi_list moves the inputs into a shared
 * copy so the row closure can keep using them after the call returns. find maps a control id back
 * to a row index, and heights carries the pane's remembered row heights. One flag shared by all
 * rows lets the refusal pull the view only once.
 */
#include "panes/network/network_wifi_list.hpp"

#include <utility>

#include "panes/network/network_keys.hpp"
#include "panes/network/network_view.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/icon.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::network {
namespace {

using mirn::toolkit::WidgetBox;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::InputKind;
using mirn::ui::controls::TextInput;

constexpr double kWifiRowSpacing = 8.0;
constexpr double kWifiGlyphSize = 16.0;

// Puts the items side by side, kWifiRowSpacing apart, in the order given.
WidgetBox spaced_row(std::vector<WidgetBox> items) {
    auto made = std::make_unique<mirn::ui::widget::Row>();
    made->with_spacing(kWifiRowSpacing);
    for (WidgetBox& item : items) made->push(std::move(item));
    return made;
}

// The password field of a network's join form: the typed text stays in the pane's buffer, never
// in the document. A form of one field: Enter joins, as the button beside it does.
WidgetBox password_field(const WifiListInputs& in, const std::string& ssid,
                         const ControlDocument& c) {
    auto input = TextInput::local();
    input->with_id(keys::password_field(ssid)).with_external_buffer(in.password);
    input->with_kind(InputKind::secret).with_placeholder("Password");
    input->submits_to(c.key(keys::join(ssid)));
    return input;
}

// A network's row, with its join form under it while open; every network's row has the same
// buttons: each says whose.
WidgetBox network_block(const WifiListInputs& in, const mirn::os_actions::network::WifiNetwork& n,
                        const ControlDocument& c, bool& new_refusal) {
    // Only the network whose name matches in.expanded gets the password form and the refusal text.
    const bool expanded = in.expanded == n.ssid;
    std::vector<WidgetBox> items;
    items.push_back(
        std::make_unique<mirn::ui::widget::IconWidget>(signal_glyph(n.signal), kWifiGlyphSize));
    items.push_back(
        std::make_unique<mirn::ui::widget::IconWidget>(lock_glyph(n.secured), kWifiGlyphSize));
    auto name = std::make_unique<mirn::ui::widget::Text>(n.ssid);
    name->with_size(kLabelTextSize);
    items.push_back(std::move(name));
    items.push_back(mirn::ui::widget::Spacer::flexible());
    // Connected takes precedence, so a connected network that is also expanded still reads
    // "Connected". All three labels press the same connect key.
    const char* label = n.connected ? "Connected" : expanded ? "Cancel" : "Connect";
    items.push_back(std::make_unique<Button>("settings.network.connect." + n.ssid, label,
                                             c.key(keys::connect(n.ssid))));
    std::vector<WidgetBox> block;
    block.push_back(item_block(n.ssid, spaced_row(std::move(items))));
    if (expanded) {
        std::vector<WidgetBox> form;
        form.push_back(fixed_width_box(password_field(in, n.ssid, c), kControlSlotWidth));
        form.push_back(std::make_unique<Button>("settings.network.join." + n.ssid, "Join",
                                                c.key(keys::join(n.ssid))));
        block.push_back(item_block(n.ssid, spaced_row(std::move(form))));
        if (in.join_refusal) {
            // std::exchange hands over the flag's current value and leaves it false. So only the
            // first build of this row asks to be brought into view, and later rebuilds do not.
            block.push_back(answer_text(*in.join_refusal, std::exchange(new_refusal, false)));
        }
    }
    return card_column(std::move(block));
}

}  // namespace

settings::ItemList wifi_list(WifiListInputs inputs, mirn::collab::Document& document,
                             std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    // The row closure captures this copy and also captures the document by reference. The document
    // must therefore outlive the returned list.
    auto shown = std::make_shared<WifiListInputs>(std::move(inputs));
    const std::size_t count = shown->networks.size();
    // Names are kept in network order, so index i here is row i. This lets find answer without
    // building any row.
    auto ssids = std::make_shared<std::vector<std::string>>();
    for (const auto& n : shown->networks) ssids->push_back(n.ssid);
    // A row built again once scrolled back to does not pull the view to its refusal again.
    auto new_refusal = std::make_shared<bool>(shown->new_join_refusal);
    return {
        .count = count,
        .row = [shown, new_refusal, &document](std::size_t index) {
            return network_block(*shown, shown->networks[index], ControlDocument(document),
                                 *new_refusal);
        },
        .find = [ssids](std::string_view id) {
            // The connect and join prefixes are the same ones used for the button ids in
            // network_block, so a button's id leads back to its network's row.
            return item_of_control(id,
                                   {"settings.network.connect.", "settings.network.join.",
                                    "settings.network.password."},
                                   *ssids);
        },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

}  // namespace settings::panes::network
