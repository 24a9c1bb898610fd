#pragma once

// Region & Formats: the shared locale's six formats with a preview. The pane saves the locale
// itself and tells the action host about each value through "settings.action". UI thread only.

#include <expected>
#include <optional>
#include <string>

#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "preferences/personal_prefs.hpp"

namespace settings::panes::region_formats {

class RegionFormatsPane final : public PreferencePane {
  public:
    // `width` is the width the page may use when the content area is laid out.
    RegionFormatsPane(std::optional<float> width, Locale locale);

    const Locale& locale() const { return locale_; }
    bool narrow() const { return narrow_; }

    std::string_view type_name() const override {
        return "settings::panes::region::RegionPane";
    }
    std::string_view widget_name() const override { return "RegionPane"; }
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    // At once while a change of width waits for the page to be built again.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // Tells the action host about a setting's text, as "settings.action".
    void record_setting(std::string_view key, std::string_view text);
    // Takes the locale as stored when it differs from what the page shows.
    void follow_stored(Locale stored);
    bool holds_unsaved_change() const override { return saves_.pending(); }
    void control_save_withdrawn() override { answered_ = true; }

    Locale locale_;
    PreferenceSaves<std::expected<Locale, std::string>> saves_;
    // A save answered since the page last showed what is stored.
    bool answered_ = false;
    bool seed_pending_ = true;
    bool narrow_ = false;
    bool reflow_pending_ = false;
};

// The pane over the stored locale (the default one when it cannot be read), laid out for the
// width its row hands it.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::region_formats
