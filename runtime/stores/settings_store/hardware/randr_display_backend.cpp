#include "settings_store/hardware/randr_display_backend.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "log/log.hpp"
#include "rt/named_thread.hpp"
#include "settings_store/hardware/randr_connection.hpp"
#include "settings_store/hardware/restore_record.hpp"
#include "settings_store/hardware/restore_watch.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::settings_store::hardware {
namespace {

namespace phase = transaction_phase;
using randr::Connection;

constexpr std::string_view kReading = "Reading the displays of the X server…";
constexpr std::string_view kApplying = "The X server is applying the new layout…";
constexpr std::string_view kRestoring = "Putting the previous layout back…";
constexpr std::string_view kNoLongerWaiting = "the display change is no longer waiting to be kept";
constexpr std::string_view kBusy = "another display change is still being applied";
constexpr std::string_view kNotWhole = "The previous layout was put back except for ";
constexpr int kReconnectMs = 2000;
// How long the server may take to answer before the page is told so.
constexpr auto kAnswerLimit = std::chrono::seconds(5);
constexpr std::string_view kNoAnswer = " did not answer within 5 seconds.";

struct ApplyJob {
    std::uint64_t id;
    DisplayConfig config;
};
struct RestoreJob {
    std::uint64_t id;
};
struct ForgetJob {};
using Job = std::variant<ApplyJob, RestoreJob, ForgetJob>;

using randr::forget_restore_record;
using randr::read_restore_record;
using randr::RestoreRecord;

}  // namespace

struct RandrDisplayBackend::State {
    Options options;
    int wake_fd = -1;
    // Outlives the worker; set before it starts.
    RestoreTimer* timer = nullptr;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    DisplayHardwareSnapshot snapshot{std::nullopt, std::string(kReading)};
    DisplayConfig config;
    std::optional<DisplayTransaction> transaction;
    std::optional<DisplayConfig> requested;
    // The restore watch of the change waiting for Keep, if any.
    std::optional<RestoreWatch> watch;
    std::uint64_t generation = 1;
    std::deque<Job> jobs;
    bool working = false;
    bool read_once = false;
    bool silent = false;
    bool stopped = false;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    // When the record last started to be worked on; a record the server left unanswered too
    // long is given up, and what the worker does for it afterwards is undone.
    std::chrono::steady_clock::time_point record_since;
    std::optional<std::uint64_t> abandoned;

    void wake() const {
        const std::uint64_t one = 1;
        (void)::write(wake_fd, &one, sizeof one);
    }
    // Called with the mutex held.
    void push(Job job) {
        jobs.push_back(std::move(job));
        wake();
    }
    void bump() {
        ++generation;
        changed.notify_all();
    }
    void start_record() { record_since = std::chrono::steady_clock::now(); }
    // Called with the mutex held: the change no longer needs its watch.
    void release_watch() {
        if (watch) watch->release();
        watch.reset();
    }
    // Called with the mutex held by every reader: a server that does not answer is said.
    void give_up_overdue() {
        const auto now = std::chrono::steady_clock::now();
        const std::string server = "The X server at " + options.display_name;
        if (!read_once && !silent && now - created > kAnswerLimit) {
            silent = true;
            snapshot = DisplayHardwareSnapshot{std::nullopt, server + std::string(kNoAnswer)};
            bump();
        }
        if (transaction &&
            (transaction->phase == phase::kRequested || transaction->phase == phase::kApplying) &&
            now - record_since > kAnswerLimit) {
            abandoned = transaction->id;
            transaction->phase = phase::kRejected;
            transaction->message = server + std::string(kNoAnswer);
            transaction->deadline_ms.reset();
            bump();
        }
    }
};

namespace {

using State = RandrDisplayBackend::State;

// The worker: owns the connection and every X call.
class Worker {
  public:
    explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void run(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (!x_ || !x_->alive()) connect();
            if (x_ && x_->take_changes()) reread();
            std::deque<Job> jobs;
            {
                std::scoped_lock lock(state_->mutex);
                jobs.swap(state_->jobs);
                state_->working = !jobs.empty();
            }
            for (Job& job : jobs) std::visit([&](auto& j) { handle(j); }, job);
            {
                std::scoped_lock lock(state_->mutex);
                state_->working = false;
                state_->changed.notify_all();
                if (!state_->jobs.empty()) continue;
            }
            if (x_ && x_->take_changes()) {
                reread();
                continue;
            }
            wait(stop);
        }
        // Closing waits for the server too: the worker counts as stopped only once it is shut.
        x_.reset();
        std::scoped_lock lock(state_->mutex);
        state_->stopped = true;
        state_->changed.notify_all();
    }

