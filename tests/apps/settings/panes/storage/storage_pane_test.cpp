// The Storage pane over application folders in a temporary home and a storage service in the
// test's process: what it shows, and how every storage operation ends.
#include "panes/storage/storage_pane.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "panes/storage/storage_texts.hpp"
#include "storage_harness.hpp"
#include "support/page_nodes.hpp"
#include "support/shown_whole.hpp"

namespace settings::panes::storage::testing {
namespace {

namespace op = actions::storage;
using settings::testing::ScopedEnv;

// The snapshot reports 1,200,000 bytes safe to free. In decimal units that is 1.2 MB, shown both
// on the header button and on the single entry's row. The device and remote totals add up as 4.0 +
// 5.0 = 9.0 MB. No operation has run yet, so sync_status stays empty.
TEST(StoragePane, OneEntrySafeToFreeGivesTheHeaderButton) {
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
    harness.show();
    const auto button = harness.node("storage.sync.free");
    ASSERT_TRUE(button.has_value());
    EXPECT_EQ(button->label, "Free 1.2 MB");
    EXPECT_EQ(harness.value("Synced files"), "9.0 MB");
    EXPECT_EQ(harness.value("On this device"), "4.0 MB");
    EXPECT_EQ(harness.value("On other devices only"), "5.0 MB");
    EXPECT_EQ(harness.value("Safe to free"), "1.2 MB");
    EXPECT_EQ(harness.value("Report.pdf"), "1.2 MB");
    EXPECT_EQ(harness.pane().state().sync_status, std::nullopt);
}

TEST(StoragePane, WithoutReclaimableContentTheCardExplainsWhy) {
    struct Case {
        const char* name;
        bool online;
        std::string_view hint;
    };
    // With nothing reclaimable, the hint depends only on the snapshot's online flag. In both cases
    // the free button is left off the page rather than shown.
    const Case cases[] = {
        {"online", true,
         "Nothing is safely reclaimable. Dirty, pinned, shared, and unverified content stays "
         "local."},
        {"offline", false,
         "You are offline. Local synced content stays available and cannot be reclaimed."},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh harness, so nothing of the previous case's snapshot or service
        // carries over.
        StorageHarness harness;
        harness.service_fake().answer_snapshot(snapshot_line(0, c.online));
        harness.show();
        EXPECT_TRUE(harness.shows(c.hint)) << c.name;
        EXPECT_FALSE(harness.node("storage.sync.free").has_value()) << c.name;
    }
}

// Without a service, the pane reaches the error by settling alone, with no input handed in.
TEST(StoragePane, NoServiceShowsTheConnectionErrorWithoutAnInputEvent) {
    StorageHarness harness(/*with_service=*/false);
    harness.fixture().settle();
    EXPECT_TRUE(harness.shows("Sync storage service unavailable: the service is not running on this device"));
    EXPECT_EQ(harness.value("Synced files"), "Not available");
    EXPECT_FALSE(harness.node("storage.sync.free").has_value());
    // A FreeSyncedFiles request then fails with kNoSynced instead of going to a service.
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::FreeSyncedFiles{}}),
              failed(op::FreeSyncedFiles{}, kNoSynced));
}

