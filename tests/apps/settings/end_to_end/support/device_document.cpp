/*
 * Writes a running program's simulated device document on behalf of a test. Before start, it
 * writes a seeded document changed by the test. While the program runs, it reads, changes and
 * rewrites the document under the document's lock. Both paths write atomically with mode 0600 for
 * the file and 0700 for its folder.
 */
#include "support/device_document.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "atomic_file/atomic_file.hpp"
#include "file_lock/file_lock.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/seed.hpp"

namespace settings::testing {
namespace {

std::filesystem::path document_path_of(const RunningApp& app) {
    return app.home() / "state" / "device.json";
}

// The program's own mode for the document and its folder.
void write_device_text(const std::filesystem::path& path, const std::string& text) {
    const auto written = mirn::atomic_file::write_creating_parent(path, text + "\n", 0600, 0700);
    ASSERT_TRUE(written.has_value()) << written.error();
}

}  // namespace

void prepare_device_document(const RunningApp& app,
                             const std::function<void(nlohmann::ordered_json&)>& change) {
    // A pid of -1 means the program has not started, so it has not read the document yet.
    ASSERT_EQ(app.pid(), -1) << "the program reads the document as it starts";
    nlohmann::ordered_json document = mirn::sim_device::seed_document();
    change(document);
    write_device_text(document_path_of(app), document.dump(2));
}

void change_device_document(const RunningApp& app,
                            const std::function<void(nlohmann::json&)>& change) {
    const std::filesystem::path path = document_path_of(app);
    // The lock covers the read, the change and the write, and is released when `lock` leaves
    // scope, including on an assertion's early return.
    const auto lock =
        mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path), "the device");
    ASSERT_TRUE(lock.has_value()) << lock.error();
    std::ifstream in(path);
    // Parsing without exceptions turns missing or bad text into a non-object, which the next
    // assertion fails on.
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object()) << path << " holds no device document";
    change(document);
    write_device_text(path, document.dump(2));
}

}  // namespace settings::testing
