// Pairing and revocation in the Devices & Sync section of the real program on a private bus:
// without the enrolment program (as on every test machine) each pairing button shows its
// failure in its own card, and a certified device's row asks before it revokes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json/json.hpp"
#include "mirn_user_identity_testing/issuer.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "user_identity/records.hpp"

namespace settings {
namespace {

using testing::read_text;
using testing::write_text;

using nlohmann::json;
namespace identity = mirn::user_identity;
using identity::testing::Issuer;
using identity::testing::KeyPair;

constexpr const char* kSection = "settings.section:devices_sync";
constexpr const char* kDiscoveryFailure = "Could not start nearby discovery: ";

// Whether the answer by the button `id` begins with `prefix`, within a few seconds: a text right
// under the button, or over it where the button stands at the window's foot (drawn there over
// what stands above, and read after the page).
bool said_by_button(testing::RunningApp& app, const std::string& id, const std::string& prefix,
                    std::chrono::seconds wait = std::chrono::seconds(10)) {
    // How far from the button its answer may begin: a line's gap and a little.
    constexpr double kNear = 40.0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        const json tree = testing::accessibility(app);
        const json button = testing::node_with_id(tree, id);
        bool said = false;
        if (button.is_object()) {
            const double top = button["bounds"][1];
            const double foot = button["bounds"][3];
            testing::each_node(tree, [&](const json& node) {
                if (!node["label"].is_string() || node["role"] != "text") return;
                if (!node["label"].get<std::string>().starts_with(prefix)) return;
                const double y0 = node["bounds"][1];
                const double y1 = node["bounds"][3];
                if ((y0 >= foot - 1.0 && y0 <= foot + kNear) ||
                    (y1 <= top + 1.0 && y1 >= top - kNear)) {
                    said = true;
                }
            });
        }
        if (said) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

class DevicesSyncPairingEndToEnd : public ::testing::Test {
  protected:
    // The active identity "me" with a fleet of this laptop and a tablet, its signing key, and
    // the laptop's key pair under the identity root.
    void write_identity() {
        const auto identities = app_.home() / "data/mirn/identities";
        std::string key = "[";
        for (std::size_t i = 0; i < issuer_.public_key().size(); ++i) {
            key += (i ? "," : "") + std::to_string(issuer_.public_key()[i]);
        }
        key += "]";
        write_text(identities / "identities.json",
                   R"([{"id":"me","label":"Me","public_key":)" + key +
                       R"(,"threshold":1,"shares":1,"active":true,"protection":1}])");
        const KeyPair signer = KeyPair::from_seed(7);
        write_text(identities / "me/signing-key.bin",
                   std::string(signer.secret.begin(), signer.secret.end()));
        const identity::StoredFleet fleet{
            1, "me", {issuer_.cert(laptop_.public_key, "Laptop"), issuer_.cert(tablet_.public_key, "Tablet")}, {}};
        write_text(identities / "fleets/me.json", mirn::json::write(fleet));
        write_text(root() / "device-private/keypair.bin",
                   std::string(laptop_.secret.begin(), laptop_.secret.end()));
    }

    void launch() {
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), {"MIRN_IDENTITY_ROOT=" + root().string()}))
            << app_.error();
        const json opened = testing::invoke(app_, kSection, "open", "{}");
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    json click(const std::string& id) {
        const json outcome = testing::activate(app_, id, "click", "");
        if (outcome["state"] != "pending") return outcome;
        return testing::settled(app_, outcome["invocation"].get<std::string>());
    }

    std::filesystem::path root() const { return app_.home() / "identity-root"; }
    std::string tablet_id() const {
        std::string hex;
        static constexpr char kDigits[] = "0123456789abcdef";
        for (const std::uint8_t byte : tablet_.public_key) {
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0x0f];
        }
        return hex;
    }

    testing::RunningApp app_;
    Issuer issuer_;
    KeyPair laptop_ = KeyPair::from_seed(21);
    KeyPair tablet_ = KeyPair::from_seed(22);
};

TEST_F(DevicesSyncPairingEndToEnd, EachPairingButtonShowsItsDiscoveryFailureInItsOwnCard) {
    ASSERT_FALSE(std::filesystem::exists("/usr/bin/mirn-enroll")) << "the real program is here";
    launch();
    ASSERT_TRUE(testing::shows_soon(app_, "Pair home server"));

    const std::string home_button = "device_mesh.approve_enrollment";
    const std::string device_button = "device_mesh.approve_personal_device";
    const json home = click(home_button);
    EXPECT_EQ(home["state"], "completed") << home;
    EXPECT_TRUE(said_by_button(app_, home_button, kDiscoveryFailure));
    EXPECT_TRUE(said_by_button(app_, home_button,
                               std::string(kDiscoveryFailure) +
                                   "the enrolment program is not installed on this device"));
    EXPECT_FALSE(said_by_button(app_, device_button, kDiscoveryFailure, {}));

    const json device = click(device_button);
    EXPECT_EQ(device["state"], "completed") << device;
    EXPECT_TRUE(said_by_button(app_, device_button, kDiscoveryFailure));
    EXPECT_FALSE(said_by_button(app_, home_button, kDiscoveryFailure, {}))
        << "the home-server card no longer speaks for the newer pairing";
    EXPECT_TRUE(testing::shows_soon(app_, "Add device")) << "the button is ready for a retry";
}

TEST_F(DevicesSyncPairingEndToEnd, ADeviceRowAsksFirstThenRevokesIntoTheFleet) {
    write_identity();
    launch();
    const std::string revoke = "device_mesh.personal_device.revoke." + tablet_id() + ".edit";
    const std::string cancel = "device_mesh.personal_device.cancel." + tablet_id() + ".edit";
    const std::string reason = "device_mesh.personal_device.reason." + tablet_id() + ".edit";
    ASSERT_TRUE(testing::shows_soon(app_, "Decommission"));

    EXPECT_EQ(click(revoke)["state"], "completed");
    ASSERT_TRUE(testing::shows_soon(app_, "Revoke access"));
    EXPECT_TRUE(testing::shows_soon(app_, "Why is access ending?"));
    // Choosing the reason brings the list into view for the frame.
    const json lost = testing::activate(app_, reason, "set-value", "Lost");
    EXPECT_EQ(lost["state"], "completed") << lost;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-devices-sync-pending-revocation"));

    // Cancel forgets the question; asking again and confirming revokes with the chosen reason.
    EXPECT_EQ(click(cancel)["state"], "completed");
    ASSERT_TRUE(testing::shows_soon(app_, "Decommission"));
    EXPECT_EQ(click(revoke)["state"], "completed");
    ASSERT_TRUE(testing::shows_soon(app_, "Revoke access"));
    EXPECT_EQ(click(revoke)["state"], "completed");
    EXPECT_TRUE(testing::shows_soon(app_, "Revoked"));

    const std::filesystem::path fleet = app_.home() / "data/mirn/identities/fleets/me.json";
    const std::string text = read_text(fleet);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '}');
    const json written = json::parse(text);
    ASSERT_EQ(written["revocations"].size(), 1U);
    EXPECT_EQ(written["revocations"][0]["reason"], "Lost");
    struct stat info {};
    ASSERT_EQ(::stat(fleet.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600);
}

}  // namespace
}  // namespace settings
