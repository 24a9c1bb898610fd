/*
 * A move-only owner of one descriptor: a move hands the descriptor over and leaves -1 behind, so
 * only one Socket ever closes it.
 */
#pragma once

#include <utility>

namespace mirn::net {

// Owns one file descriptor and closes it.
class Socket {
  public:
    Socket() = default;
    // Takes over fd as given; the -1 that a failed ::socket call returns makes a Socket that is
    // not valid.
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace mirn::net
