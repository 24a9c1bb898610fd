#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/writer.hpp"

namespace mirn::ui::host {

// Writes `"key":"text"`, or `"key":null` when the text is absent.
inline void write_optional_text(json::Writer& out, std::string_view key,
                                const std::optional<std::string>& text) {
    out.key(key);
    if (text) {
        out.string(*text);
    } else {
        out.null();
    }
}

}  // namespace mirn::ui::host
