/*
 * Tests how the active identity's device fleet is read into certificate rows. FleetFolders writes
 * the identity index, the fleet file and this device's key into folders. fleet_certificate_rows
 * then reads them back and reports either one row per certificate or the first failure it meets,
 * with a kind and a text. The rows tests check the this-device, revoked and host marks. The
 * failure table is arranged so each case passes every earlier check and trips exactly one later
 * one.
 */
#include "device_fleet/fleet_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "mirn_user_identity_testing/fleet_folders.hpp"

namespace mirn::device_fleet {
namespace {

namespace identity = mirn::user_identity;
using identity::testing::Issuer;
using identity::testing::KeyPair;
using mirn::user_identity::testing::FleetFolders;
using Kind = FleetError::Kind;

// The device keys come from fixed seeds, so they are the same on every run. issuer signs the
// certificates and revocations of the "me" identity.
class FleetCheck : public ::testing::Test {
  public:
    FleetFolders folders;
    Issuer issuer;
    KeyPair laptop = KeyPair::from_seed(21);
    KeyPair phone = KeyPair::from_seed(22);
    KeyPair server = KeyPair::from_seed(23);

    void one_active_identity() { folders.write_identities({{"me", issuer.public_key(), true}}); }

    // Schema 1, identity "me", and certificates for laptop, phone and server in that order, with
    // the phone revoked as lost. The server certificate's extra arguments make it the one that can
    // act as host.
    identity::StoredFleet three_devices() const {
        return {1,
                "me",
                {issuer.cert(laptop.public_key, "Laptop"), issuer.cert(phone.public_key, "Phone"),
                 issuer.cert(server.public_key, "Home server", 1, std::nullopt, true)},
                {issuer.revocation(phone.public_key, identity::RevocationReason::lost)}};
    }
};

// Writing the laptop key as this device's key marks row 0 as this device. Rows follow the
// certificate order, so row 1 is the revoked phone and row 2 the server.
TEST_F(FleetCheck, RowsFollowTheFleetAndMarkThisDeviceRevokedAndHosts) {
    one_active_identity();
    folders.write_fleet("me", three_devices());
    folders.write_device_key(laptop);
    auto rows = fleet_certificate_rows();
    ASSERT_TRUE(rows) << rows.error().text;
    ASSERT_EQ(rows->size(), 3U);
    EXPECT_EQ((*rows)[0].label, "Laptop");
    EXPECT_TRUE((*rows)[0].this_device);
    EXPECT_FALSE((*rows)[0].revoked);
    EXPECT_EQ((*rows)[0].fingerprint, key_fingerprint(laptop.public_key));
    EXPECT_TRUE((*rows)[1].revoked);
    EXPECT_FALSE((*rows)[1].this_device);
    EXPECT_TRUE((*rows)[2].can_act_as_host);
    EXPECT_EQ((*rows)[2].device_public_key, server.public_key);
}

TEST_F(FleetCheck, FailuresInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(FleetCheck&)> arrange;
        Kind kind;
        std::string text_part;
    };
    // A fleet for "ME" is refused for identity "me", so the id comparison is case-sensitive. With
    // a tampered certificate and a broken revocation together, the certificate error is the one
    // reported, which shows certificates are checked before revocations. A fleet with no
    // certificates still fails on the missing keypair.bin, so the device key is read even when
    // there would be no rows.
    const std::vector<Case> cases = {
        {"no identity folder contents",
         [](FleetCheck& t) { t.folders.write_device_key(t.laptop); }, Kind::not_found,
         "no active identity"},
        {"no identity active",
         [](FleetCheck& t) {
             t.folders.write_identities({{"me", t.issuer.public_key(), false}});
             t.folders.write_fleet("me", t.three_devices());
         },
         Kind::not_found, "no active identity"},
        {"no fleet file", [](FleetCheck& t) { t.one_active_identity(); }, Kind::not_found,
         "No such file"},
        {"not a fleet",
         [](FleetCheck& t) {
             t.one_active_identity();
             t.folders.write_fleet_text("me", R"({"schema_version":1})");
         },
         Kind::invalid_data, "missing field"},
        {"schema 2",
         [](FleetCheck& t) {
             t.one_active_identity();
             auto fleet = t.three_devices();
             fleet.schema_version = 2;
             t.folders.write_fleet("me", fleet);
         },
         Kind::invalid_data, "device fleet identity/schema mismatch"},
        {"id differs in case",
         [](FleetCheck& t) {
             t.one_active_identity();
             auto fleet = t.three_devices();
             fleet.identity_id = "ME";
             t.folders.write_fleet("me", fleet);
         },
         Kind::invalid_data, "device fleet identity/schema mismatch"},
        {"second of three certificates fails; revocations not verified",
         [](FleetCheck& t) {
             t.one_active_identity();
             auto fleet = t.three_devices();
             fleet.certificates[1].device_label = "Tampered";
             fleet.revocations[0].signature[0] ^= 1;
             t.folders.write_fleet("me", fleet);
         },
         Kind::invalid_data, "certificate signature does not verify"},
        {"bad revocation",
         [](FleetCheck& t) {
             t.one_active_identity();
             auto fleet = t.three_devices();
             fleet.revocations[0].signature[0] ^= 1;
             t.folders.write_fleet("me", fleet);
         },
         Kind::invalid_data, "revocation signature does not verify"},
        {"revocation of another identity",
         [](FleetCheck& t) {
             t.one_active_identity();
             auto fleet = t.three_devices();
             // This revocation is made by a different issuer and is reported as belonging to
             // another identity, not as a bad signature.
             fleet.revocations = {Issuer(99).revocation(t.phone.public_key)};
             t.folders.write_fleet("me", fleet);
             t.folders.write_device_key(t.laptop);
         },
         Kind::invalid_data, "device fleet contains another identity"},
        {"empty fleet still reads the device key",
         [](FleetCheck& t) {
             t.one_active_identity();
             t.folders.write_fleet("me", identity::StoredFleet{1, "me", {}, {}});
         },
         Kind::other, "keypair.bin"},
    };
    // Each case starts from emptied folders, with only the identity folder and device-private
    // recreated, so nothing arranged by one case leaks into the next.
    for (const Case& c : cases) {
        std::filesystem::remove_all(folders.identity_dir());
        std::filesystem::remove_all(folders.root());
        std::filesystem::create_directories(folders.identity_dir());
        std::filesystem::create_directories(folders.root() / "device-private");
        c.arrange(*this);
        auto rows = fleet_certificate_rows();
        ASSERT_FALSE(rows) << c.name;
        EXPECT_EQ(rows.error().kind, c.kind) << c.name << ": " << rows.error().text;
        EXPECT_NE(rows.error().text.find(c.text_part), std::string::npos)
            << c.name << ": " << rows.error().text;
    }
}

TEST_F(FleetCheck, FirstActiveIdentityWinsAndEmptyFleetGivesNoRows) {
    Issuer other(5);
    // The inactive "old" comes first and "spare" is also active but comes after "me", so "me"
    // being chosen shows that the first active entry in index order wins.
    folders.write_identities({{"old", other.public_key(), false},
                              {"me", issuer.public_key(), true},
                              {"spare", other.public_key(), true}});
    folders.write_fleet("me", identity::StoredFleet{1, "me", {}, {}});
    folders.write_device_key(laptop);
    auto active = active_identity();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->identity.id, "me");
    auto rows = fleet_certificate_rows();
    ASSERT_TRUE(rows) << rows.error().text;
    // An empty fleet with a readable device key is a success that holds no rows, not a failure.
    EXPECT_TRUE(rows->empty());
}

TEST(FleetPaths, FingerprintAndFleetPath) {
    // The key starts at all zeros and only its first six bytes are set.
    identity::PublicKey key{};
    const std::uint8_t start[] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    std::copy(std::begin(start), std::end(start), key.begin());
    // The fingerprint is exactly those six bytes as upper-case hex pairs separated by spaces, so
    // the zero bytes after them are not part of it.
    EXPECT_EQ(key_fingerprint(key), "0A 1B 2C 3D 4E 5F");
    EXPECT_EQ(fleet_path("/ids", "me"), std::filesystem::path("/ids/fleets/me.json"));
}

}  // namespace
}  // namespace mirn::device_fleet
