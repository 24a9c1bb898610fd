#pragma once

#include <cstddef>

// The heap blocks behind the secret types. Kept apart so that every block a secret ever lived in
// goes through one wipe-then-free path.
namespace mirn::secret::detail {

char* allocate_block(std::size_t bytes);
// Zero-fills the whole block, then frees it. Accepts null.
void release_block(char* block, std::size_t bytes) noexcept;
void wipe(void* bytes, std::size_t count) noexcept;
bool equal_constant_time(const void* a, const void* b, std::size_t count) noexcept;

}  // namespace mirn::secret::detail
