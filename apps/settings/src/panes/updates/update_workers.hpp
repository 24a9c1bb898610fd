#pragma once

// How the Updates pane keeps its window responsive while helper programs run for up to 30 min:
// a one-message channel for each named worker, and an ordered worker that runs the pane's
// blocking calls one after the other and hands their results back in the same order.

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "mirn_rt/named_thread.hpp"
#include "toolkit-bindings/wake_handle.hpp"

namespace settings::panes::updates {

// One message from a worker thread. The receiver learns whether it arrived, is still due, or
// will never come because the worker ended without sending. Thread-safe.
template <class T>
class OneShot {
    struct Slot {
        std::mutex lock;
        std::optional<T> value;
        bool sender_gone = false;
    };

  public:
    class Sender {
      public:
        explicit Sender(std::shared_ptr<Slot> slot, toolkit::WakeHandle wake)
            : slot_(std::move(slot)), wake_(std::move(wake)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        // A sender dropped without sending closes the channel.
        ~Sender() { finish(std::nullopt); }

        // Sends once and wakes the window; later sends are ignored.
        void send(T value) { finish(std::move(value)); }

      private:
        void finish(std::optional<T> value) {
            if (!slot_) return;
            {
                std::lock_guard guard(slot_->lock);
                if (value) slot_->value = std::move(value);
                slot_->sender_gone = true;
            }
            slot_.reset();
            wake_.wake();
        }

        std::shared_ptr<Slot> slot_;
        toolkit::WakeHandle wake_;
    };

    struct Empty {};
    struct Closed {};
    using Polled = std::variant<Empty, Closed, T>;

    class Receiver {
      public:
        explicit Receiver(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        // Without waiting.
        Polled try_receive() {
            std::lock_guard guard(slot_->lock);
            if (slot_->value) {
                T value = std::move(*slot_->value);
                slot_->value.reset();
                return value;
            }
            if (slot_->sender_gone) return Closed{};
            return Empty{};
        }

      private:
        std::shared_ptr<Slot> slot_;
    };

    static std::pair<Sender, Receiver> channel(toolkit::WakeHandle wake) {
        auto slot = std::make_shared<Slot>();
        return {Sender(slot, std::move(wake)), Receiver(slot)};
    }
};

// Runs jobs one at a time on a named thread of its own, in the order they were posted; each job
// answers how to apply its result to the owner, and the owner applies the results in that same
// order when it drains them. Dropping the worker drops the jobs not yet started; the one running
// finishes on its thread, which then ends, and its result is dropped. The owner's UI thread never
// waits on a job.
template <class Owner>
class OrderedWorker {
  public:
    using Apply = std::move_only_function<void(Owner&)>;
    using Job = std::move_only_function<Apply()>;

    OrderedWorker(std::string thread_name, toolkit::WakeHandle wake)
        : thread_name_(std::move(thread_name)),
          shared_(std::make_shared<Shared>()),
          wake_(std::move(wake)) {}
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;
    ~OrderedWorker() {
        std::lock_guard guard(shared_->lock);
        shared_->closed = true;
        shared_->jobs.clear();
        shared_->results.clear();
        shared_->wake.notify_all();
    }

    // Queues the job; the first post starts the thread. The text says why it could not start.
    std::expected<void, std::string> post(Job job) {
        if (!started_) {
            auto thread = mirn::rt::spawn_named(
                thread_name_, [shared = shared_, wake = wake_] { run(*shared, wake); });
            if (!thread) return std::unexpected(thread.error().text);
            thread->detach();
            started_ = true;
        }
        std::lock_guard guard(shared_->lock);
        shared_->jobs.push_back(std::move(job));
        ++shared_->outstanding;
        shared_->wake.notify_all();
        return {};
    }

    // Applies every result that has arrived, oldest first. True when one was applied.
    bool drain(Owner& owner) {
        bool applied = false;
        while (true) {
            Apply apply;
            {
                std::lock_guard guard(shared_->lock);
                if (shared_->results.empty()) break;
                apply = std::move(shared_->results.front());
                shared_->results.pop_front();
                --shared_->outstanding;
            }
            apply(owner);
            applied = true;
        }
        return applied;
    }

    // Jobs queued or running, or results not yet applied.
    bool busy() const {
        std::lock_guard guard(shared_->lock);
        return shared_->outstanding > 0;
    }

  private:
    struct Shared {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<Job> jobs;
        std::deque<Apply> results;
        std::size_t outstanding = 0;
        bool closed = false;
    };

    static void run(Shared& shared, const toolkit::WakeHandle& wake) {
        while (true) {
            Job job;
            {
                std::unique_lock guard(shared.lock);
                shared.wake.wait(guard, [&] { return shared.closed || !shared.jobs.empty(); });
                if (shared.closed) return;
                job = std::move(shared.jobs.front());
                shared.jobs.pop_front();
            }
            Apply apply = job();
            {
                std::lock_guard guard(shared.lock);
                if (shared.closed) return;
                shared.results.push_back(std::move(apply));
            }
            wake.wake();
        }
    }

    std::string thread_name_;
    std::shared_ptr<Shared> shared_;
    toolkit::WakeHandle wake_;
    bool started_ = false;
};

}  // namespace settings::panes::updates
