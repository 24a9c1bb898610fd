/*
 * Tests ShortcutConfig's defaults and the answers set() gives, and how its records load from and
 * save to the settings document beside DesktopControlsConfig's vim switch. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary directory before taking settings_path(), writes raw text
 * there for load() to read, and reads back what save() wrote. Each test in the fixture therefore
 * starts from its own file, and TearDown puts the variable back and deletes the directory. The two
 * plain tests need no file.
 */
#include "settings_store/hardware/shortcut_config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings_store/hardware/desktop_controls.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::settings_store::hardware {
namespace {

namespace fs = std::filesystem;

// Dereferences the parse result, so every text given here has to parse, as each literal in these
// tests does.
KeyChord chord(std::string_view text) { return *KeyChord::parse(text); }

class ShortcutRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "shortcut_records_XXXXXX";
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory, returning
        // nullptr on failure.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Keeps any earlier value so TearDown can restore it rather than unset it.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        // Read only after setenv, so file_ is the path load() and save() use in these tests.
        file_ = *settings_path();
        fs::create_directories(file_.parent_path());
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // Removing the whole directory also clears the files moved aside.
        fs::remove_all(dir_);
    }
    // Replaces the file with exactly these bytes; binary mode keeps them unchanged.
    void put(std::string_view text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    fs::path file_;
    std::optional<std::string> saved_;
};

// Walks every action: each must be bound, use Super and have a display text no other action has.
TEST(ShortcutConfig, DefaultsAreDistinctChordsWithSuper) {
    const ShortcutConfig defaults = ShortcutConfig::defaults();
    std::set<std::string> seen;
    for (std::uint8_t action = 0; action < ShortcutConfig::kActionCount; ++action) {
        const auto& bound = defaults.chord(action);
        ASSERT_TRUE(bound.has_value()) << int(action);
        EXPECT_TRUE(bound->super) << bound->display();
        EXPECT_TRUE(seen.insert(bound->display()).second) << bound->display();
    }
    EXPECT_EQ(defaults.chord(0)->display(), "Super+Space");
    EXPECT_EQ(defaults.chord(4)->display(), "Shift+Super+/");
    EXPECT_EQ(defaults.chord(13)->display(), "Super+Up");
}

TEST(ShortcutConfig, SetAnswersWhetherTheChordWasTaken) {
    // `answer` is kAccepted, a refusal code, or, for a chord already bound, the number of the
    // action that holds it: 13 holds Super+Up, and 0 holds Super+Space, which the lowercase
    // "super+space" matches.
    const struct {
        const char* name;
        std::uint8_t action;
        const char* chord;
        std::uint8_t answer;
    } cases[] = {
        {"a free chord", 2, "Super+K", ShortcutConfig::kAccepted},
        {"the action's own chord", 0, "Super+Space", ShortcutConfig::kAccepted},
        {"the chord of maximise", 8, "Super+Up", 13},
        {"the chord of search", 20, "super+space", 0},
        {"F1 alone", 3, "F1", ShortcutConfig::kReservedChord},
        {"F1 with a modifier", 3, "Super+F1", ShortcutConfig::kAccepted},
        // A key that types or moves about needs Ctrl, Alt or Super; Shift alone still types.
        {"a bare letter", 2, "L", ShortcutConfig::kNeedsModifier},
        {"a shifted letter", 2, "Shift+A", ShortcutConfig::kNeedsModifier},
        {"bare Tab", 1, "Tab", ShortcutConfig::kNeedsModifier},
        {"bare Backspace", 1, "Backspace", ShortcutConfig::kNeedsModifier},
        {"Shift+Tab", 1, "Shift+Tab", ShortcutConfig::kNeedsModifier},
        {"bare Space", 0, "Space", ShortcutConfig::kNeedsModifier},
        {"Alt with a letter", 2, "Alt+K", ShortcutConfig::kAccepted},
        // Keys that do nothing in a program may stand alone.
        {"a function key", 2, "F5", ShortcutConfig::kAccepted},
        {"F12 with Shift", 2, "Shift+F12", ShortcutConfig::kAccepted},
        {"Print Screen", 2, "PrintScreen", ShortcutConfig::kAccepted},
        {"Pause", 2, "Pause", ShortcutConfig::kAccepted},
        {"no such action", 21, "Super+K", ShortcutConfig::kUnknownAction},
    };
    // Each case starts from fresh defaults; an accepted chord must then be bound, and any refusal
    // must leave the configuration equal to what it was.
    for (const auto& c : cases) {
        ShortcutConfig config = ShortcutConfig::defaults();
        const ShortcutConfig before = config;
        EXPECT_EQ(config.set(c.action, chord(c.chord)), c.answer) << c.name;
        if (c.answer == ShortcutConfig::kAccepted) {
            EXPECT_EQ(config.chord(c.action), chord(c.chord)) << c.name;
        } else {
            EXPECT_EQ(config, before) << c.name << ": a refusal changes nothing";
        }
    }
}

