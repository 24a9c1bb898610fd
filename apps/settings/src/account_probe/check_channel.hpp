#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "account_probe/probe_outcome.hpp"

namespace settings::account_probe {

namespace detail {
struct CheckSlot;
}

// The sending end of a check's one-slot channel, owned by the check thread.
class CheckSender {
  public:
    explicit CheckSender(std::shared_ptr<detail::CheckSlot> slot) : slot_(std::move(slot)) {}
    CheckSender(CheckSender&&) noexcept = default;
    CheckSender& operator=(CheckSender&&) noexcept = default;
    CheckSender(const CheckSender&) = delete;
    CheckSender& operator=(const CheckSender&) = delete;
    ~CheckSender();

    // Puts the outcome in the slot. False, with the outcome dropped, when the receiving end is
    // gone or an outcome was already sent.
    bool send(ProbeOutcome outcome);

  private:
    std::shared_ptr<detail::CheckSlot> slot_;
};

// The receiving end, polled without waiting by the thread that started the check.
class CheckReceiver {
  public:
    explicit CheckReceiver(std::shared_ptr<detail::CheckSlot> slot) : slot_(std::move(slot)) {}
    CheckReceiver(CheckReceiver&&) noexcept = default;
    CheckReceiver& operator=(CheckReceiver&&) noexcept = default;
    CheckReceiver(const CheckReceiver&) = delete;
    CheckReceiver& operator=(const CheckReceiver&) = delete;
    ~CheckReceiver();

    // Takes the outcome once it has been sent; nothing before.
    std::optional<ProbeOutcome> try_receive();
    // True when no outcome is waiting and none can come: the sender is gone.
    bool disconnected() const;

  private:
    std::shared_ptr<detail::CheckSlot> slot_;
};

// A channel with room for exactly one outcome.
std::pair<CheckSender, CheckReceiver> make_check_channel();

}  // namespace settings::account_probe
