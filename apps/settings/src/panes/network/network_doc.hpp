#pragma once

// Reading and writing the Network pane's entries of the control document. UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

namespace settings::panes::network::doc {

// A boolean entry; none when absent or of another kind.
std::optional<bool> flag(const mirn::collab::Document& document, std::string_view key);
void put(mirn::collab::Document& document, std::string_view key, bool value);
// True when the entry holds a press, which it then resets.
bool take(mirn::collab::Document& document, std::string_view key);
// A text entry, a string or a text object; none when absent.
std::optional<std::string> text(const mirn::collab::Document& document, std::string_view key);
void put_text(mirn::collab::Document& document, std::string_view key, std::string_view value);
// A text object holding `value`, for a field to edit in place.
void put_editable(mirn::collab::Document& document, std::string_view key, std::string_view value);

}  // namespace settings::panes::network::doc
