#include "panes/printers/printers_pane.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "panes/kit/service_refusal.hpp"
#include "panes/printers/printer_listing.hpp"
#include "panes/printers/printer_texts.hpp"
#include "panes/printers/printers_view.hpp"

namespace settings::panes::printers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRefreshed = "Printers refreshed.";

// A list a reading brings in place of the one shown; `changed` tells whether it differs.
template <class T>
void replace_list(std::vector<T>& list, std::vector<T> next, bool& changed) {
    if (list != next) changed = true;
    list = std::move(next);
}

// The state's lists, which can hold thousands of items, moved out and back around a turn so
// that it copies and compares the rest only.
struct Lists {
    std::vector<PrintQueue> queues;
    std::vector<PrintJob> jobs;
    std::vector<DriverlessPrinter> discovered;
    std::vector<Scanner> scanners;
};

Lists take_lists(PrintersState& state) {
    return Lists{std::exchange(state.queues, {}), std::exchange(state.jobs, {}),
                 std::exchange(state.discovered, {}), std::exchange(state.scanners, {})};
}

void put_lists(PrintersState& state, Lists lists) {
    state.queues = std::move(lists.queues);
    state.jobs = std::move(lists.jobs);
    state.discovered = std::move(lists.discovered);
    state.scanners = std::move(lists.scanners);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

PrintersPane::PrintersPane(std::shared_ptr<const PrinterBackend> backend)
    : backend_(std::move(backend)), last_refresh_(Clock::now()) {
    // A read whose task stops fails each of its parts with the reason, like a read that failed.
    status_job_.on_failure([](const JobFailure& failure) {
        return PrinterStatusSnapshot{std::unexpected(failure.text), std::unexpected(failure.text)};
    });
    discovery_job_.on_failure(
        [](const JobFailure& failure) -> DiscoveryResult { return std::unexpected(failure.text); });
    scanner_job_.on_failure(
        [](const JobFailure& failure) -> ScannerListing { return std::unexpected(failure.text); });
    start_refresh(last_refresh_);
    start_scanner_listing();
}

void PrintersPane::start_refresh(Clock::time_point, bool asked) {
    // A press while a reading runs is answered by that reading.
    if (reading_) {
        if (asked) state_.refreshing = true;
        return;
    }
    const bool started = status_job_.spawn(
        [backend = backend_](JobTicket<PrinterStatusSnapshot> ticket, std::stop_token) {
            std::string version = printer_listing().source_version();
            PrinterStatusSnapshot snapshot{backend->queues(), backend->jobs()};
            printer_listing().remember(
                PrinterListing{snapshot.queues.value_or(std::vector<PrintQueue>{}),
                               snapshot.jobs.value_or(std::vector<PrintJob>{})},
                std::move(version));
            std::move(ticket).publish(std::move(snapshot));
        });
    if (!started) return;
    reading_ = true;
    if (asked) state_.refreshing = true;
}

void PrintersPane::start_discovery() {
    if (state_.discovering) return;
    const bool started = discovery_job_.spawn(
        [backend = backend_](JobTicket<DiscoveryResult> ticket, std::stop_token) {
            std::move(ticket).publish(backend->discover_driverless());
        });
    if (!started) return;
    state_.discovering = true;
    state_changed();
}

void PrintersPane::start_scanner_listing() {
    if (state_.listing_scanners) return;
    const bool started = scanner_job_.spawn(
        [backend = backend_](JobTicket<ScannerListing> ticket, std::stop_token) {
            std::move(ticket).publish(backend->scanners());
        });
    if (!started) return;
    state_.listing_scanners = true;
    state_changed();
}

void PrintersPane::take_snapshot(Clock::time_point now) {
    std::optional<PrinterStatusSnapshot> snapshot = status_job_.poll();
    if (!snapshot) return;
    reading_ = false;
    // Asked for by Refresh (or its action), not the reading every few seconds.
    const bool asked = std::exchange(state_.refreshing, false);
    last_refresh_ = now;
    loaded_ = true;
    std::vector<std::string> problems;
    // A part that failed shows its failure, not the list an earlier read gave: the print
    // system may have stopped since.
    state_.queues_reading = snapshot->queues ? ListReading::read : ListReading::failed;
    state_.jobs_reading = snapshot->jobs ? ListReading::read : ListReading::failed;
    if (snapshot->queues) {
        replace_list(state_.queues, std::move(*snapshot->queues), lists_changed_);
        // CUPS answered: a change refused only because it was away is no longer true.
        if (drop_when_service_answers(state_.change_failure)) state_.change_failure_at.reset();
        service_answered();
    } else {
        replace_list(state_.queues, {}, lists_changed_);
        problems.push_back(fmt::format("Printers: {}", snapshot->queues.error()));
    }
    if (snapshot->jobs) {
        replace_list(state_.jobs, std::move(*snapshot->jobs), lists_changed_);
    } else if (!snapshot->queues && snapshot->jobs.error() == snapshot->queues.error()) {
        // One cause (CUPS is not running) failed both lists: it is said once, for both.
        replace_list(state_.jobs, {}, lists_changed_);
        problems = {snapshot->jobs.error()};
    } else {
        replace_list(state_.jobs, {}, lists_changed_);
        problems.push_back(fmt::format("Jobs: {}", snapshot->jobs.error()));
    }
    state_.notice = problems.empty() ? std::nullopt : std::optional(joined(problems, " · "));
    answer_all(refresh_waiters_, state_.notice ? DeviceLocalOutcome::failure(*state_.notice)
                                               : DeviceLocalOutcome::success(kCompleted));
    // A removal handed over for a queue that is gone can no longer be confirmed.
    if (handed_removal_ && find_queue(handed_removal_->queue) == nullptr) {
        inbox_.answer(handed_removal_->key, DeviceLocalOutcome::failure(kQueueGone));
        handed_removal_.reset();
    }
    if (state_.remove_pending && find_queue(*state_.remove_pending) == nullptr) {
        state_.remove_pending.reset();
    }
    // A list read again that shows what it showed would leave Refresh answered by nothing. A
    // removal's or another press's words, said below once the reading is in, are the later news.
    if (asked) {
        answer_press(std::string(kRefreshId),
                     state_.notice ? fmt::format("Printers could not be refreshed: {}", *state_.notice)
                                   : std::string(kRefreshed));
    }
    // Only a list that was read can say the queue went.
    if (snapshot->queues) {
        hand_on_after_removal();
        tell_page_press();
    }
    if (std::exchange(read_again_, false)) start_refresh(now);
}

void PrintersPane::take_discovery() {
    std::optional<DiscoveryResult> result = discovery_job_.poll();
    if (!result) return;
    state_.discovering = false;
    // A search the person pressed for is answered by its button every time: one that found
    // what the page shows already would otherwise be answered by nothing but the button's
    // "Searching…" come and gone.
    const bool pressed = std::exchange(discovery_pressed_, false);
    if (*result) {
        const bool again =
            state_.searched && !state_.discovery_failure && state_.discovered == **result;
        const std::size_t found = (*result)->size();
        state_.searched = true;
        replace_list(state_.discovered, std::move(**result), lists_changed_);
        state_.discovery_failure.reset();
        state_.discovery_failure_answered = false;
        answer_all(discovery_waiters_, DeviceLocalOutcome::success(kCompleted));
        if (pressed) answer_press(std::string(kDiscoverId), search_found_words(found, again));
    } else {
        // A failed discovery keeps the printers found before.
        const bool again = state_.discovery_failure == result->error();
        state_.discovery_failure = result->error();
        state_.discovery_failure_answered = pressed;
        answer_all(discovery_waiters_, DeviceLocalOutcome::failure(result->error()));
        if (pressed) {
            answer_press(std::string(kDiscoverId), search_failed_words(result->error(), again));
        }
    }
    state_changed();
}

void PrintersPane::take_scanners() {
    std::optional<ScannerListing> listing = scanner_job_.poll();
    if (!listing) return;
    state_.listing_scanners = false;
    // A listing that failed keeps the scanners found before; the reason is the scanners' own,
    // no problem of the printers.
    if (*listing) {
        replace_list(state_.scanners, std::move(**listing), lists_changed_);
        state_.scanner_failure.reset();
    } else {
        state_.scanner_failure = listing->error();
    }
    state_changed();
}

void PrintersPane::answer_all(std::vector<std::string>& keys, const DeviceLocalOutcome& outcome) {
    for (const std::string& key : keys) inbox_.answer(key, outcome);
    keys.clear();
}

void PrintersPane::sync_state(mirn::toolkit::SyncContext& context) {
    // The page is built again only when what it shows changed: the reading every few seconds
    // mostly brings what is shown already, and a page rebuilt for it would be announced anew.
    // The lists are compared where a reading brings them: a turn copies none of thousands.
    Lists lists = take_lists(state_);
    const PrintersState before = state_;
    put_lists(state_, std::move(lists));
    lists_changed_ = false;
    const Clock::time_point now = context.now();
    inbox_.collect();
    take_changes(now);
    take_snapshot(now);
    take_discovery();
    take_scanners();
    if (!reading_ && now - last_refresh_ >= kRefreshInterval) start_refresh(now);
    // A cancelled removal no longer waits for its confirmation.
    if (handed_removal_ && !inbox_.running(handed_removal_->key)) handed_removal_.reset();
    take_presses(now);
    // Requests name queues and jobs by what the device listed, so they wait for the first read.
    if (loaded_) {
        if (auto request = inbox_.next()) take_request(*request, now);
    }
    set_waiting(reading_ || state_.discovering || state_.listing_scanners || changes_.busy() ||
                inbox_.holds());
    // The next status read is due then, whether or not anything else wakes the window: a queue
    // added by another program shows without input.
    wake_at(reading_ ? std::nullopt : std::optional(last_refresh_ + kRefreshInterval));
    lists = take_lists(state_);
    const bool changed = lists_changed_ || !(state_ == before);
    put_lists(state_, std::move(lists));
    if (changed) state_changed();
}

mirn::toolkit::WidgetBox PrintersPane::view() const {
    return printers_page(state_, PrinterKeys::of(state_), document(), list_heights_);
}

const PrintQueue* PrintersPane::find_queue(std::string_view name) const {
    for (const PrintQueue& queue : state_.queues) {
        if (queue.name == name) return &queue;
    }
    return nullptr;
}

const PrintJob* PrintersPane::find_job(std::string_view id) const {
    for (const PrintJob& job : state_.jobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<PrintersPane>(std::make_shared<LivePrinterBackend>());
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::printers
