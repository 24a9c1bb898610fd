// The Wi-Fi continuity service of the simulated device: its own store beside the device
// document, and the device document's saved profiles.
#include "collaboration/simulated_continuity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim_device/scoped_state.hpp"

namespace mirn::collaboration::broker {
namespace {

// The test never creates the continuity folder, yet after sealing it can list that folder, so the
// service makes it on first use.
TEST(SimulatedContinuity, ASealedPasswordIsFoundAgainAndNeverStoredInTheClear) {
    mirn::sim_device::ScopedDeviceState device;
    const std::filesystem::path folder = device.folder() / "continuity";
    SimulatedContinuity service(folder);
    auto sealed = service.call(Seal{"Home", mirn::secret::SecretString("hunter22"), 0});
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
    EXPECT_TRUE(std::holds_alternative<Sealed>(*sealed));

    auto found = service.call(Lookup{"Home", 0});
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(std::holds_alternative<Found>(*found));
    EXPECT_EQ(std::get<Found>(*found).passphrase.view(), "hunter22");
    // A lookup must match both the network name and the class: the same name with class 1, or
    // another name with class 0, is NotFound.
    for (const Lookup& other :
         {Lookup{"Home", 1}, Lookup{"Cafe", 0}}) {
        auto missing = service.call(other);
        ASSERT_TRUE(missing.has_value());
        EXPECT_TRUE(std::holds_alternative<NotFound>(*missing));
    }
    // Every file the service left in its folder is read raw: none may contain the password, and
    // each is owner read and write only.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find("hunter22"), std::string::npos) << entry.path();
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

// A network whose name is not UTF-8 is refused plainly; nothing is written.
TEST(SimulatedContinuity, ANameThatIsNotTextIsRefused) {
    mirn::sim_device::ScopedDeviceState device;
    const std::filesystem::path folder = device.folder() / "continuity";
    SimulatedContinuity service(folder);
    // The byte 0xE9 on its own is not valid UTF-8. The refusal comes back as a Failed reply, not
    // as an error, and nothing is stored under that name.
    auto sealed = service.call(Seal{"Caf\xe9", mirn::secret::SecretString("hunter22"), 0});
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
    ASSERT_TRUE(std::holds_alternative<Failed>(*sealed));
    EXPECT_EQ(std::get<Failed>(*sealed).text, "the network's name is not UTF-8 text");
    auto found = service.call(Lookup{"Caf\xe9", 0});
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::holds_alternative<NotFound>(*found));
}

TEST(SimulatedContinuity, OnlyASavedWifiProfileWhosePasswordIsSealedIsShared) {
    mirn::sim_device::ScopedDeviceState device;
    SimulatedContinuity service(device.folder() / "continuity");
    struct Case {
        std::string profile;
        WifiContinuityReply reply;
    };
    // This id names a Wi-Fi profile in the seeded device document whose network is "Harbour Lab".
    // The second id names a profile that is not Wi-Fi, and "missing" matches no profile.
    const std::string harbour = "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4";
    // The device keeps no readable password: a profile is sealed only once its password was.
    const std::vector<Case> before = {
        {harbour, Failed{std::string(simulated_text::kNothingSealed)}},
        {"1f4b9c2e-88d0-4a7e-b6f5-0c2d9e4a7b31",
         Failed{"only Wi-Fi profiles can be shared"}},
        {"missing", Failed{"no saved Wi-Fi profile has that identifier"}},
    };
    const std::vector<Case> after = {{harbour, Sealed{"Harbour Lab"}}};
    // Replies are compared by variant index first; only Sealed names and Failed texts are then
    // compared, because those are the only alternatives these cases expect.
    const auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto reply = service.call(ShareProfile{c.profile});
            ASSERT_TRUE(reply.has_value()) << reply.error();
            EXPECT_EQ(reply->index(), c.reply.index()) << c.profile;
            if (const auto* s = std::get_if<Sealed>(&*reply)) {
                EXPECT_EQ(s->name, std::get<Sealed>(c.reply).name);
            }
            if (const auto* f = std::get_if<Failed>(&*reply)) {
                EXPECT_EQ(f->text, std::get<Failed>(c.reply).text);
            }
        }
    };
    check(before);
    // Sealing the profile's network name, here with class 1, is what lets the same share request
    // succeed afterwards.
    ASSERT_TRUE(service.call(Seal{"Harbour Lab", mirn::secret::SecretString("hunter22"), 1}));
    check(after);
}

TEST(SimulatedContinuity, ABrokenStoreIsAnsweredAsUnreadableByEveryRequest) {
    mirn::sim_device::ScopedDeviceState device;
    const std::filesystem::path folder = device.folder() / "continuity";
    std::filesystem::create_directories(folder);
    // Each store breaks a different rule: a non-string name, a string or negative class, a null
    // nonce, missing fields, a non-object entry, an object at the top, or text that is not JSON.
    const std::vector<std::string> stores = {
        R"([{"network":5,"class":0}])",
        R"([{"network":"Home","class":"0","nonce":"00","sealed":"00"}])",
        R"([{"network":"Home","class":-1,"nonce":"00","sealed":"00"}])",
        R"([{"network":"Home","class":0,"nonce":null,"sealed":"00"}])",
        R"([{"network":"Home","class":0}])",
        R"([5])",
        R"({"network":"Home"})",
        "not json",
    };
    const std::vector<WifiContinuityRequest> requests = {
        Lookup{"Home", 0},
        Seal{"Home", mirn::secret::SecretString("hunter22"), 0},
        ShareProfile{"6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4"},
    };
    for (const std::string& store : stores) {
        std::ofstream(folder / "wifi-continuity.json") << store;
        // A fresh service is built after each store is written, so it reads that store rather than
        // anything left over from the previous case.
        SimulatedContinuity service(folder);
        for (const WifiContinuityRequest& request : requests) {
            std::expected<WifiContinuityReply, std::string> reply;
            ASSERT_NO_THROW(reply = service.call(request)) << store;
            // A broken store is an error on the expected itself rather than a Failed reply, for
            // all three request kinds, and no request may throw.
            ASSERT_FALSE(reply.has_value()) << store << " request " << request.index();
            EXPECT_EQ(reply.error(), simulated_text::kUnreadableStore) << store;
        }
        // Nothing was written over the broken store.
        std::ifstream in(folder / "wifi-continuity.json");
        // The whole file is read back byte for byte to show that no request, sealing included,
        // wrote over it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), store);
    }
}

}  // namespace
}  // namespace mirn::collaboration::broker
