// Job slots: only the newest job's result reaches the pane, and nothing once the window closes.
#include "panes/kit/job_slot.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "panes/kit/dispatcher_handle.hpp"

namespace settings {
namespace {

// Every slot in these tests wakes through wake_, and wake_ reaches target_, so closing target_
// stands for closing the window.
class JobSlots : public ::testing::Test {
  protected:
    std::shared_ptr<mirn::toolkit::WakeTarget> target_ =
        std::make_shared<mirn::toolkit::WakeTarget>();
    mirn::toolkit::WakeHandle wake_{target_};
    mirn::rt::Runtime runtime_{mirn::rt::Runtime::Options{2, 2, "job-slot-test"}};
};

// A result counts only if its ticket came from the latest begin(): the first ticket publishes
// while still current but is dropped at poll once newer begins exist, the second is refused
// outright, and only the last one's "third" comes out.
TEST_F(JobSlots, AResultOvertakenByANewerBeginIsNeverShown) {
    JobSlot<std::string> slot(wake_);
    auto first = slot.begin();
    ASSERT_TRUE(first.has_value());
    // Sent before the newer request: refused at poll.
    EXPECT_TRUE(std::move(*first).publish("first"));
    auto second = slot.begin();
    auto third_stale = slot.begin();
    ASSERT_TRUE(second && third_stale);
    // Sent after it: refused at publication.
    EXPECT_FALSE(std::move(*second).publish("second"));
    // The slot stays active while the latest ticket has not answered; once its answer is polled it
    // goes idle and further polls give nothing.
    EXPECT_TRUE(slot.is_active());
    EXPECT_EQ(slot.poll(), std::nullopt);
    EXPECT_TRUE(std::move(*third_stale).publish("third"));
    EXPECT_EQ(slot.poll(), "third");
    EXPECT_FALSE(slot.is_active());
    EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(JobSlots, StartingAgainStopsTheFirstTaskAndKeepsOnlyTheSecondResult) {
    JobSlot<std::string> slot(wake_);
    std::promise<void> first_started;
    std::promise<bool> first_published;
    std::promise<bool> second_published;
    auto first_running = first_started.get_future();
    auto first_done = first_published.get_future();
    auto second_done = second_published.get_future();

    // The first task spins until its stop token fires, so its publish can only happen after the
    // second spawn has asked it to stop.
    ASSERT_TRUE(slot.spawn(
        [&](JobTicket<std::string> ticket, std::stop_token stop) {
            first_started.set_value();
            // Runs until stopped, then answers too late.
            while (!stop.stop_requested()) std::this_thread::yield();
            first_published.set_value(std::move(ticket).publish("first"));
        },
        runtime_));
    // Waiting here makes the second spawn stop a task that is already running.
    first_running.wait();
    ASSERT_TRUE(slot.spawn(
        [&second_published](JobTicket<std::string> ticket, std::stop_token) {
            second_published.set_value(std::move(ticket).publish("second"));
        },
        runtime_));

    // The first task's late publish is refused, while the second's is accepted and is the only
    // value polled.
    EXPECT_FALSE(first_done.get());
    EXPECT_TRUE(second_done.get());
    EXPECT_EQ(slot.poll(), "second");
}

TEST_F(JobSlots, AClosingWindowStartsNothingAndTakesNothing) {
    JobSlot<int> slot(wake_);
    auto ticket = slot.begin();
    ASSERT_TRUE(ticket.has_value());
    // This publish is accepted, yet after the close below it is never handed out.
    EXPECT_TRUE(std::move(*ticket).publish(1));

    target_->close();
    EXPECT_FALSE(slot.is_active());
    EXPECT_EQ(slot.poll(), std::nullopt);

    bool ran = false;
    EXPECT_FALSE(slot.spawn([&ran](JobTicket<int>, std::stop_token) { ran = true; }, runtime_));
    EXPECT_FALSE(slot.begin().has_value());
    // ran is read only after the runtime shuts down, so a closure that had been started would have
    // set it by then.
    runtime_.shutdown();
    EXPECT_FALSE(ran);
}

TEST_F(JobSlots, ATaskOutlivingItsSlotPublishesNothing) {
    std::optional<JobTicket<int>> ticket;
    {
        JobSlot<int> slot(wake_);
        // The ticket outlives its slot, and its publish then reports false.
        ticket = slot.begin();
    }
    ASSERT_TRUE(ticket.has_value());
    EXPECT_FALSE(std::move(*ticket).publish(7));
}

TEST_F(JobSlots, PublishingWakesTheWindow) {
    int wakes = 0;
    target_->set_waker([&wakes] { ++wakes; });
    JobSlot<int> slot(wake_);
    auto ticket = slot.begin();
    ASSERT_TRUE(ticket.has_value());
    EXPECT_TRUE(std::move(*ticket).publish(3));
    // One accepted publish gives exactly one call to the waker.
    EXPECT_EQ(wakes, 1);
}

TEST_F(JobSlots, BlockingClosuresAnswerThroughTheirHandle) {
    auto handle = app_spawn_blocking(runtime_, [] { return 42; });
    auto value = std::move(handle).join();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 42);
}

TEST(DefaultDispatcher, TheInjectedOneOrANewDeviceDispatcher) {
    auto injected = std::make_shared<mirn::os_actions::RealDispatcher>();
    // An injected dispatcher comes back as it is; with no argument each call builds a separate
    // RealDispatcher.
    EXPECT_EQ(default_dispatcher(injected), injected);
    auto first = default_dispatcher();
    auto second = default_dispatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(dynamic_cast<mirn::os_actions::RealDispatcher*>(first.get()), nullptr);
}

}  // namespace
}  // namespace settings
