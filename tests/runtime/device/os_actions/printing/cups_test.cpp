// The printing operations against a real CUPS server of the test's own.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "os_actions/printing/cups_records.hpp"
#include "os_actions/printing/printing_backend.hpp"
#include "shared/cups_daemon.hpp"
#include "shared/hostile_cups.hpp"
#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::testing::CupsDaemon;
namespace printing = mirn::os_actions::printing;
namespace cups = mirn::os_actions::printing;
namespace records = mirn::os_actions::printing::cups;

// Two queues, Office the default and Photo paused with a job waiting on it.
class CupsTest : public ::testing::Test {
  protected:
    // Order matters here: the daemon must be up before queues are added. Office is made the
    // default with location "Hall". Photo is paused before the print, so the job has to stay
    // waiting instead of being printed. `job_` keeps the id the print returned, and the tests
    // compare it with `PrintJob::id`. Each ASSERT ends the test with the daemon's own error text.
    void SetUp() override {
        ASSERT_TRUE(cups_.running()) << cups_.error();
        ASSERT_TRUE(cups_.add_queue("Office", "Hall") && cups_.make_default("Office"))
            << cups_.error();
        ASSERT_TRUE(cups_.add_queue("Photo") && cups_.pause("Photo")) << cups_.error();
        auto job = cups_.print("Photo", "Holiday pictures");
        ASSERT_TRUE(job) << cups_.error();
        job_ = *job;
    }

    // Finds a queue through a projection onto `PrintQueue::name`. It returns a pointer into
    // `list`, so the pointer is valid only while that vector lives, and it is nullptr when no
    // queue has the name. That is why tests ASSERT_NE on it before use.
    const printing::PrintQueue* queue(const std::vector<printing::PrintQueue>& list,
                                      const std::string& name) {
        const auto found = std::ranges::find(list, name, &printing::PrintQueue::name);
        return found == list.end() ? nullptr : &*found;
    }
    // A failed listing is only a non-fatal EXPECT, and an empty vector comes back instead. Callers
    // then fail on their own size or nullptr checks rather than dereferencing an error.
    std::vector<printing::PrintQueue> queues() {
        auto list = cups::backend(Device::system).queues();
        EXPECT_TRUE(list) << list.error().message;
        return list ? *list : std::vector<printing::PrintQueue>{};
    }

    // gtest builds a new fixture for each test, so each test runs against its own CupsDaemon and
    // starts from the two queues and one job of SetUp.
    CupsDaemon cups_;
    std::string job_;
};

