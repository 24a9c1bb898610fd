#pragma once

// The last list a service answered, kept for a section's catalogue. The catalogue is built on
// the UI thread whenever a caller lists or resolves resources, and a service may take seconds
// to answer, so reading never calls the service: it gives what is known (nothing before the
// first answer) and, when that is older than its age, starts a load on the blocking pool
// without waiting for it. Thread-safe.
//
// A load whose reader throws keeps the last answer. A section whose page stops showing what a
// failed reading can no longer vouch for lists the failure itself instead: its reader answers
// it as a value of T (an empty optional), which replaces the last answer like any other.
//
// The operation checks read it too (`latest_reading`), so that a request is refused at once
// without waiting for the device. A real service's changes reach it through the pane's own
// readings; the simulated device's document, which tests and other processes change behind the
// pane, is noticed by its stamp: an answer read from another version of it is no answer for a
// check, and makes the listing stale. A listing whose source tells its own changes cheaply (a
// display backend's generation) adds them to the stamp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace settings::panes {

// Runs `load` on the process runtime's blocking pool; a load the runtime refuses is dropped.
void spawn_listing_load(std::function<void()> load);

// Which version of the simulated device's document an answer was read from: its path, inode,
// size and modification time; empty without a simulated device. One stat, never a read.
std::string device_document_stamp();

template <class T>
class LatestListing {
  public:
    using Reader = std::function<T()>;
    // Names the source's present version; cheap, as it runs on the UI thread.
    using SourceStamp = std::function<std::string()>;
    using Clock = std::chrono::steady_clock;

    LatestListing(Reader read, Clock::duration fresh_for, SourceStamp source = {})
        : state_(std::make_shared<State>()), source_(std::move(source)) {
        state_->read = std::move(read);
        state_->fresh_for = fresh_for;
    }

    // What is known now; starts a load when it is missing or stale and none is running.
    std::optional<T> current() { return known(false); }

    // What is known of the device as it is now, for a check that must not wait for it: as
    // `current`, but none while nothing was read from the simulated device's present document.
    std::optional<T> latest_reading() { return known(true); }

    // Starts a load unless one is running; never waits.
    void refresh() {
        std::string stamp = present_stamp();
        std::shared_ptr<Load> load;
        {
            std::lock_guard guard(state_->lock);
            load = claim_load(state_, std::move(stamp));
        }
        if (load) start(std::move(load));
    }

    // Which version of the source a reading begun now reads; cheap. Taken before the reading
    // and handed to `remember` with it, since the source may move on while it reads, or while
    // the answer waits to be shown.
    std::string source_version() const { return present_stamp(); }

    // Keeps an answer a pane's own worker read from `version` (see source_version), so the
    // catalogue follows the page. There is no way to keep one without its version: stamped when
    // kept, a reading that waited would pass for the source as it is now. One read from a
    // version the source has since left is no answer for a check, and never displaces an answer
    // of the present version.
    void remember(T value, std::string version) {
        const std::string present = present_stamp();
        std::lock_guard guard(state_->lock);
        if (version != present && state_->value && state_->stamp == present) return;
        store(*state_, std::move(value), std::move(version));
    }

    // Counts the answers kept; 0 before the first.
    std::uint64_t version() const {
        std::lock_guard guard(state_->lock);
        return state_->version;
    }

    // Forgets every answer and reads through `read` from now on; a load started before is
    // dropped when it ends. For tests that change the service between cases.
    void reset(Reader read) {
        std::lock_guard guard(state_->lock);
        state_->read = std::move(read);
        state_->value.reset();
        state_->stamp.clear();
        state_->answered_at.reset();
        state_->loading = false;
        ++state_->epoch;
    }

  private:
    struct State {
        mutable std::mutex lock;
        Reader read;
        Clock::duration fresh_for{};
        std::optional<T> value;
        std::string stamp;  // of the device document `value` was read from
        std::optional<Clock::time_point> answered_at;
        bool loading = false;
        std::uint64_t epoch = 0;
        std::uint64_t version = 0;
    };

    std::string present_stamp() const {
        std::string stamp = device_document_stamp();
        if (source_) stamp += '|' + source_();
        return stamp;
    }

    std::optional<T> known(bool only_of_present_document) {
        const std::string stamp = present_stamp();
        std::shared_ptr<Load> load;
        std::optional<T> known;
        {
            std::lock_guard guard(state_->lock);
            const bool moved_on = state_->value && state_->stamp != stamp;
            const bool stale = moved_on || !state_->answered_at ||
                               Clock::now() - *state_->answered_at > state_->fresh_for;
            if (stale) load = claim_load(state_, stamp);
            if (!(only_of_present_document && moved_on)) known = state_->value;
        }
        if (load) start(std::move(load));
        return known;
    }

    static void store(State& state, T value, std::string stamp) {
        state.value = std::move(value);
        state.stamp = std::move(stamp);
        state.answered_at = Clock::now();
        ++state.version;
    }

    // Ends a load of `epoch`: keeps `value` when there is one, else only notes when it was tried.
    static void finish(State& state, std::uint64_t epoch, std::string stamp,
                       std::optional<T> value) {
        std::lock_guard hold(state.lock);
        if (state.epoch != epoch) return;
        state.loading = false;
        if (value) {
            store(state, std::move(*value), std::move(stamp));
        } else {
            state.answered_at = Clock::now();
        }
    }

    // One load of `epoch`. Should the runtime drop it without running it (shutting down, or no
    // thread to be had), its end frees the listing for the next load: a listing never waits for
    // good.
    class Load {
      public:
        // `stamp`: the device document's before the read, so that a change while it reads
        // leaves the answer behind the document.
        Load(std::shared_ptr<State> state, std::uint64_t epoch, std::string stamp, Reader read)
            : state_(std::move(state)),
              epoch_(epoch),
              stamp_(std::move(stamp)),
              read_(std::move(read)) {}
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;
        ~Load() {
            if (!ran_) finish(*state_, epoch_, stamp_, std::nullopt);
        }

        void run() {
            ran_ = true;
            std::optional<T> value;
            try {
                value = read_();
            } catch (...) {
                // A reader that throws is answered like a service that did not answer: the
                // last list stays, and the next stale read tries again.
            }
            finish(*state_, epoch_, stamp_, std::move(value));
        }

      private:
        std::shared_ptr<State> state_;
        std::uint64_t epoch_;
        std::string stamp_;
        Reader read_;
        bool ran_ = false;
    };

    // Called with the lock held: marks a load as running, or none when one runs already.
    static std::shared_ptr<Load> claim_load(const std::shared_ptr<State>& state,
                                            std::string stamp) {
        if (state->loading || !state->read) return nullptr;
        state->loading = true;
        return std::make_shared<Load>(state, state->epoch, std::move(stamp), state->read);
    }

    // Called without the lock, which the load takes only once the service has answered.
    static void start(std::shared_ptr<Load> load) {
        spawn_listing_load([load = std::move(load)] { load->run(); });
    }

    std::shared_ptr<State> state_;
    SourceStamp source_;
};

}  // namespace settings::panes
