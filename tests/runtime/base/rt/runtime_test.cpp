/*
 * Tests Runtime, which runs stop-token-aware tasks on a small pool of worker threads through
 * spawn. It runs closures on a separate pool of blocking threads through spawn_blocking, whose
 * join gives back the value or a JoinError. The tests cover values and failures carried through
 * join, and aborting work that is queued or running. They also cover join giving up when its own
 * stop token fires, thread bounds and names under load, shutdown, and the shared app runtime. The
 * ThreadPool tests check that idle threads end and are started again for new work.
 */
#include "rt/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rt/app.hpp"
#include "rt/thread_name.hpp"
#include "rt/thread_pool.hpp"

namespace mirn::rt {
namespace {

Runtime::Options small_pool(std::size_t workers, std::size_t blocking) {
    // The pools are named test-rt, so the load test expects every thread name to start with
    // test-rt-w- or test-rt-b-.
    return {.worker_threads = workers, .blocking_threads = blocking, .name = "test-rt"};
}

// Waits until `condition` holds; false when it never did.
template <class Condition>
bool eventually(Condition condition) {
    // Polls every millisecond for up to ten seconds. A slow machine still passes, while a
    // condition that never holds fails instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(Runtime, JoinAnswersTheClosuresValue) {
    Runtime runtime(small_pool(1, 2));

    // join's result compares directly with a value. It also carries move-only results such as
    // unique_ptr, and for a void closure it is an engaged result holding nothing.
    EXPECT_EQ(runtime.spawn_blocking([] { return 6 * 7; }).join(), 42);

    auto owned =
        runtime.spawn_blocking([] { return std::make_unique<std::string>("moved"); }).join();
    ASSERT_TRUE(owned.has_value());
    EXPECT_EQ(**owned, "moved");

    std::atomic<bool> ran = false;
    EXPECT_TRUE(runtime.spawn_blocking([&] { ran = true; }).join().has_value());
    EXPECT_TRUE(ran);
}

TEST(Runtime, ThrowingClosureGivesAJoinErrorText) {
    Runtime runtime(small_pool(1, 1));
    struct Case {
        const char* name;
        std::function<int()> work;
        std::string text;
    };
    // A std::exception's what() is prefixed with "task failed: ". Anything else thrown, here an
    // int, gets a fixed text.
    const Case cases[] = {
        {"standard exception", []() -> int { throw std::runtime_error("disk on fire"); },
         "task failed: disk on fire"},
        {"anything else", []() -> int { throw 7; }, "task failed with an unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runtime.spawn_blocking(c.work).join();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), JoinError::Kind::failed);
        EXPECT_EQ(result.error().text(), c.text);
    }
    // The pool survives its failed tasks.
    EXPECT_EQ(runtime.spawn_blocking([] { return 1; }).join(), 1);
}

TEST(Runtime, AbortStopsARunningCooperativeTask) {
    Runtime runtime(small_pool(1, 1));
    std::atomic<bool> started = false;
    std::atomic<bool> saw_stop = false;
    // A spawn body may take a stop_token. abort requests stop on it, and is_finished turns true
    // only once the body returns.
    const AbortHandle handle = runtime.spawn([&](std::stop_token stop) {
        started = true;
        while (!stop.stop_requested()) std::this_thread::yield();
        saw_stop = true;
    });
    // Waiting for started makes sure abort hits a task that is already running, not one still
    // queued.
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    EXPECT_FALSE(handle.is_finished());

    handle.abort();
    EXPECT_TRUE(eventually([&] { return handle.is_finished(); }));
    EXPECT_TRUE(saw_stop);
}

TEST(Runtime, AbortedTaskThatHasNotStartedNeverRuns) {
    Runtime runtime(small_pool(1, 1));
    std::latch release(1);
    // With one worker and one blocking thread, these two blockers occupy both pools. The second
    // task of each kind is therefore still queued when it is aborted.
    const AbortHandle blocker = runtime.spawn([&] { release.wait(); });
    std::atomic<int> runs = 0;
    const AbortHandle queued = runtime.spawn([&] { ++runs; });
    auto closure_blocker = runtime.spawn_blocking([&] { release.wait(); });
    auto queued_closure = runtime.spawn_blocking([&] { return ++runs; });

    queued.abort();
    queued_closure.abort();
    // The blockers are released only after both aborts, so the queued work reaches the front of
    // the queue already aborted. runs then stays 0.
    release.count_down();

    // An aborted task that never ran still counts as finished.
    EXPECT_TRUE(eventually([&] { return queued.is_finished() && blocker.is_finished(); }));
    const auto closure = std::move(queued_closure).join();
    ASSERT_FALSE(closure.has_value());
    EXPECT_TRUE(closure.error().is_cancelled());
    EXPECT_EQ(runs, 0);
}

TEST(Runtime, JoinGivesUpWhenItsWaiterIsStopped) {
    Runtime runtime(small_pool(1, 1));
    std::latch release(1);
    // join(token) waits for either the closure or the token's stop. Here another thread stops the
    // waiter while the closure is held on the latch, so join reports cancellation instead of 5.
    auto slow = runtime.spawn_blocking([&] {
        release.wait();
        return 5;
    });
    std::stop_source waiter;
    std::thread stopper([&] { waiter.request_stop(); });
    const auto result = std::move(slow).join(waiter.get_token());
    stopper.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_cancelled());
    // Releasing the latch lets the held closure end before the runtime goes out of scope.
    release.count_down();
}

// Worker tasks that each wait for a blocking closure, far more of them than threads: every one
// completes, with the right value, on no more threads than the bounds allow.
TEST(Runtime, ManyTasksOnASmallPoolAllComplete) {
    constexpr int kTasks = 300;
    // Two workers, three blocking threads, 300 tasks. Each worker task waits in join while its
    // closure runs on the blocking pool, so all 300 can finish only if blocking work runs
    // separately from the waiting workers.
    Runtime runtime(small_pool(2, 3));
    std::mutex mutex;
    std::set<std::string> names;
    std::set<std::thread::id> worker_ids;
    std::set<std::thread::id> blocking_ids;
    std::vector<int> results(kTasks, -1);
    std::latch done(kTasks);

    for (int i = 0; i < kTasks; ++i) {
        runtime.spawn([&, i](std::stop_token stop) {
            {
                // Tasks record their thread id and name under the shared mutex. The sets are read
                // only after done.wait().
                const std::lock_guard lock(mutex);
                worker_ids.insert(std::this_thread::get_id());
                names.insert(current_thread_name());
            }
            // Passing the task's own stop token lets join stop waiting if the task is stopped.
            // value_or(-1) then leaves a mark that the result check below catches.
            auto squared = runtime
                               .spawn_blocking([&, i] {
                                   const std::lock_guard lock(mutex);
                                   blocking_ids.insert(std::this_thread::get_id());
                                   names.insert(current_thread_name());
                                   return i * i;
                               })
                               .join(stop);
            // Each task writes only its own index, and results is read only after the latch, so no
            // lock is needed here.
            results[i] = squared.value_or(-1);
            done.count_down();
        });
    }
    done.wait();

    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(results[i], i * i) << "task " << i;
    // The sets bound how many distinct threads ran each kind of work: at most 2 workers and 3
    // blocking threads.
    EXPECT_LE(worker_ids.size(), 2U);
    EXPECT_LE(blocking_ids.size(), 3U);
    for (const std::string& name : names) {
        EXPECT_TRUE(name.starts_with("test-rt-w-") || name.starts_with("test-rt-b-")) << name;
    }
}

TEST(Runtime, ShutdownStopsRunningWorkAndCancelsQueuedWork) {
    // Held in a unique_ptr so reset() can destroy the runtime mid-test and the handles can be
    // checked afterwards.
    auto runtime = std::make_unique<Runtime>(small_pool(1, 1));
    std::atomic<bool> running = false;
    const AbortHandle looping = runtime->spawn([&](std::stop_token stop) {
        running = true;
        while (!stop.stop_requested()) std::this_thread::yield();
    });
    std::atomic<bool> blocking = false;
    auto cooperative = runtime->spawn_blocking([&](std::stop_token stop) {
        blocking = true;
        while (!stop.stop_requested()) std::this_thread::yield();
        return 3;
    });
    // The single blocking thread is busy with cooperative, so this closure is still queued when
    // the runtime goes away.
    auto queued = runtime->spawn_blocking([] { return 4; });
    ASSERT_TRUE(eventually([&] { return running && blocking; }));

    // Destruction stops running work through its stop token and waits for it. The looping task is
    // finished and the cooperative closure still returns 3, while the queued closure is cancelled
    // with the shutdown text.
    runtime.reset();

    EXPECT_TRUE(looping.is_finished());
    EXPECT_EQ(std::move(cooperative).join(), 3);
    const auto dropped = std::move(queued).join();
    ASSERT_FALSE(dropped.has_value());
    EXPECT_EQ(dropped.error().text(), "task was cancelled: the runtime is shutting down");
}

TEST(Runtime, SpawnAfterShutdownIsCancelledAtOnce) {
    Runtime runtime(small_pool(1, 1));
    // After shutdown, new work is never queued. join reports cancellation at once, and spawn's
    // handle is already finished.
    runtime.shutdown();
    const auto result = runtime.spawn_blocking([] { return 1; }).join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_cancelled());
    EXPECT_TRUE(runtime.spawn([] {}).is_finished());
}

TEST(Runtime, SharedRuntimeIsOneInstanceThatRunsWork) {
    // app::app returns the same Runtime on every call. Its blocking threads carry the mirn-rt-b-
    // prefix.
    EXPECT_EQ(&app::app(), &app::app());
    const auto name = app::app().spawn_blocking([] { return current_thread_name(); }).join();
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->starts_with("mirn-rt-b-")) << *name;
}

