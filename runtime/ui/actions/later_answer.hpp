#pragma once

// The answer of an action whose effect lands after its dispatch returned: a save that waits for
// another program's lock, say. The action hands a LaterAnswer to `answer_later` while it is
// applied; the host that dispatched it then answers the invocation as pending and ends it once
// the answer is given. The answer may be given on any thread. Work that has not begun may be
// withdrawn (a Cancel): whoever queued it says how with `on_withdraw`.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_error.hpp"

namespace mirn::actions {

// The refusal `LaterAnswer::withdraw` gives the work it withdrew.
inline constexpr std::string_view kWithdrawnBeforeItRan = "withdrawn before it ran";

class LaterAnswer {
  public:
    using Result = std::expected<void, ActionError>;

    LaterAnswer();

    // The first answer given holds; any thread.
    void give(Result result) const;
    // The answer once it has been given; any thread.
    std::optional<Result> given() const;

    // How to withdraw the work this answer waits for: `withdraw` answers true when the work will
    // never run, false when it runs or has run. Any thread.
    void on_withdraw(std::function<bool()> withdraw) const;
    // Withdraws the work unless it has begun: true when it will never run, and the answer is then
    // a refusal saying so, which leaves nothing of it to apply. False when the answer was given,
    // the work has begun, or it cannot be withdrawn. Any thread.
    bool withdraw() const;

    // How to tell why the work has not answered yet, where whoever runs it knows more than that
    // it is under way (it waits for a lock another program holds, say): `reason` answers in the
    // person's words, or none. Any thread.
    void on_waiting_reason(std::function<std::optional<std::string>()> reason) const;
    // Why the work waits; none once answered or when nothing more is known. Any thread.
    std::optional<std::string> waiting_reason() const;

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
