#pragma once

// The Power page, built from what the pane holds; nothing but this state decides what it shows.
// UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "collab/document.hpp"
#include "panes/power/power_sources.hpp"
#include "preferences/device_prefs.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::power {

struct PowerPageState {
    const PowerReading& reading;
    const PowerPrefs& prefs;
    const std::optional<std::string>& profile_notice;
    // Why the last profile change was refused, naming the control.
    const std::optional<std::string>& profile_refusal;
    const std::optional<std::string>& charge_notice;
    // Where the controls keep their values.
    mirn::collab::Document& document;
    // Kept by the pane: a page built anew places the lists' rows where the last one had them.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> hold_heights;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> device_heights;
};

mirn::toolkit::WidgetBox power_page(const PowerPageState& state);

// What the page shows while the device is being read.
mirn::toolkit::WidgetBox power_page_waiting();

}  // namespace settings::panes::power
