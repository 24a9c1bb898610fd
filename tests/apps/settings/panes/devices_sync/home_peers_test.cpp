/*
 * Checks how the registered home servers and their health times are read from the identity root
 * named by MIRN_IDENTITY_ROOT, and which labels valid_home_peer_label accepts. The HomePeerFiles
 * fixture gives each test a private home, points that variable at it and lets `write` replace a
 * named file there, so each read sees only what the test just wrote. The registration file is
 * tried at exactly its size limit and one byte over it, with an unknown member, and in a
 * positional array form. The health map is tried with a valid and a negative time.
 */
#include "panes/devices_sync/home_peers.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "relay_protocol/home_peer.hpp"
#include "support/private_home.hpp"

namespace settings::panes::devices_sync {
namespace {

// One registration with every member set; its endpoint carries an "extra" member, which the test
// expects to be written back unchanged.
const std::string kPeer =
    R"({"device_node_id":"node-a","relay_service_node_id":"relay-a",)"
    R"("relay_endpoint":{"addrs":["10.0.0.2:4433"],"extra":[1,2]},"label":"Attic NAS",)"
    R"("user_public_key":"abc","device_cert":null,"relay_workspace_ids":[4,9]})";

class HomePeerFiles : public ::testing::Test {
  protected:
    settings::testing::PrivateHome home;
    settings::testing::ScopedEnv root{"MIRN_IDENTITY_ROOT", home.root().string()};

    void write(const std::string& name, const std::string& text) {
        std::ofstream(home.root() / name, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(HomePeerFiles, RegistrationsReadStrictlyAndWithinTheLimit) {
    // Padded with white space to exactly the limit, then one byte more.
    std::string exact = "[" + kPeer + "]";
    // The subtraction needs the bracketed entry to be no longer than kHomePeerFileLimit; the
    // spaces then bring the file to exactly that size.
    exact += std::string(kHomePeerFileLimit - exact.size(), ' ');
    write("home-peers.json", exact);
    auto peers = load_home_peers().registrations;
    ASSERT_EQ(peers.size(), 1U);
    EXPECT_EQ(peers[0].schema_version, 1U) << "absent means version 1";
    EXPECT_EQ(peers[0].label, "Attic NAS");
    EXPECT_EQ(peers[0].relay_workspace_ids, (std::vector<std::uint64_t>{4, 9}));
    ASSERT_TRUE(peers[0].relay_endpoint.has_value());
    EXPECT_EQ(mirn::json::write(*peers[0].relay_endpoint),
              R"({"addrs":["10.0.0.2:4433"],"extra":[1,2]})");

    write("home-peers.json", exact + " ");
    EXPECT_TRUE(load_home_peers().registrations.empty()) << "one byte over the limit";

    std::string extra = kPeer;
    // Inserting at position 1 puts the unknown member right after the opening brace of the second
    // entry, while the first entry stays valid.
    extra.insert(1, R"("note":"x",)");
    write("home-peers.json", "[" + kPeer + "," + extra + "]");
    EXPECT_TRUE(load_home_peers().registrations.empty())
        << "one unknown member empties the whole list";

    // A registration given as a positional array instead of an object; only its device_node_id,
    // the second element, is checked.
    write("home-peers.json",
          R"([[1,"node-b","relay-b",null,"Closet","key",null,[]]])");
    peers = load_home_peers().registrations;
    ASSERT_EQ(peers.size(), 1U) << "the array form";
    EXPECT_EQ(peers[0].device_node_id, "node-b");
}

TEST_F(HomePeerFiles, HealthMapReadsMillisecondsPerServer) {
    write("home-peer-health.json", R"({"node-a":1700000000000})");
    auto health = load_home_peer_health();
    ASSERT_EQ(health.size(), 1U);
    EXPECT_EQ(health["node-a"], 1700000000000ULL);
    // A negative time leaves the map empty.
    write("home-peer-health.json", R"({"node-a":-1})");
    EXPECT_TRUE(load_home_peer_health().empty());
}

TEST(HomePeerLabel, AcceptsPlainNames) {
    using mirn::relay_protocol::home_peer::valid_home_peer_label;
    // Spaces around a name are accepted; a name of only spaces, one with a tab, or one over 64
    // characters is refused.
    EXPECT_TRUE(valid_home_peer_label("  Attic NAS "));
    EXPECT_FALSE(valid_home_peer_label("   "));
    EXPECT_FALSE(valid_home_peer_label("tab\tinside"));
    EXPECT_FALSE(valid_home_peer_label(std::string(65, 'a')));
    EXPECT_TRUE(valid_home_peer_label(std::string(64, 'a')));
}

}  // namespace
}  // namespace settings::panes::devices_sync
