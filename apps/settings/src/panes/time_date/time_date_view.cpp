/*
 * Builds the Time & Date page from a read TimeDateState and the clock texts as four cards: clock
 * controls, display note, zone map and time source. Each control is bound through the catalogue's
 * switch or choice binding. A control whose binding is missing is still shown, but it sends
 * nothing and a warning is logged. The zone selector and the map take picks only when the service
 * answered and the zone was reported. The two live value texts are handed back through ClockValues
 * so that the pane can change them in place without rebuilding the page.
 */
#include "panes/time_date/time_date_view.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

#include "log/log.hpp"
#include "panes/time_date/time_date_catalogue.hpp"
#include "panes/time_date/time_zone_map.hpp"
#include "toolkit/local_state.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/text.hpp"

namespace settings::panes::time_date {
namespace {

using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;
using mirn::ui::widget::Text;

constexpr std::string_view kBindingMissing = "Time & Date action must be published";
constexpr std::string_view kZoneNotReported = "Not reported";

// Logs under the action's field only; the caller still adds the control, which then sends nothing.
void warn_unbound(std::string_view action) {
    mirn::log::warn(kBindingMissing, {{mirn::log::field::kAction, action}});
}

// `known` is false while the value is nobody's answer: the switch then claims neither state and
// is not offered.
WidgetBox switch_row(std::string_view label, std::string_view id, std::string_view action,
                     bool value, bool known = true) {
    // The toggle starts from the read value, so the page shows what was read until the executor
    // rebuilds it.
    auto toggle =
        Toggle::from_state(std::string(label), mirn::toolkit::LocalState<bool>::create(value));
    toggle->with_id(std::string(id));
    // Checked before the binding so that an unread switch never gets an action, even when one is
    // published.
    if (!known) {
        toggle->with_state_unread();
    } else if (auto binding = time_date_switch_binding(action)) {
        toggle->on_action(std::move(*binding));
    } else {
        warn_unbound(action);
    }
    return labeled_row(label, std::move(toggle));
}

// Only the time service changes the zone: without it a pick could only fail, so the selector
// and the map show the machine's own zone and take no pick. Nor are they offered while the zone
// shown is the fallback nobody reported.
bool zone_changeable(const TimeDateState& state) {
    // A service failure blocks picks even when the machine's files named the zone.
    return !state.service_failure && state.zone_known;
}

// The zone the page may name: none while the zone shown would be the fallback nobody reported.
std::string named_zone(const TimeDateState& state) {
    // An empty name leaves the dropdown with nothing selected, so its placeholder shows "Not
    // reported" instead.
    return state.zone_known ? state.zone : std::string();
}

WidgetBox zone_row(const TimeDateState& state) {
    auto dropdown = Dropdown::from_state(
        state.zones, mirn::toolkit::LocalState<std::string>::create(named_zone(state)));
    dropdown->with_id("time.timezone")
        .with_placeholder(state.zone_known ? state.zone : std::string(kZoneNotReported));
    // A disabled dropdown gets no binding at all, so nothing can be emitted from it.
    if (!zone_changeable(state)) {
        dropdown->set_enabled(false);
    } else if (auto binding = time_date_choice_binding(kTimezoneAction)) {
        dropdown->on_action(std::move(*binding));
    } else {
        warn_unbound(kTimezoneAction);
    }
    return labeled_control_row("Time zone", std::move(dropdown));
}

// A value row whose value text the caller keeps a handle on.
WidgetBox live_value_row(std::string_view label, std::string_view value, Text*& handle) {
    auto text = std::make_unique<Text>(std::string(value));
    text->with_size(kValueTextSize).with_tone(Text::Tone::muted);
    // The pointer is taken before the Text moves into the row and points at the Text that row now
    // holds; each build overwrites the caller's handle.
    handle = text.get();
    return labeled_row(label, std::move(text));
}

// The time service could not be read: said before the rows, which then show the machine's own
// files.
WidgetBox failure_text(std::string_view text) {
    auto shown = std::make_unique<Text>(std::string(text));
    shown->with_size(kValueTextSize).wrapping();
    return shown;
}

WidgetBox zone_map(const TimeDateState& state) {
    if (!zone_changeable(state)) {
        // Built with named_zone, so an unreported fallback is never marked as current, and with no
        // emitter.
        auto map = std::make_unique<TimeZoneMap>(state.table, named_zone(state), std::nullopt);
        map->set_enabled(false);
        return map;
    }
    // Left empty when the binding is missing: the map still takes picks and shows them, but
    // nothing is sent.
    std::optional<mirn::toolkit::ActionEmitter<std::string>> emitter;
    if (auto binding = time_date_choice_binding(kTimezoneAction)) {
        emitter.emplace(std::move(*binding));
    } else {
        warn_unbound(kTimezoneAction);
    }
    // state.zone is a reported zone here, because zone_changeable requires zone_known.
    return std::make_unique<TimeZoneMap>(state.table, state.zone, std::move(emitter));
}

}  // namespace

// For example, 0 records gives the no-coordinates text and 412 gives "Showing 412 installed
// zones…".
std::string map_hint(std::size_t records) {
    if (records == 0) {
        return "This tzdata installation does not publish map coordinates. The searchable "
               "selector remains complete; Mirn does not guess your location.";
    }
    return fmt::format(
        "Showing {} installed zones with coordinates published by tzdata. This chooses a zone; "
        "it does not detect your location. Aliases remain in the selector.",
        records);
}

WidgetBox time_date_view(const TimeDateState& state, const ClockTexts& clock, ClockValues& values) {
    WidgetList clock_rows;
    // Put first so the failure is read before the rows, which then show what the machine's files
    // tell.
    if (state.service_failure) clock_rows.push_back(failure_text(*state.service_failure));
    clock_rows.push_back(switch_row("Set time automatically", "time.auto", kAutomaticTimeAction,
                                    state.automatic, state.automatic_known));
    clock_rows.push_back(switch_row("24-hour clock", "time.h24", kHourCycleAction, state.h24));
    clock_rows.push_back(zone_row(state));
    clock_rows.push_back(live_value_row("Current time", clock.time, values.time));
    clock_rows.push_back(live_value_row("Current date", clock.date, values.date));

    WidgetList display_rows;
    display_rows.push_back(value_row("Clock format", state.h24 ? "24-hour" : "12-hour"));
    display_rows.push_back(
        hint_text("Date and number formats are set system-wide in Region & "
                  "Formats; this pane shows the clock surface."));

    WidgetList map_rows;
    map_rows.push_back(zone_map(state));
    // The count is taken from the map's table, not the selector's list.
    map_rows.push_back(hint_text(map_hint(state.table.size())));

    WidgetList source_rows;
    // With no synchronized flag this says "Not reported by the time service". When the flag is
    // false, it says "Waiting for synchronization" if automatic time is on and "Automatic time is
    // disabled" if it is off.
    source_rows.push_back(
        value_row("Synchronization", synchronization_text(state.status, state.automatic)));
    source_rows.push_back(value_row(
        "Source", state.status.ntp_server.value_or("Not reported by the active NTP provider")));
    source_rows.push_back(
        hint_text("Time zones come from the installed IANA tzdata database. "
                  "Both pickers submit only identifiers from timedated's "
                  "accepted list."));

    WidgetList cards;
    cards.push_back(card("Clock", card_column(std::move(clock_rows))));
    cards.push_back(card("Display", card_column(std::move(display_rows))));
    cards.push_back(card("Time-zone map", card_column(std::move(map_rows))));
    cards.push_back(card("Automatic time source", card_column(std::move(source_rows))));
    return page_column(std::move(cards));
}

// Shown while the pane has no state yet.
WidgetBox time_date_reading_view() { return hint_text("Reading time settings…"); }

}  // namespace settings::panes::time_date
