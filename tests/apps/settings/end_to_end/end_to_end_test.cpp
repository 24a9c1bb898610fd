// The real program, headless on a private session bus with a scratch HOME, driven through the
// action host.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const std::filesystem::path kProgram =
    std::filesystem::path(MIRN_BINARY_DIR) / "apps" / "settings" / "mirn-settings";
constexpr const char* kBusName = "io.mirn.settings";
constexpr const char* kObject = "/io/mirn/settings";
constexpr const char* kInterface = "io.mirn.ActionHost1";

// A child process started with an argument vector; stopped and reaped when dropped.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          int stdout_fd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

  private:
    pid_t pid_ = -1;
};

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ =
            std::filesystem::temp_directory_path() / ("settings-e2e-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_ / "config");
        std::filesystem::create_directories(home_ / "state");

        // A private bus: the daemon prints its address on the pipe.
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        bus_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                              "--print-address=1"},
                     std::vector<std::string>{"PATH=/usr/bin:/bin"}, pipe_fds[1]);
        ::close(pipe_fds[1]);
        ASSERT_TRUE(bus_->started());
        std::string address;
        char c = 0;
        while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(pipe_fds[0]);
        ASSERT_FALSE(address.empty());

        app_.emplace(std::vector<std::string>{kProgram.string()},
                     std::vector<std::string>{
                         "PATH=/usr/bin:/bin", "HOME=" + home_.string(),
                         "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                         "XDG_STATE_HOME=" + (home_ / "state").string(),
                         "XDG_DATA_HOME=" + (home_ / "data").string(),
                         "MIRN_DEVICE_STATE=" + (home_ / "state" / "device.json").string(),
                         "SDL_VIDEODRIVER=offscreen", "DBUS_SESSION_BUS_ADDRESS=" + address});
        ASSERT_TRUE(app_->started());

        connection_ = sdbus::createSessionBusConnectionWithAddress(address);
        proxy_ = sdbus::createProxy(*connection_, kBusName, kObject);
        // The program takes its name once its window and host are up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (snapshot()) return;
            ASSERT_TRUE(app_->running()) << "the program ended before it served the bus";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the program never answered on the bus";
    }

    void TearDown() override {
        proxy_.reset();
        connection_.reset();
        app_.reset();
        bus_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    std::optional<nlohmann::json> snapshot() {
        try {
            std::string answer;
            proxy_->callMethod("Snapshot").onInterface(kInterface).storeResultsTo(answer);
            return nlohmann::json::parse(answer);
        } catch (const sdbus::Error&) {
            return std::nullopt;
        }
    }

    std::string call(const char* method, const std::string& argument) {
        std::string answer;
        proxy_->callMethod(method)
            .onInterface(kInterface)
            .withArguments(argument)
            .storeResultsTo(answer);
        return answer;
    }

    std::filesystem::path home_;
    std::optional<Child> bus_;
    std::optional<Child> app_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

TEST_F(EndToEnd, ServesSnapshotSearchOpenAndDeepLinks) {
    // The window is up with all 22 sections in the sidebar.
    const auto first = snapshot();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["app"], "io.mirn.settings");
    EXPECT_EQ((*first)["selected_category"], "network");
    EXPECT_EQ((*first)["rendered_result_count"], 22);

    const auto hits = nlohmann::json::parse(call("Search", "blue"));
    ASSERT_TRUE(hits.is_array());
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0]["title"], "Bluetooth");

    std::string outcome;
    proxy_->callMethod("Invoke")
        .onInterface(kInterface)
        .withArguments(std::string("settings.section:displays"), std::string("open"),
                       std::string("{}"))
        .storeResultsTo(outcome);
    EXPECT_EQ(nlohmann::json::parse(outcome)["state"], "completed") << outcome;
    const auto after = snapshot();
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["selected_category"], "displays");

    const auto root = nlohmann::json::parse(call("Resource", "settings.root"));
    ASSERT_TRUE(root.is_object()) << root;
    EXPECT_EQ(root["id"], "settings.root");
    ASSERT_EQ(root["children"].size(), 22U);
    for (const auto& child : root["children"]) {
        ASSERT_EQ(child["actions"].size(), 1U) << child["id"];
        EXPECT_EQ(child["actions"][0]["id"], "open");
    }

    EXPECT_EQ(call("Resource", "settings.section:wallpaper"), "null");

    // The window's current frame, Displays shown.
    const std::filesystem::path artifacts =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path frame = artifacts / "settings-window-displays.png";
    std::filesystem::remove(frame);
    bool saved = false;
    proxy_->callMethod("SaveFrame")
        .onInterface(kInterface)
        .withArguments(frame.string())
        .storeResultsTo(saved);
    EXPECT_TRUE(saved);
    EXPECT_GT(std::filesystem::file_size(frame), 1000U);
}

}  // namespace
