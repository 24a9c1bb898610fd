// The printers pane's queue and job changes: the person's presses on the page and the
// operations the executor hands over.

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "panes/printers/printer_keys.hpp"
#include "panes/printers/printer_texts.hpp"
#include "panes/printers/printers_pane.hpp"
#include "preferences/doc_flag.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::printers {
namespace {

using Clock = std::chrono::steady_clock;
namespace op = actions::printer;

// What a press of an item's button is doing while its change runs and the reading after it
// comes: a print server that is slow to answer leaves the person with words by the button rather
// than a press that seems not taken, which they would make again.
std::string underway(const PagePress& press, bool paused) {
    switch (press.kind) {
        case PagePress::Kind::added:
            return fmt::format("Adding {} to the printers…", press.name);
        case PagePress::Kind::made_default:
            return fmt::format("Making {} the default printer…", press.name);
        case PagePress::Kind::enabled:
            return paused ? fmt::format("Resuming {}…", press.name)
                          : fmt::format("Pausing {}…", press.name);
        case PagePress::Kind::job_cancelled:
            return fmt::format("Cancelling job {}…", press.name);
        case PagePress::Kind::job_retried:
            return fmt::format("Retrying job {}…", press.name);
    }
    return {};
}

}  // namespace

void PrintersPane::start_change(
    std::move_only_function<PrinterResult<void>(const PrinterBackend&)> change,
    std::optional<std::string> key, std::optional<std::string> pressed,
    std::optional<PagePress> page_press) {
    std::optional<std::string> said;
    if (pressed && page_press) {
        const PrintQueue* queue = find_queue(page_press->name);
        said = underway(*page_press, queue != nullptr &&
                                         queue->state == mirn::os_actions::printing::queue_paused);
    }
    const bool posted = changes_.post(
        [backend = backend_, change = std::move(change), key, pressed,
         page_press](std::stop_token) mutable {
            return PrinterChangeDone{change(*backend), std::move(key), std::move(pressed),
                                     std::move(page_press)};
        },
        [key, pressed](const JobFailure& failure) {
            return PrinterChangeDone{std::unexpected(failure.text), key, pressed, std::nullopt};
        });
    // The window takes no more work: the operation still ends, as a change that could not run.
    if (!posted && key) inbox_.answer(*key, DeviceLocalOutcome::failure(kChangeNotStarted));
    if (posted && said) answer_press(*pressed, std::move(*said));
}

void PrintersPane::take_changes(Clock::time_point now) {
    while (std::optional<PrinterChangeDone> done = changes_.poll()) {
        finish_change(*done, now);
    }
}

void PrintersPane::finish_change(const PrinterChangeDone& done, Clock::time_point now) {
    const PrinterResult<void>& result = done.result;
    if (done.key) {
        inbox_.answer(*done.key, result ? DeviceLocalOutcome::success(kCompleted)
                                        : DeviceLocalOutcome::failure(result.error()));
    }
    state_.change_failure = result ? std::nullopt : std::optional(result.error());
    state_.change_failure_at = result ? std::nullopt : done.pressed;
    if (done.pressed) {
        // Only the latest press is told: an earlier one's words would answer a control the
        // person has left, and a refused one is said under its row instead.
        page_pressed_ = result ? done.page_press : std::nullopt;
        if (!result) withdraw_answer();
    }
    state_changed();
    if (reading_) read_again_ = true;
    start_refresh(now);
}

void PrintersPane::ask_removal(const std::string& queue) {
    // A removal handed over for another queue was not confirmed.
    if (handed_removal_ && handed_removal_->queue != queue) {
        inbox_.answer(handed_removal_->key, DeviceLocalOutcome::failure(kRemovalNotConfirmed));
        handed_removal_.reset();
    }
    state_.remove_pending = queue;
    state_changed();
}

void PrintersPane::confirm_removal(const std::string& queue, std::optional<std::string> pressed) {
    std::optional<std::string> key;
    if (handed_removal_ && handed_removal_->queue == queue) {
        key = std::move(handed_removal_->key);
        handed_removal_.reset();
    }
    state_.remove_pending.reset();
    state_changed();
    start_change([queue](const PrinterBackend& backend) { return backend.remove_queue(queue); },
                 std::move(key), std::move(pressed));
}

