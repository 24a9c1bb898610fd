#pragma once

#include <string>
#include <string_view>

namespace settings::panes {

// `text` ending as a sentence does. A service's reason ("the pairing was refused") is usually a
// clause without a full stop; a message that quotes it and goes on with a sentence of its own
// needs the stop between them, or the two run together.
inline std::string as_sentence(std::string_view text) {
    std::string sentence(text);
    if (sentence.empty()) return sentence;
    for (std::string_view end : {".", "!", "?", "\u2026"}) {
        if (sentence.ends_with(end)) return sentence;
    }
    sentence += '.';
    return sentence;
}

}  // namespace settings::panes
