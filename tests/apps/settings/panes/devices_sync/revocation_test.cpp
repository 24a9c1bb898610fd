// Revoking a certified device: the reason mapping, the refusals with their texts, and the
// whole road from the device row's first press to the rewritten fleet file.

#include "user_identity/revocation.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "mirn_user_identity_testing/fleet_folders.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "device_fleet/fleet_check.hpp"
#include "panes/devices_sync/revocation.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace identity = mirn::user_identity;
using identity::RevocationReason;
using identity::testing::Issuer;
using identity::testing::KeyPair;
using mirn::user_identity::testing::FleetFolders;

// Tests revoking a certified device, from the reason text up to the fleet file the pane rewrites.
// The free tests call revocation_reason, revocation_time_ns and revoke_device directly on a Fleet
// written into test folders. They check that each refusal carries its cause and leaves the file
// byte for byte as it was. RevocationPaneTest drives the devices_sync pane through a PaneFixture:
// a first press of a row's revoke control marks the device pending, and a second one revokes it,
// after which the file is reloaded and verified. Two page tests save rendered frames of pending
// states.
TEST(RevocationReasonText, OnlyTheThreeNamesChooseTheirReason) {
    // Only the exact texts "Lost", "Stolen" and "Compromised" pick their own reasons. The match is
    // case- and space-sensitive, so "stolen" and "Lost " fall back to retired, as do an empty text
    // and no text at all.
    const std::vector<std::pair<std::optional<std::string>, RevocationReason>> cases = {
        {"Lost", RevocationReason::lost},
        {"Stolen", RevocationReason::stolen},
        {"Compromised", RevocationReason::compromised},
        {"Retired", RevocationReason::retired},
        {"stolen", RevocationReason::retired},
        {"Lost ", RevocationReason::retired},
        {"", RevocationReason::retired},
        {std::nullopt, RevocationReason::retired},
    };
    for (const auto& [text, reason] : cases) {
        // value_or gives the absent case the printable name "(none)" in the failure message.
        EXPECT_EQ(revocation_reason(text), reason) << text.value_or("(none)");
    }
}

