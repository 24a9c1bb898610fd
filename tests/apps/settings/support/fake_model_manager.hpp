#pragma once

// The fake model manager of tests/fixtures/apps/settings/agent_models in a scratch folder of
// its own: what it answers and how it fails is set through files there.
//
//   FakeModelManager fake;            // answers the fixture's snapshot
//   fake.fail("stop", 3);             // "stop" exits with status 3
//   ScopedEnv path("PATH", fake.path_value());

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace settings::testing {

class FakeModelManager {
  public:
    FakeModelManager() {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() /
               ("mirn-fake-model-manager-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        const std::filesystem::path fixtures =
            std::filesystem::path(MIRN_TEST_FIXTURES) / "apps/settings/agent_models";
        std::filesystem::copy_file(fixtures / "mirn-model-manager", dir_ / "mirn-model-manager");
        std::filesystem::copy_file(fixtures / "snapshot.json", dir_ / "snapshot.json");
    }
    ~FakeModelManager() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    FakeModelManager(const FakeModelManager&) = delete;
    FakeModelManager& operator=(const FakeModelManager&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // A PATH with the fake first.
    std::string path_value() const { return dir_.string() + ":/usr/bin:/bin"; }

    void set_snapshot(std::string_view json) const { write("snapshot.json", json); }
    // What the snapshot becomes once `verb` succeeded.
    void set_after(std::string_view verb, std::string_view json) const {
        write("after-" + std::string(verb) + ".json", json);
    }
    void fail(std::string_view verb, int status, std::string_view stderr_text = {}) const {
        write("exit-" + std::string(verb), std::to_string(status));
        if (!stderr_text.empty()) write("stderr-" + std::string(verb), stderr_text);
    }
    void heal(std::string_view verb) const {
        std::filesystem::remove(dir_ / ("exit-" + std::string(verb)));
    }
    void sleep(std::string_view verb, int seconds) const {
        write("sleep-" + std::string(verb), std::to_string(seconds));
    }
    // Each run's arguments, in order.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> all;
        std::ifstream in(dir_ / "args.log");
        std::vector<std::string> current;
        for (std::string line; std::getline(in, line);) {
            if (line == "--") {
                all.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return all;
    }
    std::string snapshot_text() const {
        std::ifstream in(dir_ / "snapshot.json");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    void write(const std::string& name, std::string_view text) const {
        std::ofstream(dir_ / name, std::ios::trunc) << text;
    }

    std::filesystem::path dir_;
};

}  // namespace settings::testing
