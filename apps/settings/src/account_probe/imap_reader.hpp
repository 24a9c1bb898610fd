#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "mirn_net/deadline.hpp"
#include "mirn_net/tls_stream.hpp"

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
    explicit ResponseReader(mirn_net::TlsStream& stream) : stream_(stream) {}

    // The next response line without its CRLF.
    std::expected<std::string, ReadFailure> read_line(mirn_net::Deadline deadline);

  private:
    std::expected<void, ReadFailure> fill(mirn_net::Deadline deadline);

    mirn_net::TlsStream& stream_;
    std::string pending_;
};

}  // namespace settings::account_probe::imap
