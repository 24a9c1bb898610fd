/*
 * Exercises the settings document store. load_at and load_section_at read a JSON object from a
 * path. update_section_at and merge_section rewrite one top-level section while keeping the rest
 * of the file's text. update_section, load_section and merge_section use settings_path, which lies
 * under $XDG_CONFIG_HOME. Each fixture test works in its own mkdtemp folder, removed in TearDown,
 * and ScopedConfigHome redirects the config folder for tests that use the default path. The tests
 * fix the exact bytes written, the error texts, the moving aside of unusable files, the file mode,
 * lock waiting and concurrent writers.
 */
#include "settings_store/settings_document.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "atomic_file/atomic_file.hpp"
#include "json/json.hpp"
#include "log/capture.hpp"
#include "settings_store/settings_path.hpp"
#include "shared/program_rounds.hpp"

namespace mirn::settings_store {
namespace {

namespace fs = std::filesystem;
using mirn::json::Value;

// Reads in binary so that the byte-for-byte comparisons see the text unchanged. A missing file
// gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one file moved aside from `path`.
fs::path aside_of(const fs::path& path) {
    // Matches by the prefix "<name>.unreadable-" in the same folder without checking the suffix.
    // If there were several such files, the first one the directory iterator yields would be
    // returned, so tests remove each aside copy before making another. An empty path means none
    // was found.
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with(path.filename().string() +
                                                         ".unreadable-")) {
            return entry.path();
        }
    }
    return {};
}

// Truncates and writes in binary. The temporary stream is flushed and closed at the end of the
// statement, before the code under test reads the file.
void put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Points $XDG_CONFIG_HOME at `folder` while alive.
class ScopedConfigHome {
  public:
    // Saves any existing value first so that the destructor can restore it, or unset the variable
    // when there was none. The overwrite flag 1 replaces a value already set.
    explicit ScopedConfigHome(const fs::path& folder) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    // Copying is deleted so that exactly one destructor restores the saved value.
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  private:
    // Empty when XDG_CONFIG_HOME was unset on entry.
    std::optional<std::string> saved_;
};

// The section written by most update tests. kContinuityText is how that section must appear in the
// file as a member of the top-level object: four spaces before its members and two before its
// closing brace.
const Value::Object kContinuity = {{"enabled", Value(true)}, {"audit", Value(Value::Array{})}};
constexpr std::string_view kContinuityText = "{\n    \"enabled\": true,\n    \"audit\": []\n  }";

class SettingsDocumentTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so pattern holds the new folder's name afterwards.
    // path_ is not created, so each test decides whether the file exists.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "settings_document_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path path_;
};

// config_path accepts only relative names that stay inside <config home>/mirn, nested folders
// included. It gives nullopt for an empty name, an absolute path, or a name whose .. steps lead
// out of that folder. In a/../../state.json, a/.. returns to mirn and the next .. leaves it.
TEST(ConfigPath, NamesAFileOfTheMirnConfigFolderOnly) {
    ScopedConfigHome home("/tmp/cfg");
    const struct {
        const char* name;
        std::optional<fs::path> expected;
    } cases[] = {
        {"state.json", fs::path("/tmp/cfg/mirn/state.json")},
        {"accounts/legacy.json", fs::path("/tmp/cfg/mirn/accounts/legacy.json")},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../state.json", std::nullopt},
        {"a/../../state.json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(config_path(c.name), c.expected) << c.name;
    // Both sides are optional paths, here both /tmp/cfg/mirn/settings.json.
    EXPECT_EQ(settings_path(), config_path("settings.json"));
}

// A missing file and a whitespace-only file both read as an empty object rather than an error.
// Only content that is not one JSON object is refused, with the path and the parser's position in
// the message.
TEST_F(SettingsDocumentTest, LoadAtAnswersAnObjectOrSaysWhyNot) {
    EXPECT_EQ(load_at(path_), Value(Value::Object{})) << "a missing file is an empty document";
    put(path_, " \n");
    EXPECT_EQ(load_at(path_), Value(Value::Object{})) << "a blank file is an empty document";
    put(path_, R"({"b":1,"a":{"x":null}})");
    EXPECT_EQ(load_at(path_),
              Value(Value::Object{{"b", Value(1)}, {"a", Value(Value::Object{{"x", Value()}})}}));

    // The column counts characters up to the fault. In {"a": the input ends on the fifth
    // character, giving column 5. Column 10 is the closing quote of the second "a". Column 7 is
    // the \xff byte.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } refusals[] = {
        {"array", "[1]", path_.string() + " is not a JSON object"},
        {"not JSON", "{\"a\":",
         path_.string() + " is not valid JSON (EOF while parsing a value at line 1 column 5)"},
        {"repeated key", R"({"a":1,"a":2})",
         path_.string() + " is not valid JSON (duplicate field `a` at line 1 column 10)"},
        {"invalid UTF-8", "{\"a\":\"\xff\"}",
         path_.string() + " is not valid JSON (invalid UTF-8 at line 1 column 7)"},
    };
    for (const auto& c : refusals) {
        put(path_, c.text);
        const auto doc = load_at(path_);
        ASSERT_FALSE(doc.has_value()) << c.name;
        EXPECT_EQ(doc.error(), c.error) << c.name;
    }

    // A folder at the path is refused with its own message rather than a parse error.
    const auto folder = load_at(dir_);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), "could not read " + dir_.string() + ": it is not a regular file");
}

