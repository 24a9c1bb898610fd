/*
 * Keeps one process-wide record of the model manager's last answer behind a mutex, so the UI
 * thread can read it without running the model manager. When the answer is missing or older than
 * kSnapshotFreshFor, latest_snapshot starts at most one background read on the blocking pool. That
 * read stores its answer unless forget_latest_snapshot has bumped the epoch in the meantime.
 * remember_snapshot stores answers from elsewhere. A failed answer is stamped with the time like a
 * good one, so it too counts as fresh.
 */
#include "panes/agent_models/latest_snapshot.hpp"

#include <mutex>

#include "panes/agent_models/model_manager.hpp"
#include "rt/app.hpp"

namespace settings::panes::agent_models {
namespace {

using Clock = std::chrono::steady_clock;

struct Latest {
    std::mutex lock;
    std::optional<LocalModelSnapshot> snapshot;
    std::optional<Clock::time_point> answered_at;
    bool refreshing = false;
    // Bumped by forget, so that a refresh started before it is not kept.
    unsigned epoch = 0;
};

Latest& latest() {
    static Latest instance;
    return instance;
}

void store(Latest& state, const std::expected<LocalModelSnapshot, std::string>& answer) {
    state.snapshot = answer ? std::optional(*answer) : std::nullopt;
    state.answered_at = Clock::now();
}

}  // namespace

std::optional<LocalModelSnapshot> latest_snapshot() {
    Latest& state = latest();
    std::lock_guard guard(state.lock);
    // Stale when nothing has been answered yet, or when the answer is past the limit: an answer 4
    // s old against the 3 s limit is stale.
    const bool stale = !state.answered_at || Clock::now() - *state.answered_at > kSnapshotFreshFor;
    if (stale && !state.refreshing) {
        state.refreshing = true;
        const unsigned epoch = state.epoch;
        mirn::rt::app::app().spawn_blocking([epoch] {
            auto answer = ModelManagerService{}.snapshot();
            Latest& done = latest();
            std::lock_guard hold(done.lock);
            // forget ran meanwhile: the answer is dropped and `refreshing` is left alone, since it
            // now belongs to any refresh started after forget.
            if (done.epoch != epoch) return;
            done.refreshing = false;
            store(done, answer);
        });
    }
    // The held snapshot, possibly old or none; the read just spawned only changes what later calls
    // return.
    return state.snapshot;
}

void remember_snapshot(const std::expected<LocalModelSnapshot, std::string>& answer) {
    Latest& state = latest();
    std::lock_guard guard(state.lock);
    store(state, answer);
}

void forget_latest_snapshot() {
    Latest& state = latest();
    std::lock_guard guard(state.lock);
    state.snapshot.reset();
    state.answered_at.reset();
    state.refreshing = false;
    ++state.epoch;
}

}  // namespace settings::panes::agent_models