  private:
    void wait(const std::stop_token& stop) {
        if (stop.stop_requested()) return;
        pollfd fds[2] = {{state_->wake_fd, POLLIN, 0}, {x_ ? x_->fd() : -1, POLLIN, 0}};
        (void)::poll(fds, x_ ? 2 : 1, x_ ? -1 : kReconnectMs);
        std::uint64_t count = 0;
        (void)::read(state_->wake_fd, &count, sizeof count);
    }

    void connect() {
        lost_ = lost_ || x_ != nullptr;
        x_.reset();
        auto opened = Connection::open(state_->options.display_name);
        if (!opened) {
            unavailable(lost_ ? "The connection to the X server at " +
                                    state_->options.display_name + " was lost."
                              : opened.error());
            return;
        }
        lost_ = false;
        x_ = std::move(*opened);
        recover();
        reread();
    }

    void unavailable(const std::string& why) {
        std::scoped_lock lock(state_->mutex);
        const bool same =
            state_->read_once && !state_->snapshot.outputs && state_->snapshot.notice == why;
        state_->snapshot = DisplayHardwareSnapshot{std::nullopt, why};
        state_->config = {};
        state_->read_once = true;
        if (!same) state_->bump();
    }

    std::string unavailable_text() const {
        std::scoped_lock lock(state_->mutex);
        return state_->snapshot.notice.value_or("The X server could not be reached.");
    }

    // A change that was never kept by a program that ended meanwhile goes back now.
    void recover() {
        const auto saved = read_restore_record(state_->options.restore_file);
        if (!saved || saved->display != state_->options.display_name) return;
        std::vector<std::string> left;
        if (auto restored = put_back(*saved, left); !restored) {
            mirn::log::warn("could not restore the display layout of an unkept change",
                            {{mirn::log::field::kError, restored.error()}});
        }
        forget_restore_record(state_->options.restore_file);
    }

    void reread() {
        auto screen = x_->read();
        if (!screen) {
            if (!x_->alive()) return;  // the next turn reconnects and says so
            unavailable("The displays of the X server could not be read: " + screen.error());
            return;
        }
        DisplayHardwareSnapshot snapshot = randr::snapshot_of(*screen);
        DisplayConfig config = randr::config_of(*screen);
        std::scoped_lock lock(state_->mutex);
        const bool moved = !state_->read_once || snapshot.outputs != state_->snapshot.outputs ||
                           snapshot.notice != state_->snapshot.notice || config != state_->config;
        state_->snapshot = std::move(snapshot);
        state_->config = std::move(config);
        state_->read_once = true;
        if (moved) state_->bump();
    }

    // Puts back what the change of `saved` did, leaving the outputs another program changed
    // since (named in `left`); answers the layout it asked the server for.
    std::expected<DisplayConfig, std::string> put_back(const RestoreRecord& saved,
                                                       std::vector<std::string>& left) {
        auto screen = x_->read();
        if (!screen) return std::unexpected(screen.error());
        DisplayConfig layout = randr::layout_to_restore(saved, randr::config_of(*screen), left);
        auto plan = randr::plan_layout(*screen, layout);
        if (!plan) return std::unexpected(plan.error());
        if (auto applied = x_->apply(*plan); !applied) return std::unexpected(applied.error());
        return layout;
    }

    // Notes in the restore file how the server shows the layout the change made, so that going
    // back can tell what another program changed after it. Without the note, going back puts
    // every output back, as before.
    void note_applied(RestoreRecord saved) {
        auto shown = x_->read();
        if (!shown) return;
        saved.applied = randr::config_of(*shown);
        if (auto written = randr::write_restore_record(state_->options.restore_file, saved);
            !written) {
            mirn::log::warn("could not note the applied display layout",
                            {{mirn::log::field::kError, written.error()}});
        }
    }

    // Ends record `id` in `final_phase`, unless a newer one replaced it.
    void finish(std::uint64_t id, std::uint8_t final_phase,
                std::optional<std::string> message = std::nullopt,
                std::optional<std::uint64_t> deadline = std::nullopt) {
        std::scoped_lock lock(state_->mutex);
        if (state_->abandoned == id) {
            // Given up on already: a layout that came up late goes back at once.
            if (final_phase == phase::kAwaitingKeep) state_->push(RestoreJob{id});
            return;
        }
        if (!state_->transaction || state_->transaction->id != id) return;
        state_->transaction->phase = final_phase;
        state_->transaction->message = std::move(message);
        state_->transaction->deadline_ms = deadline;
        state_->bump();
    }

