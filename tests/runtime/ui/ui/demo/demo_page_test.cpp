// The demo page started as its own process, headless, on a private session bus: automation reads
// its accessibility tree, presses its button through the button's control resource and saves the
// frame, all through the action host the window loop serves.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "json/json.hpp"
#include "private_bus.hpp"

namespace {

using namespace std::chrono_literals;
using mirn::json::Value;

// Every call below goes to this interface on the page's /io/mirn/settings object.
constexpr const char* kInterface = "io.mirn.ActionHost1";

// A node of the accessibility tree by its id, depth first; null when absent.
const Value* find_node(const Value& nodes, std::string_view id) {
    // Only arrays are searched. Each node is checked before its children, so the first match in
    // depth-first order wins.
    const auto* list = nodes.as_array();
    if (list == nullptr) return nullptr;
    for (const Value& node : *list) {
        if (const Value* own = node.find("id"); own && own->as_string() && *own->as_string() == id)
            return &node;
        if (const Value* children = node.find("children")) {
            if (const Value* found = find_node(*children, id)) return found;
        }
    }
    return nullptr;
}

std::string text_member(const Value* value, std::string_view key) {
    if (value == nullptr) return "<none>";
    const Value* member = value->find(key);
    return member && member->as_string() ? *member->as_string() : "<none>";
}

class DemoPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty address means the private bus did not start, and its error text says why.
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        // The process id keeps this scratch directory apart from the one used by any other run of
        // this test.
        home_ =
            std::filesystem::temp_directory_path() / ("mirn-demo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        // The page inherits the environment: its own bus, a scratch HOME, no display.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The child starts only after the environment is set, so it inherits the bus address and
        // the scratch HOME; MIRN_DEMO_PAGE names the page binary to run.
        page_ = std::make_unique<mirn::ui::host::testing::ChildProcess>(
            std::vector<std::string>{MIRN_DEMO_PAGE},
            mirn::ui::host::testing::ChildProcess::Options{});
        ASSERT_TRUE(page_->started());
        connection_ = sdbus::createSessionBusConnectionWithAddress(bus_.address());
        // io.mirn.demo is the app id the demo page gives its launch descriptor, and it is the name
        // the page claims on the bus.
        proxy_ = sdbus::createProxy(*connection_, "io.mirn.demo", "/io/mirn/settings");
        // Bounded wait for the page to take its name and answer.
        for (int attempt = 0; attempt < 200 && !answers(); ++attempt)
            std::this_thread::sleep_for(50ms);
        // 200 tries 50 ms apart give the page at least 10 seconds to claim its name before the
        // fixture gives up.
        ASSERT_TRUE(answers()) << "the demo page did not come up on the bus";
    }
    void TearDown() override {
        page_.reset();
        std::filesystem::remove_all(home_);
    }

    // The page counts as up once Snapshot returns. Any D-Bus error, such as an unknown name while
    // the page is still starting, counts as not yet.
    bool answers() {
        try {
            call("Snapshot");
            return true;
        } catch (const sdbus::Error&) {
            return false;
        }
    }

    template <class... Args>
    std::string call(const std::string& method, const Args&... args) {
        std::string answer;
        proxy_->callMethod(method)
            .onInterface(kInterface)
            .withTimeout(5s)
            .withArguments(args...)
            .storeResultsTo(answer);
        return answer;
    }

    Value accessibility() {
        // A reply that is not valid JSON fails the check, but the test goes on with an empty
        // Value.
        auto tree = mirn::json::read<Value>(call("Accessibility"));
        EXPECT_TRUE(tree.has_value());
        return tree ? *tree : Value();
    }

    mirn::ui::host::testing::PrivateBus bus_;
    std::filesystem::path home_;
    std::unique_ptr<mirn::ui::host::testing::ChildProcess> page_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

TEST_F(DemoPage, AutomationReadsPressesAndSavesThroughTheHost) {
    Value before = accessibility();
    const Value* button = find_node(before, "demo.press");
    ASSERT_NE(button, nullptr) << "no button in the tree";
    EXPECT_EQ(text_member(button, "role"), "button");
    EXPECT_EQ(text_member(button, "label"), "Press me");
    EXPECT_NE(find_node(before, "demo.switch"), nullptr);
    EXPECT_EQ(text_member(find_node(before, "demo.status"), "label"), "Pressed 0 times");

    // Invoke takes a target made of mirn.control: plus the widget id, an action name and JSON
    // arguments. It answers with a JSON outcome whose state member says how the action ended.
    auto outcome = mirn::json::read<Value>(call("Invoke", std::string("mirn.control:demo.press"),
                                                std::string("invoke"), std::string("{}")));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(text_member(&*outcome, "state"), "completed") << mirn::json::write(*outcome);

    // The handler ran once, and the tree the host reads afterwards shows it.
    EXPECT_EQ(text_member(find_node(accessibility(), "demo.status"), "label"), "Pressed 1 times");

    const std::filesystem::path frame = home_ / "frame.png";
    bool saved = false;
    // SaveFrame answers with a boolean rather than a string, so it is called directly and not
    // through call.
    proxy_->callMethod("SaveFrame")
        .onInterface(kInterface)
        .withTimeout(5s)
        .withArguments(frame.string())
        .storeResultsTo(saved);
    EXPECT_TRUE(saved);
    ASSERT_TRUE(std::filesystem::exists(frame));
    // The 500-byte floor rejects an empty or near-empty file.
    EXPECT_GT(std::filesystem::file_size(frame), 500U);

    // An unknown control still gets a JSON reply with state "failed" rather than a D-Bus error,
    // which call would have thrown.
    auto unknown = mirn::json::read<Value>(call("Invoke", std::string("mirn.control:nosuch"),
                                                std::string("invoke"), std::string("{}")));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(text_member(&*unknown, "state"), "failed");
}

}  // namespace
