#pragma once

// Reading the files this program keeps, so that what stands at their place cannot hang or exhaust
// it: the open never blocks (a FIFO), only a regular file is read (not a device, a folder or a
// socket), and a file larger than the limit is refused instead of read.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::atomic_file {

// Preferences, account stores, device records and other JSON documents.
inline constexpr std::size_t kDocumentSizeLimit = std::size_t{16} * 1024 * 1024;
// Vault keys and other small secrets.
inline constexpr std::size_t kKeyFileSizeLimit = 4096;

enum class Links : std::uint8_t {
    follow,  // a link is read through, as a linked-in configuration file should be
    refuse,  // a link is an error: how a key or a vault would be redirected
};

struct ReadOptions {
    std::size_t size_limit = kDocumentSizeLimit;
    Links links = Links::follow;
};

struct ReadError {
    int code = 0;             // the errno value, 0 when the file is not one this program reads
    std::string reason;       // "it is not a regular file", "Permission denied", ...
    bool over_limit = false;  // the file is larger than the size limit
};

// Passes the file's bytes to `sink` in pieces. Answers false, without calling `sink`, when no file
// is there (a dangling link counts as none); any file that is there but refused or unreadable is
// an error. The read buffer is wiped afterwards, so a secret leaves no copy behind.
std::expected<bool, ReadError> read_regular_file(const std::filesystem::path& path,
                                                 const ReadOptions& options,
                                                 const std::function<void(std::string_view)>& sink);

// The whole file, none when no file is there.
std::expected<std::optional<std::string>, ReadError> read_document(
    const std::filesystem::path& path, const ReadOptions& options = {});

// The whole file, none when it is missing or refused: for readers to whom an unreadable file is
// as good as none (system facts with defaults of their own).
std::optional<std::string> read_document_or_none(const std::filesystem::path& path,
                                                 const ReadOptions& options = {});

}  // namespace mirn::atomic_file
