/*
 * Builds the Notifications page as a column of cards: Do Not Disturb, the focus schedule, banners,
 * lock screen and shell, the applications hints, one lazily built card per listed application and
 * priority contacts. Global toggles and dropdowns bind to the setting key plus the edit suffix,
 * while application controls bind to their own keys, matching where the pane seeds and reads them.
 * The delivery badge and the contents hints come from input.in_force, the section known to be
 * stored, while placeholders come from input.prefs. effective_aspect resolves one application
 * aspect to its own choice or the global one and is shared with the pane.
 */
#include "panes/notifications/notifications_view.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panes/notifications/notification_labels.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/theme/theme.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::notifications {
namespace {

using mirn::settings_store::notification_policy::AppNotificationRule;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;
using SoundBackend = mirn::media::notification_sound::SoundBackend;

// The three texts delivery_label chooses between.
constexpr std::string_view kSilenced = "Silenced";
constexpr std::string_view kActive = "Active";
constexpr std::string_view kBannersOff = "Banners off";

constexpr std::string_view kFocusHint =
    "The schedule follows local time. User-approved priority apps may still notify; an app cannot "
    "mark itself as priority.";
constexpr std::string_view kAppsHint =
    "Rules use verified Mirn, system, or Flatpak identities — never the name an application "
    "writes into a notification.";
constexpr std::string_view kNoAppsHint =
    "Per-application controls appear after a packaged application is installed.";
constexpr std::string_view kAppliesHint =
    "These choices are read by the compositor's notification layer, so every verified app follows "
    "the same delivery policy. Do Not Disturb overrides the individual banner and sound toggles.";
constexpr std::string_view kContactsHint =
    "Contacts publishes a redacted, salted priority registry to the shell. Raw addresses are not "
    "stored there. Only communication apps you authorize above may assert a sender; the shell "
    "verifies the sender against that registry.";

// Builds the same key as the pane's edit_key.
std::string edit_of(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

// The widget id and the document key differ: id names the widget, while the toggle reads and
// writes the edit key the pane seeds and reads.
WidgetBox global_toggle(const ControlDocument& doc, std::string_view id, std::string_view key) {
    auto made = std::make_unique<Toggle>(std::string(id), doc.key(edit_of(key)));
    made->with_id(std::string(id));
    return made;
}

// The control id serves as both widget id and document key, and is the form app_cards' find parses
// back to an application.
WidgetBox app_toggle(const ControlDocument& doc, const std::string& key) {
    auto made = std::make_unique<Toggle>(key, doc.key(key));
    made->with_id(key);
    return made;
}

// The placeholder shows the label of the value in prefs.
WidgetBox dropdown(std::vector<std::string> labels, mirn::ui::controls::DocumentKey key,
                   std::string_view shown, std::string_view id) {
    auto list = std::make_unique<Dropdown>(std::move(labels), std::move(key));
    list->with_placeholder(std::string(shown));
    list->with_id(std::string(id));
    return list;
}

// Do Not Disturb takes precedence over the banners choice, as in delivery_label; colors always
// come from the dark theme palette.
mirn::ui::draw::Color delivery_color(const NotificationPrefs& prefs) {
    const mirn::ui::theme::Palette colors = mirn::ui::theme::Theme::dark().colors;
    if (prefs.do_not_disturb) return colors.warning;
    return prefs.show_banners ? colors.success : colors.text_muted;
}

std::string_view sound_text(SoundBackend backend) {
    // Unavailable breaks out to the final return, which also answers any value the switch does not
    // list.
    switch (backend) {
        case SoundBackend::SessionSoundTheme:
            return "Available through the session sound theme";
        case SoundBackend::PipeWireRoute:
            return "Available through the PipeWire session route";
        case SoundBackend::Unavailable:
            break;
    }
    return "Unavailable: install libcanberra or PipeWire sound tools";
}

// Banners off gives the history text whatever previews is; banners on picks between the two texts
// by previews.
std::string_view contents_hint(bool banners, bool previews) {
    if (!banners) return "Notifications go to history without a banner.";
    return previews ? "Banners and their contents are currently allowed."
                    : "Banners are allowed with their contents hidden.";
}

// The mute placeholder comes from input.prefs, what the page shows, but the contents hint from
// input.in_force, so a change whose save waits is not reported as applied.
WidgetBox app_card(const NotificationsPageInput& input, const ControlDocument& doc,
                   const AppListing& app) {
    const auto found = input.prefs.per_app.find(app.id);
    // An application without a rule gets a null rule here, and its mute label is computed as if no
    // mute were set.
    const AppNotificationRule* rule =
        found == input.prefs.per_app.end() ? nullptr : &found->second;
    // Must produce the same ids as the pane's AppControls, which both code paths get from
    // notification_app_control_id with the same fields.
    const auto key = [&](std::string_view field) {
        return notification_app_control_id(app.id, field);
    };
    WidgetList rows;
    rows.push_back(value_row("Verified application", app.id));
    rows.push_back(described_control_row("Allow banners",
                                         "Override the global banner choice for this application",
                                         app_toggle(doc, key("banners"))));
    rows.push_back(described_control_row("Show previews",
                                         "Allow message contents from this application",
                                         app_toggle(doc, key("previews"))));
    rows.push_back(described_control_row("Play sounds",
                                         "Override the global sound choice for this application",
                                         app_toggle(doc, key("sounds"))));
    rows.push_back(described_control_row("Show badges",
                                         "Allow verified unread counts in supported shell surfaces",
                                         app_toggle(doc, key("badges"))));
    rows.push_back(described_control_row("Priority during focus",
                                         "Let this verified application pierce scheduled focus",
                                         app_toggle(doc, key(kPriorityField))));
    rows.push_back(described_control_row(
        "Priority contacts",
        "Allow this verified communications app to identify senders; only Contacts favourites "
        "can pierce focus",
        app_toggle(doc, key(kPriorityContactsField))));
    const std::string mute_key = key(kMuteField);
    auto mute = std::make_unique<Dropdown>(mute_labels(), doc.key(mute_key));
    mute->with_id(mute_key);
    mute->with_placeholder(
        std::string(mute_label(rule ? rule->muted_until : std::nullopt, input.now)));
    rows.push_back(labeled_control_row("Mute temporarily", std::move(mute)));
    // The rule in force: a change whose save waits is not said as if it held.
    const auto held = input.in_force.per_app.find(app.id);
    const AppNotificationRule* in_force =
        held == input.in_force.per_app.end() ? nullptr : &held->second;
    // Example: with no own choices in the stored rule and the global banners on and previews off,
    // the hint says banners show with contents hidden.
    rows.push_back(hint_text(contents_hint(effective_aspect(input.in_force, in_force, "banners"),
                                           effective_aspect(input.in_force, in_force, "previews"))));
    // Every application's card has the same switches: each says whose.
    return item_card(app.name, card_column(std::move(rows)));
}

// One card per application, built as it comes into view.
WidgetBox app_cards(const NotificationsPageInput& input, mirn::collab::Document& document) {
    // input is captured by copy and document by reference, so a card built later reads the input
    // of this build.
    const auto build = [input, &document](std::size_t index) {
        return app_card(input, ControlDocument(document), input.apps[index]);
    };
    // Maps a control id back to its application's index; an id that names no application, or one
    // not listed, gives nullopt.
    const auto find = [apps = input.apps](std::string_view id) -> std::optional<std::size_t> {
        const std::optional<std::string_view> app = notification_app_of_control_id(id);
        if (!app) return std::nullopt;
        const auto found = std::ranges::find(apps, *app, &AppListing::id);
        if (found == apps.end()) return std::nullopt;
        return static_cast<std::size_t>(found - apps.begin());
    };
    // card_heights is the pane's shared object, so the measured heights outlive each rebuild of
    // the page.
    auto cards = std::make_unique<mirn::ui::widget::LazyColumn>(input.apps.size(), build, find,
                                                                input.card_heights);
    cards->with_spacing(kPageCardSpacing);
    return cards;
}

}  // namespace

// An application's own choice wins, and a null rule or an empty choice falls back to the global
// flag. Example: rule->banners empty with show_banners true gives true. Any field other than the
// first three is treated as badges.
bool effective_aspect(const NotificationPrefs& prefs, const AppNotificationRule* rule,
                      std::string_view field) {
    if (field == "banners") return rule && rule->banners ? *rule->banners : prefs.show_banners;
    if (field == "previews") return rule && rule->previews ? *rule->previews : prefs.show_previews;
    if (field == "sounds") return rule && rule->sounds ? *rule->sounds : prefs.play_sounds;
    return rule && rule->badges ? *rule->badges : prefs.show_badges;
}

std::string_view delivery_label(const NotificationPrefs& prefs) {
    if (prefs.do_not_disturb) return kSilenced;
    return prefs.show_banners ? kActive : kBannersOff;
}

mirn::toolkit::WidgetBox notifications_page(const NotificationsPageInput& input,
                                            mirn::collab::Document& document) {
    const ControlDocument doc(document);
    const NotificationPrefs& prefs = input.prefs;

    WidgetList dnd_rows;
    // The badge reads in_force, so a Do Not Disturb change still waiting to be saved is not shown
    // as the delivery state.
    dnd_rows.push_back(labeled_row(
        "Delivery", colored_badge(delivery_label(input.in_force), delivery_color(input.in_force))));
    dnd_rows.push_back(described_control_row(
        "Do Not Disturb", "Silence all banners and sounds until you turn it off",
        global_toggle(doc, "notifications.dnd", kDndKey)));

    WidgetList focus_rows;
    focus_rows.push_back(described_control_row(
        "Scheduled quiet hours", "Hold banners and sounds automatically",
        global_toggle(doc, "notifications.focus.enabled", kFocusEnabledKey)));
    focus_rows.push_back(labeled_control_row(
        "From", dropdown(focus_time_labels(), doc.key(edit_of(kFocusStartKey)),
                         focus_time_label(prefs.focus.start_minute), kFocusStartKey)));
    focus_rows.push_back(labeled_control_row(
        "Days", dropdown(focus_days_labels(), doc.key(edit_of(kFocusDaysKey)),
                         focus_days_label(prefs.focus.weekdays), kFocusDaysKey)));
    focus_rows.push_back(labeled_control_row(
        "Until", dropdown(focus_time_labels(), doc.key(edit_of(kFocusEndKey)),
                          focus_time_label(prefs.focus.end_minute), kFocusEndKey)));
    focus_rows.push_back(hint_text(kFocusHint));

    WidgetList banner_rows;
    banner_rows.push_back(described_control_row("Show banners",
                                                "Pop up a banner when a notification arrives",
                                                global_toggle(doc, "notifications.banners",
                                                              kBannersKey)));
    banner_rows.push_back(described_control_row(
        "Show message previews", "Reveal the message body in the banner, not just the app",
        global_toggle(doc, "notifications.previews", kPreviewsKey)));

    WidgetList shell_rows;
    shell_rows.push_back(described_control_row(
        "Show on lock screen", "Show only a redacted count while the session is locked",
        global_toggle(doc, "notifications.lock_screen", kLockScreenKey)));
    shell_rows.push_back(value_row("Notification sounds", sound_text(input.sound_backend)));
    shell_rows.push_back(described_control_row(
        "Play sounds", "Use the current desktop sound theme and audio route",
        global_toggle(doc, "notifications.sounds", kSoundsKey)));
    shell_rows.push_back(described_control_row(
        "Show notification badges",
        "Show verified application counts in shell surfaces that support badges",
        global_toggle(doc, "notifications.badges", kBadgesKey)));

    WidgetList cards;
    cards.push_back(card("Do Not Disturb", card_column(std::move(dnd_rows))));
    cards.push_back(card("Focus schedule", card_column(std::move(focus_rows))));
    cards.push_back(card("Banners", card_column(std::move(banner_rows))));
    cards.push_back(card("Lock screen & shell integration", card_column(std::move(shell_rows))));
    // The hint switches to the no-applications text when nothing is listed.
    cards.push_back(card("Applications", hint_text(input.apps.empty() ? kNoAppsHint : kAppsHint)));
    cards.push_back(card("How this applies", hint_text(kAppliesHint)));
    // Application cards come after the general cards and only when at least one application is
    // listed.
    if (!input.apps.empty()) cards.push_back(app_cards(input, document));

    WidgetList contact_rows;
    contact_rows.push_back(value_row("Source", "Favourites in Contacts"));
    contact_rows.push_back(hint_text(kContactsHint));
    cards.push_back(card("Priority contacts", card_column(std::move(contact_rows))));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::notifications
