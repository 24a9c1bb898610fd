/*
 * Provides thin accessors for the Updates pane's entries at the root of the collaborative control
 * document. Reads go through the doc_* helpers, and writes go through a ControlDocument key.
 */
#include "panes/updates/update_entries.hpp"

#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::updates {

using mirn::collab::ObjId;
using mirn::ui::controls::ControlDocument;

std::optional<bool> read_flag(const mirn::collab::Document& document, std::string_view key) {
    // doc_bool reports absence as kDocAbsent, which maps to none. Any other value is true only
    // when it equals kDocTrue.
    const std::uint8_t value = doc_bool(document, ObjId::root(), key);
    if (value == kDocAbsent) return std::nullopt;
    return value == kDocTrue;
}

void write_flag(mirn::collab::Document& document, std::string_view key, bool value) {
    ControlDocument(document).key(std::string(key)).write_bool(value);
}

// Reading a press also clears it, so each press is acted on once even when the pane reads the
// entry again.
bool take_press(mirn::collab::Document& document, std::string_view key) {
    return doc_take_flag(document, ObjId::root(), key);
}

std::optional<std::string> read_text(const mirn::collab::Document& document, std::string_view key) {
    return doc_text(document, ObjId::root(), key);
}

void write_text(mirn::collab::Document& document, std::string_view key, const std::string& value) {
    ControlDocument(document).key(std::string(key)).write_text(value);
}

}  // namespace settings::panes::updates
