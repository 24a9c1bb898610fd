// The Network section of the real program on a private bus: its resource, the operations that
// change the simulated device, and the page a person presses.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

constexpr const char* kNetworkSection = "settings.section:network";
const std::string kHarbourLab = "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4";

class NetworkEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    // The action's outcome once it is no longer pending.
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return finished(testing::invoke(app_, resource, action, args));
    }
    json activate(const std::string& id, const std::string& action = "click",
                  const std::string& value = {}) {
        return finished(testing::activate(app_, id, action, value));
    }
    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }

    json device() { return testing::device_document(app_); }
    json network() { return device()["network"]; }
    void change_device(const std::function<void(json&)>& change) {
        ASSERT_NO_FATAL_FAILURE(testing::change_device_document(app_, change));
    }
    // Waits a few seconds for the condition on the device document.
    bool device_becomes(const std::function<bool(const json&)>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!holds(device()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return holds(device());
    }

    json accessibility() { return testing::accessibility(app_); }
    bool shows_text(const std::string& text) { return testing::shows_soon(app_, text); }
    bool shows_node(const std::string& id) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (testing::node_with_id(accessibility(), id).is_null()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void open_page() {
        ASSERT_EQ(run(kNetworkSection, "open")["state"], "completed");
        ASSERT_TRUE(shows_node("settings.network.refresh"));
    }

    testing::RunningApp app_;
};

TEST_F(NetworkEndToEnd, TheSectionListsTheWifiSwitchThenTheTenFixedActions) {
    const json section = json::parse(app_.call("Resource", kNetworkSection));
    ASSERT_TRUE(section.is_object()) << section;
    std::vector<std::pair<std::string, std::string>> actions;
    for (const json& action : section["actions"]) actions.emplace_back(action["id"], action["label"]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"open", actions.empty() ? "" : actions.front().second},
        {"wifi", "Set Wi-Fi power"},
        {"refresh", "Refresh network list"},
        {"run-diagnostics", "Run network diagnostics"},
        {"enable-wired", "Enable wired networking"},
        {"disable-wired", "Disable wired networking"},
        {"enable-airplane-mode", "Enable airplane mode"},
        {"disable-airplane-mode", "Disable airplane mode"},
        {"enable-hotspot", "Enable hotspot"},
        {"disable-hotspot", "Disable hotspot"},
        {"enable-mobile-broadband", "Enable mobile broadband"},
        {"disable-mobile-broadband", "Disable mobile broadband"},
    };
    EXPECT_EQ(actions, expected);
    EXPECT_TRUE(!section.contains("children") || section["children"].empty()) << section;
}

TEST_F(NetworkEndToEnd, OperationsChangeTheDeviceAndRefusalsPutTheSwitchBack) {
    json off = run(kNetworkSection, "wifi", R"({"value":false})");
    EXPECT_EQ(off["state"], "completed") << off;
    EXPECT_EQ(off["output"], "Wi-Fi disabled.");
    EXPECT_EQ(network()["wifi_enabled"], false);
    EXPECT_EQ(run(kNetworkSection, "wifi", R"({"value":true})")["output"], "Wi-Fi enabled.");
    EXPECT_EQ(network()["wifi_enabled"], true);

    EXPECT_EQ(run(kNetworkSection, "disable-wired")["output"], "Wired networking disabled.");
    EXPECT_EQ(network()["wired"]["enabled"], false);
    EXPECT_EQ(run(kNetworkSection, "enable-wired")["output"], "Wired networking enabled.");
    EXPECT_EQ(network()["wired"]["enabled"], true);

    EXPECT_EQ(run(kNetworkSection, "enable-hotspot")["output"], "hotspot enabled.");
    EXPECT_EQ(network()["hotspot"]["active"], true);
    EXPECT_EQ(run(kNetworkSection, "enable-airplane-mode")["output"], "airplane enabled.");
    EXPECT_EQ(network()["airplane_mode"], true);
    EXPECT_EQ(network()["hotspot"]["active"], false);
    EXPECT_EQ(run(kNetworkSection, "disable-airplane-mode")["output"], "airplane disabled.");
    EXPECT_EQ(network()["airplane_mode"], false);

    // The seeded SIM is locked: the device refuses, and the switch is put back.
    json refused = run(kNetworkSection, "enable-mobile-broadband");
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"],
              "Could not change mobile state: the SIM is locked; unlock it with its PIN first");
    EXPECT_EQ(network()["mobile_broadband_enabled"], false);
    change_device([](json& doc) { doc["modem"]["modems"][0]["sims"][0]["locked"] = false; });
    EXPECT_EQ(run(kNetworkSection, "enable-mobile-broadband")["output"], "mobile enabled.");
    EXPECT_EQ(network()["mobile_broadband_enabled"], true);

    // Asking for the state already shown completes, and the next operation is taken.
    json again = run(kNetworkSection, "disable-hotspot");
    EXPECT_EQ(again["state"], "completed") << again;
    EXPECT_EQ(again["output"], "hotspot disabled.");
    EXPECT_EQ(run(kNetworkSection, "wifi", R"({"value":true})")["output"], "Wi-Fi enabled.");
    EXPECT_EQ(run(kNetworkSection, "run-diagnostics")["output"], "Network diagnostics completed.");
    open_page();
    EXPECT_TRUE(shows_text("NetworkManager"));
    EXPECT_TRUE(shows_text("Gateway"));
}

