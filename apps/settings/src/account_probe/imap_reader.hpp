#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "net/deadline.hpp"
#include "net/tls_stream.hpp"

namespace settings::account_probe::imap {

enum class ReadFailure {
    timed_out,
    closed,  // the server ended the stream
    failed,  // an I/O error, or a line longer than any sane response
};

// Reads IMAP response lines from a TLS stream. A literal ("{n}" at a line's end) is read and
// dropped; the line then goes on after it.
class ResponseReader {
  public:
    // Reads at least one byte into the span, as TlsStream::read_some does.
    using ReadSome = std::function<std::expected<std::size_t, mirn::net::TlsError>(
        std::span<char>, mirn::net::Deadline)>;

    explicit ResponseReader(mirn::net::TlsStream& stream)
        : read_some_([&stream](std::span<char> into, mirn::net::Deadline deadline) {
              return stream.read_some(into, deadline);
          }) {}
    explicit ResponseReader(ReadSome read_some) : read_some_(std::move(read_some)) {}

    // The next response line without its CRLF.
    std::expected<std::string, ReadFailure> read_line(mirn::net::Deadline deadline);

  private:
    std::expected<void, ReadFailure> fill(mirn::net::Deadline deadline);

    ReadSome read_some_;
    std::string pending_;
};

}  // namespace settings::account_probe::imap
