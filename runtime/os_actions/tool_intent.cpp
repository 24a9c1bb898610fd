/*
 * Starts an external desktop tool described by a ToolIntent variant. launch_for maps each
 * alternative to a label, a program name and arguments, rejecting bad view indexes or connection
 * names. find_program looks the program up in the absolute folders of a colon-separated search
 * path. open_tool spawns it with the current environment and leaves a detached thread to reap it.
 * Nothing waits for the tool to finish, so success means only that it started.
 */
#include "os_actions/tool_intent.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace os_actions::tool_intent {
namespace {

struct Launch {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
};

// Combines the lambdas below into one visitor so that std::visit picks the handler matching the
// intent's alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::expected<Launch, Error> launch_for(const ToolIntent& intent) {
    return std::visit(
        Overloaded{
            [](const WorkspaceTool& tool) -> std::expected<Launch, Error> {
                static constexpr const char* views[] = {"overview", "files", "access", "app-rules"};
                // view indexes the four names above, so any value of 4 or more is refused.
                if (tool.view >= std::size(views)) {
                    return std::unexpected(
                        Error{ErrorKind::Invalid, "unknown workspace tool view"});
                }
                return Launch{"The workspace tool",
                              "mirn-workspace",
                              {std::string("--view=") + views[tool.view]}};
            },
            [](const IdentityBackupTool&) -> std::expected<Launch, Error> {
                return Launch{"The identity backup tool", "mirn-identity-backup", {}};
            },
            [](const DisksTool&) -> std::expected<Launch, Error> {
                return Launch{"Disks", "mirn-disks", {}};
            },
            [](const BackupsTool&) -> std::expected<Launch, Error> {
                return Launch{"Backups", "mirn-backups", {}};
            },
            [](const VpnCompanion& tool) -> std::expected<Launch, Error> {
                Launch launch{"Corvane", "corvane", {}};
                if (tool.connection) {
                    const std::string& name = *tool.connection;
                    // The name travels as one "--connection=" argument, so it cannot become an
                    // option.
                    if (name.empty() || std::any_of(name.begin(), name.end(), [](unsigned char c) {
                            return c < 0x20 || c == 0x7f;
                        })) {
                        return std::unexpected(
                            Error{ErrorKind::Invalid, "the VPN connection name is not valid"});
                    }
                    launch.arguments.push_back("--connection=" + name);
                }
                return launch;
            },
        },
        intent);
}

// Empty and relative entries are skipped, for example "bin" or the empty entry in "::/usr/bin". An
// empty search path therefore finds nothing. The first folder holding a regular, executable file
// of that name wins.
std::optional<std::filesystem::path> find_program(std::string_view search_path,
                                                  const std::string& program) {
    std::size_t start = 0;
    while (start <= search_path.size()) {
        // When no colon remains, end is npos and substr takes the rest of the path, after which
        // the loop stops.
        const auto end = search_path.find(':', start);
        const std::string_view folder = search_path.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(folder) / program;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::expected<void, Error> open_tool(const ToolIntent& intent, std::string_view search_path) {
    auto launch = launch_for(intent);
    if (!launch) return std::unexpected(launch.error());
    const auto program = find_program(search_path, launch->program);
    if (!program)
        return std::unexpected(Error{ErrorKind::Unavailable, launch->label + " is not installed"});

    // argv[0] is the full resolved path. The char pointers point into words, which lives until
    // after the spawn.
    std::vector<std::string> words{program->string()};
    words.insert(words.end(), launch->arguments.begin(), launch->arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno, so rc is what gets reported.
    if (const int rc = posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv.data(), environ);
        rc != 0) {
        return std::unexpected(Error{
            ErrorKind::Failed, launch->label + " could not be started: " + std::strerror(rc)});
    }
    // The tool outlives this call; a detached reaper keeps it from lingering as a zombie.
    std::thread([pid] {
        int status = 0;
        // The wait is retried only when interrupted by a signal. Any other failure ends the
        // thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

std::expected<void, Error> open_tool(const ToolIntent& intent) {
    // Without PATH set the search path is empty, so every tool is reported as not installed.
    const char* path = std::getenv("PATH");
    return open_tool(intent, path == nullptr ? std::string_view{} : std::string_view{path});
}

}  // namespace os_actions::tool_intent
