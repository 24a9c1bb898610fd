/*
 * Reads and writes the Bluetooth pane's control values, each kept at the root of the collaborative
 * document under its own key. A flag reads as absent, true or false. A button press is a flag that
 * take_press consumes by writing it back to false once seen. Text entries read as plain strings
 * and are cleared by first making sure a text object sits under the key.
 */
#include "panes/bluetooth/bluetooth_entries.hpp"

#include "log/log.hpp"
#include "preferences/control_doc.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::bluetooth {
namespace {

using mirn::collab::ObjId;
using mirn::ui::controls::ControlDocument;

}  // namespace

std::optional<bool> read_flag(const mirn::collab::Document& document, std::string_view key) {
    const std::uint8_t value = doc_bool(document, ObjId::root(), key);
    // Any stored value that is neither absent nor kDocTrue reads as false.
    if (value == kDocAbsent) return std::nullopt;
    return value == kDocTrue;
}

void write_flag(mirn::collab::Document& document, std::string_view key, bool value) {
    ControlDocument(document).key(std::string(key)).write_bool(value);
}

void put_flag(mirn::collab::Document& document, std::string_view key, bool value) {
    // A boolean at the root, which takes any key: the write cannot fail.
    (void)document.put(ObjId::root(), key, value);
}

bool take_press(mirn::collab::Document& document, std::string_view key) {
    // Comparing with true also turns an absent key into no press, and nothing is written then.
    if (read_flag(document, key) != true) return false;
    write_flag(document, key, false);
    return true;
}

std::string read_typed(const mirn::collab::Document& document, std::string_view key) {
    // A key with no text reads as the empty string.
    return doc_text(document, ObjId::root(), key).value_or(std::string());
}

void clear_text(mirn::collab::Document& document, std::string_view key) {
    auto text = ensure_text_object(document, ObjId::root(), key);
    // A key holding something other than text is only logged and left as it is.
    if (!text) {
        mirn::log::warn("control entry is not a text",
                        {{mirn::log::field::kOp, "bluetooth_seed"},
                         {mirn::log::field::kSubject, key},
                         {mirn::log::field::kError, text.error()}});
        return;
    }
    ControlDocument(document).key(std::string(key)).write_text("");
}

}  // namespace settings::panes::bluetooth
