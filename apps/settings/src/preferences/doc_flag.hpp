#pragma once

#include <string_view>

#include "collab/document.hpp"

namespace settings {

// Consumes a button press left in a control document: true when the entry under `key` holds the
// boolean true, after writing false there, so a press is handled once; false for anything else
// (absent, false, not a boolean), with the document unchanged.
bool doc_take_flag(mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                   std::string_view key);

}  // namespace settings
