// The Wi-Fi continuity service on the machine: passwords sealed with each certified device's own
// key, handed back only to the device they were sealed for, and a plain refusal when there is
// nobody to seal for. The identity folder, the fleet and each device's key pair are the test's
// own; switching the key pair under the identity root plays another device of the fleet.
#include "collaboration/certified_continuity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "collaboration/sealed_wifi_store.hpp"
#include "mirn_user_identity_testing/fleet_folders.hpp"
#include "mirn_user_identity_testing/issuer.hpp"
#include "shared/mock_system_bus.hpp"
#include "user_identity/device_box.hpp"
#include "user_identity/persist.hpp"

namespace mirn::collaboration::broker {
namespace {

namespace identity = mirn::user_identity;
using identity::testing::FleetFolders;
using identity::testing::Issuer;
using identity::testing::KeyPair;

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a reply says, for comparing: "found <password>", "not found", "sealed <name>",
// "failed <text>" or "error <text>".
std::string said(const std::expected<WifiContinuityReply, std::string>& reply) {
    if (!reply) return "error " + reply.error();
    if (const auto* found = std::get_if<Found>(&*reply)) {
        return "found " + std::string(found->passphrase.view());
    }
    if (std::holds_alternative<NotFound>(*reply)) return "not found";
    if (const auto* sealed = std::get_if<Sealed>(&*reply)) return "sealed " + sealed->name;
    return "failed " + std::get<Failed>(*reply).text;
}

Seal seal(const std::string& network, const std::string& password, NetworkClass kind = 0) {
    return Seal{network, secret::SecretString(password), kind};
}

class CertifiedContinuity : public ::testing::Test {
  public:
    // The person's identity "me", with this laptop's key pair under the identity root.
    void SetUp() override {
        ::unsetenv("MIRN_DEVICE_STATE");
        folders_.write_identities({{"me", issuer_.public_key(), true}});
        be(laptop_);
    }

    void fleet(const std::vector<std::pair<KeyPair, std::string>>& devices,
               const std::vector<KeyPair>& revoked = {}) {
        identity::StoredFleet stored{1, "me", {}, {}};
        for (const auto& [pair, label] : devices) {
            stored.certificates.push_back(issuer_.cert(pair.public_key, label));
        }
        for (const KeyPair& pair : revoked) {
            stored.revocations.push_back(issuer_.revocation(pair.public_key));
        }
        folders_.write_fleet("me", stored);
    }

    // This program now runs on the device with `pair`.
    void be(const KeyPair& pair) { folders_.write_device_key(pair); }

    std::string ask(const WifiContinuityRequest& request) { return said(certified::call(request)); }

    std::filesystem::path store() const {
        return sealed_wifi_path(folders_.identity_dir(), "me");
    }

