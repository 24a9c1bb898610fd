#include "panes/about/about_view.hpp"

#include <string>

#include "os_actions/tool_intent.hpp"
#include "panes/kit/tool_button.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::about {
namespace {

constexpr std::string_view kNotConnected = "Not connected";
constexpr std::string_view kIdentityHint =
    "This is the identity selected for the current workspace. Apps receive its public profile; "
    "private signing material stays outside the sandbox.";
// As the Users page says it: both read the same identity folder.
constexpr std::string_view kNoIdentity = "No signing identity is available.";
constexpr std::string_view kNoIdentityValue = "None";
constexpr std::string_view kBackupHint =
    "Create an encrypted portable copy of your identity. Mirn asks for a passphrase, lets you "
    "choose where to save it, and verifies the copy before confirming success.";

WidgetList list(WidgetBox first, auto... rest) {
    WidgetList widgets;
    widgets.push_back(std::move(first));
    (widgets.push_back(std::move(rest)), ...);
    return widgets;
}

}  // namespace

mirn::toolkit::WidgetBox identity_tool_button() {
    const auto make = [] {
        return fixed_size_button(std::string(kBackupButtonId), std::string(kBackupButtonLabel),
                                 kBackupButtonWidth, kBackupButtonHeight);
    };
    return std::make_unique<ToolButton>(make, mirn::os_actions::tool_intent::IdentityBackupTool{});
}

// The last row says so while the pages change a simulated device, so that nobody takes it
// for the machine.
mirn::toolkit::WidgetBox hardware_rows(const AboutFacts& facts) {
    WidgetList rows;
    rows.push_back(value_row("Processor", facts.processor));
    rows.push_back(value_row("Memory", facts.memory));
    if (facts.simulated_device)
        rows.push_back(value_row("Simulated device", *facts.simulated_device));
    return card_column(std::move(rows));
}

mirn::toolkit::WidgetBox about_view(const AboutFacts& facts) {
    const bool named = facts.identity && facts.identity->display_name;
    const std::string person = named ? *facts.identity->display_name : std::string(kNotConnected);
    return page_column(list(
        header_card(kAboutIcon, facts.hostname, facts.os),
        card("Workspace identity",
             card_column(list(value_row("Person", person),
                              value_row("Identity", identity_fingerprint_text(facts).value_or(
                                                        std::string(kNoIdentityValue))),
                              hint_text(kIdentityHint)))),
        // There is nothing to back up without an identity: no button offers it.
        card("Identity backup", facts.identity ? card_column(list(hint_text(kBackupHint),
                                                                  identity_tool_button()))
                                               : card_column(list(hint_text(kNoIdentity)))),
        card("System",
             card_column(list(value_row("OS", facts.os), value_row("Kernel", facts.kernel),
                              value_row("Architecture", facts.architecture),
                              value_row("Uptime", facts.uptime)))),
        card("Hardware", hardware_rows(facts))));
}

}  // namespace settings::panes::about
