/*
 * Shared helpers behind the load, check_replaceable and save templates for the account JSON files.
 */
#include "account_store/store_file.hpp"

#include <fmt/format.h>

#include "account_store/file_ops.hpp"
#include "account_store/posix_file.hpp"
#include "log/warn_changed.hpp"

namespace mirn::account_store::store_file {

std::string unreadable_text(std::string_view what, const std::filesystem::path& path,
                            std::string_view reason, std::string_view detail) {
    // The log gets the path with the detail, or with the reason when no detail is given; the
    // returned text keeps only the reason.
    mirn::log::warn_when_changed(fmt::format("the {} could not be read", what),
                                 fmt::format("{}: {}", path.string(), detail.empty() ? reason : detail));
    return fmt::format("the {} could not be read: {}", what, reason);
}

std::expected<std::optional<std::string>, std::string> read_text(
    std::string_view what, const std::filesystem::path& path) {
    auto text = read_file_if_exists(path);
    // A missing file passes through as an empty optional; only a read failure becomes the
    // unreadable text.
    if (!text) return std::unexpected(unreadable_text(what, path, text.error()));
    return std::move(*text);
}

std::expected<void, std::string> write_text(const std::filesystem::path& path,
                                            std::string_view text) {
    return file_ops().write(path, text, 0600);
}

std::string refusal_text(std::string_view unreadable) {
    return fmt::format("{}; it was left as it is and nothing was saved", unreadable);
}

}  // namespace mirn::account_store::store_file
