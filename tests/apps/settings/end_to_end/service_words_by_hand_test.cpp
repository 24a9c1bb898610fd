// What pages say of services that are missing or of states that do not hold, read after a
// person's own presses in a window on an X server of the test's own: each thing is said once,
// in one line of words, and nothing is claimed that is not so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "shared/mock_system_bus.hpp"
#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace service_words_by_hand {

using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

class ServiceWordsByHand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start"; }

    void start(const std::vector<std::string>& env, const std::string& section) {
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        // Lower in the sidebar than the window shows: opened as a link would open it.
        ASSERT_EQ(testing::finished(
                      app_, testing::invoke(app_, std::string("settings.section:") + section,
                                            "open", "{}"))["state"],
                  "completed");
    }
    json tree() { return testing::accessibility(app_); }
    // How many texts of the window hold `words`.
    int saying(const std::string& words) {
        int count = 0;
        testing::each_node(tree(), [&](const json& n) {
            for (const char* key : {"label", "description", "value"}) {
                if (n[key].is_string() &&
                    n[key].get<std::string>().find(words) != std::string::npos) {
                    ++count;
                }
            }
        });
        return count;
    }
    // The number of times `words` occur in the text of the window that holds `lead`.
    int times_in_line(const std::string& lead, const std::string& words) {
        int times = 0;
        testing::each_node(tree(), [&](const json& n) {
            if (!n["label"].is_string()) return;
            const std::string label = n["label"].get<std::string>();
            if (label.find(lead) == std::string::npos) return;
            for (auto at = label.find(words); at != std::string::npos;
                 at = label.find(words, at + 1)) {
                ++times;
            }
        });
        return times;
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
};

// Without power-profiles-daemon both of the page's readings fail the same way: said once.
TEST_F(ServiceWordsByHand, APowerServiceThatIsNotRunningIsSaidOnce) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    start({"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}, "power");
    const std::string lead = "Power-profile service is unavailable: ";
    ASSERT_TRUE(testing::becomes([&] { return saying(lead) > 0; })) << tree();
    EXPECT_EQ(times_in_line(lead, "power-profiles-daemon is not running on this system"), 1)
        << tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-profiles-said-once"));
}

// With no other certified device, a capability switched on is not active for anything.
TEST_F(ServiceWordsByHand, ACapabilityWithoutATargetIsNotCalledActive) {
    const std::filesystem::path root = app_.home() / "identity-root";
    std::filesystem::create_directories(root);
    start({"MIRN_IDENTITY_ROOT=" + root.string()}, "devices_sync");
    ASSERT_TRUE(hands_.click("device_mesh.continuity.enabled"));
    ASSERT_TRUE(hands_.click("device_mesh.continuity.clipboard"));
    ASSERT_TRUE(testing::becomes([&] { return saying("Not active: no certified target.") > 0; }))
        << tree();
    EXPECT_EQ(saying("Active for No certified target"), 0) << tree();
    EXPECT_EQ(saying("No capability can become active until another non-revoked certified device "
                     "is available."),
              1);
}

// Behind a guest network's sign-in page, with no desktop portal in the session: the page says
// so in words, not in the bus's.
TEST_F(ServiceWordsByHand, AMissingPortalIsSaidInWords) {
    testing::prepare_device_document(app_, [](nlohmann::ordered_json& doc) {
        const std::string uuid = "3b1d6a0e-4c2f-4e8b-9a7d-5f0c1e2d3b4a";
        doc["network"]["profiles"].push_back({{"uuid", uuid},
                                              {"name", "Harbour Guest"},
                                              {"type", "802-11-wireless"},
                                              {"ssid", "Harbour Guest"},
                                              {"autoconnect", true},
                                              {"has_secret", false},
                                              {"ipv4",
                                               {{"method", "auto"},
                                                {"addresses", json::array()},
                                                {"gateway", nullptr},
                                                {"dns", json::array()}}},
                                              {"proxy", nullptr},
                                              {"metered", 0},
                                              {"mac_policy", 0}});
        doc["network"]["active_wifi"] = uuid;
        doc["network"]["wired"]["cable"] = false;
    });
    start({}, "network");
    ASSERT_TRUE(hands_.click("settings.network.captive-portal"));
    EXPECT_TRUE(testing::becomes([&] {
        return saying("no desktop portal is running in this session") == 1;
    })) << tree();
    EXPECT_EQ(saying(".service files"), 0) << tree();
}

}  // namespace service_words_by_hand
}  // namespace
}  // namespace settings
