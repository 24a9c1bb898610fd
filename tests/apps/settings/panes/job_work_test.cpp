// Background work of a pane: a job that throws or never answers still ends with a failure, a
// job may stream, side-by-side and queued jobs all answer, and dropping the owner stops its
// work and ends the helper programs it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/run.hpp"
#include "panes/kit/job_queue.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/job_stream.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;

// Polls until `take` gives a value; none after ten seconds.
template <class Take>
auto wait_for(Take take) -> decltype(take()) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < give_up) {
        if (auto value = take()) return value;
        std::this_thread::sleep_for(2ms);
    }
    return take();
}

// Gone, or a zombie left for a parent that is not this process.
bool process_is_dead(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto after_name = line.rfind(')');
    return after_name != std::string::npos && after_name + 2 < line.size() &&
           line[after_name + 2] == 'Z';
}

class JobWork : public ::testing::Test {
  protected:
    std::shared_ptr<mirn::toolkit::WakeTarget> target_ =
        std::make_shared<mirn::toolkit::WakeTarget>();
    mirn::toolkit::WakeHandle wake_{target_};
    mirn::rt::Runtime runtime_{mirn::rt::Runtime::Options{2, 4, "job-work-test"}};
};

TEST_F(JobWork, AJobThatThrowsOrNeverAnswersEndsAsAFailure) {
    struct Case {
        const char* name;
        std::function<void(JobTicket<std::string>)> body;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"throws", [](JobTicket<std::string>) { throw std::runtime_error("disk on fire"); },
         "task failed: disk on fire"},
        {"throws a non-exception", [](JobTicket<std::string>) { throw 42; },
         "task failed with an unknown error"},
        {"returns without answering", [](JobTicket<std::string>) {},
         std::string(kJobUnanswered)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobSlot<std::string> answered(wake_);
        answered.on_failure([](const JobFailure& failure) { return "failed: " + failure.text; });
        ASSERT_TRUE(answered.spawn(
            [&c](JobTicket<std::string> ticket, std::stop_token) { c.body(std::move(ticket)); },
            runtime_));
        EXPECT_EQ(wait_for([&] { return answered.poll(); }), "failed: " + c.failure);
        EXPECT_FALSE(answered.is_active());

        // Without an answer for failures the slot still goes idle instead of waiting for ever.
        JobSlot<std::string> quiet(wake_);
        ASSERT_TRUE(quiet.spawn(
            [&c](JobTicket<std::string> ticket, std::stop_token) { c.body(std::move(ticket)); },
            runtime_));
        EXPECT_TRUE(wait_for([&] { return quiet.poll(), !quiet.is_active(); }));
        EXPECT_EQ(quiet.poll(), std::nullopt);
    }
}

TEST_F(JobWork, AStreamingJobStaysInFlightUntilItReturns) {
    JobSlot<int> slot(wake_);
    std::promise<void> go_on;
    auto resume = go_on.get_future().share();
    ASSERT_TRUE(slot.spawn(
        [resume](JobTicket<int> ticket, std::stop_token) {
            ticket.stream(1);
            ticket.stream(2);
            resume.wait();
        },
        runtime_));
    EXPECT_EQ(wait_for([&] { return slot.poll(); }), 1);
    EXPECT_EQ(wait_for([&] { return slot.poll(); }), 2);
    EXPECT_TRUE(slot.is_active());
    go_on.set_value();
    // A stream that has said something ends quietly when its job returns.
    EXPECT_TRUE(wait_for([&] { return slot.poll(), !slot.is_active(); }));
}

TEST_F(JobWork, DroppingTheOwnerStopsItsWorkAndEndsTheHelperItRuns) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("job-work-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path child_file = dir / "child";
    std::filesystem::remove(child_file);
    // A helper that ignores TERM and leaves a child of its own in its group. The child's number
    // is written beside the file and moved into place, so the file never shows up empty.
    const std::string script = "trap '' TERM; sleep 60 & echo $! > '" + child_file.string() +
                               ".new' && mv '" + child_file.string() + ".new' '" +
                               child_file.string() + "'; wait";
    std::promise<bool> ended;
    auto ended_future = ended.get_future();
    {
        JobSlot<int> slot(wake_);
        ASSERT_TRUE(slot.spawn(
            [&script, &ended](JobTicket<int>, std::stop_token) {
                const std::string args[] = {"-c", script};
                const auto ran = mirn::bounded_command::run("sh", args, 4096, 120s);
                ended.set_value(!ran.has_value());
            },
            runtime_));
        ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(child_file); }));
    }
    // The slot is gone: the helper's run was called off, and no process of its group remains.
    ASSERT_EQ(ended_future.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(ended_future.get());
    pid_t child = 0;
    std::ifstream(child_file) >> child;
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_for([&] { return process_is_dead(child); }));
    std::filesystem::remove_all(dir);
}

TEST_F(JobWork, JobsSideBySideAllAnswerAndOneThatThrowsAnswersForItself) {
    JobStream<std::string> stream(wake_);
    for (const std::string name : {"first", "second", "broken"}) {
        ASSERT_TRUE(stream.spawn(
            [name](JobChannel<std::string> out, std::stop_token) {
                if (name == "broken") throw std::runtime_error("no answer");
                out.send(name);
            },
            [name](const JobFailure& failure) { return name + " " + failure.text; }, runtime_));
    }
    std::vector<std::string> answers;
    while (answers.size() < 3) {
        auto answer = wait_for([&] { return stream.poll(); });
        ASSERT_TRUE(answer.has_value());
        answers.push_back(*answer);
    }
    std::ranges::sort(answers);
    EXPECT_EQ(answers, (std::vector<std::string>{"broken task failed: no answer", "first", "second"}));
    EXPECT_TRUE(wait_for([&] { return stream.poll(), !stream.busy(); }));
}

TEST_F(JobWork, QueuedJobsRunOneAfterAnotherAndAnswerInOrder) {
    JobQueue<std::string> queue(wake_, runtime_);
    auto order = std::make_shared<std::vector<std::string>>();
    for (const std::string name : {"one", "two", "three"}) {
        ASSERT_TRUE(queue.post(
            [name, order](std::stop_token) {
                if (name == "two") throw std::runtime_error("stopped");
                order->push_back(name);
                return name;
            },
            [name](const JobFailure& failure) { return name + ": " + failure.text; }));
    }
    std::vector<std::string> answers;
    while (answers.size() < 3) {
        auto answer = wait_for([&] { return queue.poll(); });
        ASSERT_TRUE(answer.has_value());
        answers.push_back(*answer);
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"one", "two: task failed: stopped", "three"}));
    EXPECT_EQ(*order, (std::vector<std::string>{"one", "three"}));
    EXPECT_FALSE(queue.busy());
    // The worker starts again for a later job.
    ASSERT_TRUE(queue.post([](std::stop_token) { return std::string("four"); },
                           [](const JobFailure&) { return std::string(); }));
    EXPECT_EQ(wait_for([&] { return queue.poll(); }), "four");
}

}  // namespace
}  // namespace settings
