/*
 * Tests spawn_named. The thread it starts carries the requested name, cut to fit the kernel's
 * thread-name limit. Dropping its handle requests a stop through the body's stop token. An
 * exception that escapes the body is reported on stderr and ends only that thread.
 */
#include "rt/named_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "rt/thread_name.hpp"

namespace mirn::rt {
namespace {

TEST(NamedThread, NamesAreSetAndFittedToTheKernelLimit) {
    struct Case {
        std::string name;
        std::string seen;
    };
    // Every expected name is at most fifteen bytes; for example "mirn-printer-status" comes back
    // as "mirn-printer-st". Longer names are cut, not rejected.
    const Case cases[] = {
        {"mirn-printer-status", "mirn-printer-st"},
        {"settings-display-probe", "settings-displa"},
        {"mirn-update-chk", "mirn-update-chk"},
        {"short", "short"},
        // A two-byte character straddling the limit is dropped whole, never split.
        {"fourteen-bytes\xC3\xA9-more", "fourteen-bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        // The name is read inside the body, so it is the new thread's own name. It is compared
        // only after join, once the body has stopped writing seen.
        auto thread = spawn_named(c.name, [&] { seen = current_thread_name(); });
        ASSERT_TRUE(thread.has_value()) << thread.error().text;
        thread->join();
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(NamedThread, DroppingTheThreadRequestsStop) {
    std::atomic<bool> saw_stop = false;
    {
        auto thread = spawn_named("stop-me", [&](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::yield();
            saw_stop = true;
        });
        ASSERT_TRUE(thread.has_value());
    }
    // saw_stop must already be true when the scope ends, so destroying the handle has to request a
    // stop and also wait for the body to return.
    EXPECT_TRUE(saw_stop);
}

TEST(NamedThread, ThrowingBodyEndsOnlyItsThread) {
    ::testing::internal::CaptureStderr();
    auto thread = spawn_named("thrower", [] { throw std::runtime_error("worker broke"); });
    ASSERT_TRUE(thread.has_value());
    thread->join();
    // The report quotes the thread name and the exception's what() text, one line per failure.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "thread \"thrower\" ended with an error: worker broke\n");
}

}  // namespace
}  // namespace mirn::rt
