#pragma once

// The answer of an action whose effect lands after its dispatch returned: a save that waits for
// another program's lock, say. The action hands a LaterAnswer to `answer_later` while it is
// applied; the host that dispatched it then answers the invocation as pending and ends it once
// the answer is given. The answer may be given on any thread.

#include <expected>
#include <memory>
#include <optional>

#include "actions/action_error.hpp"

namespace mirn::actions {

class LaterAnswer {
  public:
    using Result = std::expected<void, ActionError>;

    LaterAnswer();

    // The first answer given holds; any thread.
    void give(Result result) const;
    // The answer once it has been given; any thread.
    std::optional<Result> given() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Called while an action is applied on this thread: its dispatch is answered by `answer`.
void answer_later(LaterAnswer answer);

// The later answer the action dispatched last on this thread asked for, handed over once;
// none when it answered at once.
std::optional<LaterAnswer> take_later_answer();

}  // namespace mirn::actions
