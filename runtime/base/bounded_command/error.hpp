#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace mirn::bounded_command {

// Why a run did not produce a finished program's output.
enum class ErrorKind {
    invalid_command,  // empty program name or an argument the kernel cannot carry
    not_found,        // no such program, or none on PATH
    start_failed,     // the program exists but could not be started
    timed_out,        // the time limit passed; the program and its process group were killed
    output_limit,     // the output limit was passed; the program and its group were killed
    signalled,        // the program was ended by a signal
    io,               // talking to the program through its pipes failed
    stopped,          // the runner was dropped before the program finished
};

// A failure of the runner, with a text meant for the person (no trailing full stop, so callers
// can embed it in their own sentences).
class Error {
  public:
    Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }

  private:
    ErrorKind kind_;
    std::string text_;
};

// The texts of the runner's failures, in one place.
namespace errors {
Error empty_program();
Error nul_in_argument(std::string_view program, std::size_t index);
Error not_found(std::string_view program);
Error start_failed(std::string_view program, int errno_value);
Error timed_out(std::string_view program, std::chrono::milliseconds limit);
Error output_limit(std::string_view program, std::size_t limit_bytes);
Error signalled(std::string_view program, int signal_number);
Error io(std::string_view program, int errno_value);
Error stopped(std::string_view program);
}  // namespace errors

}  // namespace mirn::bounded_command
