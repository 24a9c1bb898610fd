// Helper programs of the real program: a model manager command that hangs holds up no other
// change, and no helper outlives the program, not even one that hangs and ignores TERM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/fake_model_manager.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::kEffect;
using testing::write_text;

constexpr const char* kStagingCommand = "settings.agent-model-operation";
constexpr const char* kStagingPayload = R"("StageAccelerator")";
constexpr const char* kPolicySection = "settings.section:devices_sync";

struct HelperProcess {
    pid_t pid = 0;
    pid_t group = 0;
    char state = '?';
};

// A file of /proc/<pid>/; empty when the process ended while it was read, which the stream
// reports by throwing.
std::string proc_file(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    } catch (const std::exception&) {
        return {};
    }
}

// Every process of the machine whose command line mentions `marker` (and `also`, when given),
// with its process group. Other tests run the same fake helpers at the same time, so a wait for
// this test's helper names this test's folder too.
std::vector<HelperProcess> helper_processes_mentioning(const std::string& marker,
                                                       const std::string& also = {}) {
    std::vector<HelperProcess> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string args = proc_file(entry.path() / "cmdline");
        if (args.find(marker) == std::string::npos) continue;
        if (!also.empty() && args.find(also) == std::string::npos) continue;
        const std::string line = proc_file(entry.path() / "stat");
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        HelperProcess process;
        process.pid = static_cast<pid_t>(std::stol(name));
        int parent = 0;
        int group = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &process.state, &parent, &group) !=
            3) {
            continue;
        }
        process.group = group;
        found.push_back(process);
    }
    return found;
}

// The processes of the group that still run (a zombie has ended).
std::vector<pid_t> living_in_helper_group(pid_t group) {
    std::vector<pid_t> living;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = proc_file(entry.path() / "stat");
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = '?';
        int parent = 0;
        int member_of = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &member_of) != 3) {
            continue;
        }
        if (member_of == group && state != 'Z' && state != 'X') {
            living.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return living;
}

bool holds_within(std::chrono::seconds limit, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class HelperProgramsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The staging command hangs; the privilege prompt hangs and ignores TERM, as does
        // everything it starts.
        fake_.sleep("stage-accelerator", 600);
        write_text(fakes() / "pkexec",
                   "#!/bin/sh\n"
                   "trap '' TERM\n"
                   "cat > /dev/null\n"
                   "sleep 600 &\n"
                   "echo run >> '" + (fakes() / "runs").string() + "'\n"
                   "wait\n");
        ::chmod((fakes() / "pkexec").c_str(), 0755);
        write_text(app_.home() / "config/mirn/state.json",
                   R"({"workspaces":[{"id":9,"name":"Studio"}]})");
        std::filesystem::create_directories(app_.home() / "identity-root");
        ASSERT_TRUE(app_.launch(
            std::chrono::seconds(20),
            {"PATH=" + fakes().string() + ":" + fake_.path_value(),
             "MIRN_IDENTITY_ROOT=" + (app_.home() / "identity-root").string(),
             // On the machine: a simulated device runs no privileged helper.
             "MIRN_DEVICE_STATE="}))
            << app_.error();
    }

    std::filesystem::path fakes() const { return app_.home() / "helper-fakes"; }

    json start(const char* command, const std::string& payload) {
        return testing::start_operation(app_, command, kEffect, payload);
    }
    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }

    // The process groups of the running helpers whose command line mentions `marker`.
    std::set<pid_t> groups_of(const std::string& marker) {
        std::set<pid_t> groups;
        for (const HelperProcess& process : helper_processes_mentioning(marker)) {
            if (process.state != 'Z') groups.insert(process.group);
        }
        return groups;
    }

    testing::FakeModelManager fake_;
    testing::RunningApp app_;
};

TEST_F(HelperProgramsEndToEnd, AHangingStagingHoldsUpNoOtherChangeAndNoHelperOutlivesTheProgram) {
    const json staging = start(kStagingCommand, kStagingPayload);
    ASSERT_EQ(staging["state"], "pending") << staging;
    const std::string staging_marker = fake_.dir().string();
    ASSERT_TRUE(holds_within(std::chrono::seconds(10), [&] {
        for (const HelperProcess& process : helper_processes_mentioning("stage-accelerator", staging_marker)) {
            if (process.state != 'Z') return true;
        }
        return false;
    })) << "the staging command never started";

    // Another device-local change is accepted and ends while staging runs, and it starts the
    // policy helper, which hangs too.
    const json role = finished(testing::invoke(app_, kPolicySection, "role",
                                               R"({"choice":"Always-on server"})"));
    EXPECT_EQ(role["state"], "completed") << role;
    ASSERT_TRUE(holds_within(std::chrono::seconds(10), [&] {
        return std::filesystem::exists(fakes() / "runs");
    })) << "the policy helper never started";

    // A second staging waits for the first.
    const json again = start(kStagingCommand, kStagingPayload);
    EXPECT_EQ(again["state"], "failed") << again;
    EXPECT_EQ(again["message"], "another device-local Settings operation is still running");
    const json first = json::parse(app_.call("Poll", staging["invocation"].get<std::string>()));
    EXPECT_EQ(first["state"], "pending") << first;

    std::set<pid_t> groups = groups_of(staging_marker);
    const std::set<pid_t> policy = groups_of(fakes().string());
    ASSERT_FALSE(groups.empty());
    ASSERT_FALSE(policy.empty());
    groups.insert(policy.begin(), policy.end());

    app_.stop();
    for (const pid_t group : groups) {
        EXPECT_TRUE(holds_within(std::chrono::seconds(5), [&] { return living_in_helper_group(group).empty(); }))
            << "helper group " << group << " outlived the program";
    }
}

}  // namespace
}  // namespace settings
