#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirn::rt {

// The kernel keeps at most 15 bytes of a thread's name.
inline constexpr std::size_t kMaxThreadNameBytes = 15;

// `name` cut to what the kernel keeps, never inside a UTF-8 sequence.
std::string fitted_thread_name(std::string_view name);

// Names the calling thread (as fitted_thread_name gives it); false when the system refused.
bool set_current_thread_name(std::string_view name);

// The calling thread's name as the system holds it.
std::string current_thread_name();

}  // namespace mirn::rt
