#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace mirn::rt {

// Why a task gave no value: it was cancelled (aborted before it ran, dropped at shutdown, or the
// waiting side gave up), or it failed by throwing. The text is meant for the person.
class JoinError {
  public:
    enum class Kind { cancelled, failed };

    static JoinError cancelled(std::string_view reason);
    static JoinError failed(std::string_view what);
    static JoinError failed_unknown();

    Kind kind() const noexcept { return kind_; }
    bool is_cancelled() const noexcept { return kind_ == Kind::cancelled; }
    const std::string& text() const noexcept { return text_; }

  private:
    JoinError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace mirn::rt
