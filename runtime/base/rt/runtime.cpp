#include "rt/runtime.hpp"

#include <algorithm>
#include <thread>

namespace mirn::rt {

Runtime::Options Runtime::default_options() {
    const std::size_t cores = std::max(std::thread::hardware_concurrency(), 1U);
    return Options{
        .worker_threads = std::clamp<std::size_t>(cores, 2, 4),
        .blocking_threads = 16,
        .name = "mirn-rt",
    };
}

Runtime::Runtime() : Runtime(default_options()) {}

Runtime::Runtime(const Options& options)
    : workers_(options.name + "-w", options.worker_threads),
      blocking_(options.name + "-b", options.blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() noexcept {
    // Both pools stop first, so a task waiting for a cancelled closure is released before its
    // worker is joined.
    blocking_.begin_shutdown();
    workers_.begin_shutdown();
    workers_.shutdown();
    blocking_.shutdown();
}

}  // namespace mirn::rt
