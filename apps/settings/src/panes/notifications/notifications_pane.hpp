#pragma once

// The Notifications section's pane: Do Not Disturb, the focus schedule, the global delivery
// choices and one rule per application. A global control is bound to its setting's key followed
// by ".edit" and dispatches the setting when moved; a per-application control is bound to its key
// itself. Every change is saved into the "notifications" preferences at the sync that sees it.
// UI thread only.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_candidates/app_candidates.hpp"
#include "media/notification_sound.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_saves.hpp"
#include "preferences/personal_prefs.hpp"
#include "preferences/preferences.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::notifications {

class NotificationsPane final : public Pane {
  public:
    // Reads the preferences and lists the applications once; the first sync seeds the page.
    NotificationsPane();

    const NotificationPrefs& prefs() const { return prefs_; }
    const std::vector<AppListing>& apps() const { return apps_; }

    std::string_view type_name() const override {
        return "settings::panes::notifications::NotificationsPane";
    }
    std::string_view widget_name() const override { return "NotificationsPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // One listed application's control keys and what the pane last made of them.
    struct AppControls {
        std::array<std::string, 4> aspect_keys;  // in the order of kAspectFields
        std::string priority_key;
        std::string contacts_key;
        std::string mute_key;
        std::array<std::optional<bool>, 4> seen;  // the aspects' values last seen
        std::string mute_label;
    };

    // Answers, for each listed application, whether a value from outside waits under one of
    // its keys (the seed leaves it for the sync to apply).
    std::vector<bool> seed();
    // True when the application's rule changed.
    bool sync_app(std::size_t index, std::int64_t now);
    // Moves each application's toggle that follows the global choice (it has none of its own) to
    // the value in effect now, without making it the application's own choice.
    void follow_global_choices();
    // The setting's new value when it changed from outside or the person moved its control.
    // Puts the pane's label back under a text setting that holds no label of its list.
    void restore_text(std::string_view key, std::string_view current);
    // Takes the section as stored when it differs from what the page shows, and seeds it anew.
    void follow_stored(NotificationPrefs stored);
    // follow_stored with the controls seeded now: what it follows may arrive at the end of a
    // sync, and an idle window has no next one to seed them.
    void follow_stored_and_seed(NotificationPrefs stored);
    bool holds_unsaved_change() const override { return saves_.pending(); }
    // A save that failed leaves the section as stored shown, with a notice that the change was
    // not saved.
    void saved(const std::expected<Preferences, std::string>& result);
    // A Cancel withdrew a save: the page shows what is stored again.
    void control_save_withdrawn() override;
    void save();

    NotificationPrefs prefs_;
    // The section as the pane last saved or read it: a save writes what changed since.
    NotificationPrefs saved_prefs_;
    // The section as stored, as far as the page knows: what holds while a change waits.
    NotificationPrefs in_force_;
    PreferenceSaves<std::expected<Preferences, std::string>> saves_;
    std::vector<AppListing> apps_;
    std::vector<AppControls> app_controls_;  // one per listed application, in the same order
    // The applications' controls the person changed in this sync, for the save that follows.
    std::vector<std::string> app_edits_;
    mirn::media::notification_sound::SoundBackend sound_backend_;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> card_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    bool needs_seed_ = true;
};

// The pane as the application shows it; it takes no cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::notifications
