/*
 * Tests the simulated device document as read and update present it. First use seeds a private
 * file, changes persist, and edits made from outside are read back; a writer that declines saves
 * nothing. Damaged, non-regular, hostile or locked files make the call fail and are left byte for
 * byte as they were. Each test works in its own ScopedDeviceState and goes through read and update
 * only, then checks the file directly with the raw text helpers. Lost updates are checked with
 * threads and with a forked process, and flock on the sibling .lock file stands for another
 * program.
 */
#include "sim_device/device_state.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "log/capture.hpp"
#include "sim_device/scoped_state.hpp"
#include "sim_device/system_facts.hpp"
#include "support/hostile_json.hpp"

namespace {

using mirn::sim_device::Json;

// Returns the exact bytes so tests can compare them with what they wrote. A file that cannot be
// opened gives an empty string.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes raw bytes around the library to stand for another program or a damaged file. The
// temporary stream is flushed and closed at the end of the statement.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
// A failed read leaves the copy as null Json.
Json read_document() {
    Json copy;
    EXPECT_TRUE(mirn::sim_device::read([&](const Json& doc) { copy = doc; }));
    return copy;
}

// The first read must create the file with owner-only permissions and version 1, write to disk the
// same document the reader received, and include every listed area. The timezone is compared only
// when the machine reports one.
TEST(DeviceState, FirstUseSeedsAPrivateDocumentWithTheMachinesZone) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_FALSE(std::filesystem::exists(device.path()));

    const Json doc = read_document();

    // Only the permission bits are compared, so the file-type bits in st_mode do not matter.
    struct stat info {};
    ASSERT_EQ(::stat(device.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(Json::parse(file_text(device.path())), doc);
    if (auto zone = mirn::sim_device::system_timezone()) {
        EXPECT_EQ(doc.at("time").at("timezone"), *zone);
    }
    for (const char* area : {"network", "modem", "bluetooth", "printing", "audio", "display",
                             "battery", "power", "firmware", "users", "privacy"}) {
        EXPECT_TRUE(doc.contains(area)) << area;
    }
    EXPECT_EQ(doc.at("display").at("outputs").size(), 2U);
}

TEST(DeviceState, AChangeIsSavedAndAnOutsideEditIsSeen) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = false;
        return true;
    }));
    EXPECT_EQ(Json::parse(file_text(device.path())).at("time").at("ntp"), false);

    // Another process replaces the file: the next call reads the new content.
    Json edited = Json::parse(file_text(device.path()));
    edited.at("time")["timezone"] = "Asia/Tokyo";
    // Writing straight to the path stands for another process. The following read must see the new
    // zone rather than an earlier copy.
    write_text(device.path(), edited.dump());
    EXPECT_EQ(read_document().at("time").at("timezone"), "Asia/Tokyo");
}

TEST(DeviceState, AWriterThatDeclinesLeavesTheFileAsItWas) {
    mirn::sim_device::ScopedDeviceState device;
    // Reading first seeds the file, so before holds the seeded text and not an empty string.
    read_document();
    const std::string before = file_text(device.path());
    ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = false;
        return false;
    }));
    EXPECT_EQ(file_text(device.path()), before);
    // ntp is still the seeded true, although the declined writer had set it to false.
    EXPECT_EQ(read_document().at("time").at("ntp"), true);
}

// Each case writes its content before any call, so both read and update meet it. The update would
// set version 2, yet the original bytes must remain.
TEST(DeviceState, AnUnreadableDocumentIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"truncated", R"({"version": 1, "time": {)"},
        {"not json", "device state"},
        {"empty", ""},
        {"array", "[1, 2, 3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::sim_device::ScopedDeviceState device;
        write_text(device.path(), c.content);
        // A fresh capture per case lets the count show one "could not be loaded" line for the two
        // calls that failed.
        mirn::log::CaptureForTesting log;

        auto read = mirn::sim_device::read([](const Json&) {});
        auto update = mirn::sim_device::update([](Json& doc) {
            doc["version"] = 2;
            return true;
        });

        ASSERT_FALSE(read);
        ASSERT_FALSE(update);
        // A person reads what failed; the file and the parser's words are in the log.
        EXPECT_EQ(read.error().message, "the device state is damaged and was left unchanged");
        EXPECT_EQ(update.error().message, read.error().message);
        EXPECT_EQ(file_text(device.path()), c.content);
        EXPECT_EQ(log.count("device state could not be loaded"), 1U);
        EXPECT_TRUE(log.mentions(device.path().string()));
    }
}

