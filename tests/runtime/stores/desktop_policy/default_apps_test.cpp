// Kinds of resources, the resolver of default applications and the person's defaults file.

#include "desktop_policy/default_apps.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_files.hpp"

namespace mirn::desktop_policy::defaults {
namespace {

namespace fs = std::filesystem;

// Each case pairs what a factory returned with the key it should have, or with nullopt where the
// factory must refuse the input; an empty label means the label is not checked for that case.
TEST(ResourceKind, ValidatesAndLowerCases) {
    struct Case {
        std::optional<ResourceKind> kind;
        std::optional<std::string> key;
        std::string label;
    };
    // Upper-case input is folded to lower case and the extension's leading dot is dropped, so
    // ".TXT" gives "ext:txt". Extensions and schemes accept 32 characters and refuse 33. Empty
    // input, a lone dot and an inner dot are refused. A mime type needs exactly one slash with
    // both halves non-empty and no space. A scheme may not start with a digit. The 128-character
    // mime type is refused.
    const Case cases[] = {
        {ResourceKind::extension(".TXT"), "ext:txt", ".txt files"},
        {ResourceKind::extension("tar_gz-2+"), "ext:tar_gz-2+", ".tar_gz-2+ files"},
        {ResourceKind::extension(std::string(32, 'a')), "ext:" + std::string(32, 'a'), ""},
        {ResourceKind::extension(std::string(33, 'a')), std::nullopt, ""},
        {ResourceKind::extension(""), std::nullopt, ""},
        {ResourceKind::extension("."), std::nullopt, ""},
        {ResourceKind::extension("a.b"), std::nullopt, ""},
        {ResourceKind::mime("Text/Plain"), "mime:text/plain", "text/plain"},
        {ResourceKind::mime("application/vnd.oasis+xml"), "mime:application/vnd.oasis+xml", ""},
        {ResourceKind::mime("text"), std::nullopt, ""},
        {ResourceKind::mime("text/plain/x"), std::nullopt, ""},
        {ResourceKind::mime("text/"), std::nullopt, ""},
        {ResourceKind::mime("te xt/plain"), std::nullopt, ""},
        {ResourceKind::mime("a/" + std::string(126, 'b')), std::nullopt, ""},
        {ResourceKind::scheme("MailTo"), "scheme:mailto", "mailto: links"},
        {ResourceKind::scheme("web+app.x-1"), "scheme:web+app.x-1", ""},
        {ResourceKind::scheme("1http"), std::nullopt, ""},
        {ResourceKind::scheme("ht tp"), std::nullopt, ""},
        {ResourceKind::scheme(std::string(33, 'a')), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("refused"));
        // A refused input must be listed without a key, so a factory that accepts it fails here
        // instead of being skipped by the continue below.
        ASSERT_EQ(c.kind.has_value(), c.key.has_value());
        if (!c.kind) continue;
        EXPECT_EQ(c.kind->key(), *c.key);
        if (!c.label.empty()) {
            EXPECT_EQ(c.kind->display_label(), c.label);
        }
        // from_key must rebuild the same kind the factory made, so key() and from_key() round-trip
        // for every accepted case.
        EXPECT_EQ(ResourceKind::from_key(*c.key), c.kind);
    }
    EXPECT_FALSE(ResourceKind::from_key("ext:TXT")) << "only the canonical spelling names a kind";
    // A prefix that none of the factories produce gives no kind.
    EXPECT_FALSE(ResourceKind::from_key("file:txt"));
    // Kinds have an ordering, and here an extension kind sorts before a mime kind.
    EXPECT_LT(*ResourceKind::extension("txt"), *ResourceKind::mime("a/b"));
}

// Each test gets a fresh folder from mkdtemp. The defaults file sits under a mirn subfolder of it,
// so write() has to create that parent first.
class DefaultsFile : public ::testing::Test {
  protected:
    DefaultsFile() {
        char pattern[] = "/tmp/mirn-default-apps-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~DefaultsFile() override {
        std::error_code ignored;
        // Owner access is given back because one test strips every permission from the file. The
        // error_code overloads never throw, so a file that was never written is simply ignored.
        fs::permissions(file(), fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    fs::path file() const { return root_ / "mirn/default-apps.json"; }
    void write(const std::string& text) {
        fs::create_directories(file().parent_path());
        // The temporary ofstream truncates whatever was there, so after each loop pass the file
        // holds exactly the given text.
        std::ofstream(file()) << text;
    }
    std::string text() const {
        std::ifstream in(file());
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }

    const ResourceKind txt_ = *ResourceKind::extension("txt");
    const ResourceKind mail_ = *ResourceKind::scheme("mailto");
    // Both editors open txt and share the display name "Editor", so only their ids tell them
    // apart. org.mail opens only mailto.
    const std::vector<AppCandidate> candidates_ = {
        {"org.b.Editor", "Editor", {txt_}},
        {"org.a.Editor", "Editor", {txt_}},
        {"org.mail", "Mail", {mail_}},
    };
    fs::path root_;
};

TEST_F(DefaultsFile, TheResolverPrefersThePersonThenTheWorkspaceThenTheSystem) {
    // The file has not been written yet, and the calls below behave as if no personal choice
    // exists.
    PersonalDefaults none = PersonalDefaults::load_from(file());
    // The arguments are the workspace choice, the system choice, and whether to fall back to any
    // candidate that opens txt.
    const auto resolve = [&](const PersonalDefaults& personal, std::optional<std::string> ws,
                             std::optional<std::string> sys, bool fallback) {
        return DefaultAppResolver::resolve(candidates_, txt_, fallback, ws, sys, personal);
    };
    // org.a.Editor wins although org.b.Editor is listed first, so the fallback does not simply
    // take candidate order.
    EXPECT_EQ(resolve(none, std::nullopt, std::nullopt, true), "org.a.Editor")
        << "equal names fall back by id";
    EXPECT_EQ(resolve(none, std::nullopt, std::nullopt, false), std::nullopt);
    // org.mail cannot open txt, so the resolver moves on to the system choice.
    EXPECT_EQ(resolve(none, "org.mail", "org.b.Editor", true), "org.b.Editor")
        << "a choice that does not open the kind is passed over";
    // When both choices are valid, the workspace choice beats the system choice.
    EXPECT_EQ(resolve(none, "org.b.Editor", "org.a.Editor", true), "org.b.Editor");

    PersonalDefaults mine = PersonalDefaults::load_from(file());
    ASSERT_TRUE(mine.set(txt_, "org.b.Editor", candidates_).has_value());
    // A valid personal choice beats a valid workspace choice.
    EXPECT_EQ(resolve(mine, "org.a.Editor", std::nullopt, true), "org.b.Editor");
    // The personal choice is stored for txt only, so mailto falls back to its one candidate.
    EXPECT_EQ(
        DefaultAppResolver::resolve(candidates_, mail_, true, std::nullopt, std::nullopt, mine),
        "org.mail");
}

TEST_F(DefaultsFile, SetRefusesAnIdThatDoesNotOpenTheKindAndSaveRoundTrips) {
    PersonalDefaults defaults = PersonalDefaults::load_from(file());
    // An id that is listed but cannot open the kind is refused, and so is an id that is not listed
    // at all. Neither refusal stores anything.
    EXPECT_FALSE(defaults.set(txt_, "org.mail", candidates_).has_value());
    EXPECT_FALSE(defaults.set(txt_, "org.unknown", candidates_).has_value());
    EXPECT_EQ(defaults.get(txt_), std::nullopt);
    ASSERT_TRUE(defaults.set(txt_, "org.a.Editor", candidates_).has_value());
    ASSERT_TRUE(defaults.save().has_value());
    EXPECT_NE(text().find(R"("ext:txt": "org.a.Editor")"), std::string::npos) << text();
    // After save, only the owner's read and write bits may be set.
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(PersonalDefaults::load_from(file()).get(txt_), "org.a.Editor");
}

TEST_F(DefaultsFile, AFileThatCannotBeReadIsNeverOverwritten) {
    // Each text fails to load for its own reason: not JSON, version 2, no version, a key not in
    // canonical spelling, a non-string id, an empty id, a defaults array with an extra member, and
    // a top-level array.
    const std::string bad[] = {
        "not json",
        R"({"version": 2, "defaults": {}})",
        R"({"defaults": {}})",
        R"({"version": 1, "defaults": {"ext:TXT": "org.a"}})",
        R"({"version": 1, "defaults": {"ext:txt": 3}})",
        R"({"version": 1, "defaults": {"ext:txt": ""}})",
        R"({"version": 1, "defaults": [], "extra": 1})",
        R"([1])",
    };
    for (const std::string& content : bad) {
        SCOPED_TRACE(content);
        write(content);
        PersonalDefaults defaults = PersonalDefaults::load_from(file());
        EXPECT_TRUE(defaults.load_error().has_value());
        // set still succeeds in memory after a failed load, so the refusal shown below comes from
        // save alone, and the file keeps its content byte for byte.
        ASSERT_TRUE(defaults.set(txt_, "org.a.Editor", candidates_).has_value());
        EXPECT_FALSE(defaults.save().has_value());
        EXPECT_EQ(text(), content);
    }
    // Root ignores file permissions and could read the file anyway, so this part runs only for
    // other users.
    if (::geteuid() != 0) {
        write(R"({"version": 1, "defaults": {}})");
        fs::permissions(file(), fs::perms::none);
        PersonalDefaults defaults = PersonalDefaults::load_from(file());
        EXPECT_TRUE(defaults.load_error().has_value());
        EXPECT_FALSE(defaults.save().has_value());
    }
}

// A FIFO at the file's place would freeze the program and /dev/zero would grow it without end:
// each is an unreadable file, answered at once and never overwritten.
TEST_F(DefaultsFile, HostileFilesAreUnreadableAtOnceAndNeverOverwritten) {
    // The lambda turns one load, set and save into a single word. For each hostile file, the only
    // passing outcome is that the load failed, set was still accepted and save refused.
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(file(), [&]() -> std::string {
             PersonalDefaults defaults = PersonalDefaults::load_from(file());
             if (!defaults.load_error()) return "read";
             if (!defaults.set(txt_, "org.a.Editor", candidates_)) return "set refused";
             return defaults.save() ? "overwritten" : "unreadable";
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_EQ(*answer, "unreadable");
        EXPECT_TRUE(kept);
    }
}

}  // namespace
}  // namespace mirn::desktop_policy::defaults