void PrintersPane::withdraw_removal(const std::string& queue) {
    if (state_.remove_pending != queue) return;
    if (handed_removal_ && handed_removal_->queue == queue) {
        inbox_.answer(handed_removal_->key, DeviceLocalOutcome::failure(kRemovalNotConfirmed));
        handed_removal_.reset();
    }
    state_.remove_pending.reset();
    state_changed();
}

void PrintersPane::hand_on_after_removal() {
    if (!removal_pressed_) return;
    const PrinterKeys keys = PrinterKeys::of(state_);
    const auto at = std::ranges::find(state_.queues, removal_pressed_->queue, &PrintQueue::name);
    if (at != state_.queues.end()) {
        // Not removed yet, or refused: once every change has answered and been read, the
        // keyboard goes back to the queue's own "Remove…".
        if (changes_.busy() || read_again_) return;
        const auto index = static_cast<std::size_t>(at - state_.queues.begin());
        hand_keyboard_if_lost_to(printer_control_id("remove", keys.queues[index]));
    } else {
        // The confirmation went with its printer: the words and the keyboard go to the next
        // printer's "Remove…", which took its place, else under the list.
        std::string heir = removal_pressed_->position < state_.queues.size()
                               ? printer_control_id("remove", keys.queues[removal_pressed_->position])
                               : std::string(kDiscoverId);
        answer_press(heir, fmt::format("{} was removed.", removal_pressed_->queue));
        hand_keyboard_if_lost_to(std::move(heir));
    }
    removal_pressed_.reset();
}

void PrintersPane::tell_page_press() {
    if (!page_pressed_ || changes_.busy() || read_again_) return;
    const PagePress press = *std::exchange(page_pressed_, std::nullopt);
    const PrinterKeys keys = PrinterKeys::of(state_);
    // Where the reading leaves nothing to say it by, what the press was doing is over all the
    // same: its words go.
    if (press.kind == PagePress::Kind::added) {
        const auto found = std::ranges::find(state_.discovered, press.name, &DriverlessPrinter::name);
        if (found == state_.discovered.end()) return withdraw_answer();
        const auto index = static_cast<std::size_t>(found - state_.discovered.begin());
        answer_press(add_printer_id(keys.discovered[index]),
                     fmt::format("{} was added to the printers.", press.name));
        return;
    }
    if (press.kind == PagePress::Kind::job_cancelled || press.kind == PagePress::Kind::job_retried) {
        tell_job_press(press, keys);
        return;
    }
    const auto at = std::ranges::find(state_.queues, press.name, &PrintQueue::name);
    if (at == state_.queues.end()) return withdraw_answer();
    const std::string& key = keys.queues[static_cast<std::size_t>(at - state_.queues.begin())];
    const bool paused = at->state == mirn::os_actions::printing::queue_paused;
    std::string text;
    if (press.kind == PagePress::Kind::made_default) {
        if (!at->is_default) return withdraw_answer();
        text = fmt::format("{} is now the default printer.", at->name);
        // "Make default" went with its press: the keyboard goes on to the next printer's, else
        // to the button that followed it in its row.
        const auto index = static_cast<std::size_t>(at - state_.queues.begin());
        std::string heir = printer_control_id("enabled", key);
        for (std::size_t next = index + 1; next < state_.queues.size(); ++next) {
            if (!state_.queues[next].is_default) {
                heir = printer_control_id("default", keys.queues[next]);
                break;
            }
        }
        hand_keyboard_if_lost_to(std::move(heir));
    } else {
        text = paused ? fmt::format("{} is paused: its jobs wait until it is resumed.", at->name)
                      : fmt::format("{} is no longer paused.", at->name);
    }
    // "Make default" goes once it is done: its answer stands by the button beside it.
    answer_press(printer_control_id("enabled", key), std::move(text));
}

