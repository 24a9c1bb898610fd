#include "loopback/temp_dir.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace loopback {

std::expected<TempDir, std::string> TempDir::create() {
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::unexpected("no temporary folder: " + error.message());
    }
    std::string pattern = (base / "mirn-loopback-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        return std::unexpected("could not create a temporary folder under " + base.string());
    }
    // Servers that serve requests as an unprivileged user (Apache run as root) must be able to
    // pass through to their files; nobody else may list the folder.
    ::chmod(buffer.data(), 0711);
    return TempDir(std::filesystem::path(buffer.data()));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

bool write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace loopback