TEST(StoragePane, FreeingSyncedFilesReportsWhatTheServiceDid) {
    struct Case {
        const char* name;
        int queued;
        int freed;
        std::string status;
    };
    // The cases differ only in the queued and freed counts the eviction reports. Each case picks a
    // different status sentence: both counts nonzero, freed zero, or queued zero.
    const Case cases[] = {
        {"freed and queued", 2, 3,
         "Freed 1.2 MB from 3 synced file(s); 2 more queued for verified background "
         "reclamation."},
        {"queued only", 2, 0,
         "2 synced file(s) queued for verified background reclamation; nothing is counted as "
         "free until GC confirms it."},
        {"none queued", 0, 3, "Freed 1.2 MB from 3 synced files."},
    };
    for (const Case& c : cases) {
        StorageHarness harness;
        harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
        harness.service_fake().answer_evict(evicted_line(c.queued, c.freed, 1'200'000));
        harness.show();
        // asked counts the snapshot requests that show() already made, so requests[asked] is the
        // first request the operation sends.
        const std::size_t asked = harness.service_fake().requests().size();
        EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::FreeSyncedFiles{}}),
                  succeeded(op::FreeSyncedFiles{}, kReclaimed))
            << c.name;
        EXPECT_EQ(harness.pane().state().sync_status, c.status) << c.name;
        EXPECT_FALSE(harness.pane().state().freeing_synced_files);
        const auto requests = harness.service_fake().requests();
        ASSERT_EQ(requests.size(), asked + 2) << c.name << ": the eviction, then a new snapshot";
        // The eviction names each safe-to-free path with the byte count the snapshot gave for it,
        // 1,200,000 here.
        EXPECT_EQ(
            requests[asked],
            R"({"request":"evict","selection":[{"path":"/sync/report","expected_bytes":1200000}]})");
        EXPECT_TRUE(harness.shows(c.status)) << c.name;
    }
}

// With nothing safe to free the request still goes to the service, with an empty selection,
// and ends as the service answers it.
TEST(StoragePane, FreeingWithNothingReclaimableAsksTheServiceWithAnEmptySelection) {
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(0, true));
    harness.service_fake().answer_evict(evicted_line(0, 0, 0));
    harness.show();
    const std::size_t asked = harness.service_fake().requests().size();
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::FreeSyncedFiles{}}),
              succeeded(op::FreeSyncedFiles{}, kReclaimed));
    const auto requests = harness.service_fake().requests();
    ASSERT_GT(requests.size(), asked);
    EXPECT_EQ(requests[asked], R"({"request":"evict","selection":[]})");
    // With zero freed and zero queued, the status takes the none-queued form, reading 0 B.
    EXPECT_EQ(harness.pane().state().sync_status, "Freed 0 B from 0 synced files.");
}

TEST(StoragePane, AServiceThatNeverAnswersEndsTheReclamationAtTheLimit) {
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
    harness.show();
    // Silence starts only after show(), so the snapshot is answered and the pane has something to
    // free. The eviction then never gets an answer, and the operation fails at the 300 ms limit
    // named in its message.
    harness.service_fake().set_silent(true);
    const std::string expected =
        "Nothing was removed: the storage service did not answer within 300 ms";
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::FreeSyncedFiles{}}),
              failed(op::FreeSyncedFiles{}, expected));
    // A timed-out reclamation still clears the running flag and leaves its failure as the status.
    EXPECT_FALSE(harness.pane().state().freeing_synced_files);
    EXPECT_EQ(harness.pane().state().sync_status, expected);
}

TEST(StoragePane, ASecondReclamationWhileOneRunsIsRefused) {
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
    harness.show();
    harness.service_fake().set_silent(true);
    // hand() without settling leaves the first reclamation running against the silent service.
    harness.fixture().hand(actions::StorageOperation{op::FreeSyncedFiles{}});
    ASSERT_TRUE(harness.pane().state().freeing_synced_files);
    EXPECT_TRUE(harness.shows("Verifying remote copies and freeing local space…"));
    // The second request is refused at once with the same kNoSynced failure; it is not queued
    // behind the first.
    EXPECT_EQ(harness.fixture().hand(actions::StorageOperation{op::FreeSyncedFiles{}}),
              failed(op::FreeSyncedFiles{}, kNoSynced));
    // Settling lets the first reclamation end at the time limit, which clears the flag.
    harness.fixture().settle();
    EXPECT_FALSE(harness.pane().state().freeing_synced_files);
}