TEST_F(SettingsDocumentTest, UpdateReplacesOneMemberAndKeepsTheOthersByteForByte) {
    const std::string kept_before = R"({ "version" :1, "audio":{"volume":1.50,"name":"\u00e9"},)";
    const std::string kept_after = ",\n\t\"display\" : [1e2, \"x\"]\n}\n";
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"member in the middle", kept_before + R"( "continuity" : {"old":true})" + kept_after,
         kept_before + R"( "continuity" : )" + std::string(kContinuityText) + kept_after},
        {"member written with an escape", R"({"contin\u0075ity":false,"z":0})",
         R"({"contin\u0075ity":)" + std::string(kContinuityText) + R"(,"z":0})"},
        {"member absent: appended last", "{\n  \"version\": 1,\n  \"audio\": {}\n}",
         "{\n  \"version\": 1,\n  \"audio\": {},\n  \"continuity\": " +
             std::string(kContinuityText) + "\n}"},
        {"empty object", " {} \n",
         " {\n  \"continuity\": " + std::string(kContinuityText) + "\n} \n"},
        {"blank file", "\n", "{\n  \"continuity\": " + std::string(kContinuityText) + "\n}"},
    };
    for (const auto& c : cases) {
        put(path_, c.before);
        // Each case also reloads the file, to check that the written text parses back to the same
        // section and not just that the bytes match.
        const auto updated = update_section_at(path_, "continuity", kContinuity);
        ASSERT_TRUE(updated.has_value()) << c.name << ": " << updated.error();
        EXPECT_EQ(read(path_), c.after) << c.name;
        const auto doc = load_at(path_);
        ASSERT_TRUE(doc.has_value()) << c.name << ": " << doc.error();
        ASSERT_NE(doc->find("continuity"), nullptr) << c.name;
        EXPECT_EQ(*doc->find("continuity"), Value(kContinuity)) << c.name;
    }
}

// A missing parent folder is created. A new file is laid out with two-space indentation and no
// trailing newline.
TEST_F(SettingsDocumentTest, UpdateCreatesAMissingFileWithItsFolderAndKeepsAFilesMode) {
    const fs::path nested = dir_ / "new" / "settings.json";
    ASSERT_TRUE(update_section_at(nested, "text_assistance", {{"check_spelling", Value(false)}})
                    .has_value());
    EXPECT_EQ(read(nested), "{\n  \"text_assistance\": {\n    \"check_spelling\": false\n  }\n}");

    put(path_, "{}");
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    // An empty section is written as {} on one line. The file already exists with mode 0600, to
    // check that a rewrite keeps its permissions.
    ASSERT_TRUE(update_section_at(path_, "empty", {}).has_value());
    EXPECT_EQ(read(path_), "{\n  \"empty\": {}\n}");
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // Masking with 07777 compares only the permission, setuid/setgid and sticky bits, not the
    // file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0600U);
}