// What is no file is answered at once: a FIFO would block the open, /dev/zero would be read
// without end. It stays where it is.
TEST(DeviceState, WhatIsNoFileIsRefusedAtOnceAndLeftInPlace) {
    struct Case {
        const char* name;
        void (*place)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::sim_device::ScopedDeviceState device;
        // place puts the non-file at the document path before either call.
        c.place(device.path());
        // symlink_status reports the link itself rather than /dev/zero, so an unchanged type after
        // the calls shows nothing replaced or removed it.
        const auto status = std::filesystem::symlink_status(device.path()).type();
        auto read = mirn::sim_device::read([](const Json&) {});
        auto update = mirn::sim_device::update([](Json& doc) {
            doc["version"] = 2;
            return true;
        });
        ASSERT_FALSE(read);
        ASSERT_FALSE(update);
        // This message differs from the damaged case: here the content could not be read at all.
        EXPECT_EQ(read.error().message, "the device state could not be read");
        EXPECT_EQ(std::filesystem::symlink_status(device.path()).type(), status);
    }
}

// The text parses as an object, so the damage appears only when the writer indexes into time,
// which is a number. The thrown exception must turn into a failed call, and the file keeps its
// bytes.
TEST(DeviceState, AWrongShapeFailsTheCallAndSavesNothing) {
    mirn::sim_device::ScopedDeviceState device;
    write_text(device.path(), R"({"version": 1, "time": 5})");

    mirn::log::CaptureForTesting log;
    auto changed = mirn::sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = true;  // "time" is a number: the access throws
        return true;
    });

    ASSERT_FALSE(changed);
    // No path and no library text reach a person; both are in the log.
    EXPECT_EQ(changed.error().message, "the device state is damaged and was left unchanged");
    // The log line carries the path and the library's exception text; the message a person sees
    // carries neither.
    EXPECT_TRUE(log.mentions(device.path().string() + " is malformed: [json.exception"));
    EXPECT_EQ(file_text(device.path()), R"({"version": 1, "time": 5})");
}

// Four threads each add one 25 times inside update. The counter reaches 100 only if every update
// sees the previous one's result; a lost update shows as a smaller number.
TEST(DeviceState, ConcurrentChangesAreNotLost) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc["counter"] = 0;
        return true;
    }));
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < kRounds; ++i) {
                // An ASSERT failure here ends only this worker's lambda, not the other threads.
                ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
                    doc["counter"] = doc.at("counter").get<int>() + 1;
                    return true;
                }));
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(Json::parse(file_text(device.path())).at("counter"), kThreads * kRounds);
}

// The parent and a forked child each add 40, so the total is 80 only if their updates exclude each
// other across processes.
TEST(DeviceState, ChangesFromTwoProcessesAreNotLost) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc["counter"] = 0;
        return true;
    }));
    const auto bump = [] {
        for (int i = 0; i < 40; ++i) {
            if (!mirn::sim_device::update([](Json& doc) {
                    doc["counter"] = doc.at("counter").get<int>() + 1;
                    return true;
                })) {
                return false;
            }
        }
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // _exit ends the child without unwinding, so the shared device object and gtest's end-of-run
    // work are handled in the parent only. The result comes back as the exit status.
    if (child == 0) ::_exit(bump() ? 0 : 1);
    EXPECT_TRUE(bump());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Json::parse(file_text(device.path())).at("counter"), 80);
}

