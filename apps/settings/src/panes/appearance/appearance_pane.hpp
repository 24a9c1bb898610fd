#pragma once

// The Appearance section's pane: the theme, UI scale, text size, high contrast and reduced
// motion of the "appearance" preferences, and the preview the page is drawn with. Its controls
// are bound to each setting's key followed by ".edit"; the key itself holds the setting, which
// the pane dispatches when the person moves a control and adopts when a setting action from
// outside changed it. UI thread only.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "preferences/personal_prefs.hpp"
#include "preferences/preferences.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::appearance {

class AppearancePane final : public PreferencePane {
  public:
    // Reads the preferences; the first sync announces their values.
    AppearancePane();

    const AppearancePrefs& prefs() const { return prefs_; }

    std::string_view type_name() const override {
        return "settings::panes::appearance::AppearancePane";
    }
    std::string_view widget_name() const override { return "AppearancePane"; }
    std::shared_ptr<const mirn::toolkit::Theme> theme_override() const override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // Dispatches the five settings, except those a setting action left for the pane.
    void announce();
    // The control sync of one key: the setting's new value, when it changed from outside or the
    // person moved its control; none when it stays.
    // The control sync of a scale shown by the label of its nearest choice; true when the
    // stored scale changed. A text that is no label is put back.
    bool sync_scale(std::string_view key, std::span<const ScaleChoice> choices, double& stored);
    // Puts the pane's own value back under the key and its control.
    void restore_text(std::string_view key, const std::string& current);
    // Saves the members that differ from `before` as the change of their controls, then shows
    // the section as stored once every save of the page's has answered, at once or, while
    // another program holds the preferences, at a later sync. A save that failed withdraws the
    // page's saves still waiting behind it and leaves what is stored shown; the pane base says
    // which control was not saved.
    void save(const AppearancePrefs& before);
    void saved(const std::expected<Preferences, std::string>& saved);
    void control_save_withdrawn() override { answered_ = true; }
    // Shows what is stored once nothing of the page's own waits, after its saves answered;
    // what another program stored meanwhile is followed through the file.
    void follow_stored();
    bool holds_unsaved_change() const override { return saves_.pending(); }
    void adopt(Preferences stored);

    AppearancePrefs prefs_;
    // What is stored, which the window is drawn with: the controls' `prefs_` differ from it
    // while a change waits for its save.
    AppearancePrefs in_force_;
    PreferenceSaves<std::expected<Preferences, std::string>> saves_;
    bool needs_seed_ = true;
    // A save of the page's answered since the page last looked at what is stored.
    bool answered_ = false;
};

// The pane as the application shows it; it takes no cell.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::appearance
