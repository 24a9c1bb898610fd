#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loopback {

// The program's path from PATH, or from the system folders a non-root PATH often lacks.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Runs `argv` to completion with its output going to `log`; the error names the exit status.
std::expected<void, std::string> run_command(const std::vector<std::string>& argv,
                                             const std::filesystem::path& log);

// A child process that is asked to stop (SIGTERM, then SIGKILL) when the object dies.
class ChildProcess {
  public:
    static std::expected<ChildProcess, std::string> spawn(const std::vector<std::string>& argv,
                                                          const std::filesystem::path& log);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    bool running();

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Reads a whole file, or an empty text.
std::string read_file(const std::filesystem::path& path);

}  // namespace loopback