// Every writer treats a document it cannot use the same way: moved aside, with a warning, and
// the change saved in a new one. A file it cannot read at all stays where it is.
TEST_F(SettingsDocumentTest, UpdateMovesAnUnusableDocumentAsideAndLeavesAnUnreadableOne) {
    // For each unusable document the update still succeeds. The old text moves to a .unreadable-
    // file, one warning naming the reason is logged, and the new file holds only the saved
    // section. Column 28 in the repeated-key case is the closing quote of the second "continuity".
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"not JSON", "{\"a\":1,",
         path_.string() + " is not valid JSON (EOF while parsing an object at line 1 column 7)"},
        {"not an object", "[{\"continuity\":1}]", path_.string() + " is not a JSON object"},
        {"repeated key", R"({"continuity":1,"continuity":2})",
         path_.string() + " is not valid JSON (duplicate field `continuity` at line 1 column 28)"},
    };
    for (const auto& c : cases) {
        put(path_, c.text);
        mirn::log::CaptureForTesting log;
        const auto updated = update_section_at(path_, "continuity", kContinuity);
        ASSERT_TRUE(updated.has_value()) << c.name << ": " << updated.error();
        EXPECT_EQ(read(path_), "{\n  \"continuity\": " + std::string(kContinuityText) + "\n}")
            << c.name;
        const fs::path aside = aside_of(path_);
        EXPECT_EQ(read(aside), c.text) << c.name;
        EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U) << c.name;
        EXPECT_TRUE(log.mentions(c.reason)) << c.name;
        // Removing the aside copy keeps aside_of unambiguous for the next case.
        fs::remove(aside);
    }

    // A folder at the path is not moved aside. The update fails with the read error, and the
    // folder is still there.
    const fs::path folder = dir_ / "folder.json";
    fs::create_directory(folder);
    const auto updated = update_section_at(folder, "continuity", kContinuity);
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error(), "could not read " + folder.string() + ": it is not a regular file");
    EXPECT_TRUE(fs::is_directory(folder));

    // An infinite number cannot be serialised, so the whole update is refused before the file is
    // touched, and its text stays {}.
    const Value::Object not_finite = {{"scale", Value(std::numeric_limits<double>::infinity())}};
    put(path_, "{}");
    const auto refused = update_section_at(path_, "display", not_finite);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "the \"display\" section cannot be saved: a number that is not finite cannot be "
              "written");
    EXPECT_EQ(read(path_), "{}");
}

TEST_F(SettingsDocumentTest, AnInterruptedUpdateLeavesTheOldDocument) {
    const std::string before = R"({"continuity":{"enabled":false},"other":1})";
    put(path_, before);
    {
        // While the hook is alive, the step just before the rename fails, so the update reports
        // failure. The inner scope ends the hook before the file is checked.
        mirn::atomic_file::BeforeRenameHookForTesting fail(
            [](const fs::path&) -> std::expected<void, std::string> {
                return std::unexpected(std::string("interrupted"));
            });
        EXPECT_FALSE(update_section_at(path_, "continuity", kContinuity).has_value());
    }
    EXPECT_EQ(read(path_), before);
    // Any dot-file left in the folder is treated as a leftover temporary from the failed write.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("."))
            << "temporary file left behind: " << entry.path();
    }
}

// With XDG_CONFIG_HOME at the temporary folder, update_section writes <dir>/mirn/settings.json,
// creating the mirn folder on the way.
TEST_F(SettingsDocumentTest, UpdateSectionWritesTheSettingsDocument) {
    ScopedConfigHome home(dir_);
    ASSERT_TRUE(update_section("continuity", kContinuity).has_value());
    const auto doc = load_at(dir_ / "mirn" / "settings.json");
    ASSERT_TRUE(doc.has_value()) << doc.error();
    EXPECT_EQ(*doc, Value(Value::Object{{"continuity", Value(kContinuity)}}));
}

// load_section_at answers an expected holding an optional object. A section that is null, or
// absent, gives an empty optional. A document that fails to load gives the error instead.
TEST_F(SettingsDocumentTest, LoadSectionAnswersAnObjectMemberOrNone) {
    put(path_, R"({"text_assistance":{"check_spelling":false},"shortcuts":null,"version":1})");
    EXPECT_EQ(load_section_at(path_, "text_assistance").value(),
              std::optional<Value::Object>(Value::Object{{"check_spelling", Value(false)}}));
    EXPECT_EQ(load_section_at(path_, "shortcuts").value(), std::optional<Value::Object>())
        << "a member of another kind is none";
    EXPECT_EQ(load_section_at(path_, "desktop_controls").value(), std::optional<Value::Object>());
    put(path_, "[1]");
    EXPECT_FALSE(load_section_at(path_, "text_assistance").has_value())
        << "a document that cannot be read is an error, not an absent section";
}

