/*
 * Fills the Notifications resource with its global toggles and focus-schedule choices, then with
 * one child resource per scanned application. Each control shows the value stored in the
 * collaborative document under its key, falling back to the saved preferences or to a fixed label.
 * Per-application controls are keyed through notification_app_control_id, so
 * notification_app_of_control_id can map a changed control back to its application.
 */
#include "panes/notifications/notifications_catalogue.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "app_candidates/app_candidates.hpp"
#include "panes/notifications/notification_labels.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::notifications {
namespace {

namespace ma = mirn::actions;
using actions::current_setting_bool;
using actions::current_setting_text;

// Caps how many application children one resource gets.
constexpr std::size_t kMaxAppItems = 256;
constexpr std::string_view kChoiceDescription = "Choose a focus schedule value";

// Builds one application's resource: four aspect toggles, two priority toggles and a mute choice,
// all keyed by that application's id.
ma::Resource app_item(const AppListing& app, const NotificationPrefs& prefs,
                      const mirn::collab::Document& doc) {
    const auto key = [&](std::string_view field) {
        return notification_app_control_id(app.id, field);
    };
    // The fallbacks are the global preferences, so an application follows the global choice until
    // its own key is written.
    const std::pair<std::string_view, bool> aspects[] = {
        {"banners", prefs.show_banners},
        {"previews", prefs.show_previews},
        {"sounds", prefs.play_sounds},
        {"badges", prefs.show_badges},
    };
    // Paired with aspects by index, so the two arrays must stay in the same order.
    const std::string_view aspect_names[] = {"notification banners", "message previews",
                                             "notification sounds", "notification badges"};
    ma::Resource item(std::string(kAppItemPrefix) + app.id, std::string(kAppItemKind), app.name);
    for (std::size_t i = 0; i < std::size(aspects); ++i) {
        const auto& [field, fallback] = aspects[i];
        const std::string k = key(field);
        // with_action consumes the resource, so each step moves the item in and takes the result
        // back.
        item = std::move(item).with_action(actions::setting_toggle_spec(
            std::string(field), k, current_setting_bool(doc, k, fallback), aspect_names[i]));
    }
    const std::string priority = key(kPriorityField);
    item = std::move(item).with_action(actions::setting_toggle_spec(
        "priority", priority, current_setting_bool(doc, priority, false), "priority during focus"));
    const std::string contacts = key(kPriorityContactsField);
    item = std::move(item).with_action(actions::setting_toggle_spec(
        "priority-contacts", contacts, current_setting_bool(doc, contacts, false),
        "priority contacts during focus"));
    const std::string mute = key(kMuteField);
    // The description lists the labels of kMuteChoices and must be kept in step with that table;
    // the current value falls back to "Not muted".
    return std::move(item).with_action(actions::setting_choice_spec(
        "mute", "Mute notifications temporarily", mute,
        "Not muted, For 1 hour, For 8 hours, For 24 hours", mute_labels(),
        current_setting_text(doc, mute, kNotMuted)));
}

}  // namespace

void notifications_catalogue(ma::Resource& resource, const actions::CatalogueInputs& inputs) {
    const NotificationPrefs& prefs = inputs.prefs.notifications;
    const mirn::collab::Document& doc = inputs.document;
    // Each global toggle shows the document's value at its key, falling back to the saved
    // preference.
    const auto toggle = [&](std::string id, std::string_view key, bool fallback,
                            std::string_view name) {
        return actions::setting_toggle_spec(std::move(id), std::string(key),
                                            current_setting_bool(doc, key, fallback), name);
    };
    const auto choice = [&](std::string id, std::string label, std::string_view key,
                            std::vector<std::string> choices, std::string_view fallback) {
        // The current value is label text, for example "22:00", not a stored minute or mask.
        return actions::setting_choice_spec(std::move(id), std::move(label), std::string(key),
                                            std::string(kChoiceDescription), std::move(choices),
                                            current_setting_text(doc, key, fallback));
    };
    // The resource is moved from here and is only written back at the end, so it must not be read
    // in between.
    ma::Resource built =
        std::move(resource)
            .with_action(toggle("dnd", kDndKey, prefs.do_not_disturb, "Do Not Disturb"))
            .with_action(toggle("banners", kBannersKey, prefs.show_banners, "notification banners"))
            .with_action(toggle("previews", kPreviewsKey, prefs.show_previews, "message previews"))
            .with_action(toggle("sounds", kSoundsKey, prefs.play_sounds, "notification sounds"))
            .with_action(toggle("lock_screen", kLockScreenKey, prefs.show_on_lock_screen,
                                "lock-screen notifications"))
            .with_action(toggle("badges", kBadgesKey, prefs.show_badges, "notification badges"))
            .with_action(toggle("focus-enabled", kFocusEnabledKey, prefs.focus.enabled,
                                "scheduled quiet hours"))
            .with_action(choice("focus-start", "Set focus start time", kFocusStartKey,
                                focus_time_labels(), "22:00"))
            .with_action(choice("focus-end", "Set focus end time", kFocusEndKey,
                                focus_time_labels(), "07:00"))
            .with_action(choice("focus-days", "Set focus days", kFocusDaysKey,
                                focus_days_labels(), "Every day"));
    // The scan is handed the per-application preferences, so it works from those as well as the
    // installed applications.
    const std::vector<AppListing> apps = scan_app_candidates(prefs.per_app);
    // Only the first kMaxAppItems listings in scan order become children; a shorter list is taken
    // whole.
    for (const AppListing& app : std::span(apps).first(std::min(apps.size(), kMaxAppItems))) {
        built = std::move(built).with_child(app_item(app, prefs, doc));
    }
    resource = std::move(built);
}

}  // namespace settings::panes::notifications
