#include "actions/later_answer.hpp"

#include <mutex>
#include <utility>

namespace mirn::actions {

struct LaterAnswer::State {
    mutable std::mutex lock;
    std::optional<Result> result;
};

LaterAnswer::LaterAnswer() : state_(std::make_shared<State>()) {}

void LaterAnswer::give(Result result) const {
    std::lock_guard guard(state_->lock);
    if (!state_->result) state_->result.emplace(std::move(result));
}

std::optional<LaterAnswer::Result> LaterAnswer::given() const {
    std::lock_guard guard(state_->lock);
    return state_->result;
}

namespace {

thread_local std::optional<LaterAnswer> asked_here;

}  // namespace

void answer_later(LaterAnswer answer) { asked_here = std::move(answer); }

std::optional<LaterAnswer> take_later_answer() { return std::exchange(asked_here, std::nullopt); }

}  // namespace mirn::actions