// Wraps a plain callable as a detail::Task<void> that ignores its stop token, which is the form
// ThreadPool::submit takes.
template <class F>
std::shared_ptr<detail::Task<void>> task_of(F body) {
    return std::make_shared<detail::Task<void>>(
        [body = std::move(body)](std::stop_token) mutable { body(); });
}

// Threads a burst of work needed end once the pool has been idle, and the pool starts threads
// again for later work: a busy hour leaves no threads (nor what they kept) behind.
TEST(ThreadPool, ThreadsEndWhenIdleAndStartAgainForNewWork) {
    // Up to 4 threads, each ending after 20 ms idle. No thread exists before the first submit.
    ThreadPool pool("test-idle", 4, std::chrono::milliseconds(20));
    EXPECT_EQ(pool.live_threads(), 0u);
    for (int round = 0; round < 3; ++round) {
        // Four tasks that wait for each other need four threads at once.
        std::latch all_running(4);
        std::atomic<int> done = 0;
        for (int i = 0; i < 4; ++i) {
            pool.submit(task_of([&] {
                // Each task blocks until all four have arrived, so a round finishes only if the
                // pool runs four threads at once.
                all_running.arrive_and_wait();
                ++done;
            }));
        }
        ASSERT_TRUE(eventually([&] { return done.load() == 4; })) << "round " << round;
        // live_threads must fall back to 0 after every round. The next round then shows that
        // threads start again for new work.
        EXPECT_TRUE(eventually([&] { return pool.live_threads() == 0; })) << "round " << round;
    }
}

// A thread busy with a task longer than the idle limit is not ended under it.
TEST(ThreadPool, ABusyThreadIsNeverEnded) {
    // The idle limit is 1 ms, yet the task runs for about 20 ms. The count staying at 1 shows that
    // time spent running a task is not counted as idle.
    ThreadPool pool("test-busy", 1, std::chrono::milliseconds(1));
    std::atomic<bool> release = false;
    std::atomic<bool> finished = false;
    pool.submit(task_of([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    }));
    ASSERT_TRUE(eventually([&] { return pool.live_threads() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pool.live_threads(), 1u);
    release = true;
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
}

}  // namespace
}  // namespace mirn::rt