// merge_section sets the given members inside a section and keeps its other members. Merging a
// member again overwrites it, and merging into an absent section creates that section.
TEST_F(SettingsDocumentTest, MergeSectionSetsMembersAndKeepsTheSectionsOthers) {
    ScopedConfigHome home(dir_);
    // settings_path gives an optional, which is engaged here because XDG_CONFIG_HOME is set.
    const fs::path file = *settings_path();
    fs::create_directories(file.parent_path());
    put(file, R"({"version":1,"text_assistance":{"auto_correct":false,"later":"kept"}})");
    ASSERT_TRUE(merge_section("text_assistance", {{"check_spelling", Value(false)}}));
    ASSERT_TRUE(merge_section("text_assistance", {{"auto_correct", Value(true)}}));
    ASSERT_TRUE(merge_section("desktop_controls", {{"vim_mode", Value(true)}}));
    EXPECT_EQ(load_section("text_assistance").value(),
              std::optional<Value::Object>(Value::Object{{"auto_correct", Value(true)},
                                                         {"later", Value("kept")},
                                                         {"check_spelling", Value(false)}}));
    EXPECT_EQ(load_section("desktop_controls").value(),
              std::optional<Value::Object>(Value::Object{{"vim_mode", Value(true)}}));
    // Top-level members outside the merged sections survive all three merges.
    EXPECT_EQ(*load_at(file)->find("version"), Value(1));

    // A section that is no object holds the person's text all the same: it is replaced only
    // after the file has been moved aside, once.
    const std::string listed = R"({"version":1,"text_assistance":["check_spelling"]})";
    put(file, listed);
    mirn::log::CaptureForTesting log;
    // The array cannot hold members, so the merge starts from an empty section, and only
    // auto_correct is left in it.
    ASSERT_TRUE(merge_section("text_assistance", {{"auto_correct", Value(true)}}));
    ASSERT_NE(aside_of(file), fs::path()) << read(file);
    EXPECT_EQ(read(aside_of(file)), listed);
    EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
    EXPECT_EQ(load_section("text_assistance").value(),
              std::optional<Value::Object>(Value::Object{{"auto_correct", Value(true)}}));
    fs::remove(aside_of(file));
    // Once the aside copy is removed, a further merge into the now valid section moves nothing
    // aside.
    ASSERT_TRUE(merge_section("text_assistance", {{"auto_correct", Value(false)}}));
    EXPECT_EQ(aside_of(file), fs::path());

    // For text that is not JSON, the merge still succeeds and leaves only its own section. The
    // earlier text is kept only in the aside copy.
    put(file, "{not json");
    EXPECT_TRUE(merge_section("text_assistance", {{"auto_correct", Value(false)}}));
    EXPECT_EQ(read(file), "{\n  \"text_assistance\": {\n    \"auto_correct\": false\n  }\n}");
    EXPECT_EQ(read(aside_of(file)), "{not json")
        << "a document that cannot be used is moved aside, never replaced";
}

// A key repeated inside one section, or a section that is not even UTF-8-clean JSON of its own,
// costs that section alone: reading leaves it out, and a change to another section keeps its
// text byte for byte and never moves the file aside.
TEST_F(SettingsDocumentTest, AFaultInsideOneSectionCostsThatSectionAlone) {
    // Reading drops the notifications section, whose nested object repeats banners, and keeps the
    // other top-level members.
    const std::string faulty = R"({"per_app": {"mail": {"banners": true, "banners": false}}})";
    const std::string text =
        R"({"version": 1, "notifications": )" + faulty + R"(, "appearance": {"theme": "Light"}})";
    put(path_, text);
    const auto doc = load_at(path_);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    EXPECT_EQ(*doc, Value(Value::Object{
                        {"version", Value(1)},
                        {"appearance", Value(Value::Object{{"theme", Value("Light")}})},
                    }));
    EXPECT_EQ(load_section_at(path_, "notifications").value(), std::optional<Value::Object>());

    // Updating a different section appends continuity, so the faulty text must appear verbatim in
    // the result and no aside copy is made.
    ASSERT_TRUE(update_section_at(path_, "continuity", kContinuity).has_value());
    const std::string after = read(path_);
    EXPECT_NE(after.find(faulty), std::string::npos) << after;
    EXPECT_EQ(aside_of(path_), fs::path()) << "nothing is moved aside for a fault in one section";
    EXPECT_EQ(*load_at(path_)->find("continuity"), Value(kContinuity));
}