TEST_F(CupsTest, QueuesAndJobsAreTheServersWithTheirStateAndReasons) {
    const auto list = queues();
    // Exactly the two queues SetUp added and nothing more.
    ASSERT_EQ(list.size(), 2U);
    const auto* office = queue(list, "Office");
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(office->state, printing::queue_ready);
    EXPECT_TRUE(office->is_default);
    EXPECT_TRUE(office->accepting_jobs);
    EXPECT_TRUE(office->state_reasons.empty());
    EXPECT_FALSE(office->message.has_value());
    EXPECT_EQ(office->location, "Hall");
    // A queue on a file has no printer to ask for live details.
    EXPECT_FALSE(office->supplies.has_value());
    EXPECT_FALSE(office->live_details);

    const auto* photo = queue(list, "Photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->state, printing::queue_paused);
    EXPECT_FALSE(photo->is_default);
    // A queue that was only paused reports "paused" as its single reason.
    EXPECT_EQ(photo->state_reasons, std::vector<std::string>{"paused"});

    auto jobs = cups::backend(Device::system).jobs();
    ASSERT_TRUE(jobs) << jobs.error().message;
    ASSERT_EQ(jobs->size(), 1U);
    const printing::PrintJob& job = jobs->front();
    EXPECT_EQ(job.id, job_);
    EXPECT_EQ(job.printer, "Photo");
    EXPECT_EQ(job.title, "Holiday pictures");
    // The job's user is expected to be the account name of the process running the test, looked up
    // from its uid.
    EXPECT_EQ(job.user, ::getpwuid(::getuid())->pw_name);
    EXPECT_EQ(job.state, printing::job_waiting);
    // IPP's "none" is no reason at all.
    EXPECT_EQ(std::ranges::count(job.state_reasons, "none"), 0);
    // The document printed in SetUp has text, so the job's size is above zero.
    EXPECT_GT(job.size, 0U);
}

TEST_F(CupsTest, ChangesReachTheServer) {
    ASSERT_TRUE(cups::backend(Device::system).set_default("Photo"));
    // The new default is read back through lpstat rather than the backend. A failed lpstat becomes
    // "", so the find fails and the expectation with it.
    EXPECT_NE(cups_.lpstat({"-d"}).value_or("").find("Photo"), std::string::npos);

    // A canceled job stays listed while CUPS keeps its history, so that it can be printed again.
    ASSERT_TRUE(cups::backend(Device::system).cancel_job(job_));
    auto jobs = cups::backend(Device::system).jobs();
    ASSERT_TRUE(jobs);
    ASSERT_EQ(jobs->size(), 1U);
    EXPECT_EQ(jobs->front().id, job_);
    EXPECT_EQ(jobs->front().state, printing::job_canceled);
    // Retrying the canceled job puts it back to waiting. Photo is still paused at this point, so
    // it waits and does not print.
    ASSERT_TRUE(cups::backend(Device::system).retry_job(job_));
    jobs = cups::backend(Device::system).jobs();
    ASSERT_TRUE(jobs);
    ASSERT_EQ(jobs->size(), 1U);
    EXPECT_EQ(jobs->front().state, printing::job_waiting);

    ASSERT_TRUE(cups::backend(Device::system).set_enabled("Photo", true));
    ASSERT_TRUE(cups::backend(Device::system).set_enabled("Office", false));
    auto list = queues();
    ASSERT_NE(queue(list, "Photo"), nullptr);
    EXPECT_EQ(queue(list, "Photo")->state, printing::queue_ready);
    // The default set at the top of the test is still in force after the pause and resume.
    EXPECT_TRUE(queue(list, "Photo")->is_default);
    ASSERT_NE(queue(list, "Office"), nullptr);
    EXPECT_EQ(queue(list, "Office")->state, printing::queue_paused);

    // Removing Office leaves Photo as the only queue, and Photo is already the default.
    ASSERT_TRUE(cups::backend(Device::system).remove_queue("Office"));
    list = queues();
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list.front().name, "Photo");
}

