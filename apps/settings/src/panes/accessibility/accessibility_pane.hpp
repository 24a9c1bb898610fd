#pragma once

// The Accessibility section's pane: the "accessibility" preferences and the three vision
// comforts it shares with Appearance (text size, high contrast, reduced motion). Its controls are
// bound to the setting keys themselves and to the section's actions; the pane writes its values
// there at its first sync and adopts what changes there afterwards. UI thread only.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "panes/kit/stored_changes.hpp"
#include "preferences/personal_prefs.hpp"
#include "preferences/preferences.hpp"

namespace settings::panes::accessibility {

class AccessibilityPane final : public PreferencePane {
  public:
    // Reads the preferences; the first sync seeds the control document.
    AccessibilityPane();

    const AppearancePrefs& appearance() const { return appearance_; }
    const AccessibilityPrefs& prefs() const { return accessibility_; }

    std::string_view type_name() const override {
        return "settings::panes::accessibility::AccessibilityPane";
    }
    std::string_view widget_name() const override { return "AccessibilityPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void seed();
    // Reads the keys back; true when a stored value changed.
    bool read_back();
    bool read_flag(std::string_view key, bool& stored);
    // The text under a choice key when it differs from the label the pane last wrote or read
    // there: only such a text is the person's or automation's choice.
    std::optional<std::string> read_choice(std::string_view key);
    // Saves the members that differ from the sections as they were before the change.
    void save(const AppearancePrefs& appearance_before,
              const AccessibilityPrefs& accessibility_before);
    // Takes the sections as stored when they differ from what the page shows, and seeds anew.
    void follow_stored();
    // follow_stored once nothing of the page's own waits: after its saves answered, and after
    // another program changed the file.
    void follow_stored_once_answered();

    AppearancePrefs appearance_;
    AccessibilityPrefs accessibility_;
    PreferenceSaves<std::expected<Preferences, std::string>> saves_;
    StoredChanges stored_;
    std::map<std::string, std::string, std::less<>> choice_seen_;
    // Why the last save failed, until one succeeds.
    std::optional<std::string> save_error_;
    bool needs_seed_ = true;
    // A save of the page's answered since the page last looked at what is stored.
    bool answered_ = false;
    // Whether the page says that a change waits for another program.
    bool shown_waiting_ = false;
};

// The pane as the application shows it; it takes no cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::accessibility
