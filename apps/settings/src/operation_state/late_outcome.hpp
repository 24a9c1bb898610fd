#pragma once

// The outcome of an operation a pane took whose work goes on after the pane closes: a change
// saved while another program holds the preferences lands or is refused once that program lets
// go, however long the person has been on another page by then. The work gives its outcome
// where it runs; the executor, which fails an operation whose pane closed with it in hand,
// publishes that outcome instead, so the press is answered by what truly came of it (and the
// refusal waits for its page) rather than by "the settings page closed".

#include <memory>
#include <optional>
#include <string>

#include "operation_state/operation_state.hpp"

namespace settings {

// Copies share one outcome. Thread-safe.
class LateOutcome {
  public:
    LateOutcome();
    // Given once, on any thread; the window is woken to publish it.
    void give(DeviceLocalOutcome outcome) const;
    std::optional<DeviceLocalOutcome> given() const;

  private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

// The pane that took the operation under `key` leaves its outcome to come, for the executor to
// publish should the pane close first. UI thread; a later one under the key replaces it.
void leave_outcome(const std::string& key, LateOutcome outcome);
// The outcome left under `key`, taken; none when the pane left none.
std::optional<LateOutcome> take_left_outcome(const std::string& key);
// Forgets every outcome left: an operation that ended is answered already.
void forget_left_outcomes();

}  // namespace settings
