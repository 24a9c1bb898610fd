#pragma once

// Reading and writing the Updates pane's entries at the control document's root. UI thread only.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "os_actions/error.hpp"

namespace settings::panes::updates {

std::optional<bool> read_flag(const mirn::collab::Document& document, std::string_view key);
void write_flag(mirn::collab::Document& document, std::string_view key, bool value);
// True when the entry holds a press, which it then resets to false.
bool take_press(mirn::collab::Document& document, std::string_view key);
std::optional<std::string> read_text(const mirn::collab::Document& document, std::string_view key);
void write_text(mirn::collab::Document& document, std::string_view key, const std::string& value);

// A firmware list, or the failure's text.
template <class T>
std::expected<std::vector<T>, std::string> list_or_text(
    std::expected<std::vector<T>, mirn::os_actions::Error> listed) {
    if (!listed) return std::unexpected(std::move(listed.error().message));
    return std::move(*listed);
}

}  // namespace settings::panes::updates