// Jobs that ended are listed after those still to print, as CUPS keeps them: a canceled one can
// be printed again, a completed one says the document went out.
TEST_F(CupsTest, JobsThatEndedFollowThoseStillToPrint) {
    // Office is ready, so "Minutes" can print through to completed. "Poster" goes to the paused
    // Photo and is canceled at once, so it ends as canceled without printing.
    const auto printed = cups_.print("Office", "Minutes");
    const auto dropped = cups_.print("Photo", "Poster");
    ASSERT_TRUE(printed && dropped) << cups_.error();
    ASSERT_TRUE(cups::backend(Device::system).cancel_job(*dropped));

    std::vector<printing::PrintJob> list;
    // Polls every 50 ms for up to 20 s until "Minutes" reports completed. If the deadline passes
    // first, the loop simply ends and the expectations below report the last list read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Captures `list` by reference, so each call looks at the latest listing. It yields nullopt
    // when the id is not listed at all.
    const auto state_of = [&](const std::string& id) -> std::optional<std::uint8_t> {
        const auto found = std::ranges::find(list, id, &printing::PrintJob::id);
        return found == list.end() ? std::nullopt : found->state;
    };
    do {
        auto jobs = cups::backend(Device::system).jobs();
        ASSERT_TRUE(jobs) << jobs.error().message;
        list = std::move(*jobs);
        if (state_of(*printed) == printing::job_completed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);

    // Three jobs: the one from SetUp, the printed one and the canceled one.
    ASSERT_EQ(list.size(), 3U);
    // SetUp's job is still waiting on the paused Photo, so it comes first, ahead of the two that
    // ended.
    EXPECT_EQ(list.front().id, job_);
    EXPECT_EQ(list.front().state, printing::job_waiting);
    EXPECT_EQ(state_of(*printed), printing::job_completed);
    EXPECT_EQ(state_of(*dropped), printing::job_canceled);
}

TEST_F(CupsTest, RefusalsSayWhy) {
    struct Case {
        std::expected<void, mirn::os_actions::Error> result;
        mirn::os_actions::ErrorKind kind;
        std::string text;
    };
    // Every backend call in this table runs while the array is built, before the loop, and each
    // runs against the SetUp server. The NotFound case carries the server's message behind "CUPS
    // reported: ". The Invalid cases carry the backend's own message quoting the input it refused.
    const Case cases[] = {
        {cups::backend(Device::system).set_default("Nowhere"),
         mirn::os_actions::ErrorKind::NotFound,
         "CUPS reported: The printer or class does not exist."},
        {cups::backend(Device::system).set_enabled("Office/../Photo", false),
         mirn::os_actions::ErrorKind::Invalid,
         "\"Office/../Photo\" is not the name of a printer queue"},
        {cups::backend(Device::system).cancel_job("Photo"), mirn::os_actions::ErrorKind::Invalid,
         "\"Photo\" is not a print job"},
        {cups::backend(Device::system).add_driverless("file:///etc/passwd", "Desk"),
         mirn::os_actions::ErrorKind::Invalid,
         "\"file:///etc/passwd\" is not an IPP printer address"},
    };
    for (const Case& c : cases) {
        // Streaming `c.text` makes a failure name the case it came from.
        ASSERT_FALSE(c.result) << c.text;
        EXPECT_EQ(c.result.error().kind, c.kind) << c.text;
        EXPECT_EQ(c.result.error().message, c.text);
    }
    // A job that is not stopped cannot be printed again; CUPS says so in its own words.
    auto retried = cups::backend(Device::system).retry_job(job_);
    ASSERT_FALSE(retried);
    // Only the prefix is checked, because the rest is CUPS's own wording.
    EXPECT_TRUE(retried.error().message.starts_with("CUPS reported: ")) << retried.error().message;
    // None of the refused calls added or removed a queue.
    EXPECT_EQ(queues().size(), 2U);
}

TEST_F(CupsTest, AddingAPrinterThatDoesNotAnswerLeavesNoQueue) {
    // Nothing listens there, so lpadmin cannot ask the printer what it can do.
    auto added =
        cups::backend(Device::system).add_driverless("ipp://127.0.0.1:9/ipp/print", "Desk Jet");
    // The refusal names the address, and the queue count stays at SetUp's two.
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "The printer at ipp://127.0.0.1:9/ipp/print does not answer");
    EXPECT_EQ(queues().size(), 2U);
}

// A queue of a second CUPS server stands in for a driverless printer on the network; the local
// server, started second, is the one CUPS_SERVER names.
class CupsAdding : public ::testing::Test {
  protected:
    // The network server is started first and its Shared queue is addressed by its own port.
    // `local_` is only emplaced once that succeeds, which makes it the second server to start.
    void SetUp() override {
        ASSERT_TRUE(network_.running()) << network_.error();
        ASSERT_TRUE(network_.add_queue("Shared")) << network_.error();
        printer_ = "ipp://127.0.0.1:" + std::to_string(network_.port()) + "/printers/Shared";
        local_.emplace();
        ASSERT_TRUE(local_->running()) << local_->error();
    }

