#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/action_error.hpp"

namespace mirn::actions {

// An action decoded from its arguments, ready to run against a document of type Document.
template <class Document>
class TypedAction {
  public:
    virtual ~TypedAction() = default;

    // A short description for logs and receipts.
    virtual std::string debug_text() const = 0;
    virtual std::expected<void, ActionError> apply(Document& document) const = 0;
    // Whether applying leaves the document as it was.
    virtual bool is_read_only() const = 0;
    // Whether applying twice has the effect of applying once.
    virtual bool is_idempotent() const = 0;
};

template <class Document>
using TypedActionPtr = std::unique_ptr<TypedAction<Document>>;

// Reads an invocation's argument text (JSON) into a typed action.
template <class Document>
using ActionDecoder =
    std::function<std::expected<TypedActionPtr<Document>, ActionError>(std::string_view)>;

// Maps action names to their decoders.
template <class Document>
class ActionRegistry {
  public:
    // A decoder registered earlier under the same name is dropped and replaced.
    void insert(std::string name, ActionDecoder<Document> decoder) {
        decoders_.insert_or_assign(std::move(name), std::move(decoder));
    }

    bool contains(std::string_view name) const { return decoders_.find(name) != decoders_.end(); }

    std::expected<TypedActionPtr<Document>, ActionError> decode(std::string_view name,
                                                                std::string_view args_json) const {
        auto found = decoders_.find(name);
        if (found == decoders_.end()) return std::unexpected(ActionError::unknown_action(name));
        return found->second(args_json);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        out.reserve(decoders_.size());
        for (const auto& [name, decoder] : decoders_) out.push_back(name);
        return out;
    }

  private:
    std::map<std::string, ActionDecoder<Document>, std::less<>> decoders_;
};

}  // namespace mirn::actions
