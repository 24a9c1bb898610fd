#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "actions/action_context.hpp"
#include "actions/action_error.hpp"
#include "actions/dispatch_receipt.hpp"
#include "actions/registry.hpp"

namespace mirn::actions {

// What a transport is asked to carry: the action's description and who sends it.
struct DispatchEnvelope {
    std::string action;
    std::string actor_id;  // lower-case hex of the actor's bytes
    std::optional<ActionContext> context;
    bool read_only = false;
    bool idempotent = false;
};

using ApplyStep = std::function<std::expected<void, ActionError>()>;

// Carries a dispatch to where its document lives and runs the apply step there.
class Transport {
  public:
    virtual ~Transport() = default;
    virtual std::expected<void, ActionError> carry(const DispatchEnvelope& envelope,
                                                   const ApplyStep& apply) = 0;
};

// The document lives in this process: apply at once.
class LocalTransport final : public Transport {
  public:
    std::expected<void, ActionError> carry(const DispatchEnvelope& envelope,
                                           const ApplyStep& apply) override;
};

namespace executor {

std::string actor_hex(std::span<const std::uint8_t> actor);

template <class Document>
std::expected<DispatchReceipt, ActionError> dispatch_by_with_context(
    const TypedAction<Document>& action, Document& document, Transport& transport,
    std::span<const std::uint8_t> actor, std::optional<ActionContext> context) {
    DispatchEnvelope envelope{action.debug_text(), actor_hex(actor), std::move(context),
                              action.is_read_only(), action.is_idempotent()};
    auto carried = transport.carry(envelope, [&] { return action.apply(document); });
    if (!carried) return std::unexpected(std::move(carried).error());
    return DispatchReceipt{std::move(envelope.action), std::move(envelope.actor_id),
                           std::move(envelope.context)};
}

template <class Document>
std::expected<DispatchReceipt, ActionError> dispatch_by(const TypedAction<Document>& action,
                                                        Document& document, Transport& transport,
                                                        std::span<const std::uint8_t> actor) {
    return dispatch_by_with_context(action, document, transport, actor, std::nullopt);
}

}  // namespace executor
}  // namespace mirn::actions
