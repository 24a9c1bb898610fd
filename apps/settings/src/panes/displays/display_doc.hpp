#pragma once

// Writes into the pane's control document that leave an equal value alone, so that the reset
// each sync does not grow the document's history.

#include <cmath>
#include <string>
#include <string_view>

#include "collab/document.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::displays {

inline void put_bool(mirn::collab::Document& doc, std::string_view key, bool value) {
    const auto entry = mirn::ui::controls::ControlDocument(doc).key(std::string(key));
    if (entry.read_bool() != value) (void)entry.write_bool(value);
}

inline void put_text(mirn::collab::Document& doc, std::string_view key, std::string_view value) {
    const auto entry = mirn::ui::controls::ControlDocument(doc).key(std::string(key));
    if (entry.read_text() != value) (void)entry.write_text(value);
}

inline void put_number(mirn::collab::Document& doc, std::string_view key, double value) {
    const auto entry = mirn::ui::controls::ControlDocument(doc).key(std::string(key));
    const auto held = entry.read_number();
    if (!held || *held != value) (void)entry.write_number(value);
}

}  // namespace settings::panes::displays