    CupsDaemon network_{true};
    // Held in an optional so it can be built in SetUp after `network_`. Members are destroyed in
    // reverse order, so `local_` goes before `network_`.
    std::optional<CupsDaemon> local_;
    std::string printer_;
};

TEST_F(CupsAdding, ADriverlessPrinterGetsAnEverywhereQueueOnce) {
    // The requested name "Hall Printer" becomes the queue name "Hall_Printer", with the space
    // turned into an underscore.
    auto added = cups::backend(Device::system).add_driverless(printer_, "Hall Printer");
    ASSERT_TRUE(added) << added.error().message;
    auto list = cups::backend(Device::system).queues();
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 1U);
    EXPECT_EQ(list->front().name, "Hall_Printer");
    EXPECT_TRUE(list->front().accepting_jobs);
    // lpstat -v lists each queue's device address, which shows the new queue points at the network
    // server's Shared queue.
    EXPECT_NE(local_->lpstat({"-v"}).value_or("").find(printer_), std::string::npos);

    // A second add for the same address is refused, even under the same name, rather than making a
    // second queue.
    auto again = cups::backend(Device::system).add_driverless(printer_, "Hall Printer");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "this printer already has a queue");
}

// A list of queues is read to its first 256; a printer added under the name of a queue past them
// would replace that queue, so the name is asked of the server itself.
TEST_F(CupsAdding, ANewQueueNeverTakesTheNameOfAQueuePastTheFirstOnesRead) {
    std::vector<std::string> names;
    // "{:03}" zero-pads, giving A000 to A299. Hall_Printer is appended as the 301st name, past the
    // first 256 a queue listing reads.
    for (int i = 0; i < 300; ++i) names.push_back(fmt::format("A{:03}", i));
    names.push_back("Hall_Printer");
    ASSERT_TRUE(local_->restart_with_queues(names)) << local_->error();

    auto added = cups::backend(Device::system).add_driverless(printer_, "Hall Printer");
    ASSERT_TRUE(added) << added.error().message;
    const std::string devices = local_->lpstat({"-v"}).value_or("");
    // The existing Hall_Printer must keep its device. The new queue takes the next free name,
    // Hall_Printer_2.
    EXPECT_EQ(devices.find("for Hall_Printer: " + printer_), std::string::npos);
    EXPECT_NE(devices.find("for Hall_Printer_2: " + printer_), std::string::npos);
}

// A printer is asked what it takes before it gets a queue; whatever it answers, the question
// ends within one conversation's limit and reads no more than 4 MiB of it, and a printer that
// does not answer as one gets no queue.
TEST(CupsPrinterCheck, APrintersAnswerIsReadWithinBounds) {
    // An empty `said` means the add is expected to succeed. Otherwise `said` is the text expected
    // after the address in the error.
    const struct {
        const char* mode;
        std::string said;  // after "The printer at <address> "; none: added
    } cases[] = {
        {"sane", ""},
        {"flood", "answered something it should not: more than 4 MiB"},
        {"silent", "did not answer in time"},
        {"errors", "did not answer as an IPP printer"},
    };
    for (const auto& c : cases) {
        // Each mode gets its own listener and its own local CupsDaemon, so every case starts with
        // no queues.
        mirn::testing::HostileCups printer(c.mode, true);
        ASSERT_TRUE(printer.listening()) << c.mode;
        CupsDaemon local;
        ASSERT_TRUE(local.running()) << local.error();
        const std::string address =
            "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
        const auto started = std::chrono::steady_clock::now();
        auto added = cups::backend(Device::system).add_driverless(address, "Desk Jet");
        // The whole add, including the wait on a printer that stays silent, must finish within 13
        // seconds.
        EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(13)) << c.mode;
        auto list = cups::backend(Device::system).queues();
        ASSERT_TRUE(list) << list.error().message;
        if (c.said.empty()) {
            EXPECT_TRUE(added) << c.mode << ": " << added.error().message;
            EXPECT_EQ(list->size(), 1U) << c.mode;
        } else {
            ASSERT_FALSE(added) << c.mode;
            EXPECT_EQ(added.error().message, "The printer at " + address + " " + c.said);
            // A printer refused for any of these reasons leaves the local server with no queue.
            EXPECT_TRUE(list->empty()) << c.mode;
        }
    }
}

