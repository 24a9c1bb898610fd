/*
 * Exercises the printing module against the simulated device that the DeviceTest fixture provides.
 * The fixture holds the queues Office_LaserJet, Photo_Inkjet and Label_Printer and their jobs;
 * `document()` reads that device data and `edit()` changes it. The `queue` and `job` helpers run a
 * fresh listing on each call, so every lookup sees the state left by the last action. The tests
 * cover how queue and job state are derived, job progress, error texts, cancel and retry, pausing
 * and resuming, the default queue and removal, and adding a driverless printer only after
 * discovery.
 */
#include "os_actions/printing/printing.hpp"

#include <functional>

#include "../device_fixture.hpp"

namespace {

using os_actions_test::Json;
namespace printing = mirn::os_actions::printing;

using PrintingTest = os_actions_test::DeviceTest;

// Returns a copy of the named queue. It yields nullopt both when the name is not listed and when
// the listing itself fails, because value_or turns a failure into an empty list.
std::optional<printing::PrintQueue> queue(const std::string& name) {
    for (const auto& q : printing::queues().value_or(std::vector<printing::PrintQueue>{})) {
        if (q.name == name) return q;
    }
    return std::nullopt;
}

std::optional<printing::PrintJob> job(const std::string& id) {
    for (const auto& j : printing::jobs().value_or(std::vector<printing::PrintJob>{})) {
        if (j.id == id) return j;
    }
    return std::nullopt;
}

TEST_F(PrintingTest, QueueStateComesFromPowerPauseAndJobs) {
    auto q = queue("Office_LaserJet");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->state, printing::queue_printing);
    EXPECT_TRUE(q->is_default);
    // Here "none" is kept as a listed reason, whereas the CUPS records in the other test file drop
    // it.
    EXPECT_EQ(q->state_reasons, std::vector<std::string>{"none"});
    EXPECT_EQ(queue("Photo_Inkjet")->state, printing::queue_paused);
    EXPECT_EQ(queue("Photo_Inkjet")->state_reasons,
              (std::vector<std::string>{"paused", "marker-supply-low-warning"}));
    EXPECT_EQ(queue("Label_Printer")->state, printing::queue_offline);
    EXPECT_EQ(queue("Label_Printer")->supplies, std::nullopt);
}

TEST_F(PrintingTest, JobProgressIsPagesDoneOfPagesInTheJob) {
    struct Case {
        std::optional<std::uint32_t> done;
        std::optional<std::uint32_t> total;
        std::optional<std::uint8_t> percent;
    };
    // 3 of 12 gives 25 percent. Done equal to total, or above it as in 15 of 12, caps at 100. A
    // total of 0 gives no percent rather than a division by zero, and an unknown done count gives
    // none either.
    const Case cases[] = {{3, 12, 25},
                          {12, 12, 100},
                          {15, 12, 100},
                          {0, 0, std::nullopt},
                          {std::nullopt, 4, std::nullopt}};
    for (const Case& c : cases) {
        printing::PrintJob j;
        j.impressions_completed = c.done;
        j.impressions_total = c.total;
        EXPECT_EQ(j.progress_percent(), c.percent);
    }
    // The fixture's job Office_LaserJet-142 stands at a quarter done.
    EXPECT_EQ(job("Office_LaserJet-142")->progress_percent(), 25);
}

TEST_F(PrintingTest, UnknownQueuesAndJobsAreNamedInTheError) {
    // Every refusal names the job id or the queue it could not find. `set_enabled` and
    // `remove_queue` are checked by kind, NotFound, rather than by text.
    EXPECT_EQ(printing::cancel_job("Office_LaserJet-9").error().text(),
              "print job Office_LaserJet-9 does not exist");
    EXPECT_EQ(printing::retry_job("nope").error().text(), "print job nope does not exist");
    EXPECT_EQ(printing::set_default("Basement").error().text(),
              "printer queue \"Basement\" does not exist");
    EXPECT_EQ(printing::set_enabled("Basement", true).error().kind,
              mirn::os_actions::ErrorKind::NotFound);
    EXPECT_EQ(printing::remove_queue("Basement").error().kind,
              mirn::os_actions::ErrorKind::NotFound);
}

