// The privacy page as the application shows it, with its helper programs replaced.

#include "panes/permissions/privacy_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_programs.hpp"
#include "sim_device/device_state.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/button.hpp"
#include "ui/widget/badge.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/text.hpp"

namespace settings::panes::permissions {
namespace {

using settings::testing::FakePrograms;
using settings::testing::PaneFixture;

// Every text the page shows, in tree order: card titles, texts, badges and button labels.
void collect(const mirn::toolkit::Widget& widget, std::vector<std::string>& texts,
             std::vector<mirn::actions::Resource>& resources) {
    // Each widget adds at most one text, chosen by the first cast that matches. Its own text goes
    // in before its children's, so a value row's label lands directly before its value.
    if (const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(&widget)) {
        texts.push_back(card->title());
    } else if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&widget)) {
        texts.push_back(text->text());
    } else if (const auto* badge = dynamic_cast<const mirn::ui::widget::Badge*>(&widget)) {
        texts.push_back(badge->label());
    } else if (const auto* button = dynamic_cast<const mirn::ui::controls::Button*>(&widget)) {
        texts.push_back(button->label());
        // Button resources are gathered as well, so a test can inspect the controls a button
        // offers.
        for (auto& resource : button->resources()) resources.push_back(std::move(resource));
    }
    // Returning Continue after each child keeps the walk going, so the whole subtree is visited
    // depth first.
    widget.children([&](const mirn::toolkit::Widget& child) {
        collect(child, texts, resources);
        return mirn::toolkit::Walk::Continue;
    });
}

bool shows(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The text that follows `label` (a value row's value).
std::string value_of(const std::vector<std::string>& texts, std::string_view label) {
    // Uses the first occurrence of the label: with {"Firewall", "Active · firewalld"} it gives
    // "Active · firewalld". A label that is missing or comes last gives "(none)", which then shows
    // in the failed assertion.
    const auto at = std::find(texts.begin(), texts.end(), label);
    return at != texts.end() && at + 1 != texts.end() ? *(at + 1) : std::string("(none)");
}

class PrivacyPaneTest : public ::testing::Test {
  protected:
    PrivacyPaneTest() {
        // findmnt is gated, so every page that is built holds its disk probe until answer_probes
        // opens the gate. lsblk reports a crypt layer and firewall-cmd says running.
        programs_.add_gated("findmnt", "/dev/mapper/root\\n");
        programs_.add("lsblk", "crypt\\npart\\ndisk\\n");
        programs_.add("firewall-cmd", "running\\n");
        // The Secure Boot variable gets the same five bytes the probe test reads as enabled; the
        // length argument keeps the embedded zero bytes that a plain C string would cut off.
        efivars_ = settings::testing::make_temp_folder();
        std::ofstream(efivars_ / "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c",
                      std::ios::binary)
            << std::string("\x06\0\0\0\x01", 5);
        // Made after the programs, so that its first page already runs the fakes; shown again
        // by show_page once the test has set up the access record.
        fixture_ = std::make_unique<PaneFixture>(
            [this](const PaneInputs&) { return std::make_unique<PermissionsPane>(efivars_); },
            Section::Permissions, mirn::toolkit::Size{1280, 1300});
    }
    // This runs before the members are destroyed, so the fixture still exists when the variables
    // folder is removed. programs_, declared first, is destroyed last, and the PATH override goes
    // with it.
    ~PrivacyPaneTest() override { std::filesystem::remove_all(efivars_); }

    // With a value, writes it as state.json under the fixture's home before the rebuild; with
    // nullopt nothing is written, so the page has no access record.
    void show_page(const std::optional<std::string>& state_json) {
        if (state_json) {
            const auto folder = fixture_->home().root() / "config" / "mirn";
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "state.json") << *state_json;
        }
        fixture_->rebuild_pane();
        fixture_->turn();
    }
    // open_gate blocks until a gated findmnt is waiting, so a page must be waiting on its disk
    // probe. That is why every test first answers the page the fixture built.
    void answer_probes() {
        programs_.open_gate();
        fixture_->settle();
    }
    // Walks the current pane afresh and refills resources_ with the resources found on this walk
    // only.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        resources_.clear();
        collect(fixture_->pane(), out, resources_);
        return out;
    }

    // Declared first, so PATH points at the fakes before the fixture builds its first page.
    FakePrograms programs_;
    std::filesystem::path efivars_;
    std::vector<mirn::actions::Resource> resources_;
    std::unique_ptr<PaneFixture> fixture_;
};

