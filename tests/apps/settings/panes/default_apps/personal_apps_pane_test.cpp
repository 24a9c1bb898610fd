// The Apps & Files pane in the window: the first sync's announcement, a pick becoming a setting
// and then the personal default, and texts that name no option.

#include "panes/default_apps/personal_apps_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/capture.hpp"
#include "panes/kit/control_saves.hpp"
#include "support/held_preferences_lock.hpp"
#include "panes/default_apps/personal_apps_kinds.hpp"
#include "payloads/payload.hpp"
#include "preferences/control_doc.hpp"
#include "resources/setting_dispatch.hpp"
#include "support/hostile_files.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::collab::ObjId;
using mirn::desktop_policy::defaults::AppCandidate;
using mirn::desktop_policy::defaults::PersonalDefaults;
using mirn::desktop_policy::defaults::ResourceKind;
using panes::default_apps::DefaultAppsPane;

// Tests for the default-apps pane, driven through the window fixture against a choices file under
// the fixture's home. Each open() builds a new pane, which loads that file, and lets the window
// settle. The tests then check three things that must agree: the document's text under each kind's
// key, the dropdown node shown in the window, and the pane's PersonalDefaults and file. Picks
// arrive either as a UI activation of the dropdown or as a SetSetting applied to the document from
// outside. Either way, a pick becomes the default only when its text exactly matches one option's
// label.
const ResourceKind kText = *ResourceKind::mime("text/plain");
const ResourceKind kMail = *ResourceKind::scheme("mailto");
constexpr std::string_view kTextKey = "default_apps.mime.text/plain";
constexpr std::string_view kTextDropdown = "personal-default.mime:text/plain";

class PersonalAppsPaneTest : public ::testing::Test {
  protected:
    PersonalAppsPaneTest()
        : fixture_(
              [this](const PaneInputs&) {
                  // The pane is rebuilt on every open(), so every call loads the defaults file
                  // afresh and pane_ always points at the newest pane.
                  auto pane = std::make_unique<DefaultAppsPane>(
                      candidates_, PersonalDefaults::load_from(defaults_file()));
                  pane_ = pane.get();
                  return pane;
              },
              Section::DefaultApps) {}

    // Every test reads and writes this one path, so the tests stay inside the fixture's home and
    // never touch a real configuration.
    fs::path defaults_file() { return fixture_.home().root() / "config/mirn/default-apps.json"; }
    void write_defaults(const std::string& text) {
        fs::create_directories(defaults_file().parent_path());
        std::ofstream(defaults_file()) << text;
    }
    // A missing file gives nullopt rather than an empty string. This lets the tests tell "never
    // saved" apart from "saved as empty".
    std::optional<std::string> stored_text() {
        if (!fs::exists(defaults_file())) return std::nullopt;
        return read_text(defaults_file());
    }
    void open() {
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    std::optional<std::string> text(std::string_view key) {
        return doc_text(fixture_.document(), ObjId::root(), key);
    }
    // The action goes through its JSON encoding and typed decoding before it is applied to the
    // document. The value therefore reaches the pane the way an outside request would, not through
    // the dropdown.
    void from_outside(std::string key, std::string value) {
        const actions::SettingsAction action =
            actions::setting::SetSetting{std::move(key), actions::setting_value::Text{value}};
        auto typed = decode_settings_action(actions::operation_json(action));
        ASSERT_TRUE(typed.has_value());
        ASSERT_TRUE((*typed)->apply(fixture_.document()).has_value());
    }

    // Write and Jot both offer text/plain, so that kind gets a dropdown with two options and Jot
    // is shown first. Mail alone covers mailto.
    std::vector<AppCandidate> candidates_ = {
        {"org.example.Write", "Write", {kText}},
        {"org.example.Jot", "Jot", {kText}},
        {"org.example.Mail", "Mail", {kMail}},
    };
    // The candidates and pane_ are declared before fixture_, so they are constructed before it and
    // destroyed after it.
    DefaultAppsPane* pane_ = nullptr;
    PaneFixture fixture_;
};

TEST_F(PersonalAppsPaneTest, TheFirstSyncAnnouncesEachKindAndChangesNoDefault) {
    open();
    // Even with no stored default, the first sync writes the first option's label into the
    // document for every kind. The edit key under the same key gets the same text.
    EXPECT_EQ(text(kTextKey), "Jot — org.example.Jot");
    EXPECT_EQ(text("default_apps.scheme.mailto"), "Mail — org.example.Mail");
    EXPECT_EQ(text(std::string(kTextKey) + ".edit"), "Jot — org.example.Jot");
    EXPECT_EQ(stored_text(), std::nullopt) << "nothing was picked";
    // Announcing is not picking: the pane's defaults stay empty and no file is written.
    EXPECT_EQ(pane_->defaults().get(kText), std::nullopt);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), kTextDropdown)->value,
              "Jot — org.example.Jot");
}

