#pragma once

// The Time & Date page: the clock controls, the display note, the time-zone map and the time
// source, built from nothing but the pane's state.

#include "panes/time_date/time_date_state.hpp"
#include "view_builders/view_builders.hpp"

namespace mirn::ui::widget {
class Text;
}

namespace settings::panes::time_date {

// The two texts of the page that follow the clock; they are updated in place each minute.
struct ClockValues {
    mirn::ui::widget::Text* time = nullptr;
    mirn::ui::widget::Text* date = nullptr;
};

// The hint under the map for a table of `records` zones.
std::string map_hint(std::size_t records);

WidgetBox time_date_view(const TimeDateState& state, const ClockTexts& clock, ClockValues& values);

// The page while the device is being read.
WidgetBox time_date_reading_view();

}  // namespace settings::panes::time_date
