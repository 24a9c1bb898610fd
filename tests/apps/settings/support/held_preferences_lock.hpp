#pragma once

// The preferences' lock held as another program would hold it, and a way to turn the pane loop
// until a condition holds while it is released after a moment: the tests of saves that must
// not wait on the interface thread.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <variant>

#include "operation_state/operation_state.hpp"

namespace settings::testing {

class HeldPreferencesLock {
  public:
    explicit HeldPreferencesLock(const std::filesystem::path& document) {
        std::filesystem::create_directories(document.parent_path());
        fd_ = ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldPreferencesLock() {
        if (releaser_.joinable()) releaser_.join();
        release();
    }
    HeldPreferencesLock(const HeldPreferencesLock&) = delete;
    HeldPreferencesLock& operator=(const HeldPreferencesLock&) = delete;

    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Lets go of the lock from another thread after `delay`, while the test turns its loop.
    void release_after(std::chrono::milliseconds delay) {
        releaser_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }

  private:
    int fd_ = -1;
    bool held_ = false;
    std::thread releaser_;
};

// Calls `turn` until `done` answers true, at most `limit` long; answers `done` at the end.
inline bool turn_until(const std::function<void()>& turn, const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Turns the fixture until its status cell no longer shows an operation running; answers whether
// it got there.
template <class Fixture>
bool turn_until_status_ends(Fixture& fixture) {
    return turn_until([&] { fixture.turn(); }, [&] {
        return !std::holds_alternative<operation_status::Running>(fixture.cells().status.get());
    });
}

}  // namespace settings::testing
