// The About page as the section shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

#include "panes/about/about_pane.hpp"
#include "panes/about/about_view.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::panes::about {
namespace {

namespace fs = std::filesystem;
using settings::testing::PaneFixture;

// True when any text on the page equals the given text exactly.
bool shows(const mirn::toolkit::Widget& page, std::string_view text) {
    const std::vector<std::string> texts = settings::testing::page_texts(page);
    return std::ranges::find(texts, text) != texts.end();
}

// Facts with every system field filled and no identity, so the identity rows show their fallbacks.
AboutFacts sample_facts() {
    AboutFacts facts;
    facts.os = "Mirn 3 (Aster)";
    facts.kernel = "6.1.0-mirn";
    facts.uptime = "1d 1h 1m";
    facts.hostname = "atelier";
    facts.processor = "Example CPU @ 3.0GHz";
    facts.memory = "15.6 GiB";
    facts.architecture = "x86_64";
    return facts;
}

TEST(AboutPage, ShowsTheFactsInItsCards) {
    AboutFacts facts = sample_facts();
    // The lambda captures facts by reference, so changing facts and calling rebuild_pane shows the
    // new values.
    PaneFixture fixture([&](const PaneInputs&) { return about_view(facts); }, Section::About);
    fixture.turn();
    const mirn::toolkit::Widget& page = fixture.pane();
    using settings::testing::value_after;
    EXPECT_EQ(value_after(page, "Person"), "Not connected");
    // Without an identity nothing made up stands for one, and the page says there is none, as
    // Users does; the backup card stays, with its button.
    EXPECT_EQ(value_after(page, "Identity"), "None");
    EXPECT_TRUE(shows(page, "No signing identity is available."));
    EXPECT_TRUE(settings::testing::node_with_id(page, kBackupButtonId).has_value());
    EXPECT_EQ(value_after(page, "OS"), "Mirn 3 (Aster)");
    EXPECT_EQ(value_after(page, "Kernel"), "6.1.0-mirn");
    EXPECT_EQ(value_after(page, "Architecture"), "x86_64");
    EXPECT_EQ(value_after(page, "Uptime"), "1d 1h 1m");
    EXPECT_EQ(value_after(page, "Processor"), "Example CPU @ 3.0GHz");
    EXPECT_EQ(value_after(page, "Memory"), "15.6 GiB");
    fixture.save_frame("about_page");

    // An identity with an empty key still shows, with a fingerprint of zero groups, and the
    // no-identity line goes away.
    facts.identity = WorkspaceIdentity{"Dana Ruiz", {}};
    fixture.rebuild_pane();
    fixture.turn();
    EXPECT_EQ(value_after(fixture.pane(), "Person"), "Dana Ruiz");
    EXPECT_EQ(value_after(fixture.pane(), "Identity"), "0000\u00b70000\u00b70000\u00b70000");
    EXPECT_TRUE(settings::testing::node_with_id(fixture.pane(), kBackupButtonId).has_value());
    EXPECT_FALSE(shows(fixture.pane(), "No signing identity is available."));
}

// With no identity active the page says why, in the words of the pages that list identities:
// Users lists them as available to use, Devices & Sync gives the folder's own reason.
TEST(AboutPage, WithoutAnActiveIdentityThePageSaysWhatIsTrue) {
    struct Case {
        const char* name;
        std::size_t available;
        std::optional<std::string> unreadable;
        const char* says;
        const char* identity;
    };
    const std::string invalid =
        "the identity index /home/dana/.local/share/mirn/identities/identities.json is not "
        "valid: expected value at line 1 column 2";
    // Counts of 1 and 2 pick the singular and plural wording. An unreadable index replaces the
    // line with its reason and shows Not available rather than None.
    const Case cases[] = {
        {"none listed", 0, std::nullopt, "No signing identity is available.", "None"},
        {"one listed, none active", 1, std::nullopt,
         "No identity is active. 1 identity is available: choose Use beside one in Users.",
         "None"},
        {"two listed, none active", 2, std::nullopt,
         "No identity is active. 2 identities are available: choose Use beside one in Users.",
         "None"},
        {"index not valid", 0, invalid, nullptr, "Not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutFacts facts = sample_facts();
        facts.identities_available = c.available;
        facts.identities_unreadable = c.unreadable;
        const mirn::toolkit::WidgetBox page = about_view(facts);
        // A null says marks the unreadable case, whose line is a fixed prefix followed by the
        // index's own reason.
        const std::string says =
            c.says ? std::string(c.says) : "Your identities could not be read: " + invalid;
        EXPECT_TRUE(shows(*page, says));
        EXPECT_EQ(settings::testing::value_after(*page, "Identity"), c.identity);
        EXPECT_EQ(settings::testing::value_after(*page, "Person"), "Not connected");
        if (c.available != 0) {
            EXPECT_FALSE(shows(*page, "No signing identity is available."));
        }
    }
}

TEST(AboutPage, TheBackupButtonOpensTheIdentityTool) {
    const fs::path bin = settings::testing::make_temp_folder();
    const fs::path marker = bin / "ran";
    {
        // Writes an executable script under the tool's name that touches a marker file, then puts
        // its folder alone on PATH so the button runs it.
        std::ofstream script(bin / "mirn-identity-backup");
        script << "#!/bin/sh\n/usr/bin/touch '" << marker.string() << "'\n";
    }
    ::chmod((bin / "mirn-identity-backup").c_str(), 0755);
    settings::testing::ScopedEnv path("PATH", bin.string());

    AboutFacts facts = sample_facts();
    facts.identity = WorkspaceIdentity{"Dana Ruiz", {}};
    PaneFixture fixture([&](const PaneInputs&) { return about_view(facts); }, Section::About);
    fixture.turn();
    const auto node = settings::testing::node_with_id(fixture.pane(), kBackupButtonId);
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->label, kBackupButtonLabel);
    fixture.activate(kBackupButtonId, "click");
    fixture.turn();
    // The tool may finish after the turn returns, so the marker is polled every 20 ms for up to
    // 100 tries, about two seconds.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(marker));
    fs::remove_all(bin);
}

TEST(AboutPage, AMissingToolChangesNothing) {
    // With PATH set to a folder that does not exist, the tool cannot be found. The button stays,
    // and a message about the missing tool appears once the fixture settles.
    settings::testing::ScopedEnv path("PATH", "/nonexistent");
    AboutFacts facts = sample_facts();
    facts.identity = WorkspaceIdentity{"Dana Ruiz", {}};
    PaneFixture fixture([&](const PaneInputs&) { return about_view(facts); }, Section::About);
    fixture.turn();
    fixture.activate(kBackupButtonId, "click");
    fixture.turn();
    EXPECT_TRUE(settings::testing::node_with_id(fixture.pane(), kBackupButtonId).has_value());
    // The press is answered beside the button.
    fixture.settle();
    const auto texts = settings::testing::page_texts(fixture.pane());
    EXPECT_NE(std::ranges::find(texts, "The identity backup tool is not installed"), texts.end());
    fixture.save_frame("about_missing_tool");
}

TEST(AboutPane, ReadsTheFilesOffTheWindowThenShowsThem) {
    const fs::path folder = settings::testing::make_temp_folder();
    SystemFiles files{folder / "os-release", folder / "osrelease", folder / "uptime",
                      folder / "hostname",   folder / "cpuinfo",   folder / "meminfo"};
    const std::pair<fs::path, std::string_view> contents[] = {
        {files.os_release, "PRETTY_NAME=\"Mirn 3 (Aster)\"\n"},
        {files.kernel_release, "6.1.0-mirn\n"},
        {files.uptime, "90061.42 12345.00\n"},
        {files.hostname, "atelier\n"},
        {files.cpuinfo, "model name\t: Example CPU @ 3.0GHz\n"},
        {files.meminfo, "MemTotal:       16318536 kB\n"},
    };
    // Every fixture file is written before the pane exists, so the pane's first read finds them
    // all.
    for (const auto& [path, text] : contents) std::ofstream(path, std::ios::binary) << text;

    AboutPane* pane = nullptr;
    // The fixture owns the pane; the raw pointer is kept only to check the facts it read.
    PaneFixture fixture(
        [&](const PaneInputs&) {
            auto made = std::make_unique<AboutPane>(files);
            pane = made.get();
            return made;
        },
        Section::About);
    // settle runs turns until the background read has finished and its facts are shown; idle at
    // the end confirms no work is still pending.
    fixture.settle();
    ASSERT_TRUE(pane->facts().has_value());
    using settings::testing::value_after;
    EXPECT_EQ(value_after(fixture.pane(), "OS"), "Mirn 3 (Aster)");
    EXPECT_EQ(value_after(fixture.pane(), "Kernel"), "6.1.0-mirn");
    EXPECT_EQ(value_after(fixture.pane(), "Uptime"), "1d 1h 1m");
    EXPECT_EQ(value_after(fixture.pane(), "Processor"), "Example CPU @ 3.0GHz");
    EXPECT_EQ(value_after(fixture.pane(), "Memory"), "15.6 GiB");
    EXPECT_EQ(value_after(fixture.pane(), "Person"), "Not connected");
    EXPECT_TRUE(fixture.idle());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace settings::panes::about
