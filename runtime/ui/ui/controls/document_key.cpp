/*
 * Reads and writes one control's entry in a collaborative document map, found by key. Every read
 * looks the entry up afresh through entry() and answers none when it is missing or of another
 * kind. Every write puts or splices, then commits; a refused write answers false without a commit.
 */
#include "ui/controls/document_key.hpp"

#include <algorithm>

#include "collab/utf8.hpp"
#include "ui/controls/utf8_text.hpp"

namespace mirn::ui::controls {

// Nothing is cached, so each read sees the document's state at the time of the call.
std::optional<collab::Value> DocumentKey::entry() const {
    auto found = document_->get(map_, key_);
    if (!found) return std::nullopt;
    return *found;
}

std::optional<bool> DocumentKey::read_bool() const {
    const auto value = entry();
    if (!value) return std::nullopt;
    const auto* scalar = std::get_if<collab::ScalarValue>(&*value);
    if (scalar == nullptr) return std::nullopt;
    if (const bool* b = std::get_if<bool>(scalar)) return *b;
    return std::nullopt;
}

std::optional<double> DocumentKey::read_number() const {
    const auto value = entry();
    if (!value) return std::nullopt;
    const auto* scalar = std::get_if<collab::ScalarValue>(&*value);
    if (scalar == nullptr) return std::nullopt;
    if (const double* d = std::get_if<double>(scalar)) return *d;
    return std::nullopt;
}

std::optional<std::string> DocumentKey::read_text() const {
    const auto value = entry();
    if (!value) return std::nullopt;
    // A text object is read through the document by its id; any other kind of object answers none.
    if (const auto* object = std::get_if<collab::ObjRef>(&*value)) {
        if (object->type != collab::ObjType::Text) return std::nullopt;
        auto text = document_->text(object->id);
        if (!text) return std::nullopt;
        return std::move(*text);
    }
    // An entry that is not an object reference is read as a scalar, and only a string scalar
    // answers.
    const auto& scalar = std::get<collab::ScalarValue>(*value);
    if (const auto* s = std::get_if<std::string>(&scalar)) return *s;
    return std::nullopt;
}

bool DocumentKey::write_bool(bool value) const {
    if (!document_->put(map_, key_, value)) return false;
    document_->commit();
    return true;
}

bool DocumentKey::write_number(double value) const {
    if (!document_->put(map_, key_, value)) return false;
    document_->commit();
    return true;
}

bool DocumentKey::write_text(std::string_view text) const {
    // Text that is not valid UTF-8 is refused before anything is read or written.
    if (!collab::utf8::is_valid(text)) return false;
    const auto value = entry();
    const auto* object = value ? std::get_if<collab::ObjRef>(&*value) : nullptr;
    if (object == nullptr || object->type != collab::ObjType::Text) {
        if (!document_->put(map_, key_, std::string(text))) return false;
        document_->commit();
        return true;
    }
    auto current = document_->text(object->id);
    if (!current) return false;
    // splice_between gives the span where the two texts differ. A text equal to the current one
    // gives nothing to delete or insert, and that answers true without a splice or a commit.
    const TextSplice splice = splice_between(*current, text);
    if (splice.deleted == 0 && splice.inserted.empty()) return true;
    if (!document_->splice_text(object->id, splice.position, splice.deleted, splice.inserted)) {
        return false;
    }
    document_->commit();
    return true;
}

}  // namespace mirn::ui::controls