TEST_F(NetworkEndToEnd, ARefreshAskedForFromAnotherSectionCompletes) {
    ASSERT_EQ(run("settings.section:bluetooth", "open")["state"], "completed");
    json refreshed = run(kNetworkSection, "refresh");
    EXPECT_EQ(refreshed["state"], "completed") << refreshed;
    EXPECT_EQ(refreshed["output"], "Network list refreshed.");
}

TEST_F(NetworkEndToEnd, ThePageShowsTheSeededDeviceAndAPersonSwitchesLinks) {
    open_page();
    for (const char* text :
         {"Connected to the internet", "Connected to Harbour Lab", "Harbour Guest",
          "Connected \u00b7 Wired connection 1", "enp0s31f6", "Office WireGuard",
          "Flat 4B", "Apply and start", "Run diagnostics", "SIM PIN"}) {
        EXPECT_TRUE(shows_text(text)) << text;
    }
    EXPECT_EQ(activate("network.wifi")["state"], "completed");
    EXPECT_TRUE(device_becomes([](const json& d) { return d["network"]["wifi_enabled"] == false; }));
    EXPECT_TRUE(shows_text("Wi-Fi is off"));
    EXPECT_EQ(activate("network.wifi")["state"], "completed");
    EXPECT_TRUE(device_becomes([](const json& d) { return d["network"]["wifi_enabled"] == true; }));

    EXPECT_EQ(activate("network.wired")["state"], "completed");
    EXPECT_TRUE(device_becomes([](const json& d) { return d["network"]["wired"]["enabled"] == false; }));

    ASSERT_TRUE(shows_node("settings.network.hotspot.apply"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network"));
}

TEST_F(NetworkEndToEnd, BehindTheGuestPortalThePageOffersSignIn) {
    open_page();
    EXPECT_EQ(activate("settings.network.connect.Harbour Guest")["state"], "completed");
    EXPECT_TRUE(shows_text("Connected to Harbour Guest."));
    change_device([](json& doc) { doc["network"]["wired"]["cable"] = false; });
    EXPECT_EQ(run(kNetworkSection, "refresh")["output"], "Network list refreshed.");
    EXPECT_TRUE(shows_text("Sign-in required"));
    EXPECT_TRUE(shows_node("settings.network.captive-portal"));
}

// A PIN needs a SIM to go to: with none the modem service listed, unlocking could only fail.
TEST_F(NetworkEndToEnd, WithoutASimTheModemServiceListedUnlockIsNotOffered) {
    change_device([](json& doc) { doc["modem"]["modems"][0]["sims"] = json::array(); });
    // The page shown at start read the SIMs already; one opened anew reads them again.
    ASSERT_EQ(run("settings.section:power", "open")["state"], "completed");
    open_page();
    ASSERT_TRUE(shows_node("settings.network.mobile.unlock"));
    // The card may show before the new page's own reading of the SIMs has arrived.
    json unlock = testing::node_with_id(accessibility(), "settings.network.mobile.unlock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (unlock["states"]["enabled"] != false && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        unlock = testing::node_with_id(accessibility(), "settings.network.mobile.unlock");
    }
    EXPECT_EQ(unlock["states"]["enabled"], false) << unlock;
    // The carrier profile is NetworkManager's and stays offered.
    const json create = testing::node_with_id(accessibility(), "settings.network.mobile.create");
    EXPECT_EQ(create["states"]["enabled"], true) << create;
    // Down the page, where the mobile card is.
    EXPECT_EQ(activate("network.mobile.pin", "focus")["state"], "completed");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-no-sim"));
}

TEST_F(NetworkEndToEnd, SimUnlockAndSharingShowTheirNoticesAndThePinStaysHidden) {
    open_page();
    EXPECT_EQ(activate("network.mobile.pin", "set-value", "2468")["state"], "completed");
    EXPECT_EQ(accessibility().dump().find("2468"), std::string::npos);
    EXPECT_EQ(activate("settings.network.mobile.unlock")["state"], "completed");
    EXPECT_TRUE(shows_text("SIM unlocked."));
    EXPECT_EQ(device()["modem"]["modems"][0]["sims"][0]["locked"], false);
    EXPECT_EQ(accessibility().dump().find("2468"), std::string::npos);

    const std::string share = "settings.network.profile.share." + kHarbourLab;
    EXPECT_EQ(activate(share)["state"], "completed");
    EXPECT_TRUE(shows_text(
        "Could not configure saved Wi-Fi profile: Wi-Fi sharing is turned off in Devices & Sync"));
    std::filesystem::create_directories(app_.home() / "config" / "mirn");
    std::ofstream(app_.home() / "config" / "mirn" / "settings.json")
        << R"({"continuity": {"enabled": true, "wifi_settings": true}})";
    // Nothing is sealed until the person types the password once; the page says so.
    EXPECT_EQ(activate(share)["state"], "completed");
    EXPECT_TRUE(shows_text(
        "Could not configure saved Wi-Fi profile: this device keeps no readable copy of the saved "
        "password, so nothing was sealed; join the network with its password once to seal it"));
    // A saved network is not asked for again because nothing was sealed for it.
    EXPECT_EQ(activate("settings.network.connect.Harbour Lab")["state"], "completed");
    EXPECT_TRUE(shows_text("Connected to Harbour Lab."));
    // A network joined with a typed password is sealed.
    const std::string printer = "DIRECT-7F-Office LaserJet";
    EXPECT_EQ(activate("settings.network.connect." + printer)["state"], "completed");
    EXPECT_TRUE(shows_text("Enter the password for " + printer + "."));
    EXPECT_EQ(activate("settings.network.password." + printer, "set-value", "printer-pass")["state"],
              "completed");
    EXPECT_EQ(activate("settings.network.join." + printer)["state"], "completed");
    EXPECT_TRUE(
        shows_text("Connected to " + printer + ". Password sealed for your certified devices."));
}

TEST_F(NetworkEndToEnd, ABrokenSealedStoreIsReportedAndTheProgramLives) {
    std::filesystem::create_directories(app_.home() / "config" / "mirn");
    std::ofstream(app_.home() / "config" / "mirn" / "settings.json")
        << R"({"continuity": {"enabled": true, "wifi_settings": true}})";
    std::ofstream(app_.home() / "state" / "wifi-continuity.json") << R"([{"network":5,"class":0}])";
    open_page();
    EXPECT_EQ(activate("settings.network.connect.Flat 4B")["state"], "completed");
    // The saved network still joins with the secret the device keeps; the page says why sharing
    // did not help only where a password is asked for.
    EXPECT_TRUE(shows_text("Connected to Flat 4B."));
    EXPECT_EQ(activate("settings.network.connect.DIRECT-7F-Office LaserJet")["state"], "completed");
    EXPECT_TRUE(shows_text("Enter the password for DIRECT-7F-Office LaserJet. Shared password "
                           "unavailable: the sealed store cannot be read"));
    // Still answering, and the broken file is left for the person to look at.
    EXPECT_EQ(run(kNetworkSection, "refresh")["output"], "Network list refreshed.");
    std::ifstream store(app_.home() / "state" / "wifi-continuity.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(store), {}), R"([{"network":5,"class":0}])");
}

// Each saved network's Share is answered under its own row, also in the same words a Share
// pressed before it brought: those words leave that row for the one pressed.
TEST_F(NetworkEndToEnd, EachShareIsAnsweredUnderItsOwnRowInTheWordsOfTheOneBefore) {
    open_page();
    const std::string refused =
        "Could not configure saved Wi-Fi profile: Wi-Fi sharing is turned off in Devices & Sync";
    const std::string prefix = "settings.network.profile.share.";
    // The window's nodes in the order they are read.
    const auto in_order = [&] {
        std::vector<json> nodes;
        std::function<void(const json&)> walk = [&](const json& node) {
            if (node.is_array()) {
                for (const json& child : node) walk(child);
                return;
            }
            nodes.push_back(node);
            if (node.contains("children")) walk(node["children"]);
        };
        walk(accessibility());
        return nodes;
    };
    const auto id_of = [](const json& node) {
        return node["id"].is_string() ? node["id"].get<std::string>() : std::string();
    };
    std::vector<std::string> shares;
    // The saved networks come with the device's reading.
    ASSERT_TRUE(testing::becomes([&] {
        shares.clear();
        for (const json& node : in_order()) {
            if (id_of(node).starts_with(prefix)) shares.push_back(id_of(node));
        }
        return shares.size() >= 2;
    })) << shares.size();
    // The rows held above the window's foot, where an answer stands in its row rather than over
    // it: a field further down the page brought into view.
    ASSERT_EQ(activate("network.mobile.pin", "focus")["state"], "completed");
    // Where the words stand: after which row's Share, once in the window; empty when nowhere.
    const auto said_after = [&] {
        std::string row;
        std::vector<std::string> rows;
        for (const json& node : in_order()) {
            if (id_of(node).starts_with(prefix)) row = id_of(node);
            if (node.value("label", json()) == refused) rows.push_back(row);
        }
        return rows.size() == 1 ? rows.front() : std::string();
    };
    for (const std::string& share : shares) {
        SCOPED_TRACE(share);
        EXPECT_EQ(activate(share)["state"], "completed");
        EXPECT_TRUE(testing::becomes([&] { return said_after() == share; })) << said_after();
    }
}

}  // namespace
}  // namespace settings
