#pragma once

// The two failures that say a service is away rather than that it refused: it is not running,
// or it did not answer within this program's limit ("CUPS is not running on this system",
// "timedated did not answer in time"). Such a failure is true only until the service answers
// again; a page that keeps one drops it then, and a reading that met one asks the silent
// service nothing more.

#include <string_view>

namespace mirn::os_actions {

inline constexpr std::string_view kNotRunningEnd = " is not running on this system";
inline constexpr std::string_view kNoAnswerEnd = " did not answer in time";

// Whether a failure text says a service is away, wherever a page's wording put it ("Could not
// connect Headphones: BlueZ is not running on this system. Check that …").
inline bool says_service_away(std::string_view text) {
    return text.find(kNotRunningEnd) != std::string_view::npos ||
           text.find(kNoAnswerEnd) != std::string_view::npos;
}

// Whether a failure text says a service stayed silent past this program's limit: the same
// service asked again in the same reading would hold the page as long again.
inline bool says_service_silent(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return text.ends_with(kNoAnswerEnd);
}

}  // namespace mirn::os_actions
