#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 helpers for text objects, whose positions count Unicode scalar values.
namespace mirn::collab::utf8 {

bool is_valid(std::string_view text);

// Bytes of the well-formed sequence starting at `offset` (inside `text`), or 0 when none does.
std::size_t sequence_length(std::string_view text, std::size_t offset);

// The bytes as text: every byte that does not belong to a well-formed sequence becomes U+FFFD.
std::string lossy(std::string_view bytes);

// Number of scalar values in valid UTF-8 `text`.
std::size_t length(std::string_view text);

// Byte offset of scalar position `position` in valid UTF-8 `text` (its size for the end);
// none past the end.
std::optional<std::size_t> byte_offset(std::string_view text, std::size_t position);

}  // namespace mirn::collab::utf8
