// The storage service client against a service in the test's process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "storage/storage.hpp"
#include "support/fake_storage_service.hpp"

namespace mirn::storage {
namespace {

using namespace std::chrono_literals;

// This is one snapshot answer. Its "pinned" member has no place in SyncedFileState and must be
// skipped. The test checks the first entry, the first accounting record and "online".
constexpr std::string_view kSnapshot =
    R"({"snapshot":{"entries":[{"path":"/sync/a","name":"Report.pdf","size":5000000,)"
    R"("reclaimable_bytes":1200000,"pinned":false},{"path":"/sync/b","name":"Notes","size":10,)"
    R"("reclaimable_bytes":0}],"accounting":[{"scope":"home","total_bytes":9,"local_bytes":5,)"
    R"("remote_only_bytes":4,"reclaimable_bytes":3}],"online":true}})";

// mkdtemp replaces the X's in place with a unique name and creates the folder.
std::filesystem::path make_folder() {
    char pattern[] = "/tmp/mirn-fs-XXXXXX";
    return ::mkdtemp(pattern);
}

class StorageClientTest : public ::testing::Test {
  protected:
    ~StorageClientTest() override { std::filesystem::remove_all(folder_); }

    // folder_ is declared before service_, so the folder exists when the fake service places its
    // socket in it. The fixture's destructor then removes the folder with everything in it.
    std::filesystem::path folder_ = make_folder();
    testing::FakeStorageService service_{folder_ / "fs-storage.sock"};
};

TEST_F(StorageClientTest, ReadsTheSnapshotAndSkipsMembersItDoesNotKnow) {
    service_.answer_snapshot(std::string(kSnapshot));
    auto client = StorageClient::connect(service_.path());
    ASSERT_TRUE(client.has_value()) << client.error();
    auto snapshot = client->snapshot();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    ASSERT_EQ(snapshot->entries.size(), 2u);
    EXPECT_EQ(snapshot->entries[0], (SyncedFileState{"/sync/a", "Report.pdf", 5000000, 1200000}));
    EXPECT_EQ(snapshot->accounting.front(), (AccountingRecord{"home", 9, 5, 4, 3}));
    EXPECT_TRUE(snapshot->online);
    // The fake service records each request as sent. A snapshot request carries a null selection.
    EXPECT_EQ(service_.requests().front(), R"({"request":"snapshot","selection":null})");
}

TEST_F(StorageClientTest, SendsTheSelectionAndReadsTheReport) {
    service_.answer_evict(R"({"evicted":{"queued_files":2,"freed_files":3,"freed_bytes":700}})");
    auto client = StorageClient::connect(service_.path());
    ASSERT_TRUE(client.has_value());
    const SyncedFileState entry{"/sync/a", "Report.pdf", 5000000, 1200000};
    // eviction_selection takes the entry's path and its reclaimable_bytes, 1200000, as
    // expected_bytes, as the recorded request below shows.
    const std::vector<EvictionSelection> selection{eviction_selection(entry)};
    auto report = client->evict(selection);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(*report, (EvictionReport{2, 3, 700}));
    EXPECT_EQ(service_.requests().front(),
              R"({"request":"evict","selection":[{"path":"/sync/a","expected_bytes":1200000}]})");
}

TEST_F(StorageClientTest, FailuresAreTexts) {
    struct Case {
        const char* name;
        std::string answer;
        std::string expected_start;
    };
    // With answer_bytes at 64, the error holding 200 x's makes an answer of more than 200 bytes,
    // which is refused by size. An evict answer to a snapshot request is refused as the wrong
    // kind.
    const Case cases[] = {
        {"the service's own failure", R"({"error":"volume is read-only"})", "volume is read-only"},
        {"an answer that does not read", "not json",
         "the storage service's answer could not be read: "},
        {"an answer of the other kind",
         R"({"evicted":{"queued_files":0,"freed_files":0,"freed_bytes":0}})",
         "the storage service answered something else"},
        {"an answer beyond the size limit", R"({"error":")" + std::string(200, 'x') + R"("})",
         "the storage service's answer is larger than 64 bytes"},
    };
    for (const Case& c : cases) {
        service_.answer_snapshot(c.answer);
        auto client = StorageClient::connect(service_.path(), StorageLimits{.answer_bytes = 64});
        ASSERT_TRUE(client.has_value()) << c.name;
        auto snapshot = client->snapshot();
        ASSERT_FALSE(snapshot.has_value()) << c.name;
        // Only the start is compared, because a parse failure adds details after its fixed text.
        EXPECT_TRUE(snapshot.error().starts_with(c.expected_start))
            << c.name << ": " << snapshot.error();
    }
}

TEST_F(StorageClientTest, ASilentServiceEndsAtTheLimit) {
    service_.set_silent(true);
    // Each request kind has its own limit, and the message names the one that ran out. 150 ms
    // stays in milliseconds, while 1000 ms is written as 1 s.
    auto client =
        StorageClient::connect(service_.path(), StorageLimits{.snapshot = 150ms, .evict = 200ms});
    ASSERT_TRUE(client.has_value());
    auto snapshot = client->snapshot();
    ASSERT_FALSE(snapshot.has_value());
    EXPECT_EQ(snapshot.error(), "the storage service did not answer within 150 ms");
    auto again =
        StorageClient::connect(service_.path(), StorageLimits{.snapshot = 150ms, .evict = 1000ms});
    // evict, even with an empty selection, runs into the 1000 ms evict limit and not the 150 ms
    // snapshot limit.
    auto report = again->evict({});
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error(), "the storage service did not answer within 1 s");
}

// No socket, or a socket nobody listens on (a service that ended): said in words, not errno's.
TEST_F(StorageClientTest, NoServiceIsSaidInWords) {
    auto client = StorageClient::connect(folder_ / "nobody.sock");
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error(), "the service is not running on this device");

    const std::filesystem::path left = folder_ / "left.sock";
    // This socket is bound to the path but never set to listen. The file exists, yet a connection
    // to it is refused, just as with a service that has ended.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy copies at most one byte less than sun_path holds, and the zeroed address keeps the
    // final byte as a terminator.
    std::strncpy(address.sun_path, left.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    auto refused = StorageClient::connect(left);
    ::close(fd);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "the service is not running on this device");
}

TEST(StorageSocketPath, TheVariableReplacesTheDefault) {
    ::unsetenv(kSocketVariable.data());
    EXPECT_EQ(storage_socket_path(), "/run/mirn/fs-storage.sock");
    ::setenv(kSocketVariable.data(), "", 1);
    EXPECT_EQ(storage_socket_path(), "/run/mirn/fs-storage.sock");
    ::setenv(kSocketVariable.data(), "/tmp/elsewhere.sock", 1);
    EXPECT_EQ(storage_socket_path(), "/tmp/elsewhere.sock");
    ::unsetenv(kSocketVariable.data());
}

}  // namespace
}  // namespace mirn::storage
