#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <utility>

#include "actions/action_binding.hpp"
#include "actions/action_error.hpp"
#include "actions/control_invocation.hpp"

namespace mirn::toolkit {

namespace detail {
// Logs "control invocation backlog full; evicting oldest intent" as a warning.
void warn_backlog_eviction();
}  // namespace detail

// Lets a widget of its own send its user's choices (intents of type T) down the same road as the
// toolkit's controls: each intent becomes a checked control invocation, queued until the toolkit
// takes it through the widget's `take_control_invocation`. UI thread only.
template <class T>
class ActionEmitter {
  public:
    static constexpr std::size_t kBacklogLimit = 64;

    explicit ActionEmitter(mirn::actions::ActionBinding<T> binding)
        : binding_(std::move(binding)) {}

    static std::expected<mirn::actions::ControlInvocation, mirn::actions::ActionError>
    to_invocation(const mirn::actions::ActionBinding<T>& binding, const T& intent) {
        return binding.to_invocation(intent);
    }

    // Success also when disabled (the intent is dropped). A failed conversion or check queues
    // nothing and evicts nothing. A full backlog loses its oldest invocation, with a warning.
    std::expected<void, mirn::actions::ActionError> emit(T intent) {
        if (!enabled_) return {};
        auto invocation = to_invocation(binding_, intent);
        if (!invocation) return std::unexpected(std::move(invocation).error());
        if (backlog_.size() >= kBacklogLimit) {
            backlog_.pop_front();
            detail::warn_backlog_eviction();
        }
        backlog_.push_back(std::move(invocation).value());
        return {};
    }

    // The oldest queued invocation, removed; none when the backlog is empty.
    std::optional<mirn::actions::ControlInvocation> take_control_invocation() {
        if (backlog_.empty()) return std::nullopt;
        mirn::actions::ControlInvocation front = std::move(backlog_.front());
        backlog_.pop_front();
        return front;
    }

    bool is_enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    std::size_t backlog_size() const { return backlog_.size(); }
    const mirn::actions::ActionBinding<T>& binding() const { return binding_; }

  private:
    mirn::actions::ActionBinding<T> binding_;
    std::deque<mirn::actions::ControlInvocation> backlog_;
    bool enabled_ = true;
};

}  // namespace mirn::toolkit
