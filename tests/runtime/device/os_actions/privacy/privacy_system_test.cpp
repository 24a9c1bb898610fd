// The machine's privacy hardware as the kernel lists it, read from folders laid out as the
// kernel's video class and process folders are.

#include "os_actions/privacy/privacy_system.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hostile_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace system_privacy = mirn::os_actions::privacy::system;

// Builds a private temporary tree laid out like the kernel's video class and process folders. The
// destructor deletes it and ignores any error.
class KernelFolders : public ::testing::Test {
  protected:
    KernelFolders() {
        std::string pattern = (fs::temp_directory_path() / "mirn-privacy-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer.
        // If it fails, `root_` stays empty.
        if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    }
    ~KernelFolders() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void video_node(const std::string& name, const std::string& index) {
        fs::create_directories(root_ / "video4linux" / name);
        // Writes the index the way kernel attributes read, as the value followed by a newline.
        std::ofstream(root_ / "video4linux" / name / "index") << index << "\n";
    }
    // A process named `comm` holding the given descriptor targets open.
    void process(const std::string& pid, const std::string& comm,
                 const std::vector<std::string>& targets) {
        const fs::path folder = root_ / "proc" / pid;
        fs::create_directories(folder / "fd");
        std::ofstream(folder / "comm") << comm << "\n";
        int fd = 0;
        for (const auto& target : targets) {
            // Each target becomes a symlink named 0, 1, 2 and so on, like descriptor entries. A
            // target need not exist for the link to be made.
            fs::create_symlink(target, folder / "fd" / std::to_string(fd++));
        }
    }

    fs::path root_;
};

TEST_F(KernelFolders, ACameraIsTheFirstNodeOfAVideoDevice) {
    EXPECT_FALSE(system_privacy::camera_present(root_ / "video4linux")) << "no class folder";
    fs::create_directories(root_ / "video4linux");
    // An empty class folder counts as no camera.
    EXPECT_FALSE(system_privacy::camera_present(root_ / "video4linux")) << "no device";
    video_node("video1", "1");
    // Only a node whose index is 0 counts: video1 with index 1 alone is not a camera.
    EXPECT_FALSE(system_privacy::camera_present(root_ / "video4linux")) << "a metadata node alone";
    video_node("video0", "0");
    EXPECT_TRUE(system_privacy::camera_present(root_ / "video4linux"));
}

TEST_F(KernelFolders, WhatStandsInPlaceOfAnAttributeIsNoCameraAndNeverWaitedOn) {
    // The helper puts different kinds of entry in place of video0's index file and runs the lambda
    // once for each. Every kind must read as no camera, and each must report `kept` as true.
    for (const auto& [name, answer, kept] : mirn::testing::answers_to_hostile_files(
             root_ / "video4linux" / "video0" / "index", [&]() -> std::string {
                 return system_privacy::camera_present(root_ / "video4linux") ? "camera" : "none";
             })) {
        EXPECT_EQ(answer, "none") << name;
        EXPECT_TRUE(kept) << name;
    }
}

TEST_F(KernelFolders, CameraUsersAreTheProgramsHoldingAVideoDeviceOpenEachOnce) {
    // Two firefox processes hold /dev/video0 and cheese holds /dev/video2. bash's
    // /dev/videocard-not and sh's /tmp/dev/video0 only look similar and are not counted.
    process("100", "firefox", {"/dev/null", "/dev/video0", "socket:[1234]"});
    process("101", "firefox", {"/dev/video0"});
    process("200", "cheese", {"/dev/video2"});
    process("300", "bash", {"/dev/pts/0", "/dev/videocard-not"});  // a name that only looks alike
    process("400", "sh", {"/tmp/dev/video0"});
    // A folder whose name is not a process number is skipped.
    fs::create_directories(root_ / "proc" / "self-like");  // not a process number
    // Process 500 has a name but no fd folder, and it yields no user rather than an error.
    fs::create_directories(root_ / "proc" / "500");  // a process whose descriptors are closed to us
    std::ofstream(root_ / "proc" / "500" / "comm") << "hidden\n";

    auto users = system_privacy::camera_users(root_ / "proc");
    // The order of the users is not fixed, so the list is sorted before it is compared. firefox
    // appears once although two processes hold the device.
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<std::string>{"cheese", "firefox"}));
    // A proc root that does not exist gives an empty list.
    EXPECT_TRUE(system_privacy::camera_users(root_ / "no-such-folder").empty());
}

}  // namespace
