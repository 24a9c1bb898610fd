#pragma once

// Time & Date: automatic time, the clock format and the time zone with its map. The pane
// applies nothing itself: each control is bound to an action whose operation the device-local
// executor applies, and the executor then builds the section anew. While it is shown it follows
// the time service: a change the service announces, or the service stopping or starting, is read
// again, so the page never keeps showing what the service no longer says. UI thread only.

#include <chrono>
#include <optional>

#include "panes/kit/job_slot.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/reading_schedule.hpp"
#include "panes/time_date/time_date_state.hpp"
#include "panes/time_date/time_date_view.hpp"

namespace settings::panes::time_date {

class TimeDatePane final : public PreferencePane {
  public:
    explicit TimeDatePane(ZoneFiles files = {});

    // The state once read; none while the first reading is in flight.
    const std::optional<TimeDateState>& state() const { return state_; }
    const ClockTexts& clock() const { return clock_; }

    std::string_view type_name() const override {
        return "settings::panes::time_date::TimeDatePane";
    }
    std::string_view widget_name() const override { return "TimeDatePane"; }
    // The next minute boundary while the page shows the clock, so that it never goes stale.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

  private:
    struct Reading {
        TimeDateState state;
        ClockTexts clock;
    };

    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // Automatic time and the zone are changed by timedated: until it answers, the control says
    // so.
    std::optional<std::string> waiting_words(std::string_view resource,
                                             std::string_view action) const override;
    void start_reading();
    void schedule_next_minute();
    void show_clock(ClockTexts clock);
    // The clock format another program stored: the switch and the clock follow it.
    void show_clock_format(bool h24);

    ZoneFiles files_;
    std::optional<TimeDateState> state_;
    ClockTexts clock_{std::string(kNoClockText), std::string(kNoClockText)};
    JobSlot<Reading> reading_;
    JobSlot<ClockTexts> clock_job_;
    ReadingSchedule schedule_;
    bool reading_started_ = false;
    std::optional<std::chrono::system_clock::time_point> next_minute_;
    mutable ClockValues clock_values_;
    // The clock format last read from the preferences while the page is open: a reading of the
    // time service begun before that brings an older one.
    std::optional<bool> followed_h24_;
};

// The pane over the device's own zone files.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::time_date
