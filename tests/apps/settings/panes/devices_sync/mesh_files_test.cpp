// The files Devices & Sync reads when it opens, each written by another program or device: what
// stands at their place instead is answered at once, as an unreadable file, and left in place.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "mirn_user_identity_testing/fleet_folders.hpp"
#include "device_fleet/fleet_check.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "panes/devices_sync/provenance.hpp"
#include "panes/devices_sync/relay_health.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "support/hostile_files.hpp"
#include "support/private_home.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;

// Turns the health state into a word so the expected answers below can be plain strings; "?"
// covers any value outside the four cases.
std::string health_name(RelayHealth health) {
    switch (health) {
        case RelayHealth::Offline:
            return "offline";
        case RelayHealth::Online:
            return "online";
        case RelayHealth::Syncing:
            return "syncing";
        case RelayHealth::Ready:
            return "ready";
    }
    return "?";
}

// Whether a reason names the file and says what is wrong with it.
std::string said_why(const std::optional<std::string>& unreadable,
                     const std::filesystem::path& path) {
    // A reason counts only when it starts with the file's full path and then one of the two
    // phrasings; any other text is returned as it stands, so a failed expectation shows it.
    if (!unreadable) return "said nothing";
    const bool why = unreadable->starts_with(path.string() + " could not be read: ") ||
                     unreadable->starts_with(path.string() + " is not a valid ");
    return why ? "said why" : "said: " + *unreadable;
}

// Each test gets its own PrivateHome and fleet folders; the issuer and a laptop key from seed 21
// supply the keys written in the first test.
class HostileMeshFiles : public ::testing::Test {
  protected:
    settings::testing::PrivateHome home;
    mirn::user_identity::testing::FleetFolders folders;
    mirn::user_identity::testing::Issuer issuer;
    mirn::user_identity::testing::KeyPair laptop =
        mirn::user_identity::testing::KeyPair::from_seed(21);

    std::filesystem::path state_file() const { return home.root() / "config/mirn/state.json"; }
};

TEST_F(HostileMeshFiles, AreAnsweredAtOnceAsUnreadable) {
    // Identities, a fleet record and the device key are written first, so fleet_certificate_rows
    // has real files at the places the hostile cases then take; with any of those cases it must
    // answer refused.
    folders.write_identities({{"me", issuer.public_key(), true}});
    folders.write_fleet("me", mirn::user_identity::StoredFleet{1, "me", {}, {}});
    folders.write_device_key(laptop);
    // served binds workspace 11, so with the state file unreadable read_workspaces still lists
    // Workspace 11 from the relay config.
    relay::RelayConfig served;
    served.workspaces = {{relay::ReplicationPolicy::full, {}, 11, false}};
    relay::RelayConfig replicating;
    replicating.metrics_dir = home.root() / "metrics";
    replicating.replication_status_file = home.root() / "replication.json";
    // With an always-on role and full replication, health depends on the replication status file:
    // an unreadable status gives syncing, while an unreadable metrics file gives offline.
    replicating.role = relay::DeviceRole::always_on;
    replicating.full_replication = true;
    std::filesystem::create_directories(replicating.metrics_dir);
    const auto metrics = replicating.metrics_dir / "metrics.json";
    std::ofstream(metrics) << R"({"relay_up":true})";
    // Fresh as of its own modification time, whatever stands there.
    const auto health_now = [&] {
        // Since now is the metrics file's own write time, the file is always within its freshness
        // window and only its content decides the answer.
        const auto written = std::filesystem::last_write_time(metrics);
        return health_name(relay_health_state(
            replicating, std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                             std::chrono::file_clock::to_sys(written))));
    };
    // Both the fleet record and the device key feed this reader, so a hostile file at either place
    // must make it refuse.
    const auto fleet_answer = [] {
        auto rows = fleet_certificate_rows();
        return rows ? std::string("rows") : std::string("refused");
    };

    // path is where each hostile file is put, read turns the loader's result into a comparable
    // string, and expected is what every hostile case must yield.
    struct Reader {
        const char* name;
        std::filesystem::path path;
        std::function<std::string()> read;
        std::string expected;
    };
    const Reader readers[] = {
        // Of these two the page says why they did not read (see said_why).
        {"the workspace access state", state_file(),
         [&] {
             const Workspaces read = read_workspaces(served);
             std::string names;
             for (const WorkspaceEntry& entry : read.entries) names += entry.name + ";";
             return names + said_why(read.unreadable, state_file());
         },
         "Workspace 11;said why"},
        {"the home servers' registrations", folders.root() / "home-peers.json",
         [&] {
             const HomePeers read = load_home_peers();
             return std::to_string(read.registrations.size()) +
                    said_why(read.unreadable, folders.root() / "home-peers.json");
         },
         "0said why"},
        {"the fleet record", mirn::device_fleet::fleet_path(folders.identity_dir(), "me"), fleet_answer, "refused"},
        {"this device's key", folders.root() / "device-private/keypair.bin", fleet_answer,
         "refused"},
        {"the relay configuration", home.root() / "config/mirn/relay.toml",
         [&] {
             auto config = relay::RelayConfig::load(home.root() / "config/mirn/relay.toml");
             return config ? std::string("read") : std::string("refused");
         },
         "refused"},
        {"the relay's metrics", metrics, health_now, "offline"},
        {"the replication status", replicating.replication_status_file, health_now, "syncing"},
        {"the roaming provenance", home.root() / "config/mirn/roaming-provenance.json",
         [&] {
             const auto loaded =
                 load_roaming_provenance(home.root() / "config/mirn/roaming-provenance.json");
             return loaded.error ? std::string("refused") : std::string("read");
         },
         "refused"},
    };
    // Each reader saves the current text, answers every hostile case, then writes the text back,
    // so later readers that share files, such as the fleet record, start from intact files.
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const std::string before =
            std::filesystem::exists(reader.path) ? settings::testing::read_text(reader.path) : "";
        for (const auto& [name, answer, kept] :
             mirn::testing::answers_to_hostile_files(reader.path, reader.read)) {
            SCOPED_TRACE(name);
            // An empty answer means the bounded read never finished; ASSERT ends the test there
            // instead of comparing nothing.
            ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
            EXPECT_EQ(*answer, reader.expected);
            // kept confirms that the hostile file still stands at its place after the read.
            EXPECT_TRUE(kept);
        }
        // Only files that had content are restored; a path that was absent is left as the hostile
        // cases leave it.
        if (!before.empty()) std::ofstream(reader.path, std::ios::binary) << before;
    }
}

