#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"
#include "collab/object_id.hpp"

namespace mirn::ui::controls {

class DocumentKey;

// The map of a pane's control document in which its controls leave their state. The pane owns
// the document and outlives every view it builds, so controls keep this non-owning handle.
// UI thread only.
class ControlDocument {
  public:
    explicit ControlDocument(collab::Document& document, collab::ObjId map = collab::ObjId::root())
        : document_(&document), map_(map) {}

    // The entry of one control.
    DocumentKey key(std::string key) const;

  private:
    collab::Document* document_;
    collab::ObjId map_;
};

// One control's entry of a control document: switches write booleans, sliders numbers, text
// fields and drop-down lists texts, buttons true. Every write is committed at once. A read of
// another kind answers none; a write the document refuses changes nothing and answers false.
class DocumentKey {
  public:
    DocumentKey(collab::Document& document, collab::ObjId map, std::string key)
        : document_(&document), map_(map), key_(std::move(key)) {}

    const std::string& name() const { return key_; }

    std::optional<bool> read_bool() const;
    std::optional<double> read_number() const;
    // A string scalar, or the content of a text object.
    std::optional<std::string> read_text() const;

    bool write_bool(bool value) const;
    bool write_number(double value) const;
    // A text object under the key is edited in place (only the changed span), so concurrent
    // edits elsewhere in it survive; any other entry is replaced by a string.
    bool write_text(std::string_view text) const;

  private:
    std::optional<collab::Value> entry() const;

    collab::Document* document_;
    collab::ObjId map_;
    std::string key_;
};

inline DocumentKey ControlDocument::key(std::string key) const {
    return DocumentKey(*document_, map_, std::move(key));
}

}  // namespace mirn::ui::controls