    void handle(ApplyJob& job) {
        if (!x_) {
            finish(job.id, phase::kRejected, unavailable_text());
            return;
        }
        auto screen = x_->read();
        if (!screen) {
            finish(job.id, phase::kRejected,
                   "The displays of the X server could not be read: " + screen.error());
            return;
        }
        auto plan = randr::plan_layout(*screen, job.config);
        if (!plan) {
            finish(job.id, phase::kRejected, plan.error());
            return;
        }
        // Going back always returns to the layout from before the first unkept change.
        const auto waiting = read_restore_record(state_->options.restore_file);
        const RestoreRecord saved{state_->options.display_name, randr::new_change_name(),
                                  waiting && waiting->display == state_->options.display_name
                                      ? waiting->previous
                                      : randr::config_of(*screen)};
        if (auto written = randr::write_restore_record(state_->options.restore_file, saved);
            !written) {
            finish(job.id, phase::kRejected,
                   "The layout to go back to could not be saved, so nothing was changed: " +
                       written.error());
            return;
        }
        // One deadline for the page and the watch, fixed before the server changes.
        const std::uint64_t deadline = unix_ms() + state_->options.confirm_timeout_ms;
        auto watch = RestoreWatch::start(
            state_->options.restore_watch,
            {state_->options.display_name, state_->options.restore_file, saved.change, deadline});
        if (!watch) {
            if (waiting) {
                (void)randr::write_restore_record(state_->options.restore_file, *waiting);
            } else {
                forget_restore_record(state_->options.restore_file);
            }
            finish(job.id, phase::kRejected,
                   "Nothing was changed: the watch that puts the layout back if Settings ends "
                   "could not be started: " +
                       watch.error());
            return;
        }
        {
            std::scoped_lock lock(state_->mutex);
            state_->release_watch();
            state_->watch = std::move(*watch);
        }
        if (auto applied = x_->apply(*plan); !applied) {
            std::vector<std::string> left;
            if (x_->alive()) (void)put_back(saved, left);
            forget_restore_record(state_->options.restore_file);
            {
                std::scoped_lock lock(state_->mutex);
                state_->release_watch();
            }
            reread();
            finish(job.id, phase::kRejected,
                   "The X server did not take the layout: " + applied.error());
            return;
        }
        note_applied(saved);
        reread();
        finish(job.id, phase::kAwaitingKeep, std::nullopt, deadline);
        std::scoped_lock lock(state_->mutex);
        if (state_->timer != nullptr) state_->timer->arm(deadline);
    }

    void handle(RestoreJob& job) {
        const auto saved = read_restore_record(state_->options.restore_file);
        if (!saved) {
            finish(job.id, phase::kRejected,
                   std::string("The previous layout could not be put back: it was not saved."));
            return;
        }
        std::vector<std::string> left;
        std::expected<DisplayConfig, std::string> restored =
            x_ ? put_back(*saved, left) : std::unexpected(unavailable_text());
        if (x_) reread();
        if (!restored) {
            finish(job.id, phase::kRejected,
                   "The previous layout could not be put back: " + restored.error());
            return;
        }
        forget_restore_record(state_->options.restore_file);
        {
            std::scoped_lock lock(state_->mutex);
            state_->release_watch();
        }
        // Every output comes back whole, or the page names the ones that did not.
        const auto shown = x_->read();
        const auto missing =
            shown ? randr::outputs_not_as_wanted(*restored, randr::config_of(*shown))
                  : std::vector<std::string>{};
        if (!missing.empty()) {
            std::string names;
            for (const std::string& name : missing) {
                names += (names.empty() ? "" : ", ") + name;
            }
            finish(job.id, phase::kRejected, std::string(kNotWhole) + names + ".");
            return;
        }
        finish(job.id, phase::kReverted, randr::left_as_changed_text(left));
    }

    void handle(ForgetJob&) { forget_restore_record(state_->options.restore_file); }

    std::shared_ptr<State> state_;
    std::unique_ptr<Connection> x_;
    // The server went away; said until it is back.
    bool lost_ = false;
};

}  // namespace

RandrDisplayBackend::RandrDisplayBackend(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    timer_ = std::make_unique<RestoreTimer>([state = state_] {
        std::scoped_lock lock(state->mutex);
        auto& record = state->transaction;
        if (!record || record->phase != phase::kAwaitingKeep || !record->deadline_ms ||
            *record->deadline_ms > unix_ms()) {
            return;
        }
        record->phase = phase::kApplying;
        record->message = std::string(kRestoring);
        record->deadline_ms.reset();
        state->start_record();
        state->push(RestoreJob{record->id});
        state->bump();
    });
    state_->timer = timer_.get();
    auto worker = mirn::rt::spawn_named(
        "display-randr", [state = state_](std::stop_token stop) { Worker(state).run(stop); });
    if (worker) {
        worker_ = std::move(*worker);
    } else {
        std::scoped_lock lock(state_->mutex);
        state_->snapshot = DisplayHardwareSnapshot{
            std::nullopt, "The displays cannot be read: " + worker.error().text};
        state_->read_once = true;
    }
}

