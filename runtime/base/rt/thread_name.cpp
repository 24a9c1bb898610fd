/*
 * Names threads through pthread, cutting each name to kMaxThreadNameBytes first, since the system
 * refuses longer names.
 */
#include "rt/thread_name.hpp"

#include <pthread.h>

#include <array>

namespace mirn::rt {

std::string fitted_thread_name(std::string_view name) {
    if (name.size() <= kMaxThreadNameBytes) return std::string(name);
    std::size_t end = kMaxThreadNameBytes;
    // Back off continuation bytes (10xxxxxx) so a multi-byte character is dropped whole.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

bool set_current_thread_name(std::string_view name) {
    const std::string fitted = fitted_thread_name(name);
    return ::pthread_setname_np(::pthread_self(), fitted.c_str()) == 0;
}

std::string current_thread_name() {
    std::array<char, kMaxThreadNameBytes + 1> buffer{};
    // A failed read gives an empty string.
    if (::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size()) != 0) return {};
    return std::string(buffer.data());
}

}  // namespace mirn::rt