TEST_F(PersonalAppsPaneTest, APickBecomesASettingAndThenTheDefaultOnce) {
    open();
    // The dropdown is picked by its label text. The outcome must not fail right away, but it may
    // still be pending until the save finishes.
    const auto picked = fixture_.activate(kTextDropdown, "set-value", "Write — org.example.Write");
    ASSERT_NE(picked.state, mirn::ui::host::OutcomeState::Failed) << picked.message.value_or("");
    fixture_.settle();
    // Answered once saved.
    EXPECT_EQ(fixture_.poll(picked).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_EQ(text(kTextKey), "Write — org.example.Write");
    EXPECT_EQ(pane_->defaults().get(kText), "org.example.Write");
    const auto saved = stored_text();
    ASSERT_TRUE(saved.has_value());
    // The file stores the kind as "mime:text/plain". This is the same form as the dropdown id
    // after its prefix.
    EXPECT_NE(saved->find(R"("mime:text/plain": "org.example.Write")"), std::string::npos);
    // The file is deleted and the window is turned three times. If the pane saved again when
    // nothing changed, the file would reappear.
    fs::remove(defaults_file());
    for (int i = 0; i < 3; ++i) fixture_.turn();
    EXPECT_EQ(stored_text(), std::nullopt) << "saved again without a change";

    // A new pane shows the stored choice.
    open();
    // The file is gone, so the new pane loads no default for text and falls back to the first
    // option, Jot.
    EXPECT_EQ(node_with_id(fixture_.driver().root(), kTextDropdown)->value,
              "Jot — org.example.Jot") << "the file was removed above";
}

// Another program holds the defaults' lock: a pick waits for it off the window's thread, shows
// waiting meanwhile, and is answered once saved; held past the lock's patience, it is refused.
TEST_F(PersonalAppsPaneTest, APickWaitsForAnotherProgramsLockAndIsAnsweredOnceSaved) {
    open();
    // The first round releases the lock while the save waits and expects success. The second round
    // keeps the lock until the pane gives up. The second round starts with Write already stored by
    // the first.
    for (const bool let_go : {true, false}) {
        SCOPED_TRACE(let_go ? "the lock let go of" : "the lock kept");
        // Held as another program holds it: none of this program's threads holds it.
        std::optional<testing::HeldPreferencesLock> other(std::in_place, defaults_file());
        const std::string label = let_go ? "Write — org.example.Write" : "Jot — org.example.Jot";
        const auto picked = fixture_.activate(kTextDropdown, "set-value", label);
        // The pick cannot be answered at once because the save must wait for the lock.
        EXPECT_EQ(picked.state, mirn::ui::host::OutcomeState::Pending);
        // Waiting in its control, for the program that holds the lock once the save meets it.
        const auto waits = [&] {
            return node_with_id(fixture_.pane(), kTextDropdown)->description.value_or("");
        };
        EXPECT_TRUE(turn_until([&] { fixture_.turn(); },
                               [&] { return waits().contains(panes::kWaitingNote); }))
            << waits();
        EXPECT_EQ(fixture_.poll(picked).state, mirn::ui::host::OutcomeState::Pending);
        // While it waits, the dropdown already shows the picked label.
        EXPECT_EQ(node_with_id(fixture_.pane(), kTextDropdown)->value, label);
        if (let_go) {
            // As long as the other holder keeps the lock, nothing may reach the file.
            EXPECT_EQ(stored_text(), std::nullopt) << "saved without the lock";
            other.reset();
        }
        // Polling stops as soon as a non-pending answer arrives. A later poll could not return the
        // same answer again, so the first answer must be kept.
        mirn::ui::host::Outcome answered = picked;
        ASSERT_TRUE(turn_until([&] { fixture_.turn(); }, [&] {
            // An answer is handed out once.
            if (answered.state == mirn::ui::host::OutcomeState::Pending) {
                answered = fixture_.poll(picked);
            }
            return answered.state != mirn::ui::host::OutcomeState::Pending;
        }));
        // In the second round this releases the lock only after the refusal. In the first round
        // the optional is already empty, so reset does nothing.
        other.reset();
        fixture_.settle();
        if (let_go) {
            EXPECT_EQ(answered.state, mirn::ui::host::OutcomeState::Completed)
                << answered.message.value_or("");
            EXPECT_EQ(pane_->defaults().get(kText), "org.example.Write");
            EXPECT_NE(stored_text().value_or("").find("org.example.Write"), std::string::npos);
        } else {
            EXPECT_EQ(answered.state, mirn::ui::host::OutcomeState::Failed);
            EXPECT_NE(answered.message.value_or("").find("another program"), std::string::npos)
                << answered.message.value_or("");
            // A refused Jot pick leaves Write, which the first round saved, as the default.
            EXPECT_EQ(pane_->defaults().get(kText), "org.example.Write") << "the stored one";
        }
        // Once answered either way, the control no longer carries a note that the change waits to
        // be saved.
        EXPECT_EQ(node_with_id(fixture_.pane(), kTextDropdown)->description.value_or("").find(
                      "Not saved yet"),
                  std::string::npos);
    }
}

TEST_F(PersonalAppsPaneTest, ADefaultOfAnUninstalledAppShowsTheFirstOptionAndIsKept) {
    // org.gone.Edit is not among the candidates, so no option matches the stored default.
    write_defaults(R"({"version": 1, "defaults": {"mime:text/plain": "org.gone.Edit"}})");
    const std::string before = *stored_text();
    open();
    EXPECT_EQ(node_with_id(fixture_.driver().root(), kTextDropdown)->value,
              "Jot — org.example.Jot");
    // Opening the pane must not rewrite the file. The stored entry for the missing app stays
    // exactly as written.
    EXPECT_EQ(stored_text(), before);
    // A pick is still taken although no option was the default.
    fixture_.activate(kTextDropdown, "set-value", "Write — org.example.Write");
    fixture_.settle();
    EXPECT_EQ(pane_->defaults().get(kText), "org.example.Write");
}

TEST_F(PersonalAppsPaneTest, ATextThatIsNoOptionLabelChangesNothing) {
    open();
    // The cases are an ordinary hyphen instead of the dash, a doubled space, a valid label of
    // another kind, and a bare app id. Each must fail to match a text/plain option label exactly.
    for (const char* label : {"Write - org.example.Write", "Write —  org.example.Write",
                              "Mail — org.example.Mail", "org.example.Write"}) {
        SCOPED_TRACE(label);
        from_outside(std::string(kTextKey), label);
        fixture_.settle();
        // Checked after each case, so a single stray match shows up with its label in the trace.
        EXPECT_EQ(pane_->defaults().get(kText), std::nullopt);
    }
    EXPECT_EQ(stored_text(), std::nullopt);
}

// Nothing was stored, so nothing of the change stays shown: the page shows what is stored, says
// the change was not saved, and the next change is saved.
TEST_F(PersonalAppsPaneTest, AFailedSaveShowsWhatIsStoredAndTheNextChangeSavesAgain) {
    open();
    // The file cannot be replaced by the save: a folder stands in its place.
    fs::create_directories(defaults_file());
    mirn::log::CaptureForTesting log;
    from_outside(std::string(kTextKey), "Write — org.example.Write");
    fixture_.settle();
    // Exactly one log line shows that the failure is reported once, not on every turn.
    EXPECT_EQ(log.count("failed to persist default apps"), 1U);
    EXPECT_EQ(pane_->defaults().get(kText), std::nullopt);
    // The document is reset to the stored state, which is the first option because nothing is
    // stored, rather than keeping the refused text.
    EXPECT_EQ(text(kTextKey), "Jot — org.example.Jot");
    EXPECT_EQ(node_with_id(fixture_.driver().root(), kTextDropdown)->value,
              "Jot — org.example.Jot");
    // The refusal text begins with the dropdown's label in quotes. Only that prefix is checked
    // because the reason after it comes from the file system.
    const std::string refused =
        "\"" + node_with_id(fixture_.driver().root(), kTextDropdown)->label + "\" was not saved: ";
    EXPECT_TRUE(shows_text_beginning(fixture_.driver().root(), refused));
    EXPECT_TRUE(fs::exists(fixture_.save_frame("apps_files_page_not_saved")));
    // With the directory gone, the same setting must be saved again. A pane that remembered the
    // failed value as already applied would skip it.
    fs::remove_all(defaults_file());
    from_outside(std::string(kTextKey), "Write — org.example.Write");
    fixture_.settle();
    const auto saved = stored_text();
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("org.example.Write"), std::string::npos) << *saved;
    // A successful save also removes the earlier refusal from the page.
    EXPECT_FALSE(shows_text_beginning(fixture_.driver().root(), refused));
}