RandrDisplayBackend::~RandrDisplayBackend() {
    bool stopped = true;
    if (worker_.joinable()) {
        // One wait for the server in all: the restore, then a little more for the worker to shut.
        const auto until = std::chrono::steady_clock::now() + kAnswerLimit;
        put_back_unkept(until);
        worker_.request_stop();
        state_->wake();
        std::unique_lock lock(state_->mutex);
        stopped = state_->changed.wait_until(
            lock, std::max(until, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
            [&] { return state_->stopped; });
        state_->timer = nullptr;
        lock.unlock();
        // A server that does not answer keeps no program from ending: the worker is left to
        // the end of the process, with the state it shares.
        if (stopped) {
            worker_.join();
        } else {
            // Detached on purpose: the worker is inside an Xlib call, which has no time limit and
            // cannot be interrupted, so joining it would hang this page's teardown or the exit.
            worker_.detach();
        }
    }
    timer_.reset();
    if (stopped && state_->wake_fd >= 0) ::close(state_->wake_fd);
}

void RandrDisplayBackend::put_back_unkept(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(state_->mutex);
    auto& record = state_->transaction;
    if (!record || record->phase > phase::kCommitting || state_->abandoned == record->id) return;
    // A layout nobody kept goes back as the program ends, not at the deadline; a server that
    // does not answer in time leaves it to the watch.
    record->deadline_ms.reset();
    record->phase = phase::kApplying;
    record->message = std::string(kRestoring);
    state_->start_record();
    state_->push(RestoreJob{record->id});
    state_->bump();
    (void)state_->changed.wait_until(lock, until,
                                     [&] { return state_->jobs.empty() && !state_->working; });
}

std::filesystem::path RandrDisplayBackend::default_restore_file() {
    return mirn::xdg::state_home() / "mirn" / "display-restore.json";
}

std::filesystem::path RandrDisplayBackend::default_restore_watch() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : program.parent_path()) / "mirn-display-restore";
}

DisplayHardwareSnapshot RandrDisplayBackend::snapshot() const {
    std::scoped_lock lock(state_->mutex);
    state_->give_up_overdue();
    return state_->snapshot;
}

DisplayConfig RandrDisplayBackend::config() const {
    std::scoped_lock lock(state_->mutex);
    state_->give_up_overdue();
    return state_->config;
}

std::optional<DisplayTransaction> RandrDisplayBackend::transaction() const {
    std::scoped_lock lock(state_->mutex);
    state_->give_up_overdue();
    return state_->transaction;
}

std::uint64_t RandrDisplayBackend::generation() const {
    std::scoped_lock lock(state_->mutex);
    state_->give_up_overdue();
    return state_->generation;
}

std::expected<void, std::string> RandrDisplayBackend::request_transaction(
    const DisplayConfig& config) const {
    std::scoped_lock lock(state_->mutex);
    auto& record = state_->transaction;
    if (record && record->phase <= phase::kCommitting) {
        // The same request again is the one already under way.
        if (state_->requested == config) return {};
        if (record->phase != phase::kAwaitingKeep) return std::unexpected(std::string(kBusy));
    }
    const std::uint64_t id = (record ? record->id : 0) + 1;
    record = DisplayTransaction{id, phase::kRequested, std::string(kApplying), std::nullopt};
    state_->start_record();
    state_->requested = config;
    state_->push(ApplyJob{id, config});
    state_->bump();
    return {};
}

std::expected<void, std::string> RandrDisplayBackend::confirm_transaction(std::uint64_t id) const {
    return decide(id, true);
}

std::expected<void, std::string> RandrDisplayBackend::revert_transaction(std::uint64_t id) const {
    return decide(id, false);
}

std::expected<void, std::string> RandrDisplayBackend::decide(std::uint64_t id, bool keep) const {
    std::scoped_lock lock(state_->mutex);
    auto& record = state_->transaction;
    if (!record || record->id != id || record->phase != phase::kAwaitingKeep) {
        return std::unexpected(std::string(kNoLongerWaiting));
    }
    record->deadline_ms.reset();
    if (keep) {
        record->phase = phase::kKept;
        // At once, not by the worker: the watch must not act for a layout the person kept.
        state_->release_watch();
        state_->push(ForgetJob{});
    } else {
        record->phase = phase::kApplying;
        record->message = std::string(kRestoring);
        state_->start_record();
        state_->push(RestoreJob{id});
    }
    state_->bump();
    return {};
}

bool RandrDisplayBackend::settle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(
        lock, limit, [&] { return state_->read_once && state_->jobs.empty() && !state_->working; });
}

}  // namespace mirn::settings_store::hardware
