#pragma once

// A fake "pkexec" first on PATH: it records its arguments and standard input, then writes
// $FAKE_PKEXEC_STDERR to standard error and exits with $FAKE_PKEXEC_STATUS (0 when unset),
// after $FAKE_PKEXEC_SLEEP seconds when set, and not before the file $FAKE_PKEXEC_HOLD is gone.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/private_home.hpp"

namespace settings::testing {

class FakePkexec {
  public:
    explicit FakePkexec(const std::filesystem::path& folder)
        : folder_(folder),
          path_("PATH", (folder / "bin").string() + ":" + std::string(std::getenv("PATH"))) {
        std::filesystem::create_directories(folder_ / "bin");
        const auto script = folder_ / "bin/pkexec";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$@\" > '" + (folder_ / "args").string() + "'\n"
                                 "cat > '" + (folder_ / "stdin").string() + "'\n"
                                 "[ -n \"$FAKE_PKEXEC_SLEEP\" ] && sleep \"$FAKE_PKEXEC_SLEEP\"\n"
                                 "while [ -n \"$FAKE_PKEXEC_HOLD\" ] && [ -e \"$FAKE_PKEXEC_HOLD\" ]; do\n"
                                 "  sleep 0.01\n"
                                 "done\n"
                                 "printf '%s' \"$FAKE_PKEXEC_STDERR\" >&2\n"
                                 "echo run >> '" + (folder_ / "runs").string() + "'\n"
                                 "exit \"${FAKE_PKEXEC_STATUS:-0}\"\n";
        ::chmod(script.c_str(), 0755);
    }

    std::string read(const char* name) const {
        std::ifstream in(folder_ / name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string args() const { return read("args"); }
    std::string input() const { return read("stdin"); }
    int runs() const {
        const std::string text = read("runs");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

  private:
    std::filesystem::path folder_;
    ScopedEnv path_;
};

}  // namespace settings::testing
