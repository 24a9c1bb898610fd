#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace mirn::ui::host {

// Saves a frame into a new file at `path`, which must be absolute and must not exist yet. The
// file is created with mode 0600 without following a symbolic link, and `write` is given a path
// that reaches that very file through its open descriptor, so a file, link or FIFO that is
// already there, or one put there meanwhile, is never written to. A failed write removes the new
// file.
std::expected<void, std::string> save_new_frame(
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& write,
    std::string_view path);

}  // namespace mirn::ui::host