// A file of choices that does not read is said, with why, and left as it is; the page opens at
// once whatever stands there.
TEST_F(PersonalAppsPaneTest, AChoicesFileThatDoesNotReadIsSaidAndLeftAsItIs) {
    std::vector<mirn::testing::HostileFile> damaged = mirn::testing::hostile_files();
    // Valid JSON with the wrong shape, because defaults is an array, is added to the shared set of
    // damaged files.
    damaged.push_back({"wrong-typed", [](const fs::path& p) {
                           std::ofstream(p) << R"({"version": 1, "defaults": ["org.example.Jot"]})";
                       }});
    for (const mirn::testing::HostileFile& file : damaged) {
        SCOPED_TRACE(file.name);
        fs::create_directories(defaults_file().parent_path());
        file.place(defaults_file());
        // symlink_status does not follow links, so a placed symlink is compared as a link and not
        // as its target.
        const auto placed = fs::symlink_status(defaults_file()).type();
        open();
        const std::vector<std::string> texts = page_texts(fixture_.driver().root());
        // The message starts with the file's path and ends with the fixed sentence. The reason in
        // the middle differs from case to case and is not checked.
        EXPECT_TRUE(std::ranges::any_of(texts, [&](const std::string& text) {
            return text.starts_with(defaults_file().string()) &&
                   text.ends_with(". The file is left as it is: no choice is saved until it reads "
                                  "again.");
        })) << ::testing::PrintToString(texts);
        // Opening the pane must not replace, delete or retype whatever was placed at the path.
        EXPECT_EQ(fs::symlink_status(defaults_file()).type(), placed);
        if (std::string_view(file.name) == "a FIFO") fixture_.save_frame("apps_files_choices_unreadable");
        // remove_all also clears directories placed by a case, so the next case starts from an
        // empty path.
        fs::remove_all(defaults_file());
    }
}

TEST(PersonalAppsKinds, KeysAndLabels) {
    using namespace panes::default_apps;
    EXPECT_EQ(control_key(kText), "default_apps.mime.text/plain");
    EXPECT_EQ(dropdown_id(kText), "personal-default.mime:text/plain");
    // Both candidates share a display name and are given with b before a. Their order therefore
    // shows that ties are broken by id.
    const std::vector<AppCandidate> same_name = {{"b", "Same", {kText}}, {"a", "Same", {kText}}};
    const auto ordered = candidates_for(same_name, kText);
    ASSERT_EQ(ordered.size(), 2U);
    EXPECT_EQ(option_label(ordered[0]), "Same — a");
    EXPECT_EQ(option_label(ordered[1]), "Same — b");
    // Two candidates of the same kind still yield one shown kind.
    EXPECT_EQ(shown_kinds(same_name).size(), 1U);
}

}  // namespace
}  // namespace settings::testing
