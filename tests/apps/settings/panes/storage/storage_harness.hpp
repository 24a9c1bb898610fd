/*
 * Builds a Storage pane over folders under a fresh temporary base and, unless told otherwise, a
 * fake storage service listening on a socket in that base, with limits of 300 ms each. Helpers
 * write files of a given size, compose the service's snapshot and eviction JSON lines, and build
 * the Succeeded or Failed statuses a test compares with the fixture's status cell. The pane maker
 * calls roots() and service() each time the fixture builds the pane, so a test changes the folders
 * first, then calls show() to rebuild and settle, then reads texts, values or accessibility nodes.
 * The whole base folder is removed when the harness is destroyed.
 */
#pragma once

// The Storage pane under test: application folders in the private home, and a storage service
// in the test's process whose limits are short.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "panes/storage/storage_pane.hpp"
#include "payloads/command_of.hpp"
#include "support/fake_storage_service.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::panes::storage::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Parent folders are created first. The file holds `bytes` copies of 'x', so its size is exactly
// `bytes`.
inline void write_file(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// One synced entry and one accounting record holding the same reclaimable bytes.
inline std::string snapshot_line(std::uint64_t reclaimable, bool online,
                                 std::uint64_t total = 9'000'000) {
    // The same reclaimable count goes into the entry and into the accounting record. The default
    // total of 9'000'000 equals the fixed local 4'000'000 plus remote-only 5'000'000.
    const std::string bytes = std::to_string(reclaimable);
    return R"({"snapshot":{"entries":[{"path":"/sync/report","name":"Report.pdf","size":2000000,)"
           R"("reclaimable_bytes":)" +
           bytes + R"(}],"accounting":[{"scope":"home","total_bytes":)" + std::to_string(total) +
           R"(,"local_bytes":4000000,"remote_only_bytes":5000000,)"
           R"("reclaimable_bytes":)" +
           bytes + R"(}],"online":)" + (online ? "true" : "false") + "}}";
}

inline std::string evicted_line(int queued, int freed, std::uint64_t bytes) {
    return R"({"evicted":{"queued_files":)" + std::to_string(queued) + R"(,"freed_files":)" +
           std::to_string(freed) + R"(,"freed_bytes":)" + std::to_string(bytes) + "}}";
}

// The command name and the operation's JSON, joined by ":", form the key that succeeded() and
// failed() put into their statuses.
inline std::string key_of(const actions::StorageOperation& operation) {
    return std::string(actions::command_of<actions::StorageOperation>()) + ":" +
           actions::operation_json(operation);
}

inline OperationStatus succeeded(const actions::StorageOperation& operation,
                                 std::string_view message) {
    return operation_status::Succeeded{key_of(operation), std::string(message)};
}

inline OperationStatus failed(const actions::StorageOperation& operation,
                              std::string_view message) {
    return operation_status::Failed{key_of(operation), std::string(message)};
}

class StorageHarness {
  public:
    // base_ is set first because socket() reads it for the fake service, which follows the member
    // order base_, fake_, fixture_. With `with_service` false there is no fake, so service_fake()
    // must not be called.
    explicit StorageHarness(bool with_service = true)
        : base_(settings::testing::make_temp_folder()),
          fake_(with_service
                    ? std::make_unique<mirn::storage::testing::FakeStorageService>(socket())
                    : nullptr),
          fixture_(
              [this](const PaneInputs& in) {
                  auto pane = std::make_unique<StoragePane>(roots(), service());
                  pane->with_operation_requests(*in.operation_requests);
                  pane->with_operation_status(*in.operation_status);
                  return pane;
              },
              Section::Storage, mirn::toolkit::Size{1280, 1400}) {}
    ~StorageHarness() { fs::remove_all(base_); }

    // The cache root is included only if the cache folder exists when the pane is built. Creating
    // it before show() changes what the pane gets.
    mirn::desktop_policy::storage::StorageRoots roots() const {
        mirn::desktop_policy::storage::StorageRoots found{base_ / "apps", base_ / "app-data",
                                                          std::nullopt};
        if (fs::is_directory(cache())) found.cache = cache();
        return found;
    }
    StorageService service() const {
        return StorageService{socket(), mirn::storage::StorageLimits{300ms, 300ms}};
    }
    fs::path socket() const { return base_ / "fs-storage.sock"; }
    fs::path cache() const { return base_ / "cache"; }
    fs::path apps() const { return base_ / "apps"; }

    // A fresh pane over what the folders and the service hold now, settled.
    void show() {
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    template <class Operation>
    OperationStatus hand_and_settle(const Operation& operation) {
        // The result of hand() is ignored. The returned status is whatever the status cell holds
        // once the page has settled.
        fixture_.hand(operation);
        fixture_.settle();
        return fixture_.cells().status.get();
    }

    // The dynamic_cast on a reference throws std::bad_cast if the fixture's pane is not a
    // StoragePane.
    StoragePane& pane() { return dynamic_cast<StoragePane&>(fixture_.pane()); }
    std::optional<std::string> value(std::string_view label) {
        return settings::testing::value_after(fixture_.pane(), label);
    }
    std::vector<std::string> texts() { return settings::testing::page_texts(fixture_.pane()); }
    bool shows(std::string_view text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::optional<mirn::toolkit::AccessibilityNode> node(std::string_view id) {
        return settings::testing::node_with_id(fixture_.pane(), id);
    }

    settings::testing::PaneFixture& fixture() { return fixture_; }
    mirn::storage::testing::FakeStorageService& service_fake() { return *fake_; }

  private:
    fs::path base_;
    std::unique_ptr<mirn::storage::testing::FakeStorageService> fake_;
    settings::testing::PaneFixture fixture_;
};

}  // namespace settings::panes::storage::testing