    FleetFolders folders_;
    Issuer issuer_;
    KeyPair laptop_ = KeyPair::from_seed(21);
    KeyPair phone_ = KeyPair::from_seed(22);
    KeyPair tablet_ = KeyPair::from_seed(23);
    KeyPair old_phone_ = KeyPair::from_seed(24);
};

TEST_F(CertifiedContinuity, WithNobodyToSealForEveryRequestIsRefusedPlainlyAndNothingIsKept) {
    const std::string nobody = "failed " + std::string(text::kNoOtherCertifiedDevice);
    const std::string not_certified = "failed " + std::string(text::kNotCertified);
    struct Case {
        const char* name;
        std::function<void(CertifiedContinuity&)> arrange;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"no identity is active",
         [](CertifiedContinuity& t) { t.folders_.write_identities({}); }, nobody},
        {"the identity has no fleet yet", [](CertifiedContinuity&) {}, nobody},
        {"the fleet holds only this device",
         [](CertifiedContinuity& t) { t.fleet({{t.laptop_, "Laptop"}}); }, nobody},
        {"the only other device was revoked",
         [](CertifiedContinuity& t) {
             t.fleet({{t.laptop_, "Laptop"}, {t.old_phone_, "Old phone"}}, {t.old_phone_});
         },
         nobody},
        {"this device is not in the fleet",
         [](CertifiedContinuity& t) { t.fleet({{t.phone_, "Phone"}}); }, not_certified},
        {"this device was revoked",
         [](CertifiedContinuity& t) {
             t.fleet({{t.laptop_, "Laptop"}, {t.phone_, "Phone"}}, {t.laptop_});
         },
         not_certified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folders_.identity_dir() / "fleets");
        folders_.write_identities({{"me", issuer_.public_key(), true}});
        c.arrange(*this);
        EXPECT_EQ(ask(seal("Loft 5G", "loft-five-g!")), c.answer);
        EXPECT_EQ(ask(Lookup{"Loft 5G", 0}), c.answer);
        // NetworkManager is not even asked for the profile's password (none runs here).
        EXPECT_EQ(ask(ShareProfile{"0b5a2f7e-attic"}), c.answer);
        EXPECT_FALSE(std::filesystem::exists(store()));
    }
}

TEST_F(CertifiedContinuity, APasswordIsSealedForEachOtherDeviceAndOpensOnlyWithThatDevicesKey) {
    fleet({{laptop_, "Laptop"}, {phone_, "Phone"}, {tablet_, "Tablet"}, {old_phone_, "Old phone"}},
          {old_phone_});
    ASSERT_EQ(ask(seal("Loft 5G", "loft-five-g!")), "sealed Loft 5G");

    // One box per other certified device, nothing in the clear, owner-only.
    const std::string kept = text_of(store());
    EXPECT_EQ(kept.find("loft-five-g!"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(store()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto entry = find_sealed_wifi(store(), "Loft 5G", 0);
    ASSERT_TRUE(entry && *entry) << (entry ? "no entry" : entry.error());
    EXPECT_EQ((*entry)->sender, laptop_.public_key);
    std::vector<identity::PublicKey> receivers;
    for (const auto& [device, box] : (*entry)->boxes) receivers.push_back(device);
    EXPECT_EQ(receivers, (std::vector<identity::PublicKey>{phone_.public_key, tablet_.public_key}));

    // Each device of the fleet asks in turn.
    const std::map<std::string, std::pair<const KeyPair*, std::string>> devices = {
        {"the phone", {&phone_, "found loft-five-g!"}},
        {"the tablet", {&tablet_, "found loft-five-g!"}},
        {"the laptop that sealed it keeps no copy for itself", {&laptop_, "not found"}},
        {"the revoked phone", {&old_phone_, "failed " + std::string(text::kNotCertified)}},
    };
    for (const auto& [who, expected] : devices) {
        be(*expected.first);
        EXPECT_EQ(ask(Lookup{"Loft 5G", 0}), expected.second) << who;
        EXPECT_EQ(ask(Lookup{"Loft 5G", 1}), expected.first == &old_phone_
                                                 ? expected.second
                                                 : std::string("not found"))
            << who << ", WPA3";
    }

    // The phone's box does not open with the tablet's key, nor as sent by anyone but the laptop.
    const auto& phone_box = (*entry)->boxes[0].second;
    const identity::persist::DeviceSigningKey tablet_key(tablet_.secret);
    const identity::persist::DeviceSigningKey phone_key(phone_.secret);
    EXPECT_FALSE(identity::device_box::open(tablet_key, laptop_.public_key, phone_box));
    EXPECT_FALSE(identity::device_box::open(phone_key, tablet_.public_key, phone_box));
    auto opened = identity::device_box::open(phone_key, laptop_.public_key, phone_box);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->view(), "loft-five-g!");

    // A store that names another sender for the same boxes opens for nobody.
    SealedWifi forged = **entry;
    forged.sender = tablet_.public_key;
    ASSERT_TRUE(put_sealed_wifi(store(), forged));
    be(phone_);
    EXPECT_EQ(ask(Lookup{"Loft 5G", 0}).rfind("failed ", 0), 0U);
}

TEST_F(CertifiedContinuity, ADamagedStoreIsSaidAndNeverWrittenOver) {
    fleet({{laptop_, "Laptop"}, {phone_, "Phone"}});
    std::filesystem::create_directories(store().parent_path());
    for (const std::string& damaged :
         {std::string("not json"), std::string(R"([{"network":"Loft 5G"}])"),
          std::string(R"([{"network":"Loft 5G","class":0,"sender":"00","boxes":[]}])")}) {
        FleetFolders::write(store(), damaged);
        EXPECT_EQ(ask(seal("Loft 5G", "loft-five-g!")).rfind("failed ", 0), 0U) << damaged;
        EXPECT_EQ(ask(Lookup{"Loft 5G", 0}).rfind("failed ", 0), 0U) << damaged;
        EXPECT_EQ(text_of(store()), damaged);
    }
}

// A network whose name is not UTF-8 (an access point may send any bytes) is refused plainly, and
// the store keeps what it held.
TEST_F(CertifiedContinuity, ANameThatIsNotTextIsRefusedAndTheStoreKeepsWhatItHeld) {
    fleet({{laptop_, "Laptop"}, {phone_, "Phone"}});
    ASSERT_EQ(ask(seal("Loft 5G", "loft-five-g!")), "sealed Loft 5G");
    const std::string kept = text_of(store());
    EXPECT_EQ(ask(seal("Caf\xe9", "cafe-password")), "failed the network's name is not UTF-8 text");
    EXPECT_EQ(text_of(store()), kept);
}

// Sharing a saved profile: its own password, as NetworkManager keeps it, is sealed.
class CertifiedContinuityOnNetworkManager : public CertifiedContinuity {
  protected:
    static constexpr const char* kNm = "org.freedesktop.NetworkManager";
    static constexpr const char* kConnection = "org.freedesktop.NetworkManager.Settings.Connection";

    void SetUp() override {
        CertifiedContinuity::SetUp();
        ASSERT_TRUE(bus_.start_mock(mirn::testing::MockSystemBus::kNetworkManager, kNm)) << bus_.error();
        const std::string wifi = mock("AddWiFiDevice", std::string("wlan0"), std::string("wlan0"),
                                      std::uint32_t{30});
        for (const auto& [name, ssid] : {std::pair{"attic", "Attic"}, {"kiosk", "Open Kiosk"}}) {
            mock("AddAccessPoint", wifi, std::string(name), std::string(ssid),
                 std::string("02:00:00:00:00:01"), std::uint32_t{2}, std::uint32_t{2437},
                 std::uint32_t{54000}, std::uint8_t{60},
                 std::uint32_t{std::string(ssid) == "Attic" ? 0x100U : 0U});
        }
        attic_ = mock("AddWiFiConnection", wifi, std::string("attic"), std::string("Attic"),
                      std::string("wpa-psk"));
        kiosk_ = mock("AddWiFiConnection", wifi, std::string("kiosk"), std::string("Open Kiosk"),
                      std::string("none"));
        // NetworkManager's own answer: the secrets of the setting asked for.
        bus_.mock_call(kNm, attic_, "AddMethod", std::string(kConnection),
                       std::string("GetSecrets"), std::string("s"), std::string("a{sa{sv}}"),
                       std::string("ret = {'802-11-wireless-security': {'psk': 'attic-secret'}} "
                                   "if args[0] == '802-11-wireless-security' else {}"));
    }

    template <class... Args>
    std::string mock(const std::string& method, const Args&... args) {
        return bus_.mock_call(kNm, "/org/freedesktop", method, args...);
    }

    std::string uuid_of(const std::string& path) {
        std::map<std::string, std::map<std::string, sdbus::Variant>> settings;
        bus_.proxy(kNm, path)
            ->callMethod("GetSettings")
            .onInterface(kConnection)
            .storeResultsTo(settings);
        return settings["connection"]["uuid"].get<std::string>();
    }

    mirn::testing::MockSystemBus bus_;
    std::string attic_;
    std::string kiosk_;
};

TEST_F(CertifiedContinuityOnNetworkManager, ASavedProfileIsSharedWithItsOwnPassword) {
    fleet({{laptop_, "Laptop"}, {phone_, "Phone"}});
    EXPECT_EQ(ask(ShareProfile{uuid_of(attic_)}), "sealed Attic");
    const auto asked = bus_.calls(kNm, attic_, "GetSecrets");
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0][0].get<std::string>(), "802-11-wireless-security");
    EXPECT_EQ(text_of(store()).find("attic-secret"), std::string::npos);

    be(phone_);
    EXPECT_EQ(ask(Lookup{"Attic", 0}), "found attic-secret");

    // What cannot be shared says why; nothing else lands.
    be(laptop_);
    EXPECT_EQ(ask(ShareProfile{uuid_of(kiosk_)}),
              "failed only WPA and WPA3 personal networks can be shared");
    EXPECT_EQ(ask(ShareProfile{"no-such-profile"}).rfind("failed ", 0), 0U);
    EXPECT_FALSE(find_sealed_wifi(store(), "Open Kiosk", 0).value_or(std::nullopt).has_value());
}

// A profile whose password NetworkManager does not hold (the desktop's agent keeps it) is not
// claimed sealed.
TEST_F(CertifiedContinuityOnNetworkManager, AProfileWithoutAPasswordAtTheServiceIsNotSealed) {
    fleet({{laptop_, "Laptop"}, {phone_, "Phone"}});
    bus_.mock_call(kNm, attic_, "AddMethod", std::string(kConnection), std::string("GetSecrets"),
                   std::string("s"), std::string("a{sa{sv}}"),
                   std::string("ret = {'802-11-wireless-security': {}}"));
    EXPECT_EQ(ask(ShareProfile{uuid_of(attic_)}),
              "failed NetworkManager holds no password for this profile");
    EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace mirn::collaboration::broker
