/*
 * Tests continuity privacy preferences: the capability rows, the section in JSON, and the stored
 * file. Capabilities have fixed keys, titles and order, an exact key lookup, and a choice accessor
 * for each one. A section is written member by member and read back; any fault in a stored section
 * makes the whole section read as the default, which is all off. The audit list keeps only the
 * newest kContinuityAuditLimit entries, both when pushing and when reading. File tests run in a
 * fresh temporary directory each, and apply changes through write_continuity.
 */
#include "preferences/continuity_privacy.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "json/json.hpp"
#include "settings_store/settings_document.hpp"

namespace settings {
namespace {

namespace fs = std::filesystem;
using mirn::json::Value;

// read_continuity takes a whole settings document, so the section text is wrapped as its
// "continuity" member. On a parse failure the test fails, and an empty Value is returned so the
// case still runs.
Value settings_with(std::string_view continuity_json) {
    auto doc = mirn::json::read<Value>("{\"continuity\":" + std::string(continuity_json) + "}");
    EXPECT_TRUE(doc.has_value()) << continuity_json;
    return doc ? *doc : Value();
}

// Reads the file as raw bytes so the stored text can be compared exactly.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The master switch, Wi-Fi settings and app continuations are on. The audit entries are
// {recorded_at_secs, capability, enabled}; a capability of nullopt marks a change of the master
// switch.
ContinuityPrivacy sample() {
    ContinuityPrivacy c;
    c.enabled = true;
    c.wifi_settings = true;
    c.app_continuations = true;
    c.audit = {{10, std::nullopt, true}, {11, ContinuityCapability::wifi_settings, true}};
    return c;
}

TEST(ContinuityCapability, KeysTitlesAndOrderOfTheRows) {
    std::vector<std::string_view> keys;
    // all() fixes the row order, and the written section follows the same order.
    for (const auto capability : ContinuityCapability::all()) keys.push_back(capability.key());
    EXPECT_EQ(keys,
              (std::vector<std::string_view>{"clipboard", "notifications", "wifi_settings", "media",
                                             "display_input", "file_transfer", "realtime_sessions",
                                             "typed_gamepad", "app_continuations"}));
    const ContinuityCapability wifi = ContinuityCapability::wifi_settings;
    EXPECT_EQ(wifi.title(), "Wi-Fi & settings");
    EXPECT_EQ(wifi.description(), "Offer saved network and compatible personal settings.");
    EXPECT_EQ(ContinuityCapability::from_key("typed_gamepad"),
              ContinuityCapability(ContinuityCapability::typed_gamepad));
    // from_key matches exactly, so the hyphenated and capitalised spellings find nothing.
    EXPECT_EQ(ContinuityCapability::from_key("wifi-settings"), std::nullopt);
    EXPECT_EQ(ContinuityCapability::from_key("Clipboard"), std::nullopt);

    ContinuityPrivacy c;
    for (const auto capability : ContinuityCapability::all()) {
        // The non-const choice() gives a writable flag for each capability, and the const overload
        // reads it back. Turning on all nine rows still leaves the master switch enabled off.
        c.choice(capability) = true;
        EXPECT_TRUE(std::as_const(c).choice(capability)) << capability.key();
    }
    EXPECT_TRUE(c.clipboard && c.notifications && c.wifi_settings && c.media && c.display_input &&
                c.file_transfer && c.realtime_sessions && c.typed_gamepad && c.app_continuations);
    EXPECT_FALSE(c.enabled);
}

TEST(ContinuityPrivacy, WritesEveryMemberInOrderAndReadsItBack) {
    // continuity_section returns either the section or an error string. Members come out in
    // declaration order, and the audit entry for the master switch writes its capability as null.
    const auto section = continuity_section(sample());
    ASSERT_TRUE(section.has_value()) << section.error();
    EXPECT_EQ(mirn::json::write(Value(*section)),
              R"({"enabled":true,"clipboard":false,"notifications":false,"wifi_settings":true,)"
              R"("media":false,"display_input":false,"file_transfer":false,)"
              R"("realtime_sessions":false,"typed_gamepad":false,"app_continuations":true,)"
              R"("audit":[{"recorded_at_secs":10,"capability":null,"enabled":true},)"
              R"({"recorded_at_secs":11,"capability":"wifi_settings","enabled":true}]})");
    // The section is put under "continuity" because the reader takes the whole document.
    EXPECT_EQ(read_continuity(Value(Value::Object{{"continuity", Value(*section)}})), sample());
}

// Reading is all or nothing. Absent members default to false, and an audit entry without a
// capability means the master switch. Any unknown member, wrong type, non-object section or bad
// audit entry turns the whole section off, even when "media" was readable.
TEST(ContinuityPrivacy, ReadsStrictlyAndFallsBackToTheDefault) {
    const ContinuityPrivacy off{};
    ContinuityPrivacy only_media;
    only_media.media = true;
    ContinuityPrivacy master_audit;
    master_audit.audit = {{5, std::nullopt, false}};
    const struct {
        const char* name;
        std::string continuity;
        ContinuityPrivacy expected;
    } cases[] = {
        {"every member optional", R"({"media":true})", only_media},
        {"empty section", "{}", off},
        {"missing capability is the master switch",
         R"({"audit":[{"recorded_at_secs":5,"enabled":false}]})", master_audit},
        {"unknown member", R"({"media":true,"extra":1})", off},
        {"unknown member of any name, even empty", R"({"media":true,"":null})", off},
        {"not an object", "[]", off},
        {"boolean of the wrong kind", R"({"media":"yes"})", off},
        {"audit entry with an unknown member",
         R"({"media":true,"audit":[{"recorded_at_secs":5,"enabled":false,"by":"me"}]})", off},
        {"audit entry without its time", R"({"media":true,"audit":[{"enabled":false}]})", off},
        {"unknown capability key",
         R"({"media":true,"audit":[{"recorded_at_secs":5,"capability":"wifi-settings",)"
         R"("enabled":true}]})",
         off},
        {"capability in object form",
         R"({"media":true,"audit":[{"recorded_at_secs":5,"capability":{"media":null},)"
         R"("enabled":true}]})",
         off},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_continuity(settings_with(c.continuity)), c.expected) << c.name;
    }
    // A document with no continuity section also reads as off.
    EXPECT_EQ(read_continuity(Value(Value::Object{})), off) << "no section";

