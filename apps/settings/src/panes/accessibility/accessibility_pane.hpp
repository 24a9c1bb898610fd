#pragma once

// The Accessibility section's pane: the "accessibility" preferences and the three vision
// comforts it shares with Appearance (text size, high contrast, reduced motion). Its controls are
// bound to the setting keys themselves and to the section's actions, which store a press and
// answer it; the pane writes its values there at its first sync, shows what changes there
// afterwards and, once the presses have answered, what is stored. UI thread only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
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
    // A press of one of the page's controls answered: the page shows what it stored.
    void press_answered(std::string_view resource, std::string_view action,
                        const std::optional<std::string>& refusal) override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void seed();
    // Reads the keys back into what the page shows; true when a value changed. A value a
    // setting action saved holds at once; a press not yet saved shows while its action runs.
    bool read_back();
    bool read_flag(std::string_view key, bool& stored);
    // The text under a choice key when it differs from the label the pane last wrote or read
    // there: only such a text is the person's or automation's choice.
    std::optional<std::string> read_choice(std::string_view key);
    // Notes a change of `key` read back that no setting action has saved (`saved` false): a
    // press whose answer is awaited.
    void note_press(std::string_view key, bool saved);
    // The answers of the controls' presses told since the last sync, in order.
    void take_answers();
    // Takes the sections as stored when they differ from what the page shows, and seeds anew.
    void follow_stored(Preferences stored);
    // follow_stored once no press of the page's waits, after the presses answered; what
    // another program stored meanwhile is followed through the file.
    void follow_stored_once_answered();
    // Seeds the controls now: an answer may arrive at the end of a sync, and an idle window has
    // no next one to seed them.
    void seed_now();
    bool holds_unsaved_change() const override { return !pressed_.empty(); }

    AppearancePrefs appearance_;
    AccessibilityPrefs accessibility_;
    std::map<std::string, std::string, std::less<>> choice_seen_;
    // The keys whose press the page shows while its action has not answered yet.
    std::set<std::string, std::less<>> pressed_;
    // The section's actions answered since the last sync, each with its refusal, if any.
    std::vector<std::pair<std::string, std::optional<std::string>>> answers_;
    bool needs_seed_ = true;
    // A press answered since the page last looked at what is stored.
    bool answered_ = false;
    // The keys whose press the page says waits for another program.
    std::set<std::string, std::less<>> shown_waiting_;
};

// The pane as the application shows it; it takes no cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::accessibility
