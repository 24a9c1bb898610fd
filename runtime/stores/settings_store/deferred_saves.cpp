#include "settings_store/deferred_saves.hpp"
#include "settings_store/saves_wait.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "file_lock/lock_wait_watch.hpp"
#include "log/log.hpp"
#include "settings_store/settings_document.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {

// Whether a save was withdrawn, or has begun: whichever comes first holds.
struct DeferredSaveTicket::State {
    enum class Step : unsigned char { Queued, Begun, Abandoned };
    std::atomic<Step> step{Step::Queued};
    // Its wait for another program's lock ran out: it runs on to meet that program's refusal,
    // and until it is answered it still waits for that program, as the person was told.
    std::atomic<bool> refused_by_another_program{false};

    bool move_from_queued(Step to) {
        Step queued = Step::Queued;
        return step.compare_exchange_strong(queued, to);
    }
};

DeferredSaveTicket::DeferredSaveTicket() : state_(std::make_shared<State>()) {}

bool DeferredSaveTicket::abandon() const {
    return state_->move_from_queued(State::Step::Abandoned) || abandoned();
}

bool DeferredSaveTicket::abandoned() const { return state_->step.load() == State::Step::Abandoned; }

bool DeferredSaveTicket::begin() const { return state_->move_from_queued(State::Step::Begun); }

namespace {

using Clock = std::chrono::steady_clock;

// Whether another program held the document's lock at the last look, until this program takes
// it: every save queued meanwhile waits for that program. Set by the look that found it held, on
// whatever thread, so that a save deferred for it says so from the start, and kept when a save
// gives up waiting, as that program holds it still. A thread of this program that holds the
// lock is no other program: a wait for it sets nothing.
std::atomic<bool> lock_held_elsewhere{false};

// Tells lock_held_elsewhere while the lock is waited for on this thread.
class ToldWhileWaiting {
  public:
    ToldWhileWaiting()
        : watch_([](bool elsewhere) {
              if (elsewhere) lock_held_elsewhere.store(true);
          }) {}

  private:
    mirn::file_lock::LockWaitWatch watch_;
};

std::atomic<std::chrono::milliseconds::rep> patience_ms{kDeferredSavePatience.count()};

struct Queued {
    DeferredSave save;
    DeferredSaveTicket ticket;
    Clock::time_point give_up;
};

// Runs one save under the document's lock, waiting for it at most until the save's patience
// ends, or until the program that ends stops waiting (`ending`); after that the save runs
// without waiting and answers the lock's refusal itself.
void run_one(Queued& queued, const std::stop_token& ending) {
    // A save withdrawn while it waited in the queue holds up the saves behind it no longer.
    if (queued.ticket.abandoned()) return;
    const auto left =
        std::max(std::chrono::milliseconds(0),
                 std::chrono::ceil<std::chrono::milliseconds>(queued.give_up - Clock::now()));
    std::optional<mirn::file_lock::FileLock> held;
    if (const auto path = settings_path()) {
        const auto lock_file = mirn::file_lock::FileLock::beside(*path);
        std::expected<mirn::file_lock::FileLock, std::string> lock =
            std::unexpected(std::string());
        {
            const ToldWhileWaiting told;
            lock = mirn::file_lock::FileLock::acquire(lock_file, "the settings", left, ending);
        }
        if (lock) {
            lock_held_elsewhere.store(false);
            held.emplace(std::move(*lock));
        } else {
            queued.ticket.state()->refused_by_another_program.store(lock_held_elsewhere.load());
            if (ending.stop_requested()) {
                mirn::log::warn("a settings change was given up as the program ended",
                                {{mirn::log::field::kError, lock.error()}});
            }
        }
    }
    set_lock_patience_on_this_thread(std::chrono::milliseconds(0));
    if (!queued.ticket.begin()) return;
    queued.save();
}

// One writer for the process. Its thread starts with the first save and is joined when the
// process ends; by then the application has drained it.
class Writer {
  public:
    ~Writer() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void push(Queued queued) {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(queued));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        changed_.notify_all();
    }

    bool pending() {
        std::lock_guard guard(lock_);
        return !queue_.empty() || running_;
    }

    void drain() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return queue_.empty() && !running_; });
    }

    void finish(std::chrono::milliseconds patience) {
        std::unique_lock guard(lock_);
        const auto drained = [&] { return queue_.empty() && !running_; };
        if (changed_.wait_for(guard, patience, drained)) return;
        ending_.request_stop();
        changed_.wait(guard, drained);
        // Saves queued from now on wait as ever: a test goes on in the same process.
        ending_ = std::stop_source();
    }

  private:
    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            // Whatever was queued still runs when the process ends: it was accepted.
            if (queue_.empty()) return;
            Queued queued = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
            const std::stop_token ending = ending_.get_token();
            guard.unlock();
            try {
                run_one(queued, ending);
            } catch (const std::exception& error) {
                mirn::log::warn("a deferred settings save failed",
                                {{mirn::log::field::kError, error.what()}});
            }
            guard.lock();
            running_ = false;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    bool running_ = false;
    bool stopping_ = false;
    // Stops the waits for the lock once the ending program's patience is spent.
    std::stop_source ending_;
    std::thread thread_;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

}  // namespace

DeferredSaveTicket defer_save(DeferredSave save) {
    DeferredSaveTicket ticket;
    const auto patience = std::chrono::milliseconds(patience_ms.load());
    writer().push(Queued{std::move(save), ticket, Clock::now() + patience});
    return ticket;
}

bool DeferredSaveTicket::waits_for_another_program() const {
    if (state_->refused_by_another_program.load()) return state_->step.load() != State::Step::Abandoned;
    return state_->step.load() == State::Step::Queued && lock_held_elsewhere.load();
}

bool saves_pending() { return writer().pending(); }

namespace {

std::optional<DeferredSaveTicket>& operation_save() {
    static std::optional<DeferredSaveTicket> ticket;
    return ticket;
}

}  // namespace

void set_operation_save(std::optional<DeferredSaveTicket> ticket) {
    operation_save() = std::move(ticket);
}

bool operation_save_waits_for_another_program() {
    return operation_save() && operation_save()->waits_for_another_program();
}

void drain_saves() { writer().drain(); }

void finish_saves(std::chrono::milliseconds patience) { writer().finish(patience); }

void set_deferred_save_patience(std::chrono::milliseconds patience) {
    patience_ms.store(patience.count());
}

std::optional<mirn::file_lock::FileLock> try_lock_document_now(const std::filesystem::path& path) {
    std::expected<mirn::file_lock::FileLock, std::string> lock = std::unexpected(std::string());
    {
        // The save the caller defers for another program's hold waits for that program.
        const ToldWhileWaiting told;
        lock = mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path),
                                                  "the settings", std::chrono::milliseconds(0));
    }
    if (!lock) return std::nullopt;
    // Another program that held it has let go.
    lock_held_elsewhere.store(false);
    return std::move(*lock);
}

}  // namespace mirn::settings_store
