#include "atomic_file/first_line.hpp"

#include <algorithm>

#include "atomic_file/safe_read.hpp"

namespace mirn::atomic_file {
namespace {

// Kernel attributes report a size of one page; nothing read here is longer.
constexpr std::size_t kAttributeLimit = 64 * 1024;

}  // namespace

std::string first_line(const std::filesystem::path& path) {
    auto read = read_document(path, ReadOptions{.size_limit = kAttributeLimit});
    if (!read || !*read) return {};
    std::string text = std::move(**read);
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

}  // namespace mirn::atomic_file
