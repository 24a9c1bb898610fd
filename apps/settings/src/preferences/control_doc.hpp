#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

// Typed reads of a pane's control document, where its controls leave their state under
// control keys of a map object. Every read that cannot give the asked kind answers absent.
namespace settings {

// `doc_bool` answers one of these.
inline constexpr std::uint8_t kDocFalse = 0;
inline constexpr std::uint8_t kDocTrue = 1;
inline constexpr std::uint8_t kDocAbsent = 2;

// A copy of the scalar under `key`; absent when missing, a nested object, or unreadable.
std::optional<mirn::collab::ScalarValue> doc_get(const mirn::collab::Document& doc,
                                                 const mirn::collab::ObjId& obj,
                                                 std::string_view key);

// A string scalar's content or the whole content of a text object.
std::optional<std::string> doc_text(const mirn::collab::Document& doc,
                                    const mirn::collab::ObjId& obj, std::string_view key);

// A string scalar's content only.
std::optional<std::string> doc_str(const mirn::collab::Document& doc,
                                   const mirn::collab::ObjId& obj, std::string_view key);

// A 64-bit float scalar only; integers are absent.
std::optional<double> doc_f64(const mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                              std::string_view key);

// kDocFalse or kDocTrue for a boolean scalar, kDocAbsent for anything else, so a value never
// set is told from false.
std::uint8_t doc_bool(const mirn::collab::Document& doc, const mirn::collab::ObjId& obj,
                      std::string_view key);

// The id of the text object under `key`, made when needed so an editable field has a text to
// edit. A string already there becomes the text's content; a missing entry or null gives an
// empty text, and so does any other value (a number, a boolean, a map ...), which the new text
// replaces. Fails only for an `obj` that is not a map of the document.
std::expected<mirn::collab::ObjId, std::string> ensure_text_object(mirn::collab::Document& doc,
                                                                   const mirn::collab::ObjId& obj,
                                                                   std::string_view key);

}  // namespace settings