TEST_F(ShortcutRecordsTest, SavedChordsLoadBackAndAbsentEntriesTakeTheirDefaults) {
    // "lock" gives action 2 Super+K, null leaves action 4 unbound, the unparseable "no chord"
    // leaves action 8 at its default, and "future_action" names no action yet must survive a save.
    put(R"({"version":1,"shortcuts":{"lock":"super+k","help":null,"next_tab":"no chord",)"
        R"("future_action":"Super+9"}})");
    ShortcutConfig config = ShortcutConfig::load();
    EXPECT_EQ(config.chord(2), chord("Super+K"));
    EXPECT_EQ(config.chord(4), std::nullopt) << "null is unbound";
    EXPECT_EQ(config.chord(8), ShortcutConfig::defaults().chord(8)) << "no chord: the default";
    EXPECT_EQ(config.chord(0), ShortcutConfig::defaults().chord(0)) << "absent: the default";

    // After a change and a save, loading again gives an equal configuration. The text keeps the
    // unknown entry and the null, and the untouched "version" member keeps its compact form while
    // the rewritten shortcuts use ": ".
    ASSERT_EQ(config.set(0, chord("Ctrl+Alt+Space")), ShortcutConfig::kAccepted);
    ASSERT_TRUE(config.save());
    EXPECT_EQ(ShortcutConfig::load(), config);
    const std::string text = read();
    EXPECT_NE(text.find("\"future_action\": \"Super+9\""), std::string::npos)
        << "entries this build does not know are kept: " << text;
    EXPECT_NE(text.find("\"help\": null"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"version\":1,"), std::string::npos) << "other members keep their text";
}

// Like every writer of the document, a save moves a document it cannot use aside (its bytes kept
// where the person can find them) and saves in a new one, rather than refusing for ever.
TEST_F(ShortcutRecordsTest, AnUnreadableDocumentGivesDefaultsAndIsNeverOverwritten) {
    // A truncated document: both loads fall back to defaults, and both saves succeed.
    put("{\"shortcuts\": ");
    EXPECT_EQ(ShortcutConfig::load(), ShortcutConfig::defaults());
    EXPECT_EQ(DesktopControlsConfig::load(), DesktopControlsConfig{});
    EXPECT_TRUE(ShortcutConfig::defaults().save());
    EXPECT_TRUE(DesktopControlsConfig{.vim_mode = true}.save());
    EXPECT_TRUE(DesktopControlsConfig::load().vim_mode);
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
        if (entry.path().filename().string().starts_with(file_.filename().string() +
                                                         ".unreadable-")) {
            std::ifstream in(entry.path());
            aside.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    // Exactly one copy is moved aside, holding the original bytes, so the second save did not move
    // aside the document the first save wrote.
    EXPECT_EQ(aside, std::vector<std::string>{"{\"shortcuts\": "});
}

TEST_F(ShortcutRecordsTest, TheVimSwitchIsSavedBesideTheRecordsOtherMembers) {
    // A vim_mode that is not a boolean loads as false, and saving the switch keeps the unrelated
    // edge_swipe member.
    put(R"({"desktop_controls":{"vim_mode":"yes","edge_swipe":true}})");
    EXPECT_FALSE(DesktopControlsConfig::load().vim_mode) << "not a boolean: the default";
    ASSERT_TRUE(DesktopControlsConfig{.vim_mode = true}.save());
    EXPECT_TRUE(DesktopControlsConfig::load().vim_mode);
    EXPECT_NE(read().find("\"edge_swipe\": true"), std::string::npos) << read();
}

}  // namespace
}  // namespace mirn::settings_store::hardware