// The lock is held on a separate descriptor before first use starts. The document then appears by
// rename and only after that is the lock released. First use must wait for the lock and read that
// document rather than seed its own.
TEST(DeviceState, ADocumentAnotherProgramMakesWhileTheSeedWaitsIsKeptAndRead) {
    mirn::sim_device::ScopedDeviceState device;
    // Another program holds the lock while it makes the document (flock locks belong to the open
    // file: another descriptor stands for another process).
    const int held = ::open((device.path().string() + ".lock").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Json seen;
    std::thread first_use([&] { seen = read_document(); });
    // The first use finds no document meanwhile, and must not seed one behind the other's back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::filesystem::path staged = device.path().string() + ".staged";
    write_text(staged, R"({"version":1,"made":"elsewhere"})");
    // rename swaps the file in at once, so the waiting reader never meets half-written text.
    std::filesystem::rename(staged, device.path());
    ::close(held);
    first_use.join();

    // value gives an empty string when made is absent, so a seeded document fails both checks.
    EXPECT_EQ(Json::parse(file_text(device.path())).value("made", ""), "elsewhere");
    EXPECT_EQ(seen.value("made", ""), "elsewhere") << "the first use read the other's document";
}

// The robustness suite's table for the device document: hostile files are either read, and then
// saved in a text proportional to them, or refused without being overwritten; none crashes or
// holds the caller up.
std::string nested_member(std::size_t depth) {
    // The object adds one level above depth arrays. So nested_member(kMaxDepth) is one level over
    // the budget, and kMaxDepth - 1 is exactly at it.
    return R"({"version":1,"deep":)" + mirn::testing::nested_arrays(depth) + "}";
}

std::string wide_member(std::size_t count, bool distinct) {
    // When distinct is false every member shares one name, and the case table expects that
    // document to be refused.
    return R"({"version":1,"wide":)" + mirn::testing::object_of_members(count, distinct) + "}";
}

// A readable case must also accept the update, save at most four times the bytes written, and show
// the change on a second read. An unreadable case must fail both calls and keep its bytes.
TEST(HostileDeviceDocuments, AreReadOrRefusedAndNeverOverwrittenOrBloated) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {"a member nested 100,000 deep", nested_member(100'000), false},
        {"a member nested 10,000 deep", nested_member(10'000), false},
        {"one level over the budget", nested_member(mirn::sim_device::kMaxDepth), false},
        {"as deep as the budget allows", nested_member(mirn::sim_device::kMaxDepth - 1), true},
        {"an object of 100,000 members", wide_member(100'000, true), true},
        {"one member named 100,000 times", wide_member(100'000, false), false},
        {"not an object", "[1,2,3]", false},
        {"text that is not UTF-8", "{\"name\":\"\xC3\x28\"}", false},
        {"trailing bytes", R"({"version":1} {})", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::sim_device::ScopedDeviceState device;
        write_text(device.path(), c.text);
        const bool read = mirn::sim_device::read([](const Json&) {}).has_value();
        EXPECT_EQ(read, c.readable);
        const auto changed = mirn::sim_device::update([](Json& doc) {
            doc["changed"] = true;
            return true;
        });
        EXPECT_EQ(changed.has_value(), c.readable);
        const std::string saved = file_text(device.path());
        if (!c.readable) {
            EXPECT_EQ(saved, c.text) << "an unreadable document is left as it was";
            continue;
        }
        EXPECT_LE(saved.size(), 4 * c.text.size()) << "the saved text stays proportional";
        EXPECT_TRUE(
            mirn::sim_device::read([](const Json& doc) { EXPECT_TRUE(doc.at("changed")); }));
    }
}

TEST(HostileDeviceDocuments, ALockHeldElsewhereFailsTheChangeInBoundedTime) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc["counter"] = 1;
        return true;
    }));
    const std::string before = file_text(device.path());
    // flock locks belong to the open file: another descriptor stands for another process.
    const int held = ::open((device.path().string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const auto started = std::chrono::steady_clock::now();
    // The change gets 200 ms to take the lock. With the lock held elsewhere it must fail in under
    // a second and leave the file as it was.
    const auto changed = mirn::sim_device::update(
        [](Json& doc) {
            doc["counter"] = 2;
            return true;
        },
        std::chrono::milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message,
              "another program is changing the device state; try again in a moment");
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_EQ(file_text(device.path()), before);
    EXPECT_TRUE(mirn::sim_device::read([](const Json& doc) { EXPECT_EQ(doc.at("counter"), 1); }))
        << "reading needs no lock";

    ::close(held);
    // Closing the descriptor released the lock, so the same change now succeeds.
    EXPECT_TRUE(mirn::sim_device::update([](Json& doc) {
        doc["counter"] = 2;
        return true;
    }));
}

}  // namespace
