#pragma once

// Fake helper programs for the pane's program table. Each records its arguments (one per line,
// a run ending in "--end--"), waits while "<name>.hold" is there, then prints "<name>.out" and
// "<name>.err" when present, sleeps "<name>.sleep" seconds when present and exits with
// "<name>.status" (0 when absent).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panes/devices_sync/mesh_programs.hpp"

namespace settings::panes::devices_sync::testing {

class FakeProgram {
  public:
    FakeProgram(std::filesystem::path folder, std::string name)
        : folder_(std::move(folder)), name_(std::move(name)) {
        std::filesystem::create_directories(folder_);
        const std::string base = (folder_ / name_).string();
        std::ofstream(path()) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + base + ".args'\n"
                                 "echo --end-- >> '" + base + ".args'\n"
                                 "while [ -f '" + base + ".hold' ]; do sleep 0.02; done\n"
                                 "[ -f '" + base + ".out' ] && cat '" + base + ".out'\n"
                                 "[ -f '" + base + ".err' ] && cat '" + base + ".err' >&2\n"
                                 "[ -f '" + base + ".sleep' ] && sleep \"$(cat '" + base + ".sleep')\"\n"
                                 "[ -f '" + base + ".status' ] && exit \"$(cat '" + base + ".status')\"\n"
                                 "exit 0\n";
        ::chmod(path().c_str(), 0755);
    }

    std::filesystem::path path() const { return folder_ / name_; }

    void answer(const std::string& output, int status = 0, const std::string& error = "") const {
        write("out", output);
        write("err", error);
        write("status", std::to_string(status));
    }
    void sleep_for(int seconds) const { write("sleep", std::to_string(seconds)); }
    void wake() const { std::filesystem::remove(folder_ / (name_ + ".sleep")); }
    // Holds every run before it answers, until released: what a page shows while the program
    // runs is seen however soon a busy machine would have let it end.
    void hold() const { write("hold", ""); }
    void release() const { std::filesystem::remove(folder_ / (name_ + ".hold")); }

    // Every run's arguments, oldest first.
    std::vector<std::vector<std::string>> runs() const {
        std::ifstream in(folder_ / (name_ + ".args"));
        std::vector<std::vector<std::string>> runs(1);
        for (std::string line; std::getline(in, line);) {
            if (line == "--end--") {
                runs.emplace_back();
            } else {
                runs.back().push_back(line);
            }
        }
        runs.pop_back();
        return runs;
    }

  private:
    void write(const char* what, const std::string& text) const {
        std::ofstream(folder_ / (name_ + "." + what), std::ios::trunc) << text;
    }

    std::filesystem::path folder_;
    std::string name_;
};

// The four programs of the table as fakes in `folder`.
struct FakePrograms {
    explicit FakePrograms(const std::filesystem::path& folder)
        : privilege(folder, "pkexec"), enroll(folder, "enroll"), relay_admin(folder, "relay-admin") {}

    MeshPrograms table() const {
        MeshPrograms programs;
        programs.privilege = privilege.path().string();
        programs.enroll = enroll.path().string();
        programs.relay_admin = relay_admin.path().string();
        return programs;
    }

    FakeProgram privilege;
    FakeProgram enroll;
    FakeProgram relay_admin;
};

}  // namespace settings::panes::devices_sync::testing
