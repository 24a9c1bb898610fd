#pragma once

// Loading and saving one JSON store file, with the rule every account file follows: a file that
// exists but cannot be read or parsed is reported and never replaced.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace mirn::account_store::store_file {

// "the account store could not be read: <reason>", as a page says it: the file's place and
// the reader's own words go to the log.
std::string unreadable_text(std::string_view what, const std::filesystem::path& path,
                            std::string_view reason, std::string_view detail = {});

// The file's text, none when it does not exist, or the unreadable text.
std::expected<std::optional<std::string>, std::string> read_text(std::string_view what,
                                                                 const std::filesystem::path& path);

// Writes `text` with mode 0600 through the account file operations.
std::expected<void, std::string> write_text(const std::filesystem::path& path,
                                            std::string_view text);

// The refusal to save over an unreadable file.
std::string refusal_text(std::string_view unreadable);

template <mirn::json::Encodable T>
std::expected<std::optional<T>, std::string> load(std::string_view what,
                                                  const std::filesystem::path& path) {
    auto text = read_text(what, path);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<T>();
    auto value = mirn::json::read<T>(**text);
    if (!value) {
        return std::unexpected(unreadable_text(what, path, mirn::json::in_words(value.error()),
                                               value.error().message));
    }
    return std::optional<T>(std::move(*value));
}

template <mirn::json::Encodable T>
std::expected<void, std::string> check_replaceable(std::string_view what,
                                                   const std::filesystem::path& path) {
    if (auto loaded = load<T>(what, path); !loaded) {
        return std::unexpected(refusal_text(loaded.error()));
    }
    return {};
}

template <mirn::json::Encodable T>
std::expected<void, std::string> save(std::string_view what, const std::filesystem::path& path,
                                      const T& value) {
    if (auto replaceable = check_replaceable<T>(what, path); !replaceable) return replaceable;
    return write_text(path, mirn::json::write(value));
}

}  // namespace mirn::account_store::store_file
