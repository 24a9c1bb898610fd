#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

// The pointer shape a widget asks for; none leaves the window's default.
using CursorCode = std::uint8_t;
inline constexpr CursorCode kCursorPointingHand = 3;
inline constexpr CursorCode kCursorTextBeam = 8;
inline constexpr CursorCode kCursorNoPreference = 255;

// Whether and how a widget takes text entry; zero means it takes none.
using TextEntryDescriptor = std::uint32_t;

// A text widget's content for review: its text and the caret position in bytes.
struct TextReview {
    std::string text;
    std::optional<std::size_t> caret_byte;
    friend bool operator==(const TextReview&, const TextReview&) = default;
};

struct TooltipHit {
    Rect rect;
    std::string text;
    friend bool operator==(const TooltipHit&, const TooltipHit&) = default;
};

// The value that comes with a performed action (a slider's number, a field's text ...).
using ActionValue = std::variant<std::monostate, bool, double, std::string>;

// Who asked for a performed action.
enum class ActionOrigin : std::uint8_t { Person, AssistiveTechnology, Automation };

// Lets a search over children end without an answer: set when the word is not zero and the
// flag is true. A child that wants the search to stop sets it on the query it was given.
struct StopMark {
    std::uint64_t word = 0;
    bool flag = false;

    bool is_set() const { return word != 0 && flag; }
};

}  // namespace mirn::toolkit