TEST_F(CupsTest, AStoppedServerIsReportedAsNotRunning) {
    // After the daemon is stopped, all four calls in the list are made before the loop starts.
    // Each one's error must say CUPS is not running, with kind Unavailable.
    cups_.stop();
    for (const auto& failure : {cups::backend(Device::system).queues().error(),
                                cups::backend(Device::system).jobs().error(),
                                cups::backend(Device::system).set_default("Office").error(),
                                cups::backend(Device::system).cancel_job(job_).error()}) {
        EXPECT_EQ(failure.kind, mirn::os_actions::ErrorKind::Unavailable);
        EXPECT_EQ(failure.message, "CUPS is not running on this system");
    }
}

TEST(CupsDiscovery, WithoutAvahiNothingCanBeFound) {
    // A system bus with no service on it.
    mirn::testing::MockSystemBus bus;
    // An empty address means the mock bus did not start, and its error is shown.
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    auto found = cups::backend(Device::system).discover_driverless();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message, "Avahi is not running on this system");
}

// Replies as CUPS gives them for printers that report more than a queue on a file does.
TEST(CupsRecords, QueuesAndJobsReadTheirStateReasonsSuppliesAndProgress) {
    // Two printer groups are built and split by `ippAddSeparator`. Laser has no
    // "printer-is-accepting-jobs", so it reads as not accepting. Inkjet carries the default bit in
    // "printer-type" and the reason "none".
    records::Ipp reply(ippNew());
    ipp_t* r = reply.get();
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Laser");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    const char* reasons[] = {"media-empty-error", "offline-report"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", 2, nullptr,
                  reasons);
    const char* markers[] = {"Black", "Cyan", "Waste"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "marker-names", 3, nullptr, markers);
    const int levels[] = {40, -1, 140};
    ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "marker-levels", 3, levels);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 "ipp://laser.local/ipp/print");
    ippAddSeparator(r);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Inkjet");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_PROCESSING);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_DEFAULT);
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 "Printing page 2");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 "dnssd://Inkjet._ipp._tcp.local/");

    const auto groups = records::groups_of(r, IPP_TAG_PRINTER);
    ASSERT_EQ(groups.size(), 2U);
    const printing::PrintQueue laser = records::queue_from(groups[0]);
    EXPECT_EQ(laser.name, "Laser");
    // Laser is idle in "printer-state", but its "offline-report" reason makes the queue read as
    // offline.
    EXPECT_EQ(laser.state, printing::queue_offline);
    EXPECT_EQ(laser.state_reasons,
              (std::vector<std::string>{"media-empty-error", "offline-report"}));
    EXPECT_FALSE(laser.live_details);
    EXPECT_FALSE(laser.accepting_jobs);
    ASSERT_TRUE(laser.supplies.has_value());
    ASSERT_EQ(laser.supplies->size(), 3U);
    // Levels of 40, -1 and 140 become 40, no level, and 100.
    EXPECT_EQ((*laser.supplies)[0].level, 40);
    EXPECT_EQ((*laser.supplies)[1].level, std::nullopt);
    EXPECT_EQ((*laser.supplies)[2].level, 100);

    const printing::PrintQueue inkjet = records::queue_from(groups[1]);
    EXPECT_EQ(inkjet.state, printing::queue_printing);
    // Inkjet's only reason was "none", and it is dropped, which leaves an empty list.
    EXPECT_TRUE(inkjet.state_reasons.empty());
    EXPECT_TRUE(inkjet.is_default);
    EXPECT_TRUE(inkjet.accepting_jobs);
    EXPECT_EQ(inkjet.message, "Printing page 2");
    EXPECT_TRUE(inkjet.live_details);
    // Inkjet lists no "marker-names", so it has no supplies at all rather than an empty list.
    EXPECT_FALSE(inkjet.supplies.has_value());

    records::Ipp jobs(ippNew());
    ipp_t* j = jobs.get();
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
    ippAddString(j, IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                 "ipp://localhost/printers/Laser");
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-impressions-completed", 3);
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-impressions", 10);
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 2);
    ippAddSeparator(j);
    ippAddInteger(j, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 8);
    ippAddString(j, IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                 "ipp://localhost/printers/Laser");
    const auto job_groups = records::groups_of(j, IPP_TAG_JOB);
    ASSERT_EQ(job_groups.size(), 2U);
    const auto printing_job = records::job_from(job_groups[0]);
    ASSERT_TRUE(printing_job);
    // The job id joins the queue name, taken from the end of "job-printer-uri", with the job
    // number: "Laser" and 7 give "Laser-7".
    EXPECT_EQ(printing_job->id, "Laser-7");
    EXPECT_EQ(printing_job->printer, "Laser");
    EXPECT_EQ(printing_job->state, printing::job_printing);
    // 3 impressions done out of 10 gives 30 percent.
    EXPECT_EQ(printing_job->progress_percent(), 30);
    // 2 in "job-k-octets" is 2 × 1024 = 2048 bytes.
    EXPECT_EQ(printing_job->size, 2048U);
    const auto silent_job = records::job_from(job_groups[1]);
    ASSERT_TRUE(silent_job);
    // A job group with no "job-state" or impression counts reads as no state and no progress
    // rather than failing.
    EXPECT_EQ(silent_job->state, std::nullopt);
    EXPECT_EQ(silent_job->impressions_completed, std::nullopt);
}

