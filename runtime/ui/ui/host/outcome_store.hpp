#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actions/invocation.hpp"
#include "ui/host/outcome.hpp"

namespace mirn::ui::host {

// The final outcomes the host keeps for `Poll`. An outcome stays until some caller has polled
// it once, or until it is a minute old, whichever comes first: a script that connects once per
// call polls from another connection than the one that started the invocation, and it has
// usually left before the outcome is ready, so neither the caller's name nor its presence on the
// bus decides how long an outcome is kept. So that no caller can push out another's outcomes,
// each caller that started invocations has its own bound and loses its own oldest first; the
// total size is bounded as well, and past it the oldest outcome of the caller holding most goes
// first.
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

    // The kept outcome of that invocation, handed over: it is no longer kept.
    std::optional<Outcome> take(const actions::InvocationId& id);

    std::size_t size() const { return count_; }
    std::size_t bytes() const { return bytes_; }

  private:
    struct Kept {
        Outcome outcome;
        std::string caller;
        Clock::time_point ended;
        std::size_t bytes = 0;
    };

    void expire();
    std::optional<std::size_t> find(const actions::InvocationId& id) const;
    std::size_t oldest_of(std::string_view caller) const;
    // Drops the outcome in that slot; the later ones move up, keeping the order they ended.
    void drop(std::size_t slot);
    // Drops every outcome `gone` holds for, in one pass.
    template <class Gone>
    void drop_all(Gone gone);

    Limits limits_;
    std::function<Clock::time_point()> now_;
    // The kept outcomes in the order they ended: the first `count_` slots hold them, the rest
    // wait empty. The slots for one caller's bound are made with the store, so keeping an
    // outcome allocates nothing for the entry itself (only for its own texts and output): a
    // caller that invokes steadily leaves memory as it found it.
    std::vector<Kept> slots_;
    std::size_t count_ = 0;
    std::unordered_map<std::string, std::size_t> held_;  // how many each caller holds
    std::size_t bytes_ = 0;
};

}  // namespace mirn::ui::host
