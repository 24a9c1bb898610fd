/*
 * Starts a std::jthread that names itself and then runs the body, catching anything the body
 * throws so it is printed to stderr instead of reaching std::terminate. A thread that cannot be
 * created comes back as a ThreadStartError.
 */
#include "rt/named_thread.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <system_error>

#include "rt/thread_name.hpp"

namespace mirn::rt {

std::expected<std::jthread, ThreadStartError> spawn_named_thread(
    std::string name, std::move_only_function<void(std::stop_token)> body) {
    try {
        return std::jthread([name = std::move(name),
                             body = std::move(body)](std::stop_token stop) mutable {
            // Named from inside the new thread, since set_current_thread_name names only its
            // caller; a refusal is ignored.
            set_current_thread_name(name);
            try {
                body(std::move(stop));
            } catch (const std::exception& error) {
                fmt::print(stderr, "thread \"{}\" ended with an error: {}\n", name, error.what());
            } catch (...) {
                fmt::print(stderr, "thread \"{}\" ended with an unknown error\n", name);
            }
        });
    } catch (const std::system_error& error) {
        return std::unexpected(
            ThreadStartError{fmt::format("could not start a thread: {}", error.code().message())});
    }
}

}  // namespace mirn::rt
