// The Printers section of the real program on the machine's print system, without a simulated
// device: CUPS is a real cupsd of the test's own, named to the program through CUPS_SERVER.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shared/cups_daemon.hpp"
#include "support/host_calls.hpp"
#include "support/item_controls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::CupsDaemon;
using nlohmann::json;

constexpr const char* kPrintersOnTheSystem = "settings.section:printers";

class PrintersOnTheSystem : public ::testing::Test {
  protected:
    // Office the default, Photo paused with a job waiting on it.
    void SetUp() override {
        ASSERT_TRUE(cups_.running()) << cups_.error();
        ASSERT_TRUE(cups_.add_queue("Office") && cups_.make_default("Office")) << cups_.error();
        ASSERT_TRUE(cups_.add_queue("Photo") && cups_.pause("Photo")) << cups_.error();
        auto job = cups_.print("Photo", "Holiday pictures");
        ASSERT_TRUE(job) << cups_.error();
        job_ = *job;
    }

    // The program with CUPS_SERVER naming `server`, and a scanimage of the test's own that lists
    // one scanner, so that no scanner of the machine is probed.
    // `scanimage` is the script's body, by default one that lists the scanner at once.
    void launch(const std::string& server,
                const std::string& scanimage = "printf 'test:0\\tMirn Test Scanner\\n'\n") {
        const std::filesystem::path tools = app_.home() / "sane-tools";
        std::filesystem::create_directories(tools);
        std::ofstream(tools / "scanimage") << "#!/bin/sh\n" << scanimage;
        std::filesystem::permissions(tools / "scanimage", std::filesystem::perms::owner_all);
        ASSERT_TRUE(app_.launch(
            std::chrono::seconds(20),
            {"MIRN_DEVICE_STATE=", "CUPS_SERVER=" + server,
             "PATH=" + tools.string() + ":" + (app_.home() / "fakes").string() + ":/usr/bin:/bin"}))
            << app_.error();
        ASSERT_EQ(run(kPrintersOnTheSystem, "open")["state"], "completed");
    }

