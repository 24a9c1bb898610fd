/*
 * Tests the device-state document through sim_device::read and update, each test inside a
 * ScopedDeviceState that gives it its own file path. They check that first use writes a file with
 * owner-only mode and every default area, that a change is saved and an outside edit is seen, and
 * that a callback returning false writes nothing. They also check that unreadable content and
 * paths that are not regular files fail both calls and stay as they were. Finally, increments from
 * several threads and from a forked process must all arrive.
 */
#include "sim_device/device_state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "log/capture.hpp"
#include "sim_device/scoped_state.hpp"
#include "sim_device/system_facts.hpp"

namespace {

using sim_device::Json;

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    // Truncates and rewrites the file in place, the way another process editing it would.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Json read_document() {
    Json copy;
    // The document is only lent to the callback during the call, so a copy is kept to return; a
    // failed read returns an empty Json and fails the test.
    EXPECT_TRUE(sim_device::read([&](const Json& doc) { copy = doc; }));
    return copy;
}

TEST(DeviceState, FirstUseSeedsAPrivateDocumentWithTheMachinesZone) {
    sim_device::ScopedDeviceState device;
    // Nothing is on disk yet, so the read below is what creates the file.
    ASSERT_FALSE(std::filesystem::exists(device.path()));

    const Json doc = read_document();

    struct stat info {};
    ASSERT_EQ(::stat(device.path().c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared with
    // 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(Json::parse(file_text(device.path())), doc);
    // The zone is compared only when the machine reports one.
    if (auto zone = sim_device::system_timezone()) {
        EXPECT_EQ(doc.at("time").at("timezone"), *zone);
    }
    for (const char* area : {"network", "modem", "bluetooth", "printing", "audio", "display",
                             "battery", "power", "firmware", "users", "privacy"}) {
        EXPECT_TRUE(doc.contains(area)) << area;
    }
    EXPECT_EQ(doc.at("display").at("outputs").size(), 2U);
}

TEST(DeviceState, AChangeIsSavedAndAnOutsideEditIsSeen) {
    sim_device::ScopedDeviceState device;
    ASSERT_TRUE(sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = false;
        return true;
    }));
    EXPECT_EQ(Json::parse(file_text(device.path())).at("time").at("ntp"), false);

    // Another process replaces the file: the next call reads the new content.
    Json edited = Json::parse(file_text(device.path()));
    edited.at("time")["timezone"] = "Asia/Tokyo";
    write_text(device.path(), edited.dump());
    // Nothing is cached between calls: the read goes back to the file and sees the edit.
    EXPECT_EQ(read_document().at("time").at("timezone"), "Asia/Tokyo");
}

TEST(DeviceState, AWriterThatDeclinesLeavesTheFileAsItWas) {
    sim_device::ScopedDeviceState device;
    read_document();
    const std::string before = file_text(device.path());
    ASSERT_TRUE(sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = false;
        // Returning false declines the change even though the callback already edited doc.
        return false;
    }));
    EXPECT_EQ(file_text(device.path()), before);
    // The seeded ntp value is true, so the declined edit left no trace.
    EXPECT_EQ(read_document().at("time").at("ntp"), true);
}

TEST(DeviceState, AnUnreadableDocumentIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Each content fails in a different way: cut off mid-object, not JSON at all, zero bytes, and
    // valid JSON that is an array instead of an object.
    const Case cases[] = {
        {"truncated", R"({"version": 1, "time": {)"},
        {"not json", "device state"},
        {"empty", ""},
        {"array", "[1, 2, 3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_device::ScopedDeviceState device;
        write_text(device.path(), c.content);
        // The capture starts after the file is written, so only the two calls below can log.
        mirn::log::CaptureForTesting log;

        auto read = sim_device::read([](const Json&) {});
        auto update = sim_device::update([](Json& doc) {
            doc["version"] = 2;
            return true;
        });

        ASSERT_FALSE(read);
        ASSERT_FALSE(update);
        // A read failure names the file's path; an update failure says the file was left
        // unchanged.
        EXPECT_NE(read.error().message.find(device.path().string()), std::string::npos);
        EXPECT_NE(update.error().message.find("left unchanged"), std::string::npos);
        EXPECT_EQ(file_text(device.path()), c.content);
        // Two failed calls yet one logged load failure: the message is expected exactly once.
        EXPECT_EQ(log.count("device state could not be loaded"), 1U);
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
        sim_device::ScopedDeviceState device;
        c.place(device.path());
        // symlink_status does not follow links, so for /dev/zero the link itself is recorded and
        // checked below, not the device it points to.
        const auto status = std::filesystem::symlink_status(device.path()).type();
        auto read = sim_device::read([](const Json&) {});
        auto update = sim_device::update([](Json& doc) {
            doc["version"] = 2;
            return true;
        });
        ASSERT_FALSE(read);
        ASSERT_FALSE(update);
        EXPECT_NE(read.error().message.find("could not be read"), std::string::npos);
        EXPECT_EQ(std::filesystem::symlink_status(device.path()).type(), status);
    }
}

TEST(DeviceState, AWrongShapeFailsTheCallAndSavesNothing) {
    sim_device::ScopedDeviceState device;
    write_text(device.path(), R"({"version": 1, "time": 5})");

    auto changed = sim_device::update([](Json& doc) {
        doc.at("time")["ntp"] = true;  // "time" is a number: the access throws
        return true;
    });

    // An exception from the callback becomes a failed result rather than leaving update.
    ASSERT_FALSE(changed);
    EXPECT_NE(changed.error().message.find("is malformed"), std::string::npos);
    EXPECT_EQ(file_text(device.path()), R"({"version": 1, "time": 5})");
}

TEST(DeviceState, ConcurrentChangesAreNotLost) {
    sim_device::ScopedDeviceState device;
    ASSERT_TRUE(sim_device::update([](Json& doc) {
        doc["counter"] = 0;
        return true;
    }));
    // 4 threads of 25 rounds give 100 increments; a lost read-modify-write would leave the counter
    // below 100.
    constexpr int threads = 4;
    constexpr int rounds = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < rounds; ++i) {
                ASSERT_TRUE(sim_device::update([](Json& doc) {
                    doc["counter"] = doc.at("counter").get<int>() + 1;
                    return true;
                }));
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(Json::parse(file_text(device.path())).at("counter"), threads * rounds);
}

TEST(DeviceState, ChangesFromTwoProcessesAreNotLost) {
    sim_device::ScopedDeviceState device;
    ASSERT_TRUE(sim_device::update([](Json& doc) {
        doc["counter"] = 0;
        return true;
    }));
    const auto bump = [] {
        for (int i = 0; i < 40; ++i) {
            if (!sim_device::update([](Json& doc) {
                    doc["counter"] = doc.at("counter").get<int>() + 1;
                    return true;
                })) {
                return false;
            }
        }
        return true;
    };
    // The child runs its 40 increments and leaves through _exit, skipping gtest's exit handling;
    // the parent runs its own 40, so 80 proves the updates exclude each other across processes as
    // well.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // Exit code 1 tells the parent that one of the child's updates failed.
    if (child == 0) ::_exit(bump() ? 0 : 1);
    EXPECT_TRUE(bump());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Json::parse(file_text(device.path())).at("counter"), 80);
}

}  // namespace
