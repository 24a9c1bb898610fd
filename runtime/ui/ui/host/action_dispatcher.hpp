#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "actions/action_error.hpp"
#include "actions/dispatch_receipt.hpp"
#include "actions/executor.hpp"
#include "actions/registry.hpp"

namespace mirn::ui::host {

// The application's typed actions as the host reaches them: by name, with a JSON payload.
class ActionDispatcher {
  public:
    virtual ~ActionDispatcher() = default;

    virtual bool handles(std::string_view action) const = 0;
    // Decodes the payload into the named action and applies it.
    virtual std::expected<actions::DispatchReceipt, actions::ActionError> dispatch(
        std::string_view action, std::string_view payload) = 0;

  protected:
    ActionDispatcher() = default;
    ActionDispatcher(const ActionDispatcher&) = default;
    ActionDispatcher& operator=(const ActionDispatcher&) = default;
};

// Dispatches through an action registry onto a document, by way of a transport, as one actor.
// Holds references: the registry, document and transport must outlive it.
template <class Document>
class RegistryDispatcher final : public ActionDispatcher {
  public:
    RegistryDispatcher(const actions::ActionRegistry<Document>& registry, Document& document,
                       actions::Transport& transport, std::span<const std::uint8_t> actor)
        : registry_(registry),
          document_(document),
          transport_(transport),
          actor_(actor.begin(), actor.end()) {}

    bool handles(std::string_view action) const override { return registry_.contains(action); }

    std::expected<actions::DispatchReceipt, actions::ActionError> dispatch(
        std::string_view action, std::string_view payload) override {
        auto decoded = registry_.decode(action, payload);
        if (!decoded) return std::unexpected(std::move(decoded).error());
        auto receipt = actions::executor::dispatch_by(**decoded, document_, transport_, actor_);
        commit_document();
        return receipt;
    }

  private:
    // Each dispatch is one change of the document: committing gathers its operations, so the
    // document's pending list does not grow with every value the host ever set.
    void commit_document() {
        if constexpr (requires { document_.commit(); }) document_.commit();
    }

    const actions::ActionRegistry<Document>& registry_;
    Document& document_;
    actions::Transport& transport_;
    std::vector<std::uint8_t> actor_;
};

}  // namespace mirn::ui::host
