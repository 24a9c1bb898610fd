#include "preferences/doc_flag.hpp"

#include "preferences/control_doc.hpp"

namespace settings {

bool doc_take_flag(mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                   std::string_view key) {
    if (doc_bool(doc, obj, key) != kDocTrue) return false;
    // The entry is a boolean of this map, so writing the same key cannot fail.
    (void)doc.put(obj, key, false);
    return true;
}

}  // namespace settings
