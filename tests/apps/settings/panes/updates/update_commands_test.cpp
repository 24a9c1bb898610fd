// The system's update commands against logging fakes first on PATH: the command lines, the
// failure texts and the readers' defaults.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/network/network.hpp"
#include "panes/updates/backend_choice.hpp"
#include "panes/updates/system_update_backend.hpp"
#include "support/private_home.hpp"

namespace settings::testing {
namespace {

using namespace panes::updates;

// A folder of fakes on PATH; each fake logs "name args" and answers what it was given.
class Fakes {
  public:
    // folder_ must stay declared before path_, because members are initialised in declaration
    // order and path_ is built from folder_. The folder leads PATH so the fakes shadow the real
    // programs, and each fake fails with status 1 and no output until a test answers it.
    Fakes() : folder_(make_temp_folder()), path_("PATH", folder_.string() + ":/usr/bin:/bin") {
        for (const char* program : {"bootc", "systemctl", "journalctl"}) answer(program, "", "", 1);
    }
    ~Fakes() { std::filesystem::remove_all(folder_); }

    // Each call rewrites the script and its answer files, so a later answer replaces an earlier
    // one within the same Fakes, while calls.log keeps growing.
    void answer(const std::string& program, const std::string& out, const std::string& err,
                int status, int sleep_seconds = 0) {
        std::ofstream(folder_ / (program + ".out"), std::ios::binary) << out;
        std::ofstream(folder_ / (program + ".err"), std::ios::binary) << err;
        const auto script = folder_ / program;
        // The script appends its own name and arguments to calls.log before answering, then prints
        // the .out file to stdout and the .err file to stderr, so the code under test sees both
        // streams and the exit status.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "echo \"$(basename \"$0\") $*\" >> \""
                              << (folder_ / "calls.log").string() << "\"\n"
                              << (sleep_seconds > 0
                                      ? "sleep " + std::to_string(sleep_seconds) + "\n"
                                      : "")
                              << "cat \"" << (folder_ / (program + ".out")).string() << "\"\n"
                              << "cat \"" << (folder_ / (program + ".err")).string() << "\" >&2\n"
                              << "exit " << status << "\n";
        // Without the owner's execute bit the fake could not be run from PATH.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // Before any fake has run there is no log, and the result is an empty vector.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(folder_ / "calls.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    ScopedEnv path_;
};

// "enabled" and "enabled-runtime" read as On and "disabled" as Off, while "masked" or empty output
// reads as Unknown even with status 0.
TEST(UpdateCommands, TheTimerStateIsOnOffOrUnknown) {
    struct Case {
        std::string out;
        int status;
        SwitchState state;
    };
    const std::vector<Case> cases = {{"enabled\n", 0, SwitchState::On},
                                     {"enabled-runtime\n", 0, SwitchState::On},
                                     {"disabled\n", 1, SwitchState::Off},
                                     {"masked\n", 1, SwitchState::Unknown},
                                     {"", 0, SwitchState::Unknown}};
    for (const Case& c : cases) {
        // A fresh Fakes per case keeps calls.log to the single query each read makes.
        Fakes fakes;
        fakes.answer("systemctl", c.out, "", c.status);
        EXPECT_EQ(SystemUpdateBackend().automatic_updates_state(), c.state) << c.out;
        EXPECT_EQ(fakes.calls(),
                  std::vector<std::string>{"systemctl is-enabled bootc-fetch-apply-updates.timer"});
    }
}

// Each setter must issue exactly its listed command line, or none when its input is rejected up
// front, and must turn the fake's stderr and exit status into the one-line failure text the page
// shows.
TEST(UpdateCommands, ChangersRunTheirUnitsAndExplainFailures) {
    // Two leading spaces then 2000 'e's; the expected 512 'e's show that the text is trimmed first
    // and then cut to 512 characters.
    const std::string long_error = "  " + std::string(2000, 'e');
    struct Case {
        const char* name;
        std::function<Done(const SystemUpdateBackend&)> call;
        std::string err;
        int status;
        Done expected;
        std::vector<std::string> calls;
    };
    using Calls = std::vector<std::string>;
    // A lower-case "daily" is rejected before any command runs, while "Daily" maps to the
    // lower-case unit instance schedule-daily. Silent failures fall back to a text naming the
    // unit, and stderr holding only whitespace counts as silent. The enabling fallback names
    // "systemctl enable" without the --now that was actually run.
    const std::vector<Case> cases = {
        {"schedule in lower case", [](auto& b) { return b.set_update_schedule("daily"); }, "", 0,
         std::unexpected(std::string("unknown update schedule")), Calls{}},
        {"schedule", [](auto& b) { return b.set_update_schedule("Daily"); }, "", 0, Done{},
         Calls{"systemctl start --wait mirn-update-policy@schedule-daily.service"}},
        {"policy unit failing silently", [](auto& b) { return b.set_update_schedule("Weekly"); },
         "", 1, std::unexpected(std::string("mirn-update-policy@schedule-weekly.service failed")),
         Calls{"systemctl start --wait mirn-update-policy@schedule-weekly.service"}},
        {"2000 characters of error", [](auto& b) { return b.set_metered_updates(true); },
         long_error, 1, std::unexpected(std::string(512, 'e')),
         Calls{"systemctl start --wait mirn-update-policy@metered-allow.service"}},
        {"unknown policy action", [](auto& b) { return b.run_update_policy_action("reboot"); }, "",
         0, std::unexpected(std::string("invalid update policy action")), Calls{}},
        {"enabling failing silently", [](auto& b) { return b.set_automatic_updates(true); }, " \n",
         1, std::unexpected(std::string("systemctl enable bootc-fetch-apply-updates.timer failed")),
         Calls{"systemctl enable --now bootc-fetch-apply-updates.timer"}},
        {"rollback failing silently", [](auto& b) { return b.roll_back(); }, "", 3,
         std::unexpected(std::string("mirn-deployment-rollback.service failed; see journalctl -u "
                                     "mirn-deployment-rollback.service")),
         Calls{"systemctl start --wait mirn-deployment-rollback.service"}},
        {"staging failing silently", [](auto& b) { return b.stage_update(); }, "", 1,
         std::unexpected(std::string("update service failed; see its system journal")),
         Calls{"systemctl start --wait mirn-deployment-update.service"}},
        {"staging failing with a reason", [](auto& b) { return b.stage_update(); },
         "no space left\n", 1, std::unexpected(std::string("no space left")),
         Calls{"systemctl start --wait mirn-deployment-update.service"}},
        // What systemctl and the policy helper print, said on the page's one line in words.
        {"systemctl's hint to run another program",
         [](auto& b) { return b.set_update_schedule("Daily"); },
         "Job for mirn-update-policy@schedule-daily.service failed because the control process "
         "exited with error code.\nSee \"systemctl status mirn-update-policy@schedule-daily.service\" "
         "and \"journalctl -xeu mirn-update-policy@schedule-daily.service\" for details.\n",
         1,
         std::unexpected(std::string("Job for mirn-update-policy@schedule-daily.service failed "
                                     "because the control process exited with error code.")),
         Calls{"systemctl start --wait mirn-update-policy@schedule-daily.service"}},
        {"the policy helper's traceback", [](auto& b) { return b.set_metered_updates(false); },
         "Traceback (most recent call last):\n  File \"/usr/libexec/mirn-update-policy\", line "
         "40, in <module>\n    write_policy(path)\nPermissionError: [Errno 13] Permission "
         "denied: '/var/lib/mirn/update-policy'\n",
         1, std::unexpected(std::string("Permission denied: '/var/lib/mirn/update-policy'")),
         Calls{"systemctl start --wait mirn-update-policy@metered-avoid.service"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fakes fakes;
        // The error text goes to stderr, with nothing on stdout, so these cases show that failure
        // texts are taken from stderr.
        fakes.answer("systemctl", "", c.err, c.status);
        EXPECT_EQ(c.call(SystemUpdateBackend()), c.expected);
        EXPECT_EQ(fakes.calls(), c.calls);
    }
}

// Unlike the setters, a silent restart failure carries no fallback sentence, only an empty error
// string; after the fake is answered again with status 0 a second identical call is logged.
TEST(UpdateCommands, RestartFailingSilentlyGivesTheEmptyExcerpt) {
    Fakes fakes;
    fakes.answer("systemctl", "", "", 1);
    EXPECT_EQ(SystemRestartService().restart_system(), Done(std::unexpected(std::string())));
    fakes.answer("systemctl", "", "", 0);
    EXPECT_EQ(SystemRestartService().restart_system(), Done{});
    EXPECT_EQ(fakes.calls(), (std::vector<std::string>{"systemctl reboot", "systemctl reboot"}));
}

TEST(UpdateCommands, AHelperPastItsLimitGivesTheRunnersTextNotTheUnitsHint) {
    Fakes fakes;
    // The fake sleeps five seconds while the runner is given a limit of 1, so the run fails in the
    // runner itself rather than through the program's exit status.
    fakes.answer("systemctl", "", "", 0, /*sleep_seconds=*/5);
    const std::array<std::string, 1> args = {"reboot"};
    const CommandOutcome ran = run_update_command("systemctl", args, 1);
    ASSERT_FALSE(ran.has_value());
    EXPECT_TRUE(ran.error().starts_with("systemctl command failed: ")) << ran.error();
    // changer_outcome passes the runner's own error through instead of the fallback text it is
    // given.
    EXPECT_EQ(changer_outcome(ran, "update service failed; see its system journal"),
              Done(std::unexpected(ran.error())));
}

// Spaces around '=' are allowed, "weekly" comes back as the label "Weekly", and "allow" reads as
// On; a missing file gives "System schedule" and Off.
TEST(UpdateCommands, ThePolicyFileGivesScheduleAndMeteredState) {
    Fakes fakes;
    std::ofstream(fakes.folder() / "policy") << "schedule = weekly\nmetered=allow\n";
    const SystemUpdateBackend backend(fakes.folder() / "policy");
    EXPECT_EQ(backend.update_schedule(), "Weekly");
    EXPECT_EQ(backend.metered_updates_allowed(), SwitchState::On);
    const SystemUpdateBackend missing(fakes.folder() / "none");
    EXPECT_EQ(missing.update_schedule(), "System schedule");
    EXPECT_EQ(missing.metered_updates_allowed(), SwitchState::Off);
}

// Diagnostics run three commands in a fixed order: bootc status, the update service's last six
// journal lines, then the rollback-confirm timer query.
TEST(UpdateCommands, DiagnosticsReadTheJournalTheTimerAndTheReleaseNotes) {
    Fakes fakes;
    fakes.answer("bootc", R"({"status":{"booted":{"releaseNotes":"https://notes"}}})", "", 0);
    // journalctl's "-- No entries --" marker yields no lines rather than one.
    fakes.answer("journalctl", "-- No entries --\n", "", 0);
    fakes.answer("systemctl", "enabled-runtime\n", "", 0);
    UpdateDiagnostics read = read_update_diagnostics(std::string("Mirn 41"));
    EXPECT_TRUE(read.journal_lines.empty());
    EXPECT_EQ(read.release_notes_url, "https://notes");
    // "enabled-runtime" counts as an active confirmation timer, and together with the label passed
    // in it gives the protected text.
    EXPECT_EQ(read.rollback_protection, "Protected \u00b7 fallback available: Mirn 41");
    EXPECT_EQ(fakes.calls(),
              (std::vector<std::string>{
                  "bootc status --format json",
                  "journalctl -u bootc-fetch-apply-updates.service -n 6 --output=short-iso "
                  "--no-pager",
                  "systemctl is-enabled mirn-rollback-confirm.timer"}));

    // A failing bootc gives no release notes address, and a disabled timer with no label gives the
    // not-reported text; the call log is not checked again here.
    fakes.answer("bootc", "{}", "", 1);
    fakes.answer("systemctl", "disabled\n", "", 1);
    read = read_update_diagnostics(std::nullopt);
    EXPECT_EQ(read.release_notes_url, std::nullopt);
    EXPECT_EQ(read.rollback_protection, "Rollback protection state is not reported");
}

// Each case checks which problem kind comes out of bootc's exit status, stderr and stdout, and
// that staged is read only when no problem is found.
TEST(UpdateCommands, TheImageStatusSaysWhyBootcGaveNoStatus) {
    using Kind = StatusQueryProblem::Kind;
    struct Case {
        const char* name;
        std::string out;
        std::string err;
        int status;
        std::optional<StatusQueryProblem> problem;
        std::optional<std::string> staged;
    };
    // A non-zero exit gives the status plus stderr stripped of padding and its newline, or only
    // the status when stderr is empty; valid JSON on stdout is then ignored. Status 0 with output
    // that is not JSON is Unreadable rather than Failed.
    const std::vector<Case> cases = {
        {"exits non-zero", "", "  error: this command requires root privileges\n", 1,
         StatusQueryProblem{Kind::Failed,
                            "bootc status exited with status 1: error: this command requires "
                            "root privileges"},
         std::nullopt},
        {"exits non-zero silently", R"({"status":{"staged":{"version":"43"}}})", "", 2,
         StatusQueryProblem{Kind::Failed, "bootc status exited with status 2"}, std::nullopt},
        {"invalid JSON", "System is not deployed via bootc.\n", "", 0,
         StatusQueryProblem{Kind::Unreadable,
                            "bootc status answered with something that is not a status report"},
         std::nullopt},
        {"answers", R"({"status":{"staged":{"version":"43"}}})", "", 0, std::nullopt, "43"},
        {"answers with nothing staged", R"({"status":{"staged":null}})", "", 0, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        Fakes fakes;
        fakes.answer("bootc", c.out, c.err, c.status);
        // The os-release path does not exist, so pretty_name falls back to the page's own name in
        // every case.
        const OsImageStatus read = read_os_image_status(fakes.folder() / "no-os-release");
        EXPECT_EQ(read.pretty_name, "Mirn (Fedora bootc)") << c.name;
        EXPECT_EQ(read.status_problem, c.problem) << c.name;
        EXPECT_EQ(read.staged, c.staged) << c.name;
        EXPECT_EQ(fakes.calls(), std::vector<std::string>{"bootc status --format json"});
    }

    // Only a program found nowhere on PATH counts as not installed; systemctl likewise.
    const auto folder = make_temp_folder();
    {
        // PATH points at a folder that does not exist, so no program can be found and nothing is
        // logged.
        ScopedEnv path("PATH", (folder / "no-programs").string());
        const OsImageStatus read = read_os_image_status(folder / "no-os-release");
        EXPECT_EQ(read.status_problem,
                  (StatusQueryProblem{Kind::NotInstalled, "bootc is not installed"}));
        EXPECT_EQ(read.staged, std::nullopt);
        EXPECT_EQ(systemctl_missing(), "systemctl is not installed");
    }
    std::filesystem::remove_all(folder);
    // Presence on PATH is enough: the default fake would exit with status 1 if run, yet no problem
    // is reported.
    Fakes fakes;
    EXPECT_EQ(systemctl_missing(), std::nullopt);
}

// Runs the real backend inside a private home, setting the network state through os_actions.
TEST(UpdateCommands, AFirmwareRefreshThatCannotDownloadEndsWithThatFailure) {
    PrivateHome home;
    // With wired off and airplane mode on, the refresh fails at the metadata download, and the
    // error names the missing connection.
    ASSERT_TRUE(mirn::os_actions::network::set_wired(false).has_value());
    ASSERT_TRUE(mirn::os_actions::network::set_airplane_mode(true).has_value());
    const auto refreshed = SystemUpdateBackend().refresh_firmware();
    ASSERT_FALSE(refreshed.has_value());
    EXPECT_EQ(refreshed.error(),
              "firmware metadata could not be downloaded: the device has no internet connection");
    // Turning wired back on is enough even though airplane mode stays set; the online refresh then
    // lists two updates.
    ASSERT_TRUE(mirn::os_actions::network::set_wired(true).has_value());
    const auto online = SystemUpdateBackend().refresh_firmware();
    ASSERT_TRUE(online.has_value()) << online.error();
    EXPECT_EQ(online->updates.size(), 2U);
}

}  // namespace
}  // namespace settings::testing