TEST_F(PrivacyPaneTest, SecurityRowsReadCheckingUntilTheProbesAnswer) {
    answer_probes();  // the page the fixture built first
    show_page(std::nullopt);
    // findmnt for the new page is still held at the gate, so all three security rows are expected
    // to read Checking… and the fixture to have work outstanding.
    auto shown = texts();
    EXPECT_EQ(value_of(shown, "Disk encryption"), "Checking…");
    EXPECT_EQ(value_of(shown, "Secure Boot"), "Checking…");
    EXPECT_EQ(value_of(shown, "Firewall"), "Checking…");
    EXPECT_FALSE(fixture_->idle());

    answer_probes();
    shown = texts();
    // lsblk's crypt line gives Encrypted, the SecureBoot file gives Enabled, and firewall-cmd's
    // running answer gives Active · firewalld.
    EXPECT_EQ(value_of(shown, "Disk encryption"), "Encrypted");
    EXPECT_EQ(value_of(shown, "Secure Boot"), "Enabled");
    EXPECT_EQ(value_of(shown, "Firewall"), "Active · firewalld");
    EXPECT_TRUE(fixture_->idle());

    // The privacy hardware of the simulated device.
    EXPECT_EQ(value_of(shown, "Camera"), "Available");
    EXPECT_EQ(value_of(shown, "Microphone"), "Present · no kill switch reported");
    EXPECT_EQ(value_of(shown, "Microphone mute"), "Listening allowed");
    EXPECT_EQ(value_of(shown, "Firefox"), "Using microphone");

    // Without an access record the page says it cannot verify.
    EXPECT_TRUE(shows(shown, "Workspace access status unavailable"));
    EXPECT_FALSE(shows(shown, "No workspace access grants"));
    fixture_->save_frame("privacy_page_unavailable");
}

// Applications recording are read from the audio graph: while it does not answer, the page does
// not claim that nothing uses the microphone.
TEST_F(PrivacyPaneTest, MicrophoneUseThatCouldNotBeReadIsNotClaimedNone) {
    // Replaces the simulated device's audio entry with a plain string, so reading the audio graph
    // fails; the test stops if update reports failure.
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        doc["audio"] = "not a graph";
        return true;
    }));
    answer_probes();
    show_page(std::nullopt);
    answer_probes();
    const auto shown = texts();
    EXPECT_FALSE(shows(shown, "No application is using the camera or microphone now."));
    // Matched only by its prefix; the reason that follows it is left unchecked.
    EXPECT_TRUE(std::ranges::any_of(shown, [](const std::string& text) {
        return text.starts_with("Microphone use could not be read: ");
    }));
    fixture_->save_frame("privacy_page_microphone_unread");
}