// A server answering thousands of queues, each with names, reasons and supplies of any length,
// gives the page the first 256 queues and what they show cut to 200 characters; the queue's own
// name, by which it is changed, stays whole.
TEST(CupsRecords, WhatAServerAnswersIsBoundedAsItIsRead) {
    // Queue0 gets a 1 MiB text as its model, its message, its first reason and its first marker
    // name. It also gets 1000 reasons and 1000 markers. The other 999 queues carry short values.
    const std::string long_text(1024 * 1024, 'L');
    records::Ipp reply(ippNew());
    ipp_t* r = reply.get();
    std::vector<const char*> many(1000, "media-low-report");
    many[0] = long_text.c_str();
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) ippAddSeparator(r);
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                     ("Queue" + std::to_string(i)).c_str());
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr,
                     i == 0 ? long_text.c_str() : "Laser");
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                     i == 0 ? long_text.c_str() : "Ready");
        if (i == 0) {
            ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", 1000,
                          nullptr, many.data());
            ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "marker-names", 1000, nullptr,
                          many.data());
        }
    }
    const auto groups = records::groups_of(r, IPP_TAG_PRINTER);
    // Of the 1000 groups in the reply, only the first 256 are kept.
    ASSERT_EQ(groups.size(), 256U);
    const printing::PrintQueue first = records::queue_from(groups[0]);
    // 199 'L' plus the single ellipsis character makes 200 characters; the ellipsis is three bytes
    // in UTF-8.
    const std::string cut = std::string(199, 'L') + "\u2026";
    EXPECT_EQ(first.name, "Queue0");
    EXPECT_EQ(first.model, cut);
    EXPECT_EQ(first.message, cut);
    // The 1000 reasons and 1000 markers are each cut to their first 256.
    ASSERT_EQ(first.state_reasons.size(), 256U);
    EXPECT_EQ(first.state_reasons[0], cut);
    ASSERT_TRUE(first.supplies.has_value());
    EXPECT_EQ(first.supplies->size(), 256U);
    // The last group kept is the 256th one, Queue255.
    EXPECT_EQ(records::queue_from(groups[255]).name, "Queue255");
}

}  // namespace