// Valid JSON of the wrong shape is said as well; an access state without workspaces, or no file
// at all, is none.
TEST_F(HostileMeshFiles, WrongShapesAreSaidAndMissingFilesAreNone) {
    // Neither the peers file nor the state file exists yet, so both loaders must give no reason at
    // all.
    const std::filesystem::path peers = folders.root() / "home-peers.json";
    EXPECT_EQ(load_home_peers().unreadable, std::nullopt);
    EXPECT_EQ(read_workspaces({}).unreadable, std::nullopt);
    std::filesystem::create_directories(state_file().parent_path());
    struct Case {
        std::filesystem::path path;
        const char* text;
        std::string said;
    };
    // Peers must be an array of entries with no extra members, and an access state must be an
    // object whose workspaces is an array; an object without workspaces reads as empty.
    const Case cases[] = {
        {peers, R"({"device_node_id":"a"})", "said why"},
        {peers, R"([{"device_node_id":"a","note":"extra"}])", "said why"},
        {state_file(), R"({"workspaces":{"id":7}})", "said why"},
        {state_file(), R"(["workspaces"])", "said why"},
        {state_file(), R"({"caps":{}})", "said nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case writes its text, reads it, then removes the file, so the next case starts with
        // no file.
        std::ofstream(c.path, std::ios::binary) << c.text;
        const auto unreadable =
            c.path == peers ? load_home_peers().unreadable : read_workspaces({}).unreadable;
        EXPECT_EQ(said_why(unreadable, c.path), c.said);
        std::filesystem::remove(c.path);
    }
}

// The access state is read within the document limit: a larger one is not read at all.
TEST_F(HostileMeshFiles, AnAccessStateBeyondTheLimitIsNotRead) {
    // 17 MiB of padding pushes the document past the size limit while a valid entry, Big, sits at
    // its start; an empty answer shows that entry was never taken.
    std::filesystem::create_directories(state_file().parent_path());
    {
        std::ofstream out(state_file(), std::ios::binary);
        out << R"({"workspaces":[{"id":7,"name":"Big"}],"padding":")";
        out << std::string(17 * 1024 * 1024, 'x') << "\"}";
    }
    // bounded_call gives an empty answer if the load does not finish, so the ASSERT tells that
    // apart from a load that returned no names.
    const auto answer = mirn::testing::bounded_call([] {
        std::string names;
        for (const WorkspaceEntry& entry : load_workspaces({})) names += entry.name + ";";
        return names;
    });
    ASSERT_TRUE(answer);
    // An empty RelayConfig adds no bindings, so any name here could only have come from the
    // oversized file.
    EXPECT_EQ(*answer, "");
}

}  // namespace
}  // namespace settings::panes::devices_sync
