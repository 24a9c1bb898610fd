/*
 * Turns a tool intent into a launch (a label for messages, a program name and its arguments) and
 * starts that program detached, searching the given folders for it. launch_for is the only place
 * an intent is checked: a workspace view beyond the table or an unusable VPN connection name fails
 * as Invalid before anything starts. open_tool then reports a program that cannot be found as
 * Unavailable and any other start failure as Failed, both worded with the label.
 */
#include "os_actions/tool_intent.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bounded_command/detached.hpp"
#include "rt/overloaded.hpp"

namespace mirn::os_actions::tool_intent {
namespace {

// One tool to start: label heads the error texts, program is looked up on the search path,
// arguments follow it in order.
struct Launch {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
};

using mirn::rt::Overloaded;

// Only the workspace and VPN cases can fail; the other three always give a fixed program with no
// arguments.
std::expected<Launch, Error> launch_for(const ToolIntent& intent) {
    return std::visit(
        Overloaded{
            [](const WorkspaceTool& tool) -> std::expected<Launch, Error> {
                static constexpr const char* kViews[] = {"overview", "files", "access", "app-rules"};
                // The view indexes kViews directly, so view 1 gives "--view=files" and any view of
                // 4 or more is refused rather than read past the table.
                if (tool.view >= std::size(kViews)) {
                    return std::unexpected(
                        Error{ErrorKind::Invalid, "unknown workspace tool view"});
                }
                return Launch{"The workspace tool",
                              "mirn-workspace",
                              {std::string("--view=") + kViews[tool.view]}};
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
                            // Control characters are refused: a name holding a newline (0x0a) or
                            // DEL (0x7f) fails, as does an empty name, while spaces and non-ASCII
                            // bytes pass.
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

}  // namespace

std::expected<void, Error> open_tool(const ToolIntent& intent, std::string_view search_path) {
    auto launch = launch_for(intent);
    if (!launch) return std::unexpected(launch.error());
    const mirn::bounded_command::Command command{launch->program, launch->arguments};
    if (auto started = mirn::bounded_command::start_detached(command, search_path); !started) {
        // Only not_found turns into "is not installed"; every other start failure keeps the
        // launcher's own text after the label.
        if (started.error().kind() == mirn::bounded_command::ErrorKind::not_found) {
            return std::unexpected(
                Error{ErrorKind::Unavailable, launch->label + " is not installed"});
        }
        return std::unexpected(Error{
            ErrorKind::Failed, launch->label + " could not be started: " + started.error().text()});
    }
    return {};
}

std::expected<void, Error> open_tool(const ToolIntent& intent) {
    // With PATH unset an empty search path is passed on.
    const char* path = std::getenv("PATH");
    return open_tool(intent, path == nullptr ? std::string_view{} : std::string_view{path});
}

}  // namespace mirn::os_actions::tool_intent
