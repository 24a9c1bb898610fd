// The displays of a real X server (Xorg with the dummy driver, started by the test): listing,
// a layout applied, kept, reverted and restored at the deadline, refusals, a restart after a
// crash, the restore watch that outlives the program, and a server that goes away.
#include "settings_store/hardware/randr_display_backend.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "settings_store/hardware/randr_connection.hpp"
#include "settings_store/hardware/restore_record.hpp"
#include "settings_store/hardware/restore_watch.hpp"
#include "shared/x_relay.hpp"
#include "shared/xorg_dummy.hpp"
#include "shared/zombie_children.hpp"

namespace mirn::settings_store::hardware {
namespace {

using namespace std::chrono_literals;
using mirn::testing::XorgDummy;
using mirn::testing::XRelay;
namespace phase = transaction_phase;

// The dummy driver's mode of 1280 × 720 at 60 Hz, given to DUMMY1.
const std::vector<std::string> k720 = {"74.25", "1280", "1390", "1430",   "1650",  "720",
                                       "725",   "730",  "750",  "+hsync", "+vsync"};
// The mode DUMMY0 reports as current once set up; refresh rates are counted in thousandths of a
// hertz, as the 60000 given for the 60 Hz mode of k720 shows.
constexpr OutputMode kWide{2048, 1536, 60000};
// The timings "cvt 1280 720" gives, which the dummy driver already has as a mode of its own.
const std::vector<std::string> kCvt720 = {"74.50", "1280", "1344", "1472",   "1664",  "720",
                                          "723",   "728",  "748",  "-hsync", "+vsync"};
// The restore-watch program in the build tree: backend() hands it to each backend, and one test
// starts it directly through RestoreWatch::start.
const std::filesystem::path kRestoreWatch =
    std::filesystem::path(MIRN_BINARY_DIR) / "apps" / "settings" / "mirn-display-restore";

// Every test starts from the same two lit outputs: DUMMY0 at the origin in kWide, and DUMMY1 in
// the added 1280 × 720 mode to its right, so at x 2048 (the "1280x720+2048+0" checked later).
class RandrBackendTest : public ::testing::Test {
  protected:
    // The order matters: the mode line has to be added to DUMMY1 before xrandr can select it by
    // name, and each step stops the test if it fails.
    void SetUp() override {
        ASSERT_TRUE(x_.started()) << x_.error();
        // The later expectation of {1280, 720, 60000} for DUMMY1 comes from this mode line.
        ASSERT_TRUE(x_.add_mode("DUMMY1", "1280x720_60", k720));
        ASSERT_TRUE(
            x_.xrandr({"--output", "DUMMY1", "--mode", "1280x720_60", "--right-of", "DUMMY0"}));
    }

    // The restore file sits under the server's folder at the same path restore_file() returns. The
    // 60000 ms default keeps the keep deadline from firing within a test, and settle gives the
    // backend up to 10 s to finish starting; EXPECT rather than ASSERT is used because gtest's
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<RandrDisplayBackend> backend(std::uint64_t timeout_ms = 60000) {
        auto made = std::make_unique<RandrDisplayBackend>(RandrDisplayBackend::Options{
            x_.display(), x_.folder() / "state" / "display-restore.json", timeout_ms,
            kRestoreWatch});
        EXPECT_TRUE(made->settle(10s));
        return made;
    }

    // Waits for the record to reach `wanted`.
    static std::optional<DisplayTransaction> reaches(const RandrDisplayBackend& backend,
                                                     std::uint8_t wanted) {
        // Polls every 10 ms for up to 10 s. On timeout it still returns the latest record,
        // whatever its phase, so callers check the phase themselves, as in `waiting &&
        // waiting->phase == ...`.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            auto record = backend.transaction();
            if (record && record->phase == wanted) return record;
            std::this_thread::sleep_for(10ms);
        }
        return backend.transaction();
    }

