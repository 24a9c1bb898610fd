/*
 * Builds the printers page's display strings from queue and job records: state labels, badge tone,
 * detail, supply and progress lines, the buttons a job offers, and search result words. A job's
 * progress line joins its state label, impression counts and the first state reason that adds to
 * the state. Two CUPS reasons are rewritten or dropped on the way.
 */
#include "panes/printers/printer_texts.hpp"

#include <fmt/format.h>

#include "panes/printers/job_reason_words.hpp"
#include "ui/format/bytes.hpp"

namespace settings::panes::printers {
namespace {

// The reason CUPS gives a held job whether it waits for a time of day or for someone to release
// it; the page tells the two apart.
constexpr std::string_view kHoldUntilSpecified = "job-hold-until-specified";
constexpr std::string_view kHeldUntilReleased = "Held until released";
// CUPS leaves this reason on a job it was asked to stop even after the job ended: "Stopping"
// beside "Canceled" or "Completed" would say the job is still going.
constexpr std::string_view kToStopPoint = "processing-to-stop-point";

bool has_ended(const std::optional<std::uint8_t>& state) {
    namespace printing = mirn::os_actions::printing;
    // Only these three count as ended. A stopped job is not ended, so its stop-point reason still
    // shows.
    return state == printing::job_canceled || state == printing::job_failed ||
           state == printing::job_completed;
}

// The reason a queue or job gives first, when it gives any.
const std::string* first_reason(const std::vector<std::string>& reasons) {
    // Points into `reasons`, so it is valid only while that vector lives unchanged.
    return reasons.empty() ? nullptr : &reasons.front();
}

std::string supply_entry(const mirn::os_actions::printing::PrinterSupply& supply) {
    // An unreported level reads as words rather than a number. A reported one reads like "Black
    // 40%".
    if (!supply.level) return fmt::format("{} — level not reported", supply.name);
    return fmt::format("{} {}%", supply.name, *supply.level);
}

std::string job_progress(const PrintJob& job) {
    if (!job.impressions_completed) return "Page progress not reported";
    // A total of zero is treated like no total and falls to the count-only line. With 3 of 10, the
    // line reads "3 of 10 impressions · …%", with 0 shown if progress_percent gives nothing.
    if (job.impressions_total && *job.impressions_total != 0) {
        return fmt::format("{} of {} impressions · {}%", *job.impressions_completed,
                           *job.impressions_total, job.progress_percent().value_or(0));
    }
    return fmt::format("{} impressions completed", *job.impressions_completed);
}

}  // namespace

std::string_view queue_state_label(std::uint8_t state) {
    switch (state) {
        case mirn::os_actions::printing::queue_ready:
            return "Ready";
        case mirn::os_actions::printing::queue_printing:
            return "Printing";
        case mirn::os_actions::printing::queue_paused:
            return "Paused";
        default:
            // Any state value not listed above, including unknown ones, reads "Offline".
            return "Offline";
    }
}

// Gives only 0 or 2. For example, 3 gives 2 and 4 gives 0.
std::uint8_t queue_state_tone(std::uint8_t state) { return state & 2U; }

std::string queue_detail_line(const PrintQueue& queue) {
    const std::string* reason = first_reason(queue.state_reasons);
    // The accepting words appear only when there is neither a message nor a reason. Otherwise the
    // message wins over the first reason, and accepting_jobs is not shown.
    if (!queue.message && reason == nullptr) {
        if (!queue.accepting_jobs) return "Not accepting new jobs";
        return queue.is_default ? "Default · accepting jobs" : "Accepting jobs";
    }
    return fmt::format("{} · {}", queue.is_default ? "Default" : "Configured",
                       queue.message ? *queue.message : *reason);
}

std::string queue_supplies_line(const PrintQueue& queue) {
    // An absent supply list is explained by whether live details were read. An empty list is a
    // separate case.
    if (!queue.supplies) {
        return queue.live_details ? "Supply levels not reported by this printer"
                                  : "Live IPP details unavailable";
    }
    if (queue.supplies->empty()) return "Supplies: none installed";
    std::string entries;
    for (const auto& supply : *queue.supplies) {
        if (!entries.empty()) entries += " · ";
        entries += supply_entry(supply);
    }
    return fmt::format("Supplies: {}", entries);
}

std::string_view job_state_label(const std::optional<std::uint8_t>& state) {
    if (!state) return "State not reported";
    switch (*state) {
        case mirn::os_actions::printing::job_waiting:
            return "Waiting";
        case mirn::os_actions::printing::job_held:
            return "Held";
        case mirn::os_actions::printing::job_printing:
            return "Printing";
        case mirn::os_actions::printing::job_stopped:
            return "Stopped";
        case mirn::os_actions::printing::job_canceled:
            return "Canceled";
        case mirn::os_actions::printing::job_failed:
            return "Failed";
        case mirn::os_actions::printing::job_completed:
            return "Completed";
        default:
            return "Unknown state";
    }
}

std::vector<JobButton> job_buttons(const std::optional<std::uint8_t>& state) {
    // A job whose state is unreported still offers cancel.
    if (!state) return {JobButton::cancel};
    switch (*state) {
        case mirn::os_actions::printing::job_waiting:
        case mirn::os_actions::printing::job_held:
        case mirn::os_actions::printing::job_printing:
            return {JobButton::cancel};
        case mirn::os_actions::printing::job_stopped:
            return {JobButton::retry, JobButton::cancel};
        case mirn::os_actions::printing::job_canceled:
        case mirn::os_actions::printing::job_failed:
            return {JobButton::retry};
        // Completed jobs and unknown states offer no buttons.
        default:
            return {};
    }
}

std::string job_title_line(const PrintJob& job) {
    return fmt::format("{} → {}", job.id, job.printer);
}

std::string job_detail_line(const PrintJob& job) {
    return fmt::format("{} · {} · {}", job.title, mirn::ui::format::bytes_si(job.size), job.user);
}

std::string job_progress_line(const PrintJob& job) {
    const std::string_view state = job_state_label(job.state);
    // The first reason that says more than the state, in words.
    std::optional<std::string> reason;
    for (const std::string& keyword : job.state_reasons) {
        // Dropped only for canceled, failed or completed jobs.
        if (keyword == kToStopPoint && has_ended(job.state)) continue;
        // The hold reason on an indefinitely held job is rewritten. Any other keyword goes through
        // job_reason_words, which may give nothing.
        reason = keyword == kHoldUntilSpecified && job.held_indefinitely
                     ? std::optional<std::string>(kHeldUntilReleased)
                     : job_reason_words(keyword);
        // A reason whose words equal the state label is discarded and the search goes on. If every
        // reason is discarded, the line ends after the progress.
        if (reason && *reason != state) break;
        reason.reset();
    }
    return fmt::format("{} · {}{}", state, job_progress(job),
                       reason ? fmt::format(" · {}", *reason) : std::string());
}

std::string search_found_words(std::size_t found, bool again) {
    // Example: found 0 on a repeat reads "Still no printers were found nearby."
    if (found == 0) {
        return again ? "Still no printers were found nearby." : "No printers were found nearby.";
    }
    // A repeat that found printers reports none new, whatever the count.
    if (again) return "No other printers were found nearby.";
    return found == 1 ? "Found 1 printer nearby." : fmt::format("Found {} printers nearby.", found);
}

std::string search_failed_words(std::string_view why, bool again) {
    // On a repeat the text reads "Printers still could not be looked for: …".
    return fmt::format("Printers {}could not be looked for: {}", again ? "still " : "", why);
}

}  // namespace settings::panes::printers
