/*
 * Reads and writes root-level entries of a collaborative document for the network pane: boolean
 * flags, plain text and editable text. Reads go through the doc_bool and doc_text helpers, and
 * writes go through a ControlDocument key handle.
 */
#include "panes/network/network_doc.hpp"

#include "log/log.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::network::doc {
namespace {

using mirn::collab::ObjId;
using mirn::ui::controls::ControlDocument;

}  // namespace

std::optional<bool> flag(const mirn::collab::Document& document, std::string_view key) {
    const std::uint8_t value = doc_bool(document, ObjId::root(), key);
    // doc_bool reports three states, so an absent key becomes nullopt rather than false; any
    // present value other than kDocTrue reads as false.
    if (value == kDocAbsent) return std::nullopt;
    return value == kDocTrue;
}

void put(mirn::collab::Document& document, std::string_view key, bool value) {
    ControlDocument(document).key(std::string(key)).write_bool(value);
}

bool take(mirn::collab::Document& document, std::string_view key) {
    return doc_take_flag(document, ObjId::root(), key);
}

std::optional<std::string> text(const mirn::collab::Document& document, std::string_view key) {
    return doc_text(document, ObjId::root(), key);
}

void put_text(mirn::collab::Document& document, std::string_view key, std::string_view value) {
    ControlDocument(document).key(std::string(key)).write_text(value);
}

void put_editable(mirn::collab::Document& document, std::string_view key, std::string_view value) {
    // The entry must be a text object first; if it cannot be, the write is skipped and only a
    // warning is logged.
    if (auto made = ensure_text_object(document, ObjId::root(), key); !made) {
        mirn::log::warn("control entry is not a text", {{mirn::log::field::kOp, "network_seed"},
                                                         {mirn::log::field::kSubject, key},
                                                         {mirn::log::field::kError, made.error()}});
        return;
    }
    put_text(document, key, value);
}

}  // namespace settings::panes::network::doc
