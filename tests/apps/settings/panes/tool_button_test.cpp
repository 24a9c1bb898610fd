// The tool button: a press whose tool is missing says so beside the button, for automation's
// press as for a person's; a press that opens the tool clears it. Every page's tool button does.

#include "panes/kit/tool_button.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/pane_table.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
namespace tool = mirn::os_actions::tool_intent;
using mirn::ui::host::OutcomeState;

TEST(ToolButton, AMissingToolIsToldBesideTheButtonUntilAPressOpensIt) {
    struct Case {
        const char* name;
        tool::ToolIntent intent;
        std::string program;
        std::string missing;
    };
    const Case cases[] = {
        {"identity backup", tool::IdentityBackupTool{}, "mirn-identity-backup",
         "The identity backup tool is not installed"},
        {"workspace app rules", tool::WorkspaceTool{3}, "mirn-workspace",
         "The workspace tool is not installed"},
        {"backups", tool::BackupsTool{}, "mirn-backups", "Backups is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty temporary folder as the whole PATH, the tool's program cannot be found
        // until the case writes it there.
        const fs::path bin = make_temp_folder();
        ScopedEnv path("PATH", bin.string());
        // The pane holds only the tool button, built on a plain Button with id tool, so every text
        // on the page comes from the button's messages.
        PaneFixture fixture(
            [&](const PaneInputs&) {
                return std::make_unique<panes::ToolButton>(
                    [] { return std::make_unique<mirn::ui::controls::Button>("tool", "Open"); },
                    c.intent);
            },
            Section::About);
        fixture.settle();
        EXPECT_EQ(page_texts(fixture.pane()), std::vector<std::string>{});

        // A press that finds no program does not count as failed; instead the missing-tool message
        // appears beside the button.
        EXPECT_NE(fixture.activate("tool", "click").state, OutcomeState::Failed);
        fixture.settle();
        EXPECT_EQ(page_texts(fixture.pane()), std::vector<std::string>{c.missing});
        // Automation presses the same button and is shown the same.
        EXPECT_NE(fixture.invoke("mirn.control:tool", "invoke").state, OutcomeState::Failed);
        fixture.settle();
        EXPECT_EQ(page_texts(fixture.pane()), std::vector<std::string>{c.missing});

        // A shell script that exits 0, made executable with mode 0755, puts the program on PATH,
        // so the next press opens it and clears the message.
        std::ofstream(bin / c.program) << "#!/bin/sh\nexit 0\n";
        ::chmod((bin / c.program).c_str(), 0755);
        fixture.activate("tool", "click");
        fixture.settle();
        EXPECT_EQ(page_texts(fixture.pane()), std::vector<std::string>{});
        fs::remove_all(bin);
    }
}

// The pages that offer a tool: a press that opens nothing says why beside the button.
TEST(ToolButton, EveryPagesToolButtonSaysWhyItsToolDidNotOpen) {
    struct Case {
        Section section;
        const char* button;
        std::string missing;
    };
    const Case cases[] = {
        {Section::Permissions, "open-workspace-privacy", "The workspace tool is not installed"},
        {Section::DefaultApps, "open-workspace-app-defaults",
         "The workspace tool is not installed"},
        {Section::About, "about.identity-backup.button",
         "The identity backup tool is not installed"},
    };
    // About offers its backup only for an identity it read.
    const fs::path identities = make_temp_folder();
    // One active identity record is enough for About to offer its backup button.
    std::ofstream(identities / "identities.json")
        << R"([{"id":"one","label":"Dana","public_key":[)"
        << "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31"
        << R"(],"threshold":1,"shares":1,"active":true,"protection":1}])";
    ScopedEnv identity_dir("MIRN_IDENTITY_DIR", identities.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const fs::path bin = make_temp_folder();
        ScopedEnv path("PATH", bin.string());
        // Each section's real pane is built from its pane table row, with an empty PATH folder so
        // that no tool is found.
        PaneFixture fixture(pane_row(c.section).make, c.section);
        fixture.settle();
        EXPECT_NE(fixture.activate(c.button, "click").state, OutcomeState::Failed);
        fixture.settle();
        const std::vector<std::string> texts = page_texts(fixture.pane());
        // Pages show other texts too, so the message is searched for rather than compared against
        // the whole list.
        EXPECT_NE(std::ranges::find(texts, c.missing), texts.end());
        fs::remove_all(bin);
    }
    fs::remove_all(identities);
}

}  // namespace
}  // namespace settings::testing
