/*
 * Matches a typed prefix against a list of options. type extends the prefix while keys come less
 * than kPause apart and otherwise starts a new one, then returns the first option beginning with
 * that prefix, comparing ASCII letters without regard to case.
 */
#include "ui/controls/type_ahead.hpp"

#include <algorithm>

namespace mirn::ui::controls {
namespace {

char folded(char c) {
    // Only ASCII A–Z fold; other bytes, including UTF-8 bytes, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool begins_with(std::string_view option, std::string_view prefix) {
    return option.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), option.begin(),
                      [](char a, char b) { return folded(a) == folded(b); });
}

}  // namespace

std::optional<std::size_t> TypeAhead::type(std::string_view text, Clock::time_point now,
                                           std::span<const std::string> options) {
    // For example, "b" then "e" half a second apart search for "be"; an "e" after a full second
    // searches for "e" alone.
    if (!typing(now)) prefix_.clear();
    prefix_ += text;
    // The time is recorded even when nothing matches, so the pause is counted from the last key,
    // not the last match.
    last_ = now;
    if (prefix_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (begins_with(options[i], prefix_)) return i;
    }
    return std::nullopt;
}

bool TypeAhead::typing(Clock::time_point now) const {
    return last_ && !prefix_.empty() && now - *last_ < kPause;
}

void TypeAhead::reset() {
    prefix_.clear();
    last_.reset();
}

}  // namespace mirn::ui::controls