    // Whether this process has no zombie children within `limit`.
    static bool no_zombie_within(std::chrono::milliseconds limit) {
        // Polls every 20 ms; the first look comes before any deadline check, so a limit of zero
        // still tests once.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!mirn::testing::zombie_children(::getpid()).empty()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Has to match the path given in backend()'s Options, since tests judge a pending change by
    // whether this file exists.
    std::filesystem::path restore_file() const {
        return x_.folder() / "state" / "display-restore.json";
    }

    XorgDummy x_;
};

// Returns a pointer into the snapshot's list, so it is valid only while the snapshot lives, or
// nullptr when no connector has that name; the caller must first have checked that outputs holds a
// value.
const OutputDescriptor* find(const DisplayHardwareSnapshot& snapshot, const std::string& name) {
    const auto found = std::ranges::find(*snapshot.outputs, name, &OutputDescriptor::connector);
    return found == snapshot.outputs->end() ? nullptr : &*found;
}

// The snapshot lists sixteen outputs, of which only DUMMY0 and DUMMY1 are connected, while the
// configuration holds just two entries.
TEST_F(RandrBackendTest, ListsTheServersOutputsModesAndLayout) {
    auto displays = backend();
    const auto snapshot = displays->snapshot();
    ASSERT_TRUE(snapshot.outputs.has_value()) << snapshot.notice.value_or("");
    EXPECT_FALSE(snapshot.notice.has_value());
    EXPECT_EQ(snapshot.outputs->size(), 16U);
    const OutputDescriptor* first = find(snapshot, "DUMMY0");
    const OutputDescriptor* second = find(snapshot, "DUMMY1");
    const OutputDescriptor* free_port = find(snapshot, "DUMMY5");
    ASSERT_TRUE(first && second && free_port);
    EXPECT_TRUE(first->connected);
    EXPECT_TRUE(second->connected);
    EXPECT_FALSE(free_port->connected);
    EXPECT_EQ(first->current_mode, kWide);
    EXPECT_NE(std::ranges::find(first->modes, OutputMode{1920, 1080, 59963}), first->modes.end());
    EXPECT_EQ(second->current_mode, (OutputMode{1280, 720, 60000}));
    // The dummy controllers do not rotate, and X shows pixels unscaled.
    EXPECT_EQ(first->transforms, std::vector<OutputTransform>{OutputTransform::normal});
    EXPECT_EQ(first->scales, std::vector<double>{1.0});

    const DisplayConfig config = displays->config();
    ASSERT_EQ(config.outputs.size(), 2U);
    EXPECT_TRUE(config.outputs.at("DUMMY0").primary);
    EXPECT_EQ(config.outputs.at("DUMMY0").position, (OutputPosition{0, 0}));
    // DUMMY1 starts at x 2048 because it was placed to the right of DUMMY0, which is 2048 pixels
    // wide.
    EXPECT_EQ(config.outputs.at("DUMMY1").position, (OutputPosition{2048, 0}));
    EXPECT_EQ(config.outputs.at("DUMMY1").mode, (OutputMode{1280, 720, 60000}));
    EXPECT_FALSE(displays->transaction().has_value());
}

// Worked example of the shift to the origin: DUMMY1 at -1280 is moved to 0, and DUMMY0 moves from
// 0 to 1280, which is where the geometry checks and the new configuration place it.
TEST_F(RandrBackendTest, AppliesALayoutInOneChangeAndKeepsIt) {
    auto displays = backend();
    DisplayConfig wanted = displays->config();
    // Left of the first display: the layout starts at the left edge of the new one.
    wanted.outputs["DUMMY1"].position = {-1280, 0};
    wanted.outputs["DUMMY0"].mode = OutputMode{1920, 1080, 59963};
    // Taken before the request so the rise in generation can show that the backend saw the applied
    // layout.
    const std::uint64_t generation = displays->generation();
    ASSERT_TRUE(displays->request_transaction(wanted));
    auto waiting = reaches(*displays, phase::kAwaitingKeep);
    ASSERT_TRUE(waiting && waiting->phase == phase::kAwaitingKeep)
        << (waiting ? waiting->message.value_or("") : "none");
    ASSERT_TRUE(waiting->deadline_ms.has_value());
    EXPECT_GT(displays->generation(), generation);
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+0");
    EXPECT_EQ(x_.geometry("DUMMY0"), "1920x1080+1280+0");
    // While Keep is still awaited, the restore file holds the previous layout.
    EXPECT_TRUE(std::filesystem::exists(restore_file()));
    EXPECT_EQ(displays->config().outputs.at("DUMMY0").position, (OutputPosition{1280, 0}));

    // The same request again is the one under way, not a second change.
    ASSERT_TRUE(displays->request_transaction(wanted));
    // Asking for the same layout again returns true and leaves the id as it was.
    EXPECT_EQ(displays->transaction()->id, waiting->id);

    // After Keep, settle lets the backend remove the restore file; the layout stays, and a second
    // Keep for the same id is refused.
    ASSERT_TRUE(displays->confirm_transaction(waiting->id));
    EXPECT_EQ(displays->transaction()->phase, phase::kKept);
    ASSERT_TRUE(displays->settle(5s));
    EXPECT_FALSE(std::filesystem::exists(restore_file()));
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+0");
    EXPECT_FALSE(displays->confirm_transaction(waiting->id));
}

TEST_F(RandrBackendTest, RevertAndTheDeadlinePutThePreviousLayoutBack) {
    // Both endings run from a fresh backend: an explicit revert, or a 2000 ms deadline that
    // reaches() (10 s) outlasts. The previous backend is destroyed at the end of each pass.
    for (const bool at_deadline : {false, true}) {
        SCOPED_TRACE(at_deadline ? "deadline" : "revert");
        // Long enough for the change to be seen before the deadline takes it back, on a
        // machine busy with other tests.
        auto displays = backend(at_deadline ? 2000 : 60000);
        DisplayConfig wanted = displays->config();
        wanted.outputs["DUMMY1"].enabled = false;
        ASSERT_TRUE(displays->request_transaction(wanted));
        auto waiting = reaches(*displays, phase::kAwaitingKeep);
        ASSERT_TRUE(waiting && waiting->phase == phase::kAwaitingKeep);
        // An output turned off has no geometry, so the empty string shows that DUMMY1 went dark.
        EXPECT_EQ(x_.geometry("DUMMY1"), "");
        if (!at_deadline) {
            ASSERT_TRUE(displays->revert_transaction(waiting->id));
        }
        auto ended = reaches(*displays, phase::kReverted);
        ASSERT_TRUE(ended && ended->phase == phase::kReverted) << ended->message.value_or("");
        EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
        EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+0+0");
        EXPECT_FALSE(std::filesystem::exists(restore_file()));
        // The released watch ends, and is collected before any later change starts another:
        // none stays behind as a zombie of a program that runs on.
        EXPECT_TRUE(no_zombie_within(5s))
            << mirn::testing::zombie_children(::getpid()).size() << " zombie children";
    }
}

// request_transaction returns true even for a layout that will be refused; the refusal arrives as
// a kRejected record carrying the message, and the screen and the restore file are left untouched.
TEST_F(RandrBackendTest, WhatTheOutputsCannotDoIsRefusedBeforeAnythingChanges) {
    auto displays = backend();
    struct Case {
        const char* name;
        void (*change)(DisplayConfig&);
        const char* message;
    };
    const Case cases[] = {
        {"rotation",
         [](DisplayConfig& c) { c.outputs["DUMMY0"].transform = OutputTransform::rotate90; },
         "DUMMY0 cannot be turned a quarter to the right."},
        {"scale", [](DisplayConfig& c) { c.outputs["DUMMY1"].scale = 2.0; },
         "The X server cannot scale DUMMY1; it shows displays at 100% only."},
        {"mode",
         [](DisplayConfig& c) {
             // A rate of 1000 is 1 Hz, as the expected message below reads.
             c.outputs["DUMMY1"].mode = OutputMode{640, 480, 1000};
         },
         "DUMMY1 does not offer 640 × 480 @ 1 Hz."},
        {"nothing on",
         [](DisplayConfig& c) {
             // Turns off every entry in the configuration, leaving no display on.
             for (auto& [name, entry] : c.outputs) entry.enabled = false;
         },
         "At least one display must stay in use."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayConfig wanted = displays->config();
        c.change(wanted);
        ASSERT_TRUE(displays->request_transaction(wanted));
        auto ended = reaches(*displays, phase::kRejected);
        ASSERT_TRUE(ended && ended->phase == phase::kRejected);
        EXPECT_EQ(ended->message, c.message);
        EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+0+0");
        EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
        EXPECT_FALSE(std::filesystem::exists(restore_file()));
    }
}

// Simulates a crash: the restore file is copied aside because destroying the backend puts the
// layout back and deletes the file (see the next test). The copy is then renamed into place, so
// the next start finds a record of an unkept change.
TEST_F(RandrBackendTest, ALayoutLeftUnkeptByACrashIsPutBackAtTheNextStart) {
    {
        auto displays = backend();
        DisplayConfig wanted = displays->config();
        wanted.outputs["DUMMY1"].position = {0, 1536};
        ASSERT_TRUE(displays->request_transaction(wanted));
        ASSERT_EQ(reaches(*displays, phase::kAwaitingKeep)->phase, phase::kAwaitingKeep);
        EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+1536");
        // The program ends without Keep: what a crash leaves behind is the restore file.
        const auto saved = restore_file().string() + ".kept";
        std::filesystem::copy_file(restore_file(), saved);
        displays.reset();
        std::filesystem::rename(saved, restore_file());
    }
    // Starting again finds that record, puts DUMMY1 back at x 2048 and removes the file.
    auto restarted = backend();
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_FALSE(std::filesystem::exists(restore_file()));
}

// Destroying the backend restores the layout before reset returns, with no waiting for the
// deadline.
TEST_F(RandrBackendTest, EndingTheBackendPutsAnUnkeptLayoutBackAtOnce) {
    auto displays = backend();
    DisplayConfig wanted = displays->config();
    wanted.outputs["DUMMY1"].position = {0, 1536};
    ASSERT_TRUE(displays->request_transaction(wanted));
    ASSERT_EQ(reaches(*displays, phase::kAwaitingKeep)->phase, phase::kAwaitingKeep);
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+1536");
    displays.reset();
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_FALSE(std::filesystem::exists(restore_file()));
}

// The watch alone, as a program that ended without a word leaves it: it puts the layout back
// at the deadline only when nobody released it and the restore file still names its change.
TEST_F(RandrBackendTest, TheRestoreWatchPutsTheLayoutBackOnlyForItsOwnUnreleasedChange) {
    // `after` is DUMMY1's geometry expected once the deadline has passed: back at x 2048 only when
    // the program is gone, and left at 0,1536 in the other two cases.
    struct Case {
        const char* name;
        bool released;
        bool replaced;
        const char* after;
    };
    const Case cases[] = {{"program gone", false, false, "1280x720+2048+0"},
                          {"released", true, false, "1280x720+0+1536"},
                          {"another change", false, true, "1280x720+0+1536"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts DUMMY1 back each pass, since the cases that leave the change in place end with it
        // at 0,1536.
        ASSERT_TRUE(x_.xrandr({"--output", "DUMMY1", "--pos", "2048x0"}));
        DisplayConfig previous;
        {
            // The backend lives only long enough to read the layout and is destroyed before the
            // watch starts, so only the watch can restore anything.
            auto displays = backend();
            previous = displays->config();
        }
        // Writes a record under a fresh change name, as a backend would before changing the
        // layout; DUMMY1 is then moved directly with xrandr, playing the unkept change.
        const randr::RestoreRecord record{x_.display(), randr::new_change_name(), previous};
        ASSERT_TRUE(randr::write_restore_record(restore_file(), record));
        ASSERT_TRUE(x_.xrandr({"--output", "DUMMY1", "--pos", "0x1536"}));
        // The deadline is one second ahead, in unix_ms's milliseconds.
        const std::uint64_t deadline = unix_ms() + 1000;
        auto watch = RestoreWatch::start(kRestoreWatch,
                                         {x_.display(), restore_file(), record.change, deadline});
        ASSERT_TRUE(watch) << watch.error();
        // A record written under a new change name means the file no longer names the watch's
        // change.
        if (c.replaced) {
            ASSERT_TRUE(randr::write_restore_record(
                restore_file(), {x_.display(), randr::new_change_name(), previous}));
        }
        if (c.released) {
            watch->release();
        } else {
            // Replacing the held watch destroys it without release, which the trailing comment
            // compares to a crash.
            watch = std::unexpected(std::string("dropped"));  // the pipe closes, as in a crash
        }
        // Half a second in, still before the 1000 ms deadline, nothing may have moved yet.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+1536") << "before the deadline";
        // Poll until the expected geometry appears, or until a second past the deadline.
        const auto limit =
            std::chrono::system_clock::time_point(std::chrono::milliseconds(deadline + 1000));
        while (x_.geometry("DUMMY1") != c.after && std::chrono::system_clock::now() < limit) {
            std::this_thread::sleep_for(20ms);
        }
        // In the cases where nothing should move, `after` already matches, so the loop ends at
        // once; this extra second carries the check past the deadline.
        std::this_thread::sleep_for(c.released || c.replaced ? 1000ms : 0ms);
        EXPECT_EQ(x_.geometry("DUMMY1"), c.after);
        // Only the case where the program is gone leaves no restore file; in the others it stays
        // and is removed here so the next case starts without one.
        EXPECT_EQ(std::filesystem::exists(restore_file()), c.released || c.replaced);
        std::filesystem::remove(restore_file());
    }
}

// An output running a mode line the person added, of a size and rate the server already had,
// is read with its mode and comes back to it whole.
TEST_F(RandrBackendTest, AnOutputOnAnAddedModeComesBackToIt) {
    // Adds to DUMMY0 a mode line of the same size as one the driver already has, but with other
    // timings. It is read back at 59855, not 60000, so the configuration records which of the two
    // was in use.
    ASSERT_TRUE(x_.add_mode("DUMMY0", "1280x720_60.00", kCvt720));
    // DUMMY1 moves to x 1280 to sit beside the narrower DUMMY0.
    ASSERT_TRUE(x_.xrandr({"--output", "DUMMY0", "--mode", "1280x720_60.00", "--output", "DUMMY1",
                           "--pos", "1280x0"}));
    auto displays = backend();
    const DisplayConfig before = displays->config();
    ASSERT_EQ(before.outputs.at("DUMMY0").mode, (OutputMode{1280, 720, 59855}));
    DisplayConfig wanted = before;
    wanted.outputs["DUMMY0"].mode = kWide;
    // With DUMMY0 back to 2048 wide, DUMMY1 has to move out to x 2048 again.
    wanted.outputs["DUMMY1"].position = {2048, 0};
    ASSERT_TRUE(displays->request_transaction(wanted));
    auto waiting = reaches(*displays, phase::kAwaitingKeep);
    ASSERT_TRUE(waiting && waiting->phase == phase::kAwaitingKeep);
    EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+0+0");
    ASSERT_TRUE(displays->revert_transaction(waiting->id));
    auto ended = reaches(*displays, phase::kReverted);
    ASSERT_TRUE(ended && ended->phase == phase::kReverted) << ended->message.value_or("");
    // After the revert, the configuration must equal `before`, so the added mode itself came back,
    // not the driver's mode of the same size.
    EXPECT_EQ(x_.geometry("DUMMY0"), "1280x720+0+0");
    EXPECT_EQ(displays->config(), before);
}

// Once the server is killed, the snapshot is polled every 20 ms for up to 10 s until it loses its
// outputs. A request after that, even an empty configuration, is still accepted and then refused
// with a message that names the X server.
TEST_F(RandrBackendTest, AServerThatGoesAwayIsSaidAndEndsNothing) {
    auto displays = backend();
    x_.kill();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (displays->snapshot().outputs && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    const auto snapshot = displays->snapshot();
    EXPECT_FALSE(snapshot.outputs.has_value());
    EXPECT_TRUE(snapshot.notice && snapshot.notice->find("X server") != std::string::npos)
        << snapshot.notice.value_or("");
    ASSERT_TRUE(displays->request_transaction(DisplayConfig{}));
    const auto ended = reaches(*displays, phase::kRejected);
    ASSERT_TRUE(ended && ended->phase == phase::kRejected);
    EXPECT_TRUE(ended->message && ended->message->find("X server") != std::string::npos);
}

// The server stops taking requests with nothing for the program to read that would warn it, so
// the next request is written to a connection that is gone: that write must fail the call, not
// raise SIGPIPE and end the program.
TEST_F(RandrBackendTest, AWriteToAServerThatWentAwayFailsTheCallAndEndsNothing) {
    // The relay sits between the client and the server. After stop_taking, the next read on a raw
    // connection fails with the lost-connection message and the connection reports itself dead.
    XRelay relay(x_.display());
    ASSERT_TRUE(relay.ready());
    auto connection = randr::Connection::open(relay.display());
    ASSERT_TRUE(connection.has_value()) << connection.error();
    relay.stop_taking();
    const auto screen = (*connection)->read();
    ASSERT_FALSE(screen.has_value());
    EXPECT_EQ(screen.error(), "the connection to the X server was lost");
    EXPECT_FALSE((*connection)->alive());
    connection->reset();

    // A second relay serves the backend. It stops taking requests only after settle and config(),
    // so the layout request is the write that finds the connection gone; it must end in kRejected
    // with the screen unchanged.
    XRelay other(x_.display());
    ASSERT_TRUE(other.ready());
    RandrDisplayBackend displays(RandrDisplayBackend::Options{
        other.display(), x_.folder() / "state" / "display-restore.json", 60000, kRestoreWatch});
    ASSERT_TRUE(displays.settle(10s));
    DisplayConfig wanted = displays.config();
    wanted.outputs["DUMMY1"].position = {0, 1536};
    other.stop_taking();
    ASSERT_TRUE(displays.request_transaction(wanted));
    const auto ended = reaches(displays, phase::kRejected);
    ASSERT_TRUE(ended && ended->phase == phase::kRejected);
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
}

// The server is paused before the request, and the 5.5 s sleep outlasts the 5 second answer limit
// named in the message.
TEST_F(RandrBackendTest, AServerThatDoesNotAnswerIsGivenUpAndItsLateChangeUndone) {
    auto displays = backend();
    DisplayConfig wanted = displays->config();
    wanted.outputs["DUMMY1"].position = {0, 1536};
    ASSERT_TRUE(x_.pause());
    ASSERT_TRUE(displays->request_transaction(wanted));
    std::this_thread::sleep_for(5500ms);
    const auto given_up = displays->transaction();
    ASSERT_TRUE(given_up.has_value());
    EXPECT_EQ(given_up->phase, phase::kRejected);
    EXPECT_EQ(given_up->message,
              "The X server at " + x_.display() + " did not answer within 5 seconds.");
    ASSERT_TRUE(x_.resume());
    // Once resumed, the server may apply the request it held; settle lets the backend put that
    // late layout back.
    ASSERT_TRUE(displays->settle(10s));
    // Nobody waits for Keep any more: the layout that came up late went back.
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_EQ(displays->transaction()->phase, phase::kRejected);
}

// Destroying the backend while the paused server still holds a request must finish within 8 s.
TEST_F(RandrBackendTest, AServerThatDoesNotAnswerKeepsNothingFromEnding) {
    auto displays = backend();
    ASSERT_TRUE(x_.pause());
    ASSERT_TRUE(displays->request_transaction(displays->config()));
    const auto start = std::chrono::steady_clock::now();
    displays.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    ASSERT_TRUE(x_.resume());
}

// Without a server at :4999, settle still returns true, and the snapshot carries no outputs and a
// notice instead.
TEST(RandrBackendWithoutServer, SaysTheServerCannotBeReached) {
    RandrDisplayBackend displays(RandrDisplayBackend::Options{
        ":4999", std::filesystem::temp_directory_path() / "mirn-no-x-restore.json"});
    ASSERT_TRUE(displays.settle(10s));
    const auto snapshot = displays.snapshot();
    EXPECT_FALSE(snapshot.outputs.has_value());
    EXPECT_EQ(snapshot.notice, "The X server at :4999 could not be reached.");
}

}  // namespace
}  // namespace mirn::settings_store::hardware