    // A member given twice cannot reach a document tree through the reader; built by hand it
    // still makes the record unreadable.
    const Value twice(Value::Object{
        {"continuity", Value(Value::Object{{"media", Value(true)}, {"media", Value(false)}})}});
    EXPECT_EQ(read_continuity(twice), off);
}

// Pushing 25 entries with a limit of 24 drops only the oldest, t=1. The front is then t=2, and the
// back is t=25, whose enabled is false because 25 is odd.
TEST(ContinuityPrivacy, AuditKeepsTheNewest24) {
    std::vector<AuditEntry> audit;
    for (std::uint64_t t = 1; t <= 25; ++t) {
        push_capped_event(audit, ContinuityCapability::media, t % 2 == 0, t);
    }
    ASSERT_EQ(audit.size(), kContinuityAuditLimit);
    EXPECT_EQ(audit.front().recorded_at_secs, 2U);
    EXPECT_EQ(audit.back(), (AuditEntry{25, ContinuityCapability::media, false}));

    // A stored list longer than the limit is cut the same way on reading.
    std::string entries;
    // 30 stored entries are cut to the newest 24 when read: t=1..6 are dropped, leaving 7..30.
    for (int t = 1; t <= 30; ++t) {
        if (t > 1) entries += ',';
        entries += R"({"recorded_at_secs":)" + std::to_string(t) + R"(,"enabled":true})";
    }
    const ContinuityPrivacy read = read_continuity(settings_with(R"({"audit":[)" + entries + "]}"));
    ASSERT_EQ(read.audit.size(), kContinuityAuditLimit);
    EXPECT_EQ(read.audit.front().recorded_at_secs, 7U);
    EXPECT_EQ(read.audit.back().recorded_at_secs, 30U);
}

// The changes that make sample(), its audit list recording the last one too.
const AuditEntry kSampleChanges[] = {
    {10, std::nullopt, true},
    {11, ContinuityCapability::wifi_settings, true},
    {12, ContinuityCapability::app_continuations, true},
};

// Writing the three changes leaves the same flags as sample(), but the audit gains a third entry,
// the one at t=12.
ContinuityPrivacy sample_written() {
    ContinuityPrivacy c = sample();
    c.audit.push_back(kSampleChanges[2]);
    return c;
}

// Applies the changes in order and stops at the first failure. The result is that of the last
// write attempted, which is the whole written state when every write succeeds.
std::expected<ContinuityPrivacy, std::string> write_sample(
    const std::optional<fs::path>& path) {
    std::expected<ContinuityPrivacy, std::string> written;
    for (const AuditEntry& change : kSampleChanges) {
        written = write_continuity(change, path);
        if (!written) break;
    }
    return written;
}

class ContinuityFileTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX with a unique name, so each test gets its own directory, and
    // TearDown removes it.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "continuity_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path path_;
};

