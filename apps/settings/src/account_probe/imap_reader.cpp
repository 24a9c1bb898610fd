/*
 * Splits the bytes of a TLS stream into IMAP response lines. read_line looks for CRLF among the
 * buffered bytes, asks fill for another chunk of up to 4096 bytes when there is none, and returns
 * the line without its CRLF. When a line ends with a literal announcement, the literal's bytes are
 * skipped and the next segment is appended to the same line. Bytes after the line stay in pending_
 * for the next call, so all reads of one stream must go through one reader, in order.
 */
#include "account_probe/imap_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace settings::account_probe::imap {
namespace {

// Caps a whole line, all its segments counted, at 64 KiB. A server that never sends CRLF therefore
// cannot make the buffer grow without bound.
constexpr std::size_t kMaxLine = 64 * 1024;

// The size of the literal announced at the end of `line` ("{12}" or "{12+}"), if any.
std::optional<std::size_t> literal_size(std::string_view line) {
    if (!line.ends_with('}')) {
        return std::nullopt;
    }
    const std::size_t open = line.rfind('{');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    // Takes the text between '{' and the final '}'. For "{12}" it spans size-open-2 = 2 bytes,
    // giving "12".
    std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    if (digits.ends_with('+')) {
        digits.remove_suffix(1);
    }
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    // Empty digits, as in "{}" or "{+}", and trailing junk, as in "{1x}", mean no literal, and the
    // line is returned as it is.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

std::expected<void, ReadFailure> ResponseReader::fill(mirn::net::Deadline deadline) {
    std::array<char, 4096> chunk{};
    const auto read = read_some_(chunk, deadline);
    if (!read) {
        switch (read.error()) {
            case mirn::net::TlsError::timed_out:
                return std::unexpected(ReadFailure::timed_out);
            case mirn::net::TlsError::closed:
                return std::unexpected(ReadFailure::closed);
            case mirn::net::TlsError::failed:
                return std::unexpected(ReadFailure::failed);
        }
    }
    // `*read` is at most the chunk's size. The new bytes go after whatever is still buffered.
    pending_.append(chunk.data(), *read);
    return {};
}

std::expected<std::string, ReadFailure> ResponseReader::read_line(mirn::net::Deadline deadline) {
    std::string line;
    while (true) {
        const std::size_t end = pending_.find("\r\n");
        if (end == std::string::npos) {
            // The limit is checked before every fill, so the buffer never grows much beyond the
            // limit plus one chunk.
            if (line.size() + pending_.size() > kMaxLine) {
                return std::unexpected(ReadFailure::failed);
            }
            if (auto filled = fill(deadline); !filled) {
                return std::unexpected(filled.error());
            }
            continue;
        }
        const std::size_t segment = line.size();
        line.append(pending_, 0, end);
        pending_.erase(0, end + 2);
        if (line.size() > kMaxLine) {
            return std::unexpected(ReadFailure::failed);
        }
        // Only the newest segment is examined, so a brace in an earlier segment is not taken as a
        // second literal.
        auto literal = literal_size(std::string_view(line).substr(segment));
        if (!literal) {
            return line;
        }
        // Drop the literal's bytes; the response line continues after them.
        while (*literal > 0) {
            // Reads more only when the buffer is empty. Example: a literal of 10 with 4 bytes
            // pending drops those 4, reads a chunk, then drops 6.
            if (pending_.empty()) {
                if (auto filled = fill(deadline); !filled) {
                    return std::unexpected(filled.error());
                }
            }
            const std::size_t dropped = std::min(*literal, pending_.size());
            pending_.erase(0, dropped);
            *literal -= dropped;
        }
    }
}

}  // namespace settings::account_probe::imap
