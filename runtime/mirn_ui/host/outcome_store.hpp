#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "mirn_actions/invocation.hpp"
#include "mirn_ui/host/outcome.hpp"

namespace mirn::ui::host {

// The final outcomes the host keeps for `Poll`. Each belongs to the caller that started its
// invocation. An outcome stays until that caller has polled it once, or until it is a minute
// old, whichever comes first. So that no caller can push out another's outcomes, each caller
// has its own bound and loses its own oldest first; the total size is bounded as well, and past
// it the oldest outcome of the caller holding most goes first.
struct OutcomeLimits {
    std::size_t per_caller = 256;
    std::size_t total_bytes = 16 * 1024 * 1024;
    std::chrono::steady_clock::duration keep_for = std::chrono::minutes(1);
};

class OutcomeStore {
  public:
    using Clock = std::chrono::steady_clock;
    using Limits = OutcomeLimits;

    OutcomeStore() : OutcomeStore(Limits{}) {}
    explicit OutcomeStore(Limits limits, std::function<Clock::time_point()> now = &Clock::now);

    // Keeps a final outcome for `caller` (a bus name; empty for the program itself).
    void keep(Outcome outcome, std::string caller);

    // The kept outcome of that invocation. When `caller` started it, it is handed over and no
    // longer kept; anyone else gets a copy.
    std::optional<Outcome> take(const actions::InvocationId& id, std::string_view caller);

    // Drops every outcome kept for `caller`: one that has left the bus never polls them.
    void forget(std::string_view caller);

    std::size_t size() const { return kept_.size(); }
    std::size_t bytes() const { return bytes_; }

  private:
    struct Kept {
        Outcome outcome;
        std::string caller;
        Clock::time_point ended;
        std::size_t bytes = 0;
    };
    using Entry = std::list<Kept>::iterator;

    struct IdHash {
        std::size_t operator()(const actions::InvocationId& id) const;
    };

    void expire();
    void drop(Entry entry);

    Limits limits_;
    std::function<Clock::time_point()> now_;
    std::list<Kept> kept_;  // in the order they ended
    std::unordered_map<actions::InvocationId, Entry, IdHash> by_id_;
    std::unordered_map<std::string, std::deque<Entry>> by_caller_;  // each caller's, oldest first
    std::size_t bytes_ = 0;
};

}  // namespace mirn::ui::host