TEST_F(ContinuityFileTest, WritesTheSectionAndKeepsTheRestOfTheDocument) {
    // The other sections sit before and after "continuity", and the continuity section has an
    // unknown member, so it reads as off.
    std::ofstream(path_) << R"({"audio":{"volume":0.5},"continuity":{"bogus":true},"z":[]})";
    EXPECT_EQ(load_continuity(path_), ContinuityPrivacy{}) << "an unknown member reads as off";

    const auto written = write_sample(path_);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, sample_written());
    EXPECT_EQ(load_continuity(path_), sample_written());
    const std::string text = read(path_);
    // The first 25 bytes and the last 8 bytes show that the audio section and "z" keep their text
    // and their places around the rewritten section.
    EXPECT_EQ(text.substr(0, 25), R"({"audio":{"volume":0.5},")");
    EXPECT_EQ(text.substr(text.size() - 8), R"(,"z":[]})");

    // With no path, and with a file that does not exist, the reader gives the default instead of
    // an error.
    EXPECT_EQ(load_continuity(std::nullopt), ContinuityPrivacy{});
    EXPECT_EQ(load_continuity(dir_ / "missing.json"), ContinuityPrivacy{});
}

// Like every writer of the document, a save moves a document it cannot use aside (its bytes kept)
// and saves in a new one, rather than refusing for ever.
TEST_F(ContinuityFileTest, AnUnreadableDocumentReadsAsOffAndIsNotOverwritten) {
    // The document stops after a comma and is never closed, so it cannot be parsed at all.
    const std::string broken = R"({"continuity":{"enabled":true},)";
    std::ofstream(path_) << broken;
    EXPECT_EQ(load_continuity(path_), ContinuityPrivacy{});
    const auto written = write_sample(path_);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(load_continuity(path_), sample_written());
    std::vector<std::string> aside;
    // Looks for files named settings.json.unreadable-*. There must be exactly one, holding the
    // broken bytes unchanged.
    for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
        if (entry.path().filename().string().starts_with(path_.filename().string() +
                                                         ".unreadable-")) {
            aside.push_back(read(entry.path()));
        }
    }
    EXPECT_EQ(aside, std::vector<std::string>{broken});
}

// A change lands on the section as stored, not on a copy read earlier: what another program
// stored meanwhile (a choice, its audit entry) stays.
TEST_F(ContinuityFileTest, AChangeKeepsWhatAnotherProgramStoredMeanwhile) {
    std::ofstream(path_) << R"({"continuity":{"enabled":true,"clipboard":true,"audit":[)"
                            R"({"recorded_at_secs":5,"capability":"clipboard","enabled":true}]}})";
    // The write starts from the stored section, so the clipboard choice and its audit entry at t=5
    // stay beside the new media entry at t=6.
    const auto written = write_continuity({6, ContinuityCapability::media, true}, path_);
    ASSERT_TRUE(written.has_value()) << written.error();
    ContinuityPrivacy expected;
    expected.enabled = true;
    expected.clipboard = true;
    expected.media = true;
    expected.audit = {{5, ContinuityCapability::clipboard, true},
                      {6, ContinuityCapability::media, true}};
    EXPECT_EQ(*written, expected);
    EXPECT_EQ(load_continuity(path_), expected);
}

TEST_F(ContinuityFileTest, WithoutAPathTheStoresDocumentIsWritten) {
    // XDG_CONFIG_HOME is saved and restored before any ASSERT runs, so a failed check cannot end
    // the test with the variable still pointing at the temporary directory.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    const auto written = write_sample(std::nullopt);
    // Without a path, the document lives at $XDG_CONFIG_HOME/mirn/settings.json.
    const ContinuityPrivacy read_back = load_continuity(dir_ / "mirn" / "settings.json");
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(read_back, sample_written());
}

}  // namespace
}  // namespace settings