TEST(StoragePane, CleaningCachesRemovesThePreviewedItems) {
    StorageHarness harness;
    write_file(harness.cache() / "org.example.Mail/thumbs", 3000);
    write_file(harness.cache() / "org.example.Maps/tiles", 2000);
    harness.show();
    const auto button = harness.node("storage.clean");
    ASSERT_TRUE(button.has_value());
    // The button sums what the preview found: 3000 + 2000 bytes, shown as 5.0 kB.
    EXPECT_EQ(button->label, "Remove 5.0 kB");
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::CleanupCaches{}}),
              succeeded(op::CleanupCaches{}, kCachesCleaned));
    EXPECT_FALSE(fs::exists(harness.cache() / "org.example.Mail"));
    EXPECT_FALSE(fs::exists(harness.cache() / "org.example.Maps"));
    // The page ends on the state after cleaning, with the empty-cache text and a 0 B cache total,
    // not on a message about what was removed.
    EXPECT_TRUE(harness.shows("There is no application cache to clean."));
    EXPECT_FALSE(harness.shows("Removed 5.0 kB of application caches."));
    EXPECT_EQ(harness.value("Cache"), "0 B");
}

TEST(StoragePane, ACleanupThatSkipsAnItemFailsNamingItAndKeepsThePreview) {
    StorageHarness harness;
    write_file(harness.cache() / "org.example.Mail/thumbs", 3000);
    const fs::path outside = harness.cache().parent_path() / "outside";
    write_file(outside / "keep", 4);
    harness.show();
    // Between preview and cleanup, the Mail folder is replaced by a symlink to a folder outside
    // the cache.
    fs::remove_all(harness.cache() / "org.example.Mail");
    fs::create_directory_symlink(outside, harness.cache() / "org.example.Mail");
    // The cleanup sees that the item changed since the preview. It leaves the item in place and
    // fails, naming it.
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::CleanupCaches{}}),
              failed(op::CleanupCaches{},
                     "Could not clean application caches: left in place: "
                     "org.example.Mail changed since the preview"));
    EXPECT_TRUE(harness.shows("Could not clean application caches: left in place: "
                              "org.example.Mail changed since the preview"));
    // The file behind the link survives, and the clean button stays because the preview is kept.
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_TRUE(harness.node("storage.clean").has_value());
}

TEST(StoragePane, EveryOperationEnds) {
    const fs::path bin = settings::testing::make_temp_folder();
    // A backups script that just exits 0 is the only program on PATH. Opening backups therefore
    // succeeds, while the disks tool is not found.
    std::ofstream(bin / "mirn-backups") << "#!/bin/sh\nexit 0\n";
    ::chmod((bin / "mirn-backups").c_str(), 0755);
    ScopedEnv path("PATH", bin.string());
    StorageHarness harness(/*with_service=*/false);
    harness.show();
    struct Case {
        actions::StorageOperation operation;
        OperationStatus expected;
    };
    const Case cases[] = {
        {op::CleanupCaches{}, failed(op::CleanupCaches{}, kNoCache)},
        {op::FreeSyncedFiles{}, failed(op::FreeSyncedFiles{}, kNoSynced)},
        {op::OpenDisks{}, failed(op::OpenDisks{}, "Disks is not installed")},
        {op::OpenBackups{}, succeeded(op::OpenBackups{}, kOpenedBackups)},
    };
    // Every operation ends with a status from hand_and_settle. With no service and no cache, both
    // storage operations fail.
    for (const Case& c : cases) {
        EXPECT_EQ(harness.hand_and_settle(c.operation), c.expected) << key_of(c.operation);
    }
    fs::remove_all(bin);
}

