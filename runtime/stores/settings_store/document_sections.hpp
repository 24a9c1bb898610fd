#pragma once

// The settings document read one top-level member at a time. Each member is a section owned by
// its own writer, so a fault inside one section (a repeated key deep in it, say) costs that
// section alone: the others keep their values, and the file stays where it is.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace mirn::settings_store {

struct DocumentSections {
    // The members whose value reads, in the document's order.
    mirn::json::Value::Object readable;
    // The members whose value does not read, with the reader's message.
    std::vector<std::pair<std::string, std::string>> faulty;
};

// The sections of `text`. Blank text is an empty document. Text that is not JSON at all, is not
// an object, or repeats a top-level member is unusable as a whole: the answer is the reader's
// message ("is not valid JSON (...)", "is not a JSON object"), without the file's name.
std::expected<DocumentSections, std::string> read_sections(std::string_view text);

}  // namespace mirn::settings_store
