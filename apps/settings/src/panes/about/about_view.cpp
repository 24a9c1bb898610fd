#include "panes/about/about_view.hpp"

#include <optional>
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
constexpr std::string_view kIdentityNotRead = "Not available";
constexpr std::string_view kBackupHint =
    "Create an encrypted portable copy of your identity. Mirn asks for a passphrase, lets you "
    "choose where to save it, and verifies the copy before confirming success.";

WidgetList list(WidgetBox first, auto... rest) {
    WidgetList widgets;
    widgets.push_back(std::move(first));
    (widgets.push_back(std::move(rest)), ...);
    return widgets;
}

// What is true of the identity folder when no identity is active, in the words of the pages that
// list it: Users ("Available", "Use") and Devices & Sync (the folder's own reason).
std::optional<std::string> no_active_identity_text(const AboutFacts& facts) {
    if (facts.identity) return std::nullopt;
    if (facts.identities_unreadable) {
        return "Your identities could not be read: " + *facts.identities_unreadable;
    }
    const std::size_t available = facts.identities_available;
    if (available == 0) return std::string(kNoIdentity);
    return "No identity is active. " + std::to_string(available) +
           (available == 1 ? " identity is" : " identities are") +
           " available: choose Use beside one in Users.";
}

WidgetBox identity_rows(const AboutFacts& facts) {
    const bool named = facts.identity && facts.identity->display_name;
    const std::string person = named ? *facts.identity->display_name : std::string(kNotConnected);
    std::string fingerprint = identity_fingerprint_text(facts).value_or(
        std::string(facts.identities_unreadable ? kIdentityNotRead : kNoIdentityValue));
    WidgetList rows;
    rows.push_back(value_row("Person", person));
    rows.push_back(value_row("Identity", std::move(fingerprint)));
    if (auto why = no_active_identity_text(facts)) rows.push_back(hint_text(*why));
    rows.push_back(hint_text(kIdentityHint));
    return card_column(std::move(rows));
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
    return page_column(list(
        header_card(kAboutIcon, facts.hostname, facts.os),
        card("Workspace identity", identity_rows(facts)),
        // Offered with or without an identity: the identity tool says itself what it can copy.
        card("Identity backup",
             card_column(list(hint_text(kBackupHint), identity_tool_button()))),
        card("System",
             card_column(list(value_row("OS", facts.os), value_row("Kernel", facts.kernel),
                              value_row("Architecture", facts.architecture),
                              value_row("Uptime", facts.uptime)))),
        card("Hardware", hardware_rows(facts))));
}

}  // namespace settings::panes::about