TEST(StoragePane, AMissingToolIsToldBesideItsButtonForAPressAndARequest) {
    ScopedEnv path("PATH", "/nonexistent");
    StorageHarness harness(/*with_service=*/false);
    harness.show();
    // No missing tool is named before its button is pressed.
    EXPECT_FALSE(harness.shows("Disks is not installed"));
    harness.fixture().activate("storage.disks", "click");
    harness.fixture().settle();
    EXPECT_TRUE(harness.shows("Disks is not installed"));
    // On the button's own line, whole: wherever the page is scrolled to show the button, the
    // reason shows with it (below it, it was cut by the window's edge).
    const mirn::toolkit::Widget& page = harness.fixture().pane();
    constexpr std::string_view kMissing = "Disks is not installed";
    EXPECT_EQ(::settings::testing::text_shown_whole(page, kMissing, {0.0, 0.0, 1280.0, 1.0e6}), "");
    const auto* reason = ::settings::testing::text_widget(page, kMissing);
    const auto button = ::settings::testing::node_with_id(page, "storage.disks");
    ASSERT_TRUE(reason != nullptr && button.has_value());
    // These checks place the reason on the button's line: their vertical ranges overlap, and the
    // reason ends at or to the left of where the button starts.
    EXPECT_LT(reason->get_rect().y0, button->bounds.y1);
    EXPECT_GT(reason->get_rect().y1, button->bounds.y0);
    EXPECT_LE(reason->get_rect().x1, button->bounds.x0);
    // A request for backups, and not only a press, also shows its reason beside that button.
    EXPECT_FALSE(harness.shows("Backups is not installed"));
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::OpenBackups{}}),
              failed(op::OpenBackups{}, "Backups is not installed"));
    EXPECT_TRUE(harness.shows("Backups is not installed"));
    harness.fixture().save_frame("storage_missing_tools");
}

TEST(StoragePane, ARequestWaitsForWhatItActsOn) {
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
    harness.service_fake().answer_evict(evicted_line(0, 1, 1'200'000));
    write_file(harness.cache() / "org.example.Mail/thumbs", 3000);
    // Handed to a pane that has just been built: neither the scan nor the snapshot is in yet.
    harness.fixture().rebuild_pane();
    // The request is handed before anything has loaded. It waits for the snapshot and then acts,
    // ending in success rather than failing for lack of data.
    harness.fixture().hand(actions::StorageOperation{op::FreeSyncedFiles{}});
    harness.fixture().settle();
    EXPECT_EQ(harness.fixture().cells().status.get(), succeeded(op::FreeSyncedFiles{}, kReclaimed));
    // The pane is rebuilt again, so the cleanup is handed to a pane whose scan is not in yet; it
    // too waits, then cleans.
    harness.fixture().rebuild_pane();
    EXPECT_EQ(harness.hand_and_settle(actions::StorageOperation{op::CleanupCaches{}}),
              succeeded(op::CleanupCaches{}, kCachesCleaned));
}

TEST(StoragePane, TheButtonsActWhenPressed) {
    const fs::path bin = settings::testing::make_temp_folder();
    const fs::path marker = bin / "ran";
    // The script touches a marker file, which is how the test sees that pressing the button ran
    // it.
    std::ofstream(bin / "mirn-backups")
        << "#!/bin/sh\n/usr/bin/touch '" << marker.string() << "'\n";
    ::chmod((bin / "mirn-backups").c_str(), 0755);
    ScopedEnv path("PATH", bin.string());
    StorageHarness harness;
    harness.service_fake().answer_snapshot(snapshot_line(1'200'000, true));
    harness.service_fake().answer_evict(evicted_line(0, 1, 1'200'000));
    write_file(harness.cache() / "org.example.Mail/thumbs", 3000);
    harness.show();
    harness.fixture().save_frame("storage_page");

    harness.fixture().activate("storage.backups", "click");
    harness.fixture().settle();
    // The marker may appear only after settle() returns, so the test polls for up to 100 × 20 ms =
    // 2 s.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(marker));

    harness.fixture().activate("storage.clean", "click");
    harness.fixture().settle();
    EXPECT_FALSE(fs::exists(harness.cache() / "org.example.Mail"));

    harness.fixture().activate("storage.sync.free", "click");
    harness.fixture().settle();
    // One file freed and none queued gives the none-queued sentence.
    EXPECT_EQ(harness.pane().state().sync_status, "Freed 1.2 MB from 1 synced files.");
    fs::remove_all(bin);
}

}  // namespace
}  // namespace settings::panes::storage::testing