    json run(const std::string& resource, const std::string& action) {
        return testing::finished(app_, testing::invoke(app_, resource, action, "{}"));
    }
    json activate(const std::string& id) {
        return testing::finished(app_, testing::activate(app_, id, "click", {}));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    // What lpstat says of `args` once it holds `text`, a few seconds at most.
    bool lpstat_says(const std::vector<std::string>& args, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < deadline) {
            if (cups_.lpstat(args).value_or("").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    CupsDaemon cups_;
    testing::RunningApp app_;
    std::string job_;
};

TEST_F(PrintersOnTheSystem, ThePageListsTheServersQueuesAndJobsAndNothingInvented) {
    launch(cups_.socket());
    for (const std::string& text :
         {std::string("Office"), std::string("Photo"), std::string("Default · accepting jobs"),
          std::string("Configured · Paused"), std::string("Live IPP details unavailable"),
          job_ + " → Photo", std::string("Waiting · 0 impressions completed"),
          std::string("Mirn Test Scanner"), std::string("test:0")}) {
        EXPECT_TRUE(shows(text)) << text;
    }
    const json page = testing::accessibility(app_);
    const std::string tree = page.dump();
    for (const char* invented : {"Office_LaserJet", "Label_Printer", "Quarterly report.pdf"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    // Each queue's and job's buttons say which queue or job they act on.
    EXPECT_EQ(testing::unsaid_items(page), std::vector<std::string>{});
    for (const std::string& item : {std::string("Office"), std::string("Photo")}) {
        EXPECT_TRUE(testing::items_with_controls(page).contains(item)) << item;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-cups"));

    // The program's system bus has no DNS-SD daemon on it: searching says so beside the search,
    // and the periodic status reads leave it there.
    EXPECT_EQ(activate("settings.printers.discover")["state"], "completed");
    const std::string unfound =
        "Printers could not be looked for: Avahi is not running on this system";
    EXPECT_TRUE(shows(unfound));
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(testing::tree_shows(testing::accessibility(app_), unfound));
}

TEST_F(PrintersOnTheSystem, PauseResumeDefaultAndCancelReachTheServer) {
    launch(cups_.socket());
    ASSERT_TRUE(shows(job_ + " → Photo"));
    // The job first: once its queue is resumed it would print.
    // The job's control key: its name in lower case, other characters as "_".
    ASSERT_EQ(job_.rfind("Photo-", 0), 0U) << job_;
    const std::string key = "photo_" + job_.substr(6);
    EXPECT_EQ(activate("settings.printers.job.cancel." + key)["state"], "completed");
    EXPECT_EQ(cups_.lpstat({"-o"}).value_or("?"), "");
    // CUPS keeps the canceled job: it stays listed as such, now with Retry, and can be printed
    // again.
    const auto canceled = testing::wait_for_node(app_, [](const json& node) {
        return node.value("label", "").starts_with("Canceled · ");
    });
    EXPECT_TRUE(canceled.has_value());
    EXPECT_EQ(activate("settings.printers.job.retry." + key)["state"], "completed");
    EXPECT_NE(cups_.lpstat({"-o"}).value_or("").find(job_), std::string::npos);

    EXPECT_EQ(activate("settings.printers.enabled.office")["state"], "completed");
    EXPECT_TRUE(lpstat_says({"-p", "Office"}, "disabled"));
    EXPECT_EQ(activate("settings.printers.enabled.photo")["state"], "completed");
    EXPECT_TRUE(lpstat_says({"-p", "Photo"}, "enabled"));
    EXPECT_EQ(activate("settings.printers.default.photo")["state"], "completed");
    EXPECT_TRUE(lpstat_says({"-d"}, "system default destination: Photo"));
    EXPECT_TRUE(shows("Default · accepting jobs"));
}

// CUPS refuses to print a waiting job again: the operation fails with its words, and the notice
// stays on the page through the status reads that follow.
TEST_F(PrintersOnTheSystem, AFailedChangeStaysOnThePage) {
    launch(cups_.socket());
    ASSERT_TRUE(shows(job_ + " → Photo"));
    const json retried = run("settings.print-job:" + job_, "retry");
    EXPECT_EQ(retried["state"], "failed") << retried;
    const std::string message = retried.value("message", "");
    ASSERT_EQ(message.rfind("CUPS reported: ", 0), 0U) << retried;
    EXPECT_TRUE(shows(message));
    // Past the next periodic read.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(shows(message));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-cups-failed-change"));
}

// A SANE backend that takes longer than a few seconds to answer (a network scanner that is asked
// and is slow) still lists its scanner, and the listing is not run again while the page stays
// open; a listing that fails is said in the scanners' card, not as a printer's problem.
TEST_F(PrintersOnTheSystem, ASlowScannerListingIsWaitedForOnceAndAFailedOneIsNoPrinterAlert) {
    const std::filesystem::path runs = app_.home() / "scanimage-runs";
    launch(cups_.socket(), "echo run >> '" + runs.string() +
                               "'\nsleep 6\nprintf 'test:0\\tMirn Slow Scanner\\n'\n");
    ASSERT_TRUE(shows("Office"));
    EXPECT_TRUE(shows("Mirn Slow Scanner"));
    // Past two more periodic status reads.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Printer needs attention"));
    std::ifstream listed(runs);
    std::string line;
    int count = 0;
    while (std::getline(listed, line)) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-slow-scanner"));
}

TEST_F(PrintersOnTheSystem, AFailedScannerListingIsSaidInTheScannersCard) {
    launch(cups_.socket(), "echo 'scanimage: no SANE backends could be loaded' >&2\nexit 1\n");
    EXPECT_TRUE(shows("Scanners could not be listed: scanimage: no SANE backends could be loaded"));
    EXPECT_TRUE(shows("Office"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Printer needs attention"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-scanners-failed"));
}

// A held job says why in words, not with CUPS's keyword: held until someone releases it
// ("lp -H hold") or until a time of day, which CUPS tells by the same keyword.
TEST_F(PrintersOnTheSystem, AHeldJobSaysWhyInWords) {
    auto held = cups_.print("Office", "Held report", {"-H", "hold"});
    ASSERT_TRUE(held) << cups_.error();
    // A minute past is a day away.
    const std::time_t past = std::time(nullptr) - 60;
    std::tm utc{};
    gmtime_r(&past, &utc);
    char at[6];
    std::strftime(at, sizeof at, "%H:%M", &utc);
    auto timed = cups_.print("Office", "Night report", {"-H", at});
    ASSERT_TRUE(timed) << cups_.error();
    launch(cups_.socket());
    EXPECT_TRUE(shows(*held + " → Office"));
    EXPECT_TRUE(shows("Held · 0 impressions completed · Held until released"));
    EXPECT_TRUE(shows("Held · 0 impressions completed · Held until a set time"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "job-hold-until-specified"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-held-job"));
}

// CUPS stopping while the page is open is found by the page's own refresh: the page names it
// and no longer lists the queues and the job it read before.
TEST_F(PrintersOnTheSystem, CupsStoppingWhileThePageIsOpenIsSaid) {
    launch(cups_.socket());
    ASSERT_TRUE(shows("Office"));
    cups_.stop();
    // One cause failed both lists: it is said once.
    EXPECT_TRUE(shows("CUPS is not running on this system"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_),
                                     "Jobs: CUPS is not running on this system"));
    const std::string tree = testing::accessibility(app_).dump();
    for (const std::string& gone : {std::string("Office"), job_ + " → Photo"}) {
        EXPECT_EQ(tree.find(gone), std::string::npos) << gone;
    }
}

TEST_F(PrintersOnTheSystem, WithoutCupsThePageSaysSo) {
    cups_.stop();
    launch(cups_.socket());
    // One cause failed both lists: it is said once.
    EXPECT_TRUE(shows("CUPS is not running on this system"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_),
                                     "Jobs: CUPS is not running on this system"));
    EXPECT_TRUE(shows("Printing is unavailable"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Printer needs attention"));
    // SANE is a service of its own: its scanner is still listed.
    EXPECT_TRUE(shows("Mirn Test Scanner"));
    // Lists nobody could read are not shown as empty: the cards say they could not be read, and
    // why is said once, above them.
    EXPECT_TRUE(shows("The printer list could not be read."));
    EXPECT_TRUE(shows("Print jobs could not be read."));
    const json page = testing::accessibility(app_);
    for (const char* claim : {"No configured printers. Use Find printers to discover secure "
                              "driverless IPP devices on this network.",
                              "No active print jobs."}) {
        EXPECT_FALSE(testing::tree_shows(page, claim)) << claim;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-no-cups"));
}

}  // namespace
}  // namespace settings
