#include "panes/time_date/time_date_pane.hpp"

#include <memory>
#include <utility>

#include "os_actions/service_names.hpp"
#include "panes/time_date/time_date_catalogue.hpp"
#include "preferences/preferences.hpp"
#include "ui/widget/text.hpp"

namespace settings::panes::time_date {

namespace {

constexpr std::string_view kWaitingForTimedated = "Not done yet: waiting for timedated";

}  // namespace

TimeDatePane::TimeDatePane(ZoneFiles files)
    : PreferencePane(Section::TimeDate),
      files_(std::move(files)),
      schedule_(mirn::os_actions::service_names::time_and_date()) {
    // The clock format is the person's, in the preferences; the rest is the time service's.
    follow_files(
        preferences_file(), [] { return load_locale().time_format == TimeFormat::H24; },
        [this](bool h24) { show_clock_format(h24); });
}

void TimeDatePane::show_clock_format(bool h24) {
    followed_h24_ = h24;
    if (!state_ || state_->h24 == h24) return;
    state_->h24 = h24;
    state_changed();
    // The clock is read again in the new format at once, not at the next minute.
    next_minute_ = std::chrono::system_clock::now();
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) { return std::make_unique<TimeDatePane>(); }

void TimeDatePane::start_reading() {
    const bool started =
        reading_.spawn([files = files_](JobTicket<Reading> ticket, std::stop_token) {
            TimeDateState state = read_time_date_state(files);
            ClockTexts clock = read_clock_texts(state.h24);
            std::move(ticket).publish(Reading{std::move(state), std::move(clock)});
        });
    if (!started) return;
    reading_started_ = true;
    schedule_.started();
}

void TimeDatePane::sync_state(mirn::toolkit::SyncContext& context) {
    if (!reading_started_) start_reading();
    if (auto read = reading_.poll()) {
        state_ = std::move(read->state);
        clock_ = std::move(read->clock);
        // timedated answered: a zone refused because it was away is no longer true.
        if (!state_->service_failure) service_answered();
        schedule_next_minute();
        if (followed_h24_ && state_->h24 != *followed_h24_) {
            state_->h24 = *followed_h24_;
            next_minute_ = std::chrono::system_clock::now();
        }
        state_changed();
    }
    // Announced by the time service: the zone, automatic time or the clock changed from
    // outside, or the service stopped or started.
    if (schedule_.due(context.now(), reading_.is_active())) start_reading();
    wake_at(schedule_.wake_at());
    if (state_ && next_minute_ && std::chrono::system_clock::now() >= *next_minute_ &&
        !clock_job_.is_active()) {
        next_minute_.reset();
        clock_job_.spawn([h24 = state_->h24](JobTicket<ClockTexts> ticket, std::stop_token) {
            std::move(ticket).publish(read_clock_texts(h24));
        });
    }
    if (auto clock = clock_job_.poll()) {
        show_clock(std::move(*clock));
        schedule_next_minute();
    }
    set_waiting(reading_.is_active() || clock_job_.is_active());
}

void TimeDatePane::schedule_next_minute() {
    const auto now = std::chrono::system_clock::now();
    next_minute_ = std::chrono::floor<std::chrono::minutes>(now) + std::chrono::minutes(1);
}

void TimeDatePane::show_clock(ClockTexts clock) {
    clock_ = std::move(clock);
    if (clock_values_.time == nullptr || clock_values_.date == nullptr) {
        state_changed();
        return;
    }
    // Only the two texts change: the rest of the page, an open list or the map's highlight
    // included, stays as the person left it.
    clock_values_.time->set_text(clock_.time);
    clock_values_.date->set_text(clock_.date);
}

mirn::toolkit::WidgetBox TimeDatePane::view() const {
    clock_values_ = {};
    if (!state_) return time_date_reading_view();
    return time_date_view(*state_, clock_, clock_values_);
}

std::optional<mirn::toolkit::Deadline> TimeDatePane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> deadline = Pane::next_wake_deadline();
    if (!next_minute_) return deadline;
    const auto wait = *next_minute_ - std::chrono::system_clock::now();
    const mirn::toolkit::Deadline minute = mirn::toolkit::Deadline::from(
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::max(wait, std::chrono::system_clock::duration::zero())));
    if (!deadline || minute < *deadline) return minute;
    return deadline;
}

std::optional<std::string> TimeDatePane::waiting_words(std::string_view,
                                                      std::string_view action) const {
    if (action != kAutomaticTimeAction && action != kTimezoneAction) return std::nullopt;
    return std::string(kWaitingForTimedated);
}

}  // namespace settings::panes::time_date
