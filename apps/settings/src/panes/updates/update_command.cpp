/*
 * Wraps the bounded command runner for the update helpers and turns its error into "<program>
 * command failed: ..." text. It also provides the text helpers the readers share for cutting,
 * quoting and trimming helper output.
 */
#include "panes/updates/update_command.hpp"

#include <chrono>

#include "bounded_command/run.hpp"
#include "bounded_text/bounded_text.hpp"
#include "collab/utf8.hpp"
#include "ui/search/ascii_text.hpp"

namespace settings::panes::updates {
std::expected<mirn::bounded_command::Output, mirn::bounded_command::Error> run_update_program(
    std::string_view program, std::span<const std::string> args, std::uint32_t time_limit_seconds) {
    // Each output stream is capped at the runner's default limit, and the whole run is capped at
    // the given number of seconds.
    return mirn::bounded_command::run(program, args, mirn::bounded_command::kDefaultOutputLimit,
                                      std::chrono::seconds(time_limit_seconds));
}

std::string runner_failure_text(std::string_view program,
                                const mirn::bounded_command::Error& error) {
    return std::string(program) + " command failed: " + error.text();
}

CommandOutcome run_update_command(std::string_view program, std::span<const std::string> args,
                                  std::uint32_t time_limit_seconds) {
    auto ran = run_update_program(program, args, time_limit_seconds);
    if (!ran) return std::unexpected(runner_failure_text(program, ran.error()));
    return std::move(*ran);
}

std::string first_characters(const std::string& text, std::size_t count) {
    // byte_offset gives none when the text has fewer than `count` characters, so the whole text is
    // kept. Otherwise the cut falls on a character boundary: count 220 on a 300-character line
    // keeps the bytes of its first 220 characters.
    const auto end = mirn::collab::utf8::byte_offset(text, count);
    return end ? text.substr(0, *end) : text;
}

std::string command_error_excerpt(std::string_view bytes) {
    return mirn::bounded_text::helper_message(bytes);
}

std::string trimmed_text(std::string_view bytes) {
    // Invalid UTF-8 is replaced before trimming, so the callers' comparisons with systemctl's
    // words see valid text.
    return std::string(mirn::ui::trim_white_space(mirn::collab::utf8::lossy(bytes)));
}

}  // namespace settings::panes::updates
