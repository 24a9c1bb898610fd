#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

namespace mirn::account_store {

// A text identifier that cannot be mixed up with another kind of identifier or with free text.
template <typename Tag>
class TextId {
  public:
    TextId() = default;
    explicit TextId(std::string text) : text_(std::move(text)) {}
    explicit TextId(std::string_view text) : text_(text) {}
    explicit TextId(const char* text) : text_(text) {}

    const std::string& as_str() const { return text_; }

    friend bool operator==(const TextId&, const TextId&) = default;
    friend auto operator<=>(const TextId&, const TextId&) = default;

  private:
    std::string text_;
};

using AccountId = TextId<struct AccountIdTag>;
using AccountTypeId = TextId<struct AccountTypeIdTag>;

}  // namespace mirn::account_store