TEST_F(PrintingTest, CancelAndRetryFollowTheJobsState) {
    // A cancelled job stays listed, after those still to print, as CUPS keeps its history, and
    // can be printed again.
    ASSERT_TRUE(printing::cancel_job("Office_LaserJet-143"));
    EXPECT_EQ(job("Office_LaserJet-143")->state, printing::job_canceled);
    const auto listed = printing::jobs();
    ASSERT_TRUE(listed);
    std::vector<std::string> order;
    for (const auto& j : *listed) order.push_back(j.id);
    // The jobs still to print come first, then the ended ones, with the newly canceled 143 ahead
    // of 139.
    EXPECT_EQ(order, (std::vector<std::string>{"Office_LaserJet-142", "Photo_Inkjet-57",
                                               "Office_LaserJet-143", "Office_LaserJet-139"}));
    // Canceling an ended job again is refused and not repeated.
    EXPECT_EQ(printing::cancel_job("Office_LaserJet-143").error().text(),
              "print job Office_LaserJet-143 has already ended");
    ASSERT_TRUE(printing::retry_job("Office_LaserJet-143"));
    EXPECT_EQ(job("Office_LaserJet-143")->state, printing::job_waiting);

    // A job that is still printing cannot be retried.
    EXPECT_EQ(printing::retry_job("Office_LaserJet-142").error().text(),
              "print job Office_LaserJet-142 is not stopped or ended");
    ASSERT_TRUE(printing::retry_job("Office_LaserJet-139"));
    EXPECT_EQ(job("Office_LaserJet-139")->state, printing::job_waiting);
    // Retrying Office_LaserJet-139 starts it over, so its completed impressions go back to 0.
    EXPECT_EQ(job("Office_LaserJet-139")->impressions_completed, 0U);

    // The job is eligible, but a retry on a paused queue is refused until the queue is resumed.
    EXPECT_EQ(printing::retry_job("Photo_Inkjet-57").error().text(),
              "printer queue \"Photo_Inkjet\" is paused; resume it first");
}

TEST_F(PrintingTest, PausingAndResumingMovesTheQueuesJobs) {
    ASSERT_TRUE(printing::set_enabled("Photo_Inkjet", true));
    EXPECT_EQ(queue("Photo_Inkjet")->state, printing::queue_ready);
    // Resuming Photo_Inkjet moves its job to waiting.
    EXPECT_EQ(job("Photo_Inkjet-57")->state, printing::job_waiting);

    ASSERT_TRUE(printing::set_enabled("Office_LaserJet", false));
    EXPECT_EQ(queue("Office_LaserJet")->state, printing::queue_paused);
    // Pausing Office_LaserJet stops its printing job. The change is also written into the first
    // queue entry of the device document.
    EXPECT_EQ(job("Office_LaserJet-142")->state, printing::job_stopped);
    EXPECT_EQ(document().at("printing").at("queues")[0].at("enabled"), false);

    // A printer paused while offline is paused, as CUPS tells a stopped queue: it is the
    // person's to resume.
    ASSERT_TRUE(printing::set_enabled("Label_Printer", false));
    EXPECT_EQ(queue("Label_Printer")->state, printing::queue_paused);
}

TEST_F(PrintingTest, DefaultAndRemovalKeepOneDefault) {
    ASSERT_TRUE(printing::set_default("Label_Printer"));
    // Making Label_Printer the default clears the flag on Office_LaserJet, so there is one default
    // at a time.
    EXPECT_FALSE(queue("Office_LaserJet")->is_default);
    ASSERT_TRUE(printing::remove_queue("Label_Printer"));
    EXPECT_FALSE(queue("Label_Printer"));
    // Removing the default queue hands the default back to Office_LaserJet.
    EXPECT_TRUE(queue("Office_LaserJet")->is_default);

    ASSERT_TRUE(printing::remove_queue("Office_LaserJet"));
    EXPECT_FALSE(job("Office_LaserJet-142"));  // its jobs went with it
}

TEST_F(PrintingTest, OnlyADiscoveredPrinterCanBeAdded) {
    const std::string brother = "ipp://Brother-MFC-L3770CDW.local:631/ipp/print";
    // Before any discovery, the printer is unknown and cannot be added, although its address is a
    // valid IPP address.
    EXPECT_EQ(printing::add_driverless(brother, "Brother").error().text(),
              "printer " + brother + " was not found on the network");
    EXPECT_EQ(printing::add_driverless("file:///dev/null", "x").error().text(),
              "\"file:///dev/null\" is not an IPP printer address");

    auto found = printing::discover_driverless();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2U);
    // A discovered printer may report no model.
    EXPECT_EQ((*found)[1].model, std::nullopt);

    ASSERT_TRUE(printing::add_driverless(brother, "Brother MFC-L3770CDW"));
    // Adding the same printer twice is not refused here. The second queue gets the name with "_2"
    // appended.
    ASSERT_TRUE(printing::add_driverless(brother, "Brother MFC-L3770CDW"));
    EXPECT_TRUE(queue("Brother_MFC-L3770CDW"));
    EXPECT_TRUE(queue("Brother_MFC-L3770CDW_2"));

    auto scanners = printing::scanners();
    ASSERT_TRUE(scanners);
    EXPECT_EQ(scanners->size(), 1U);
}

TEST_F(PrintingTest, DiscoveryNeedsANetwork) {
    // With airplane mode on and wired networking off, no network connection remains, and discovery
    // refuses to run.
    edit([](Json& doc) {
        doc.at("network")["airplane_mode"] = true;
        doc.at("network").at("wired")["enabled"] = false;
    });
    EXPECT_EQ(printing::discover_driverless().error().text(),
              "printer discovery needs a network connection");
}

}  // namespace
