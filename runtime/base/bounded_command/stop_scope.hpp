#pragma once

#include <stop_token>

namespace mirn::bounded_command {

// While a scope lives, every program its thread runs through this library has its process group
// killed as soon as `stop` is requested: a worker that is called off takes its helper programs
// with it, without the token being handed down through every layer between them.
class StopScope {
  public:
    explicit StopScope(std::stop_token stop);
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;
    ~StopScope();

  private:
    std::stop_token outer_;
};

// The stop of the innermost scope on the calling thread; a token that never stops outside them.
std::stop_token scoped_stop();

// Makes `fd` (an eventfd) readable, which a supervised run takes as its stop.
void signal_stop(int fd) noexcept;

}  // namespace mirn::bounded_command
