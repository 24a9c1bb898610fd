#pragma once

// Runs a call that may hang (an open of a FIFO) or grow without end (a read of /dev/zero) in a
// child process, so that such a fault fails its test instead of holding up the suite or
// exhausting the machine's memory.

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace mirn::testing {

inline constexpr auto kBoundedCallTime = std::chrono::seconds(5);
inline constexpr std::size_t kBoundedCallMemory = std::size_t{512} * 1024 * 1024;

namespace bounded_call_detail {

// The child's data segment and private writable mappings, in bytes ("VmData").
inline std::size_t data_bytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmData:") {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

// Caps the child's further memory; the address sanitizer reserves its own and is left alone.
inline void cap_memory(std::size_t more) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlim_t cap = static_cast<rlim_t>(data_bytes() + more);
    const rlimit limit{cap, cap};
    (void)::setrlimit(RLIMIT_DATA, &limit);
#else
    (void)more;
#endif
}

}  // namespace bounded_call_detail

// What `call` answered, or none when it did not answer within `limit`, needed more than `memory`
// bytes beyond what the test held already, threw or died. `call` runs in a child process: it
// reports through its answer, never through test assertions.
inline std::optional<std::string> bounded_call(const std::function<std::string()>& call,
                                               std::chrono::milliseconds limit = kBoundedCallTime,
                                               std::size_t memory = kBoundedCallMemory) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        bounded_call_detail::cap_memory(memory);
        std::string answer;
        try {
            answer = call();
        } catch (...) {
            ::_exit(3);
        }
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t put = ::write(ends[1], answer.data() + sent, answer.size() - sent);
            if (put <= 0) ::_exit(4);
            sent += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string answer;
    bool finished = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watch{ends[0], POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[4096];
        const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            finished = got == 0;
            break;
        }
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace mirn::testing
