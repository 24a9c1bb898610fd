#include "panes/region_formats/region_pane.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "panes/region_formats/region_formats.hpp"
#include "panes/region_formats/region_sync.hpp"
#include "panes/region_formats/region_view.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/locale_change.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::region_formats {
namespace {

bool is_narrow(double width) { return width > 0.0 && width < kRegionNarrowWidth; }

}  // namespace

RegionFormatsPane::RegionFormatsPane(std::optional<float> width, Locale locale)
    : PreferencePane(Section::RegionFormats),
      locale_(locale),
      narrow_(width && is_narrow(*width)) {
    // What another program stores is shown once nothing of the page's own waits any more.
    follow_files(preferences_file(), [] { return load_locale(); },
                 [this](Locale stored) { follow_stored(std::move(stored)); });
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    return std::make_unique<RegionFormatsPane>(inputs.region_width, load_locale());
}

void RegionFormatsPane::sync_state(mirn::toolkit::SyncContext&) {
    saves_.deliver();
    reflow_pending_ = false;
    mirn::collab::Document& document = this->document();
    // Once nothing of the page's own waits any more, it shows the value in force after an
    // answer. The stored labels go under both keys, so that no older label reads as a choice.
    if (!saves_.pending() && std::exchange(answered_, false)) follow_stored(load_locale());
    if (seed_pending_) {
        seed_pending_ = false;
        for (const RegionFieldInfo& info : kRegionFields) {
            const std::string label(region_label(locale_, info.field));
            // The lists show what is stored: a pick an earlier visit left in the document is no
            // choice of this one, and another program may have stored something else since.
            (void)document.put(mirn::collab::ObjId::root(), info.edit_key,
                               mirn::collab::ScalarValue(label));
            // A value a setting action left for the pane is taken below, not overwritten.
            if (is_setting_unapplied(document, info.setting_key)) continue;
            record_setting(info.setting_key, label);
        }
    }
    const Locale before = locale_;
    const bool changed = take_region_changes(
        document, locale_,
        [this](std::string_view key, std::string_view text) { record_setting(key, text); });
    if (changed) {
        // While another program holds the preferences the save waits for them off this thread.
        // Only the formats the page changed are written, so that another program's change of
        // another format is kept.
        std::vector<std::string> controls;
        for (const RegionFieldInfo& info : kRegionFields) {
            if (region_label(before, info.field) != region_label(locale_, info.field)) {
                controls.emplace_back(info.widget_id);
            }
        }
        saves_.run_answering(
            setting_save_began(std::move(controls)),
            [before, after = locale_] { return save_locale_change(before, after); },
            [this](const std::expected<Locale, std::string>& saved) {
                answered_ = true;
                if (saved) return;
                mirn::log::warn("failed to persist region settings",
                                {{mirn::log::field::kOp, "region_save"},
                                 {mirn::log::field::kError, saved.error()}});
                // "Not saved" holds for the changes made after it too: nothing of them lands
                // later. Nothing of them stays shown once nothing waits; the pane base says
                // which list was not saved.
                saves_.withdraw_waiting();
                state_changed();
            });
        state_changed();
    }
    // A save made at once has answered already.
    if (!saves_.pending() && std::exchange(answered_, false)) follow_stored(load_locale());
    set_waiting(saves_.pending());
}

void RegionFormatsPane::follow_stored(Locale stored) {
    // The stored labels go under both keys, so that no older label reads as a choice.
    mirn::collab::Document& document = this->document();
    if (stored == locale_) return;
    locale_ = std::move(stored);
    for (const RegionFieldInfo& info : kRegionFields) {
        const std::string label(region_label(locale_, info.field));
        if (!is_setting_unapplied(document, info.setting_key)) record_setting(info.setting_key, label);
        (void)document.put(mirn::collab::ObjId::root(), info.edit_key,
                           mirn::collab::ScalarValue(label));
    }
    state_changed();
}

void RegionFormatsPane::record_setting(std::string_view key, std::string_view text) {
    dispatch_setting(actions::setting::SetSetting{std::string(key),
                                                  actions::setting_value::Text{std::string(text)}});
}

mirn::toolkit::WidgetBox RegionFormatsPane::view() const {
    return region_view(locale_, document(), narrow_);
}

void RegionFormatsPane::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                                     mirn::toolkit::Point origin) {
    Pane::apply_layout(layout, origin);
    const bool narrow = is_narrow(get_rect().width());
    if (narrow == narrow_) return;
    narrow_ = narrow;
    reflow_pending_ = true;
    state_changed();
}

std::optional<mirn::toolkit::Deadline> RegionFormatsPane::next_wake_deadline() const {
    if (reflow_pending_) return mirn::toolkit::Deadline::from(std::chrono::steady_clock::now());
    return PreferencePane::next_wake_deadline();
}

}  // namespace settings::panes::region_formats