TEST(RevocationTime, NanosecondsSinceTheEpochAndNoneBeforeIt) {
    using namespace std::chrono;
    // 3 s plus 7 ns after the epoch is 3 × 1'000'000'000 + 7 = 3'000'000'007 ns.
    EXPECT_EQ(revocation_time_ns(system_clock::time_point(seconds(3) + nanoseconds(7))),
              3'000'000'007U);
    // A time before the epoch comes out as 0 rather than a wrapped unsigned count.
    EXPECT_EQ(revocation_time_ns(system_clock::time_point(-seconds(1))), 0U);
}

// Reads the file whole, in binary mode, so that tests can compare its exact bytes before and after
// a call.
std::string fleet_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fleet of three under the active identity "me": this laptop, a tablet and a home server,
// with an old phone already revoked. The identity's signing key is in its key folder.
struct Fleet {
    FleetFolders folders;
    Issuer issuer;
    KeyPair signer = KeyPair::from_seed(7);  // the issuer's own key pair
    // This pair is written below as this device's key, which is what makes the laptop the device
    // revoke_device refuses to revoke.
    KeyPair laptop = KeyPair::from_seed(21);
    KeyPair tablet = KeyPair::from_seed(22);
    KeyPair server = KeyPair::from_seed(23);
    // The phone is both certified and revoked, which gives the fleet a row that is already
    // revoked.
    KeyPair phone = KeyPair::from_seed(24);

    Fleet() {
        // The trailing true marks "me" as the active identity; the "no active identity" case
        // rewrites it with false.
        folders.write_identities({{"me", issuer.public_key(), true}});
        // The certificate order is what the pane shows: fleet_rows[1] is the tablet in the pane
        // tests.
        folders.write_fleet(
            "me", {1,
                   "me",
                   {issuer.cert(laptop.public_key, "Laptop"), issuer.cert(tablet.public_key, "Tablet"),
                    issuer.cert(server.public_key, "Attic NAS", 1, std::nullopt, true),
                    issuer.cert(phone.public_key, "Old phone")},
                   {issuer.revocation(phone.public_key)}});
        folders.write_device_key(laptop);
        write_signing_key(signer);
    }

    // Writes the raw secret bytes as me/signing-key.bin, replacing any key already there. Tests
    // pass another seed's pair to make the key disagree with the fleet's issuer.
    void write_signing_key(const KeyPair& pair) const {
        std::filesystem::create_directories(folders.identity_dir() / "me");
        FleetFolders::write(folders.identity_dir() / "me/signing-key.bin",
                            std::string(pair.secret.begin(), pair.secret.end()));
    }

    // The path comes from fleet_path, so the tests follow wherever the fleet module puts the file.
    std::filesystem::path path() const { return mirn::device_fleet::fleet_path(folders.identity_dir(), "me"); }
};

TEST(RevokeDevice, RefusalsSayWhyAndLeaveTheFleetAsItWas) {
    // Each case breaks one thing on a fresh Fleet, names the device to revoke, and gives a
    // fragment the error must contain.
    struct Case {
        const char* name;
        std::function<void(Fleet&)> arrange;
        std::function<identity::PublicKey(const Fleet&)> device;
        std::string text;  // empty: the revocation succeeds
    };
    // Revoking the already revoked phone succeeds, yet the file must still match its earlier
    // bytes, so a repeat revocation adds nothing.
    const std::vector<Case> cases = {
        {"this device", [](Fleet&) {}, [](const Fleet& f) { return f.laptop.public_key; },
         "use another trusted device to revoke the device you are using"},
        {"a device outside the fleet", [](Fleet&) {},
         [](const Fleet&) { return KeyPair::from_seed(99).public_key; }, "device is not enrolled"},
        {"a device already revoked", [](Fleet&) {},
         [](const Fleet& f) { return f.phone.public_key; }, ""},
        {"no active identity",
         [](Fleet& f) { f.folders.write_identities({{"me", f.issuer.public_key(), false}}); },
         [](const Fleet& f) { return f.tablet.public_key; }, "no active identity"},
        {"a signing key of another identity",
         [](Fleet& f) { f.write_signing_key(KeyPair::from_seed(8)); },
         [](const Fleet& f) { return f.tablet.public_key; },
         "active signing identity does not match its device fleet"},
        {"a fleet that does not verify",
         [](Fleet& f) {
             std::string text = fleet_file_text(f.path());
             // Changing one byte of a certified label keeps the text readable but no longer
             // matches what was signed, so loading fails with a signature error.
             text.replace(text.find("Tablet"), 6, "Tablot");
             f.folders.write_fleet_text("me", text);
         },
         [](const Fleet& f) { return f.tablet.public_key; }, "signature"},
    };
    for (const Case& c : cases) {
        // A fresh Fleet per case keeps one case's arrangement out of the next.
        Fleet fleet;
        c.arrange(fleet);
        // Taken after arrange, so the final comparison sees only what revoke_device itself wrote.
        const std::string before = fleet_file_text(fleet.path());
        const auto revoked = revoke_device(c.device(fleet), RevocationReason::lost,
                                           std::chrono::system_clock::now());
        if (c.text.empty()) {
            EXPECT_TRUE(revoked.has_value()) << c.name << ": " << revoked.error();
        } else {
            // ASSERT ends the test here, so error() is read only on a result that holds no value.
            ASSERT_FALSE(revoked.has_value()) << c.name;
            EXPECT_NE(revoked.error().find(c.text), std::string::npos)
                << c.name << ": " << revoked.error();
        }
        EXPECT_EQ(fleet_file_text(fleet.path()), before) << c.name;
    }
}

TEST(RevokeDevice, AMissingSigningKeyPassesOnTheLoadersText) {
    Fleet fleet;
    // The key is removed after the Fleet wrote it, so only the key load can fail, and its text
    // must name the file.
    std::filesystem::remove(fleet.folders.identity_dir() / "me/signing-key.bin");
    const auto revoked =
        revoke_device(fleet.tablet.public_key, RevocationReason::lost, std::chrono::system_clock::now());
    ASSERT_FALSE(revoked.has_value());
    EXPECT_NE(revoked.error().find("signing-key.bin"), std::string::npos) << revoked.error();
}

}  // namespace
}  // namespace settings::panes::devices_sync

namespace settings::testing {
namespace {

using panes::devices_sync::device_cancel_path;
using panes::devices_sync::device_reason_path;
using panes::devices_sync::device_revoke_path;
using panes::devices_sync::DevicesSyncPane;

// fixture is declared before fleet, so the fleet's files exist once the constructor body rebuilds
// the pane, and the pane's first read sees all four rows.
class RevocationPaneTest : public ::testing::Test {
  protected:
    PaneFixture fixture{[](const PaneInputs& in) { return panes::devices_sync::make_pane(in); },
                        Section::DevicesSync};
    panes::devices_sync::Fleet fleet;

    RevocationPaneTest() { fixture.rebuild_pane(); }

    // The dynamic_cast of a reference throws std::bad_cast if the fixture built another kind of
    // pane.
    DevicesSyncPane& pane() { return dynamic_cast<DevicesSyncPane&>(fixture.pane()); }
    const panes::devices_sync::MeshState& state() { return pane().state(); }
    mirn::ui::controls::ControlDocument doc() {
        return mirn::ui::controls::ControlDocument(fixture.document());
    }

