/*
 * A single background thread, started by the constructor, accepts connections on a Unix stream
 * socket one after another, reads one request line from each, records it and then either sends the
 * answer for that kind of request and closes the connection, or, while silent, keeps the
 * connection open. The setters and requests() touch the answers, the silent flag and the request
 * list only under lock_, the same lock the thread takes. The destructor writes to the stop pipe to
 * wake the thread, joins it, then closes held connections and removes the socket file.
 */
#pragma once

// A storage service in the test's own process, on a socket in a temporary folder: it answers
// each request with the line the test set for its kind, or keeps the connection open without a
// word while silent.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirn::storage::testing {

class FakeStorageService {
  public:
    explicit FakeStorageService(std::filesystem::path socket) : path_(std::move(socket)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path longer than sun_path less one byte is cut short; the last byte stays zero from
        // the value-initialized struct, so the name is always terminated.
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 16);
        ::pipe2(stop_, O_CLOEXEC);
        // The thread is started last, so the listener and the stop pipe already exist when serve()
        // first polls them.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeStorageService() {
        (void)::write(stop_[1], "x", 1);
        thread_.join();
        // Held connections are closed only after the join, so the thread can no longer be
        // appending to held_.
        for (int fd : held_) ::close(fd);
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FakeStorageService(const FakeStorageService&) = delete;
    FakeStorageService& operator=(const FakeStorageService&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void answer_snapshot(std::string line) {
        std::lock_guard guard(lock_);
        snapshot_answer_ = std::move(line);
    }
    void answer_evict(std::string line) {
        std::lock_guard guard(lock_);
        evict_answer_ = std::move(line);
    }
    // While silent, requests are read and never answered.
    void set_silent(bool silent) {
        std::lock_guard guard(lock_);
        silent_ = silent;
    }
    std::vector<std::string> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }

  private:
    // Waits for `fd` to be readable; false once the service stops.
    bool wait_readable(int fd) {
        // The stop pipe is polled beside fd, so neither accept nor a slow client can keep shutdown
        // waiting; when both are ready, stop is checked first and wins.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) return false;
            if (fds[0].revents != 0) return true;
        }
    }

    void serve() {
        while (wait_readable(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string line;
            char c = 0;
            while (wait_readable(client) && ::read(client, &c, 1) == 1 && c != '\n') line += c;
            std::string answer;
            {
                std::lock_guard guard(lock_);
                requests_.push_back(line);
                if (silent_) {
                    held_.push_back(client);
                    // A silent connection is recorded, kept open and never closed until the
                    // destructor runs.
                    continue;
                }
                // Any request that contains the quoted word "evict" gets the eviction answer;
                // every other request, even an empty line, gets the snapshot answer.
                answer =
                    line.find("\"evict\"") != std::string::npos ? evict_answer_ : snapshot_answer_;
            }
            answer += "\n";
            (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::filesystem::path path_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    mutable std::mutex lock_;
    // Until a test sets an answer, replies carry an error naming what was not set up.
    std::string snapshot_answer_ = R"({"error":"no snapshot set"})";
    std::string evict_answer_ = R"({"error":"no eviction set"})";
    bool silent_ = false;
    std::vector<std::string> requests_;
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace mirn::storage::testing
