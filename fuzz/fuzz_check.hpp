#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

// Shared by the fuzz targets: the entry point every target defines, and the check that turns a
// broken invariant into a crash the fuzzer keeps.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace mirn::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A path of this process's own in the temporary folder, removed when the process exits.
inline const std::filesystem::path& scratch_path(const char* stem) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()));
    static const int removed_at_exit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    (void)removed_at_exit;
    return path;
}

// A file's bytes; none when it cannot be read.
inline std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace mirn::fuzz