TEST_F(PrivacyPaneTest, GrantsAreSummarisedByWorkspaceAndApplication) {
    answer_probes();
    // Five capabilities in one workspace. The Restrict entry and the grant to a person are
    // dropped, leaving three rows: Editor's write, Call's camera and Call's network.
    show_page(
        R"({"workspaces":[{"name":"Studio","capabilities":[)"
        R"({"subject":{"Principal":{"App":"org.example.Editor"}},"scope":{"FsPath":"/home/dana/Projects"},"effect":"Grant","verb":"Write"},)"
        R"({"subject":{"Principal":{"App":"org.example.Call"}},"scope":{"Device":"camera"},"effect":"Grant","verb":"Read","expiry":"EndOfSession"},)"
        R"({"subject":{"Principal":{"App":"org.example.Call"}},"scope":{"NetHost":"*"},"effect":"Grant","verb":"Read","expiry":{"AtUnix":1}},)"
        R"({"subject":{"Principal":{"App":"org.example.Call"}},"scope":{"Device":"microphone"},"effect":"Restrict","verb":"Read"},)"
        R"({"subject":{"Principal":{"Person":"dana"}},"scope":{"FsPath":"/srv"},"effect":"Grant","verb":"Admin"})"
        R"(]}]})");
    answer_probes();
    const auto shown = texts();
    EXPECT_TRUE(shows(shown, "3 grants across 1 workspace"));
    EXPECT_TRUE(shows(shown, "Studio"));
    const auto editor = std::find(shown.begin(), shown.end(), "org.example.Editor");
    const auto call = std::find(shown.begin(), shown.end(), "org.example.Call");
    // Applications in identifier order, each with its rows.
    ASSERT_NE(call, shown.end());
    ASSERT_NE(editor, shown.end());
    // org.example.Call sorts before org.example.Editor, so it must come first even though Editor's
    // grant comes first in the record.
    EXPECT_LT(call, editor);
    // Each grant adds three texts: category, description and duration. The six texts after Call
    // are therefore its two grants in record order, and the AtUnix expiry shows as Temporary.
    EXPECT_EQ(std::vector<std::string>(call + 1, call + 7),
              (std::vector<std::string>{"Camera", "Capture video", "Until log out", "Network",
                                        "Any host", "Temporary"}));
    EXPECT_EQ(
        std::vector<std::string>(editor + 1, editor + 4),
        (std::vector<std::string>{"Files", "/home/dana/Projects  ·  read & write", "Always"}));
    // Restrictions and grants to people are not shown: "Microphone" is the hardware row's.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Microphone"), 1);
    EXPECT_FALSE(shows(shown, "/srv  ·  read & write"));
    fixture_->save_frame("privacy_page_grants");
}

TEST_F(PrivacyPaneTest, AnEmptyRecordSaysNothingIsGrantedAndTheToolButtonIsAControl) {
    answer_probes();
    // A workspace with no capabilities is a record that answers, so the page says nothing is
    // granted instead of unavailable.
    show_page(R"({"workspaces":[{"name":"Home"}]})");
    answer_probes();
    const auto shown = texts();
    EXPECT_TRUE(shows(shown, "No workspace access grants"));
    EXPECT_FALSE(shows(shown, "Workspace access status unavailable"));

    // Only one resource is found on the whole page: the workspace access control.
    ASSERT_EQ(resources_.size(), 1U);
    const auto& control = resources_[0];
    EXPECT_EQ(control.id(), "mirn.control:open-workspace-privacy");
    EXPECT_EQ(control.kind(), "mirn.control");
    EXPECT_EQ(control.label(), "Open current workspace access");
    ASSERT_EQ(control.actions().size(), 1U);
    EXPECT_EQ(control.actions()[0].id(), "invoke");
    EXPECT_EQ(control.actions()[0].operation_name(), "mirn.ui.control.invoke");
    // Building the invoke action from an empty JSON object gives the control's id, as a JSON
    // string, for the payload.
    const auto invoked = control.actions()[0].build_json("{}");
    ASSERT_TRUE(invoked.has_value());
    EXPECT_EQ(invoked->payload, "\"open-workspace-privacy\"");

    // No workspace tool is installed here: pressing the button says so beneath it, and nothing
    // else of the page changes.
    const auto pressed = fixture_->activate("open-workspace-privacy", "click");
    EXPECT_NE(pressed.state, mirn::ui::host::OutcomeState::Failed) << pressed.message.value_or("");
    fixture_->settle();
    // The expected texts are the earlier ones with the notice inserted straight after the button
    // label, so any other change to the page fails the comparison.
    std::vector<std::string> told = shown;
    told.insert(std::ranges::find(told, "Open current workspace access") + 1,
                "The workspace tool is not installed");
    EXPECT_EQ(texts(), told);
}

}  // namespace
}  // namespace settings::panes::permissions
