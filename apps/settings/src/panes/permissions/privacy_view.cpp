/*
 * Builds the privacy page from a PrivacyPageState as one column of cards in a fixed order: this
 * device, privacy hardware, active use, device security, the workspace overview with its tool
 * button, the access section, and enforcement. Each empty optional in the state shows "Checking…"
 * placeholders, or for the access, an unavailable card. The helpers size text, lay out one grant
 * per row, and group each workspace's applications into a card. The function keeps nothing between
 * calls, so every state change rebuilds the whole page.
 */
#include "panes/permissions/privacy_view.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

#include "panes/permissions/privacy_hardware.hpp"
#include "panes/permissions/privacy_tool_button.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::permissions {
namespace {

using mirn::ui::draw::Color;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;

constexpr double kBodyTextSize = 12.0;
constexpr double kAppTextSize = 13.0;
constexpr double kSummaryTextSize = 11.0;
constexpr double kGrantRowSpacing = 8.0;
constexpr std::uint8_t kEmptyStateGap = 1;
constexpr std::uint8_t kBlockGap = 3;

constexpr std::string_view kThisDevice =
    "Privacy hardware and security status apply to this device and your sign-in. They do not "
    "change who can access a shared workspace or what an app may do there.";
constexpr std::string_view kNoActiveUse = "No application is using the camera or microphone now.";
constexpr std::string_view kMicrophoneUsesUnread = "Microphone use could not be read: {}";
constexpr std::string_view kSecurityNote =
    "Detailed firewall policy belongs in Firewall; disk recovery and repartitioning belong in "
    "Backups and Disks. This page reports their effective device state without copying their "
    "editors.";
constexpr std::string_view kWorkspaceOverview =
    "App access is scoped to the workspace where the app runs. This page only summarizes it "
    "across workspaces; it cannot grant, revoke, or change workspace roles. Change access in that "
    "workspace's Settings, where its people and roles are visible.";
constexpr std::string_view kUnavailableText =
    "Mirn could not load the current workspace access record, so it cannot verify whether any "
    "app has additional access.";
constexpr std::string_view kUnavailableHint =
    "Open current workspace access or try again after the desktop session has finished starting.";
constexpr std::string_view kNoGrantsText =
    "No app currently holds an out-of-sandbox grant. When you approve one at the compositor's "
    "prompt, it appears here — grouped by workspace and app — with the access it covers and how "
    "long it lasts.";
constexpr std::string_view kNoGrantsHint =
    "Nothing here means nothing is granted: apps see only their own workspace until you say "
    "otherwise.";
constexpr std::string_view kEnforcement =
    "These grants are enforced by the compositor (file access, collaboration, devices) and by the "
    "FUSE mount, not by this panel. This is a read-only view of the list they apply; revoke a "
    "grant in Workspace Settings for the workspace that owns it.";

// The badge colours come from the dark theme whatever the appearance: one per category, the
// camera and the microphone sharing theirs, and one for every expiry.
Color category_color(GrantCategory category) {
    // The dark theme is fetched on every call, so a badge's colour never follows the current
    // appearance.
    const auto colors = mirn::ui::theme::Theme::dark().colors;
    switch (category) {
        case GrantCategory::camera:
        case GrantCategory::microphone:
            return colors.accent;
        case GrantCategory::files:
            return colors.success;
        case GrantCategory::screen_sharing:
            return colors.warning;
        case GrantCategory::remote_control:
            return colors.danger;
        case GrantCategory::network:
            return colors.focus_ring;
    }
    // Reached only by a category value outside the listed enumerators.
    return colors.text_muted;
}

Color expiry_color() { return mirn::ui::theme::Theme::dark().colors.text_muted; }

// Returns the concrete Text so it converts to a widget box for any caller. Only the body texts
// pass wrap as true; names, details and the summary stay on one line.
std::unique_ptr<Text> sized_text(std::string_view content, double size, Text::Tone tone,
                                 bool wrap) {
    auto text = std::make_unique<Text>(std::string(content));
    text->with_size(size).with_tone(tone);
    if (wrap) text->wrapping();
    return text;
}

WidgetBox body_text(std::string_view content) {
    return sized_text(content, kBodyTextSize, Text::Tone::normal, true);
}

// Each row holds the category badge, the muted detail, a flexible spacer, then the expiry badge.
WidgetBox grant_row(const GrantEntry& grant) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kGrantRowSpacing);
    row->push(colored_badge(grant.category_label, category_color(grant.category)));
    row->push(sized_text(grant.detail, kBodyTextSize, Text::Tone::muted, false));
    row->push(Spacer::flexible());
    row->push(colored_badge(grant.expiry_label, expiry_color()));
    return row;
}

