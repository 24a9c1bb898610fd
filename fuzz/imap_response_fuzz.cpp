// The IMAP response reader, fed the input as a server's stream in chunks of the sizes its first
// bytes give, with each line classified as the sign-in check does.

#include <algorithm>
#include <cstring>

#include "account_probe/imap_protocol.hpp"
#include "account_probe/imap_reader.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace imap = settings::account_probe::imap;
    if (size < 2) return 0;
    const std::size_t chunk = 1 + (data[0] | (data[1] << 8)) % 4096;
    std::string_view stream = mirn::fuzz::as_text(data + 2, size - 2);
    imap::ResponseReader reader(
        [&stream, chunk](std::span<char> into,
                         mirn::net::Deadline) -> std::expected<std::size_t, mirn::net::TlsError> {
            if (stream.empty()) return std::unexpected(mirn::net::TlsError::closed);
            const std::size_t n = std::min({chunk, into.size(), stream.size()});
            std::memcpy(into.data(), stream.data(), n);
            stream.remove_prefix(n);
            return n;
        });
    const auto deadline = mirn::net::Deadline::after(std::chrono::seconds(1));
    while (auto line = reader.read_line(deadline)) {
        (void)imap::is_ok_greeting(*line);
        (void)imap::classify_response(*line, "a1");
    }
    return 0;
}
