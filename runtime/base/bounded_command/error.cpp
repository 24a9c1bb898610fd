/*
 * Builds each Error from its kind and a readable message naming the program, using helpers that
 * turn errno values, durations, byte counts and signal numbers into text.
 */
#include "bounded_command/error.hpp"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

namespace mirn::bounded_command::errors {
namespace {

std::string errno_text(int errno_value) {
    return std::error_code(errno_value, std::generic_category()).message();
}

std::string describe_duration(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    // Whole seconds read as seconds and anything else as milliseconds: 2000 gives "2 seconds",
    // 1000 gives "1 second" and 1500 gives "1500 ms".
    if (ms % 1000 == 0) {
        const auto seconds = ms / 1000;
        return fmt::format("{} {}", seconds, seconds == 1 ? "second" : "seconds");
    }
    return fmt::format("{} ms", ms);
}

std::string describe_bytes(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * 1024;
    // The largest unit that divides the count exactly is chosen: 1048576 gives "1 MiB", 3072 gives
    // "3 KiB" and 1500 gives "1500 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0) return fmt::format("{} KiB", bytes / kKiB);
    return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
}

std::string describe_signal(int signal_number) {
    // Both calls give null for a number they do not know, which falls back to the bare number; a
    // known signal reads as SIG plus its abbreviation, with its description in parentheses.
    const char* abbrev = sigabbrev_np(signal_number);
    const char* description = sigdescr_np(signal_number);
    if (abbrev == nullptr || description == nullptr) return fmt::format("signal {}", signal_number);
    return fmt::format("SIG{} ({})", abbrev, description);
}

}  // namespace

Error empty_program() { return {ErrorKind::invalid_command, "no program was given"}; }

Error nul_in_argument(std::string_view program, std::size_t index) {
    return {ErrorKind::invalid_command,
            index == 0 ? fmt::format("the program name \"{}\" contains a NUL byte", program)
                       : fmt::format("argument {} of \"{}\" contains a NUL byte", index, program)};
}

Error not_found(std::string_view program) {
    return {ErrorKind::not_found, fmt::format("program \"{}\" was not found", program)};
}

Error start_failed(std::string_view program, int errno_value) {
    return {ErrorKind::start_failed,
            fmt::format("could not start \"{}\": {}", program, errno_text(errno_value))};
}

Error timed_out(std::string_view program, std::chrono::milliseconds limit) {
    // The duration comes from describe_duration, so a 30000 ms limit reads "within 30 seconds".
    return {ErrorKind::timed_out, fmt::format("\"{}\" did not finish within {} and was stopped",
                                              program, describe_duration(limit))};
}

Error output_limit(std::string_view program, std::size_t limit_bytes) {
    return {ErrorKind::output_limit,
            fmt::format("\"{}\" wrote more than {} of output and was stopped", program,
                        describe_bytes(limit_bytes))};
}

Error signalled(std::string_view program, int signal_number) {
    return {ErrorKind::signalled,
            fmt::format("\"{}\" was ended by {}", program, describe_signal(signal_number))};
}

Error io(std::string_view program, int errno_value) {
    return {ErrorKind::io, fmt::format("could not exchange data with \"{}\": {}", program,
                                       errno_text(errno_value))};
}

Error stopped(std::string_view program) {
    return {ErrorKind::stopped, fmt::format("\"{}\" was stopped before it finished", program)};
}

}  // namespace mirn::bounded_command::errors