WidgetBox workspace_card(const WorkspaceGrants& workspace) {
    WidgetList blocks;
    for (const AppGrants& app : workspace.apps) {
        // Gaps go only between applications. For example, three applications give card, gap, card,
        // gap, card.
        if (!blocks.empty()) blocks.push_back(fixed_spacer(kBlockGap));
        WidgetList lines;
        lines.push_back(sized_text(app.app_id, kAppTextSize, Text::Tone::normal, false));
        for (const GrantEntry& grant : app.grants) lines.push_back(grant_row(grant));
        blocks.push_back(card_column(std::move(lines)));
    }
    // The column's own spacing is 0 because the fixed spacers above already separate the blocks.
    return card(workspace_title(workspace.name), column_with_spacing(std::move(blocks), 0.0));
}

// A pointer to member lets one helper serve all three security rows. The view refers into the
// state's string, so it is valid only as long as the state is.
std::string_view security_text(const std::optional<SecurityState>& security,
                               std::string SecurityState::*field) {
    return security ? std::string_view((*security).*field) : kChecking;
}

// There are three cases. An unloaded record gives an unavailable card. An empty list gives a
// no-grants card. Otherwise a summary line comes first, then one card per workspace, so n
// workspaces add n + 1 widgets.
void push_access(WidgetList& cards, const std::optional<std::vector<WorkspaceGrants>>& access) {
    if (!access) {
        WidgetList body;
        body.push_back(body_text(kUnavailableText));
        body.push_back(hint_text(kUnavailableHint));
        cards.push_back(card("Workspace access status unavailable", card_column(std::move(body))));
        return;
    }
    if (access->empty()) {
        WidgetList body;
        body.push_back(body_text(kNoGrantsText));
        body.push_back(fixed_spacer(kEmptyStateGap));
        body.push_back(hint_text(kNoGrantsHint));
        cards.push_back(card("No workspace access grants", card_column(std::move(body))));
        return;
    }
    // The summary is a bare line of text placed among the cards, not a card itself.
    cards.push_back(sized_text(grants_summary(*access), kSummaryTextSize, Text::Tone::accent, false));
    for (const WorkspaceGrants& workspace : *access) cards.push_back(workspace_card(workspace));
}

}  // namespace

mirn::toolkit::WidgetBox privacy_page(const PrivacyPageState& state) {
    WidgetList cards;
    {
        WidgetList body;
        body.push_back(body_text(kThisDevice));
        cards.push_back(card("This device", card_column(std::move(body))));
    }
    {
        WidgetList rows;
        // The three rows appear together only once the status has arrived; before that, each shows
        // kChecking.
        if (state.status) {
            rows.push_back(value_row("Camera", camera_text(*state.status)));
            rows.push_back(value_row("Microphone", microphone_text(*state.status)));
            rows.push_back(
                value_row("Microphone mute", microphone_mute_text(state.status->microphone_mute)));
        } else {
            for (const char* label : {"Camera", "Microphone", "Microphone mute"}) {
                rows.push_back(value_row(label, kChecking));
            }
        }
        cards.push_back(card("Privacy hardware", card_column(std::move(rows))));
    }
    {
        WidgetList rows;
        if (!state.status) {
            rows.push_back(hint_text(kChecking));
        } else {
            // One row per active use, labelled with the application's name. When the recording
            // streams were unread, these rows still show above the note.
            for (const auto& use : state.status->active_uses) {
                rows.push_back(value_row(use.application, active_use_text(use)));
            }
            // Only what was read can be none: with the recording streams unread, the microphone
            // is not claimed unused.
            if (const auto& unread = state.status->microphone_uses_unread) {
                rows.push_back(hint_text(fmt::format(kMicrophoneUsesUnread, *unread)));
            } else if (rows.empty()) {
                rows.push_back(hint_text(kNoActiveUse));
            }
        }
        cards.push_back(card("Active privacy use", card_column(std::move(rows))));
    }
    {
        WidgetList rows;
        // Each security row reads "Checking…" until the probes answer. After that it shows the
        // probe's text, which may itself be "Unavailable".
        rows.push_back(value_row("Disk encryption",
                                 security_text(state.security, &SecurityState::disk_encryption)));
        rows.push_back(
            value_row("Secure Boot", security_text(state.security, &SecurityState::secure_boot)));
        rows.push_back(value_row("Firewall", security_text(state.security, &SecurityState::firewall)));
        rows.push_back(hint_text(kSecurityNote));
        cards.push_back(card("Device security", card_column(std::move(rows))));
    }
    {
        WidgetList body;
        body.push_back(body_text(kWorkspaceOverview));
        auto line = std::make_unique<Row>();
        // The tool button is followed by a flexible spacer inside a row, rather than placed
        // straight in the card's column.
        line->push(privacy_tool_button());
        line->push(Spacer::flexible());
        body.push_back(std::move(line));
        cards.push_back(card("Workspace access · read-only overview", card_column(std::move(body))));
    }
    // The access section sits between the workspace overview card and the enforcement card.
    push_access(cards, state.access);
    {
        WidgetList body;
        body.push_back(hint_text(kEnforcement));
        cards.push_back(card("Where enforcement happens", card_column(std::move(body))));
    }
    // With no grants the page has seven cards; with n workspaces it has the six fixed cards, the
    // summary line and n workspace cards.
    return page_column(std::move(cards));
}

}  // namespace settings::panes::permissions