void PrintersPane::tell_job_press(const PagePress& press, const PrinterKeys& keys) {
    // The first button a job's row shows.
    const auto first_button = [&](std::size_t index) {
        const std::vector<JobButton> buttons = job_buttons(state_.jobs[index].state);
        const bool retry = !buttons.empty() && buttons.front() == JobButton::retry;
        return job_control_id(retry ? "retry" : "cancel", keys.jobs[index]);
    };
    const auto at = std::ranges::find(state_.jobs, press.name, &PrintJob::id);
    const auto index = static_cast<std::size_t>(at - state_.jobs.begin());
    // Still in the place pressed: its own row says how it stands.
    if (at != state_.jobs.end() && index == press.position) {
        const std::string_view state = job_state_label(at->state);
        answer_press(first_button(index), fmt::format("Job {}: {}.", press.name, state));
        return;
    }
    // The job's row left the place pressed: gone, or moved among the jobs that ended (a job
    // cancelled) or those still to print (one retried), as the print system lists them. The job
    // that took its place says so, else the one before it; its row, still listed elsewhere, is
    // not where the person is.
    std::string text;
    if (press.kind == PagePress::Kind::job_cancelled) {
        text = fmt::format("Job {} was cancelled.", press.name);
    } else if (at != state_.jobs.end()) {
        text = fmt::format("Job {}: {}.", press.name, job_state_label(at->state));
    } else {
        text = fmt::format("Job {} is no longer listed.", press.name);
    }
    if (state_.jobs.empty()) {
        // No job is left to take its place and no control follows the jobs: the keyboard and
        // the words go back to the control just above the list, in view where the job was,
        // rather than to the page's first control far above it.
        std::string heir = keys.discovered.empty() ? std::string(kDiscoverId)
                                                   : add_printer_id(keys.discovered.back());
        answer_press(heir, std::move(text));
        hand_keyboard_if_lost_to(std::move(heir));
        return;
    }
    // The heir's button like the one pressed, where its row has one, else its first.
    const std::size_t row = std::min(press.position, state_.jobs.size() - 1);
    const JobButton pressed =
        press.kind == PagePress::Kind::job_cancelled ? JobButton::cancel : JobButton::retry;
    const std::vector<JobButton> buttons = job_buttons(state_.jobs[row].state);
    std::string heir = std::ranges::find(buttons, pressed) != buttons.end()
                           ? job_control_id(pressed == JobButton::cancel ? "cancel" : "retry",
                                            keys.jobs[row])
                           : first_button(row);
    answer_press(heir, std::move(text));
    hand_keyboard_if_lost_to(std::move(heir));
}

