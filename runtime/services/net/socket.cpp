/*
 * Closes the owned descriptor when a Socket is destroyed or is move-assigned over; -1 marks a
 * Socket that owns none.
 */
#include "net/socket.hpp"

#include <unistd.h>

namespace mirn::net {

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Socket::~Socket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace mirn::net
