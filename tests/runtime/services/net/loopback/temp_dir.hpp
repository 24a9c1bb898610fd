#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace loopback {

// A private temporary folder, removed with everything in it when the object dies.
class TempDir {
  public:
    static std::expected<TempDir, std::string> create();
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&&) = delete;
    TempDir(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

  private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Writes `text` to `path`, replacing it; false on failure.
bool write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace loopback
