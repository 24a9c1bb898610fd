/*
 * Finds the PipeWire server's socket from the environment, checks that it accepts a connection,
 * and runs the command-line tools with bounded output and time, turning their failures into
 * audio::Error text. run_tool checks the server before every run. read_volume builds on run_tool
 * with wpctl and parse_volume, and level_text prints a float in its shortest round-trip form.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "bounded_command/run.hpp"
#include "bounded_text/bounded_text.hpp"
#include "media/pipewire.hpp"

namespace mirn::media::pipewire {
namespace {


std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next fallback is tried.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The tool's own words, cut to a length a status line can hold.
std::string tool_failure(std::string_view program, const mirn::bounded_command::Output& output) {
    std::string said = bounded_text::quoted_message(output.standard_error);
    // Standard error is preferred; standard output is used only when standard error said nothing.
    if (said.empty()) said = bounded_text::quoted_message(output.standard_output);
    if (said.empty()) return std::string(program) + " failed";
    return std::string(program) + " failed: " + said;
}

}  // namespace

std::optional<std::filesystem::path> server_socket() {
    // A relative name, "pipewire-0" by default, is joined to the first directory variable that is
    // set. An absolute one is used as it stands.
    const std::string remote = environment_value("PIPEWIRE_REMOTE").value_or("pipewire-0");
    if (remote.starts_with('/')) return std::filesystem::path(remote);
    for (const char* folder : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"}) {
        if (auto dir = environment_value(folder)) return std::filesystem::path(*dir) / remote;
    }
    return std::nullopt;
}

std::expected<void, audio::Error> require_server() {
    const auto path = server_socket();
    const std::string text = path ? path->string() : std::string();
    sockaddr_un address{};
    // The path and its terminating zero must fit in sun_path. A longer path cannot be connected to
    // and is reported as no server.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return std::unexpected(audio::Error{std::string(kNotRunning)});
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(audio::Error{std::string(kNotRunning)});
    // Only whether the connect succeeds matters. The socket is closed right after, whatever the
    // result.
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
    if (connected != 0) return std::unexpected(audio::Error{std::string(kNotRunning)});
    return {};
}

std::expected<std::string, audio::Error> run_tool(std::string_view program,
                                                  std::span<const std::string> args) {
    if (auto server = require_server(); !server) return std::unexpected(server.error());
    auto output = mirn::bounded_command::run(
        program, args, mirn::bounded_command::kDefaultOutputLimit,
        std::chrono::duration_cast<std::chrono::milliseconds>(kToolLimit));
    // At this point the tool could not be run to completion. An unsuccessful exit is handled next,
    // using the tool's own words.
    if (!output) {
        return std::unexpected(
            audio::Error{std::string(program) + " failed: " + output.error().text()});
    }
    if (!output->succeeded()) return std::unexpected(audio::Error{tool_failure(program, *output)});
    return std::move(output->standard_output);
}

std::optional<VolumeReading> parse_volume(std::string_view text) {
    // Only the first line counts. For "Volume: 0.40 [MUTED]", the rest is "0.40 [MUTED]" and the
    // word is "0.40", which gives volume 0.4, muted.
    const std::string_view line = text.substr(0, text.find('\n'));
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = trimmed(line.substr(colon + 1));
    const auto end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    float volume = 0.0F;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), volume);
    // The whole word must be a number: for "0.4x", ptr stops before the x and the reading is
    // rejected.
    if (ec != std::errc() || ptr != word.data() + word.size() || word.empty()) return std::nullopt;
    if (!std::isfinite(volume)) return std::nullopt;
    // Negative readings are clamped to zero, and "[MUTED]" counts wherever it appears after the
    // colon.
    return VolumeReading{std::max(volume, 0.0F), rest.find("[MUTED]") != std::string_view::npos};
}

std::expected<VolumeReading, audio::Error> read_volume(const std::string& target) {
    const std::string args[] = {"get-volume", target};
    auto printed = run_tool("wpctl", args);
    if (!printed) return std::unexpected(printed.error());
    auto reading = parse_volume(*printed);
    if (!reading) {
        return std::unexpected(audio::Error{"wpctl printed no volume for " + target});
    }
    return *reading;
}

std::string level_text(float value) {
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same float, so
    // 0.5F becomes "0.5".
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

}  // namespace mirn::media::pipewire