// A change that replaces the section whose text does not read moves the file aside first, once,
// with a warning, so that the person's text of it is kept; the other sections keep their text in
// the new document, and the next change, with nothing unreadable left, moves nothing.
TEST_F(SettingsDocumentTest, ReplacingAnUnreadableSectionMovesTheFileAsideOnce) {
    const std::string faulty = R"({"per_app": {"mail": {"banners": true, "banners": false}}})";
    const std::string text =
        R"({"version": 1, "notifications": )" + faulty + R"(, "appearance": {"theme": "Light"}})";
    put(path_, text);
    mirn::log::CaptureForTesting log;
    const Value::Object rules = {{"do_not_disturb", Value(false)}};
    // Replacing notifications itself would drop its unreadable text, so the whole old file is
    // moved aside first and one warning is logged.
    ASSERT_TRUE(update_section_at(path_, "notifications", rules).has_value());
    const fs::path aside = aside_of(path_);
    ASSERT_NE(aside, fs::path()) << read(path_);
    EXPECT_EQ(read(aside), text);
    EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
    EXPECT_EQ(*load_at(path_)->find("notifications"), Value(rules));
    EXPECT_EQ(*load_at(path_)->find("appearance"), Value(Value::Object{{"theme", Value("Light")}}));

    fs::remove(aside);
    // With the aside copy removed and notifications now valid, the next replacement moves nothing
    // aside.
    ASSERT_TRUE(update_section_at(path_, "notifications", kContinuity).has_value());
    EXPECT_EQ(aside_of(path_), fs::path());
}

// Another program holds the document's lock: a thread that may not wait (the interface thread)
// fails at once and changes nothing, while a worker waits for the lock and saves.
TEST_F(SettingsDocumentTest, ALockHeldElsewhereIsWaitedForOnlyWhereWaitingIsAllowed) {
    // The lock is an flock on the sibling "<settings>.lock" file. flock locks belong to an open
    // file description, so holding LOCK_EX on this separate descriptor blocks the store's own
    // flock even from within the same process.
    put(path_, "{}");
    const fs::path lock_file = path_.string() + ".lock";
    const int other = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // Unlocks after one second. The zero-patience thread runs and is joined before then, so it
    // meets the held lock.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::flock(other, LOCK_UN);
    });
    std::expected<void, std::string> interface_change;
    std::thread([&] {
        // Lock patience is set per thread, so setting it to zero inside this short-lived thread
        // leaves the test thread free to wait for the worker change.
        set_lock_patience_on_this_thread(std::chrono::milliseconds(0));
        interface_change = update_section_at(path_, "interface", kContinuity);
    }).join();
    // Runs on the test thread and waits until the release thread unlocks.
    const auto worker_change = update_section_at(path_, "worker", kContinuity);
    release.join();
    ::close(other);

    ASSERT_FALSE(interface_change.has_value());
    EXPECT_EQ(interface_change.error(),
              "another program is changing the settings; try again in a moment");
    ASSERT_TRUE(worker_change.has_value()) << worker_change.error();
    const auto doc = load_at(path_);
    ASSERT_TRUE(doc.has_value());
    // The refused change wrote nothing, while the change that waited did.
    EXPECT_EQ(doc->find("interface"), nullptr);
    EXPECT_NE(doc->find("worker"), nullptr);
}

// Two programs each replacing sections of one document at once: every section either was told
// was saved is there afterwards.
TEST_F(SettingsDocumentTest, NoSectionIsLostWhenTwoProgramsUpdateAtOnce) {
    // Each update writes a distinct section name such as a0 or b99, so any update lost to a
    // concurrent writer shows up as a missing member below.
    constexpr int kRounds = 100;
    ASSERT_TRUE(mirn::testing::run_programs_at_once(
        {"a", "b"}, kRounds,
        [&](std::string who, int i) {
            return update_section_at(path_, who + std::to_string(i), kContinuity).has_value();
        }))
        << "an update was refused";
    const auto doc = load_at(path_);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    for (const char* who : {"a", "b"}) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = std::string(who) + std::to_string(i);
            EXPECT_NE(doc->find(name), nullptr) << name;
        }
    }
}

}  // namespace
}  // namespace mirn::settings_store
