#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "rt/abort_handle.hpp"
#include "rt/join_handle.hpp"
#include "rt/task.hpp"
#include "rt/thread_pool.hpp"

namespace mirn::rt {

// The task runtime: a small pool of worker threads for tasks, and a larger blocking pool for
// closures that wait on the system. The pools are separate so that a task waiting for a blocking
// closure never holds up the closure itself. Threads start as work arrives, up to the bounds.
class Runtime {
  public:
    struct Options {
        std::size_t worker_threads;
        std::size_t blocking_threads;
        // Worker threads are named "<name>-w<index>", blocking ones "<name>-b<index>".
        std::string name;
    };
    static Options default_options();

    Runtime();
    explicit Runtime(const Options& options);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    // Shuts down (see shutdown()). Never from one of the runtime's own tasks.
    ~Runtime();

    // Runs `task` on a worker thread. It may take a std::stop_token, which the returned handle's
    // abort() and the runtime's shutdown request; stopping is cooperative.
    template <class F>
    AbortHandle spawn(F&& task) {
        auto body = detail::taking_stop_token(std::forward<F>(task));
        auto state = std::make_shared<detail::Task<void>>(
            [body = std::move(body)](std::stop_token stop) mutable {
                static_cast<void>(body(std::move(stop)));
            });
        workers_.submit(state);
        return AbortHandle(std::move(state));
    }

    // Runs `work` on the blocking pool and hands back its value through the join handle; a
    // closure that throws gives a failed JoinError. `work` may take a std::stop_token.
    template <class F>
    auto spawn_blocking(F&& work) -> JoinHandle<detail::task_result_t<F>> {
        using T = detail::task_result_t<F>;
        auto state =
            std::make_shared<detail::Task<T>>(detail::taking_stop_token(std::forward<F>(work)));
        blocking_.submit(state);
        return JoinHandle<T>(std::move(state));
    }

    // Stops taking work: queued tasks and closures are cancelled, running ones are asked to stop,
    // and every thread is joined. Later spawns finish at once as cancelled.
    void shutdown() noexcept;

  private:
    ThreadPool workers_;
    ThreadPool blocking_;
};

}  // namespace mirn::rt