void PrintersPane::take_presses(Clock::time_point now) {
    mirn::collab::Document& doc = document();
    const mirn::collab::ObjId root = mirn::collab::ObjId::root();
    const auto pressed = [&](const std::string& id) { return doc_take_flag(doc, root, id); };

    if (pressed(std::string(kRefreshId))) {
        start_refresh(now, true);
        start_scanner_listing();
    }
    // A press while discovery runs is answered by the search that runs.
    if (pressed(std::string(kDiscoverId))) {
        discovery_pressed_ = true;
        start_discovery();
    }

    // The items' entries change only by a press: with the document as the last walk left it, a
    // walk over thousands of queues would build their keys and copy the lists to find nothing.
    if (doc.heads_as_committed() == walked_heads_) return;
    // Every entry is consumed against the lists as the page showed them; a change made on the
    // way does not move the others.
    const PrinterKeys keys = PrinterKeys::of(state_);
    const std::vector<DriverlessPrinter> discovered = state_.discovered;
    const std::vector<PrintQueue> queues = state_.queues;
    const std::vector<PrintJob> jobs = state_.jobs;

    for (std::size_t i = 0; i < discovered.size(); ++i) {
        if (pressed(add_printer_id(keys.discovered[i]))) {
            start_change(
                [printer = discovered[i]](const PrinterBackend& backend) {
                    return backend.add_driverless(printer);
                },
                std::nullopt, add_printer_id(keys.discovered[i]),
                PagePress{PagePress::Kind::added, discovered[i].name});
        }
    }
    for (std::size_t i = 0; i < queues.size(); ++i) {
        const PrintQueue& queue = queues[i];
        const std::string& key = keys.queues[i];
        if (pressed(printer_control_id("default", key))) {
            start_change([name = queue.name](
                             const PrinterBackend& backend) { return backend.set_default(name); },
                         std::nullopt, printer_control_id("default", key),
                         PagePress{PagePress::Kind::made_default, queue.name});
        }
        if (pressed(printer_control_id("enabled", key))) {
            const bool resume = queue.state == mirn::os_actions::printing::queue_paused;
            start_change(
                [name = queue.name, resume](const PrinterBackend& backend) {
                    return backend.set_enabled(name, resume);
                },
                std::nullopt, printer_control_id("enabled", key),
                PagePress{PagePress::Kind::enabled, queue.name});
        }
        if (pressed(printer_control_id("remove", key))) ask_removal(queue.name);
        if (pressed(confirm_remove_id(key))) {
            if (state_.remove_pending == queue.name) removal_pressed_ = RemovalPressed{queue.name, i};
            // The question's buttons go with it: a refusal is said at the "Remove…" that returns.
            confirm_removal(queue.name, printer_control_id("remove", key));
        }
        if (pressed(cancel_remove_id(key)) && state_.remove_pending == queue.name) {
            withdraw_removal(queue.name);
        }
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (pressed(job_control_id("cancel", keys.jobs[i]))) {
            start_change(
                [id = jobs[i].id](const PrinterBackend& backend) { return backend.cancel_job(id); },
                std::nullopt, job_control_id("cancel", keys.jobs[i]),
                PagePress{PagePress::Kind::job_cancelled, jobs[i].id, i});
        }
        if (pressed(job_control_id("retry", keys.jobs[i]))) {
            start_change(
                [id = jobs[i].id](const PrinterBackend& backend) { return backend.retry_job(id); },
                std::nullopt, job_control_id("retry", keys.jobs[i]),
                PagePress{PagePress::Kind::job_retried, jobs[i].id, i});
        }
    }
    walked_heads_ = doc.heads_as_committed();
}

void PrintersPane::take_request(const TakenOperation<actions::PrinterOperation>& request,
                                Clock::time_point now) {
    const std::string& key = request.key;
    const auto refuse = [&](std::string_view message) {
        inbox_.answer(key, DeviceLocalOutcome::failure(message));
    };
    // A request acts on the queue or job whose name or id is exactly the one it gives.
    std::visit(
        Overloaded{
            [&](const op::Refresh&) {
                refresh_waiters_.push_back(key);
                start_refresh(now, true);
                start_scanner_listing();
            },
            [&](const op::Discover&) {
                discovery_waiters_.push_back(key);
                start_discovery();
            },
            [&](const op::SetDefault& change) {
                if (find_queue(change.name) == nullptr) return refuse(kQueueGone);
                start_change(
                    [name = change.name](const PrinterBackend& backend) {
                        return backend.set_default(name);
                    },
                    key);
            },
            [&](const op::SetEnabled& change) {
                if (find_queue(change.name) == nullptr) return refuse(kQueueGone);
                start_change(
                    [name = change.name, enabled = change.enabled](const PrinterBackend& backend) {
                        return backend.set_enabled(name, enabled);
                    },
                    key);
            },
            [&](const op::Remove& change) {
                if (find_queue(change.name) == nullptr) return refuse(kQueueGone);
                ask_removal(change.name);
                handed_removal_ = HandedRemoval{key, change.name};
            },
            [&](const op::CancelJob& change) {
                if (find_job(change.id) == nullptr) return refuse(kJobGone);
                start_change([id = change.id](
                                 const PrinterBackend& backend) { return backend.cancel_job(id); },
                             key);
            },
            [&](const op::RetryJob& change) {
                if (find_job(change.id) == nullptr) return refuse(kJobGone);
                start_change([id = change.id](
                                 const PrinterBackend& backend) { return backend.retry_job(id); },
                             key);
            },
        },
        request.operation);
}

}  // namespace settings::panes::printers