    // Presses the row's button as a person does.
    void click(const std::string& id) {
        // Settling first lets the row's node exist before it is activated.
        fixture.settle();
        const auto pressed = fixture.activate(id, "click");
        ASSERT_EQ(pressed.state, mirn::ui::host::OutcomeState::Completed)
            << id << ": " << pressed.message.value_or("");
        // One turn after the press lets the pane handle it before the caller reads state().
        fixture.turn();
    }

    bool pending(const mirn::user_identity::PublicKey& key) {
        // pending_revocations holds the devices whose first press still waits for the second one.
        return state().pending_revocations.contains(key);
    }

    std::string label_of(const std::string& id) {
        const auto node = node_with_id(fixture.pane(), id);
        // "(none)" lets a missing node be compared like any label.
        return node ? node->label : "(none)";
    }
};

TEST_F(RevocationPaneTest, TwoPressesRevokeWithTheChosenReasonIntoAVerifiedFleet) {
    const auto& tablet = fleet.tablet.public_key;
    // Three live devices plus the revoked phone; the fleet error is printed if loading failed.
    ASSERT_EQ(state().fleet_rows.size(), 4U) << state().fleet_error.value_or("");
    fixture.settle();
    // Before any press the row offers "Decommission", with the reason list at "Retired".
    EXPECT_EQ(label_of(device_revoke_path(tablet)), "Decommission");
    EXPECT_EQ(doc().key(device_reason_path(tablet)).read_text(), "Retired");

    click(device_revoke_path(tablet));
    EXPECT_TRUE(pending(tablet));
    fixture.settle();
    // The first press turns the button into the confirming "Revoke access".
    EXPECT_EQ(label_of(device_revoke_path(tablet)), "Revoke access");
    const auto set = fixture.activate(device_reason_path(tablet), "set-value", "Stolen");
    ASSERT_EQ(set.state, mirn::ui::host::OutcomeState::Completed) << set.message.value_or("");
    EXPECT_EQ(doc().key(device_reason_path(tablet)).read_text(), "Stolen");

    // Taken before the second press, so it is a lower bound for the entry's revoked_at_ns.
    const auto before = std::chrono::system_clock::now();
    click(device_revoke_path(tablet));
    EXPECT_FALSE(pending(tablet));
    EXPECT_FALSE(state().fleet_error.has_value()) << *state().fleet_error;
    // The status names the device by its certificate label, "Tablet".
    EXPECT_EQ(state().status_message, "Tablet can no longer access your workspaces");
    ASSERT_EQ(state().fleet_rows.size(), 4U);
    EXPECT_TRUE(state().fleet_rows[1].revoked);

    // The file is the whole fleet again, verified, owner-only, in its pretty form.
    const std::string text = panes::devices_sync::fleet_file_text(fleet.path());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '}');
    // A two-space-indented "certificates" array and a closing brace at the very end mark the
    // pretty form.
    EXPECT_NE(text.find("\n  \"certificates\": [\n"), std::string::npos) << text.substr(0, 200);
    struct stat info {};
    ASSERT_EQ(::stat(fleet.path().c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so 0600 means owner
    // read and write with nothing else set.
    EXPECT_EQ(info.st_mode & 07777, 0600);
    auto stored = mirn::device_fleet::load_verified_fleet(fleet.folders.identity_dir(), "me");
    ASSERT_TRUE(stored.has_value()) << stored.error().text;
    ASSERT_EQ(stored->certificates.size(), 4U);
    // The phone's earlier revocation plus the tablet's, which is appended at the back.
    ASSERT_EQ(stored->revocations.size(), 2U);
    const auto& entry = stored->revocations.back();
    EXPECT_EQ(entry.revoked_device_public_key, tablet);
    EXPECT_EQ(entry.user_public_key, fleet.issuer.public_key());
    EXPECT_EQ(entry.reason, mirn::user_identity::RevocationReason::stolen);
    EXPECT_GE(entry.revoked_at_ns, panes::devices_sync::revocation_time_ns(before));
    EXPECT_TRUE(mirn::user_identity::revocation::verify_revocation_entry(entry).has_value());
    fixture.settle();
    // Once the row is revoked, its revoke control leaves the page.
    EXPECT_FALSE(node_with_id(fixture.pane(), device_revoke_path(tablet)).has_value())
        << "a revoked row has no button";
}

TEST_F(RevocationPaneTest, CancelAndRowsWithoutARevokeButtonAskNothing) {
    const auto& tablet = fleet.tablet.public_key;
    const std::string before = panes::devices_sync::fleet_file_text(fleet.path());
    click(device_revoke_path(tablet));
    ASSERT_TRUE(pending(tablet));
    fixture.settle();
    // Cancel clears the pending mark without writing the fleet.
    click(device_cancel_path(tablet));
    EXPECT_FALSE(pending(tablet));
    // The next press asks again rather than revoking.
    click(device_revoke_path(tablet));
    EXPECT_TRUE(pending(tablet));
    EXPECT_EQ(panes::devices_sync::fleet_file_text(fleet.path()), before)
        << "the fleet is untouched";

    // This device, a revoked device: a press through the document only resets it.
    for (const auto* key : {&fleet.laptop.public_key, &fleet.phone.public_key}) {
        // Writing true straight into the document bypasses the button. For this device and for a
        // revoked device, the next turn writes false back and marks nothing pending.
        doc().key(device_revoke_path(*key)).write_bool(true);
        fixture.turn();
        EXPECT_EQ(doc().key(device_revoke_path(*key)).read_bool(), false);
        EXPECT_FALSE(pending(*key));
    }
}

TEST_F(RevocationPaneTest, AFailedRevocationShowsInTheDeviceListAndKeepsTheStatus) {
    const auto& tablet = fleet.tablet.public_key;
    // Another seed's key makes the active signing identity disagree with the fleet's issuer.
    fleet.write_signing_key(mirn::user_identity::testing::KeyPair::from_seed(8));
    const std::string status = state().status_message;
    click(device_revoke_path(tablet));
    // The first press only marks the tablet pending; the second attempts the revocation, which
    // fails.
    click(device_revoke_path(tablet));
    EXPECT_EQ(state().fleet_error, "active signing identity does not match its device fleet");
    // A failure shows in fleet_error and leaves the earlier status message as it was.
    EXPECT_EQ(state().status_message, status);
    EXPECT_FALSE(state().fleet_rows[1].revoked);
    fixture.settle();
    const auto texts = page_texts(fixture.pane());
    EXPECT_NE(std::ranges::find(texts, "Device list unavailable: active signing identity does not "
                                       "match its device fleet"),
              texts.end());
}

// The whole page with a pending revocation, saved for a look.
TEST(RevocationPage, APendingRevocationIsSavedForALook) {
    PaneFixture fixture{[](const PaneInputs& in) { return panes::devices_sync::make_pane(in); },
                        Section::DevicesSync,
                        {1280, 2400}};
    // The fleet is written before rebuild_pane, so the page shows its rows.
    panes::devices_sync::Fleet fleet;
    fixture.rebuild_pane();
    fixture.settle();
    ASSERT_EQ(fixture.activate(device_revoke_path(fleet.tablet.public_key), "click").state,
              mirn::ui::host::OutcomeState::Completed);
    fixture.settle();
    // A cancel control on the row confirms the press left the tablet pending.
    ASSERT_TRUE(node_with_id(fixture.pane(), device_cancel_path(fleet.tablet.public_key)));
    EXPECT_FALSE(fixture.save_frame("device-mesh-pending-revocation").empty());
}

// The whole page with a home server whose removal waits for its confirmation below a pending
// revocation, saved for a look.
TEST(RevocationPage, APendingRemovalBelowAPendingRevocationIsSavedForALook) {
    PaneFixture fixture{[](const PaneInputs& in) { return panes::devices_sync::make_pane(in); },
                        Section::DevicesSync,
                        {1280, 2800}};
    panes::devices_sync::Fleet fleet;
    // One home peer, node-a, shares the label "Attic NAS" with the fleet's server certificate.
    mirn::user_identity::testing::FleetFolders::write(
        fleet.folders.root() / "home-peers.json",
        R"([{"device_node_id":"node-a","relay_service_node_id":"relay-a",)"
        R"("label":"Attic NAS","user_public_key":"k","relay_workspace_ids":[]}])");
    fixture.rebuild_pane();
    fixture.settle();
    // The removal and cancel ids are built from the peer's node id.
    const std::string remove = "device_mesh.home_peer.remove.node-a.edit";
    // The revoke press comes before the removal press, with a settle after each, so both wait at
    // once.
    for (const std::string& id : {device_revoke_path(fleet.tablet.public_key), remove}) {
        ASSERT_EQ(fixture.activate(id, "click").state, mirn::ui::host::OutcomeState::Completed)
            << id;
        fixture.settle();
    }
    ASSERT_TRUE(node_with_id(fixture.pane(), device_cancel_path(fleet.tablet.public_key)));
    ASSERT_TRUE(node_with_id(fixture.pane(), "device_mesh.home_peer.cancel_remove.node-a.edit"));
    EXPECT_FALSE(fixture.save_frame("device-mesh-pending-removal-and-revocation").empty());
}

}  // namespace
}  // namespace settings::testing
