/*
 * Builds the personal default-apps page as a column of cards. If the choices file failed to load,
 * a card saying so comes first. Next is a "Personal" card that states the scope and holds a button
 * into the workspace tool. Last is a card with one dropdown for each resource kind that at least
 * one candidate app handles. Each dropdown is bound to an entry of the shared control document, so
 * a pick becomes a document change and is not saved from here.
 */
#include "panes/default_apps/personal_apps_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "os_actions/tool_intent.hpp"
#include "panes/default_apps/personal_apps_kinds.hpp"
#include "panes/kit/tool_button.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::default_apps {
namespace {

using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;

// The workspace tool's app-rules view.
constexpr std::uint8_t kAppRulesView = 3;

constexpr std::string_view kWorkspaceHint =
    "A workspace may set a shared choice. In Workspace Settings you can follow it, return to this "
    "personal choice, or select a different app for that workspace.";
constexpr std::string_view kNoKindsHint =
    "No installed application currently declares a supported file or link type. Defaults appear "
    "here as apps are installed.";
// What a save does to a file of choices that did not read: it refuses to write over it.
constexpr std::string_view kChoicesLeftAlone =
    ". The file is left as it is: no choice is saved until it reads again.";
constexpr std::string_view kKindDescription =
    "Your choice follows you unless this workspace chooses another app.";

// ToolButton gets a factory for its button, not a built button, and the intent that opens the
// workspace tool on its app-rules view.
WidgetBox workspace_button() {
    return std::make_unique<ToolButton>(
        [] {
            return std::make_unique<mirn::ui::controls::Button>("open-workspace-app-defaults",
                                                                "Open current workspace app rules");
        },
        mirn::os_actions::tool_intent::WorkspaceTool{kAppRulesView});
}

// The dropdown lists the labels of the kind's handlers. It shows the stored personal choice only
// when that app is still among them, and otherwise shows the first handler. For example, a stored
// id of an app that has since gone falls back to the first label.
WidgetBox kind_row(const ControlDocument& doc, std::span<const AppCandidate> candidates,
                   const ResourceKind& kind,
                   const mirn::desktop_policy::defaults::PersonalDefaults& defaults) {
    const std::vector<AppCandidate> handlers = candidates_for(candidates, kind);
    std::vector<std::string> labels;
    labels.reserve(handlers.size());
    for (const AppCandidate& candidate : handlers) labels.push_back(option_label(candidate));
    // front() needs at least one handler. The page builds a row only for a kind some candidate
    // handles, and this line relies on candidates_for returning that candidate.
    std::string shown = labels.front();
    if (const auto id = defaults.get(kind)) {
        // Matches the stored id against each handler's id through the member projection. The label
        // is then rebuilt by option_label, so it matches the one in the list.
        const auto chosen = std::ranges::find(handlers, *id, &AppCandidate::id);
        if (chosen != handlers.end()) shown = option_label(*chosen);
    }
    auto list = std::make_unique<Dropdown>(std::move(labels),
                                           doc.key(control_key(kind) + std::string(kEditSuffix)));
    list->with_id(dropdown_id(kind));
    list->with_current(std::move(shown));
    return item_block(kind.display_label(),
                      described_control_row(kind.display_label(), kKindDescription, std::move(list)));
}

}  // namespace

mirn::toolkit::WidgetBox personal_apps_page(
    std::span<const AppCandidate> candidates, std::span<const ResourceKind> kinds,
    const mirn::desktop_policy::defaults::PersonalDefaults& defaults,
    mirn::collab::Document& document) {
    const ControlDocument doc(document);
    WidgetList personal_rows;
    personal_rows.push_back(value_row("Applies to", "Your identity on every device"));
    personal_rows.push_back(hint_text(kWorkspaceHint));
    personal_rows.push_back(workspace_button());

    WidgetList kind_rows;
    // Kinds that no candidate handles get no row, so a dropdown is never built with an empty list.
    for (const ResourceKind& kind : kinds) {
        const bool handled = std::ranges::any_of(
            candidates, [&](const AppCandidate& candidate) { return candidate.handles(kind); });
        if (handled) kind_rows.push_back(kind_row(doc, candidates, kind, defaults));
    }
    // When every kind was skipped, the card shows a hint instead of staying empty.
    if (kind_rows.empty()) kind_rows.push_back(hint_text(kNoKindsHint));

    WidgetList cards;
    // A file that did not read is said, never taken for one without choices.
    if (const auto& unreadable = defaults.load_error()) {
        // The text is the load error followed by kChoicesLeftAlone. This card is pushed before the
        // others, so it stands at the top of the page.
        cards.push_back(card("Your choices could not be read",
                             hint_text(*unreadable + std::string(kChoicesLeftAlone))));
    }
    cards.push_back(card("Personal", card_column(std::move(personal_rows))));
    cards.push_back(card("Open files and links with", card_column(std::move(kind_rows))));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::default_apps
