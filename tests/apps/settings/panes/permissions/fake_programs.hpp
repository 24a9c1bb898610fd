#pragma once

// Helper programs the privacy probes run, replaced by small scripts in a folder of their own that
// alone makes up PATH for as long as the value lives.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/private_home.hpp"

namespace settings::testing {

class FakePrograms {
  public:
    FakePrograms() : folder_(make_temp_folder()), path_("PATH", folder_.string()) {}
    ~FakePrograms() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A program that writes `output` (printf format, so "\n" ends a line), records its
    // arguments one a line in "<name>.args", and exits with `status`.
    void add(const std::string& name, const std::string& output, int status = 0) {
        const std::filesystem::path file = folder_ / name;
        std::ofstream(file) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$@\" > '" << args_file(name).string() << "'\n"
                            << "printf '" << output << "'\n"
                            << "exit " << status << "\n";
        ::chmod(file.c_str(), 0755);
    }
    // As add, but the program first waits for a line on the pipe `gate()` before it answers.
    void add_gated(const std::string& name, const std::string& output) {
        if (!std::filesystem::exists(gate())) ::mkfifo(gate().c_str(), 0600);
        const std::filesystem::path file = folder_ / name;
        std::ofstream(file) << "#!/bin/sh\n"
                            << "read line < '" << gate().string() << "'\n"
                            << "printf '" << output << "'\n";
        ::chmod(file.c_str(), 0755);
    }
    // Lets one gated program answer; blocks until one is waiting.
    void open_gate() const { std::ofstream(gate()) << "go\n"; }
    std::filesystem::path gate() const { return folder_ / "gate"; }

    std::filesystem::path args_file(const std::string& name) const {
        return folder_ / (name + ".args");
    }
    bool ran(const std::string& name) const { return std::filesystem::exists(args_file(name)); }
    std::string args_of(const std::string& name) const { return read_text(args_file(name)); }

  private:
    std::filesystem::path folder_;
    ScopedEnv path_;
};

}  // namespace settings::testing
