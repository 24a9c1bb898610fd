// The About page's facts, read from fixture files in place of the system's.
#include "panes/about/about_facts.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "support/private_home.hpp"

namespace settings::panes::about {
namespace {

namespace fs = std::filesystem;
using settings::testing::make_temp_folder;
using settings::testing::ScopedEnv;

// Points every SystemFiles path at a fresh temporary folder, so each test writes its own fixture
// files; the folder is removed when the test ends.
class AboutFactsTest : public ::testing::Test {
  protected:
    AboutFactsTest() {
        files_.os_release = folder_ / "os-release";
        files_.kernel_release = folder_ / "osrelease";
        files_.uptime = folder_ / "uptime";
        files_.hostname = folder_ / "hostname";
        files_.cpuinfo = folder_ / "cpuinfo";
        files_.meminfo = folder_ / "meminfo";
    }
    ~AboutFactsTest() override { fs::remove_all(folder_); }

    // Binary mode keeps the text byte for byte, and the temporary stream closes, and so flushes,
    // before the call returns.
    void write(const fs::path& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder_ = make_temp_folder();
    SystemFiles files_;
};

TEST_F(AboutFactsTest, ReadsEachFileAndFallsBackWhenItCannotBeRead) {
    write(files_.os_release, "NAME=Mirn\nPRETTY_NAME=\"Mirn 3\"\n");
    write(files_.kernel_release, "6.1.0-mirn\n");
    write(files_.uptime, "90061.42 12345.00\n");
    write(files_.hostname, "atelier\n");
    // The blank model name is skipped and the first non-empty one is taken. The second processor's
    // name and the line without a colon never reach the result.
    write(files_.cpuinfo,
          "processor\t: 0\nmodel name\t:   \nmodel name\t: Example CPU @ 3.0GHz\n"
          "processor\t: 1\nmodel name\t: Second CPU\nno colon here\n");
    write(files_.meminfo, "MemTotal:       16318536 kB\n");
    const AboutFacts facts = read_system_facts(files_);
    EXPECT_EQ(facts.os, "Mirn 3");
    EXPECT_EQ(facts.kernel, "6.1.0-mirn");
    // 90061 seconds is 86400 + 3600 + 60 + 1, so one day, one hour and one minute; the second
    // number in the file plays no part.
    EXPECT_EQ(facts.uptime, "1d 1h 1m");
    EXPECT_EQ(facts.hostname, "atelier");
    EXPECT_EQ(facts.processor, "Example CPU @ 3.0GHz");
    // 16318536 kB divided by 1048576 is about 15.56, shown with one decimal.
    EXPECT_EQ(facts.memory, "15.6 GiB");

    // With the folder gone, each reader falls back: "unknown" for most facts and "this-device" for
    // the host name.
    fs::remove_all(folder_);
    const AboutFacts fallback = read_system_facts(files_);
    EXPECT_EQ(fallback.os, "unknown");
    EXPECT_EQ(fallback.kernel, "unknown");
    EXPECT_EQ(fallback.uptime, "unknown");
    EXPECT_EQ(fallback.hostname, "this-device");
    EXPECT_EQ(fallback.processor, "unknown");
    EXPECT_EQ(fallback.memory, "unknown");
}

TEST_F(AboutFactsTest, TheArchitectureIsTheMachines) {
    // The architecture comes from the running machine rather than a fixture path, so the test
    // compares it with uname.
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(read_system_facts(files_).architecture, names.machine);
}

TEST_F(AboutFactsTest, UptimeTexts) {
    struct Case {
        const char* file;
        const char* text;
    };
    // Whole minutes are kept and seconds dropped, so 3725.5 is 1h 2m and 59 is 0m. Days appear
    // from 86400 up, and hours and minutes then show even at zero. -5 and NaN read as 0m, while an
    // empty file or a first number with trailing letters gives unknown.
    const Case cases[] = {
        {"90061 0", "1d 1h 1m"}, {"3725.5 1", "1h 2m"}, {"59 0", "0m"},  {"86400.9 0", "1d 0h 0m"},
        {"3599 0", "59m"},       {"-5 0", "0m"},        {"nan 0", "0m"}, {"", "unknown"},
        {"abc 0", "unknown"},    {"12x 0", "unknown"},
    };
    for (const Case& c : cases) {
        write(files_.uptime, c.file);
        EXPECT_EQ(read_system_facts(files_).uptime, c.text) << '"' << c.file << '"';
    }
}

TEST_F(AboutFactsTest, WithoutAPrettyNameTheSystemIsUnknown) {
    // An empty PRETTY_NAME gives unknown even though NAME is set.
    write(files_.os_release, "NAME=Mirn\nPRETTY_NAME=\"\"\n");
    EXPECT_EQ(read_system_facts(files_).os, "unknown");
}

TEST_F(AboutFactsTest, AnEmptyHostNameIsThisDeviceAndNoIdentityHasNoFingerprint) {
    write(files_.hostname, "  \n");
    const AboutFacts facts = read_system_facts(files_);
    EXPECT_EQ(facts.hostname, "this-device");
    // Nothing made up from the host name reads as an identity.
    EXPECT_EQ(identity_fingerprint_text(facts), std::nullopt);
}

// An identity folder with one active identity.
void write_identity(const fs::path& dir, std::string_view label, bool active) {
    fs::create_directories(dir);
    // The key is 32 numbers: eight fixed leading values, then 8 through 31.
    std::string key = "[0,17,34,51,68,85,102,119";
    for (int i = 8; i < 32; ++i) key += "," + std::to_string(i);
    key += "]";
    std::ofstream(dir / "identities.json")
        << R"([{"id":"one","label":")" << label << R"(","public_key":)" << key
        << R"(,"threshold":1,"shares":1,"active":)" << (active ? "true" : "false")
        << R"(,"protection":1}])";
}

TEST_F(AboutFactsTest, TheActiveIdentityGivesTheNameAndTheFingerprint) {
    struct Case {
        const char* label;
        bool active;
        std::optional<std::string> name;
        bool identity;
    };
    // The label is trimmed for the display name. A blank label leaves no name, but the identity
    // still exists. An inactive identity gives no identity but counts as one available.
    const Case cases[] = {
        {"  Dana Ruiz ", true, "Dana Ruiz", true},
        {"   ", true, std::nullopt, true},
        {"Dana", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const fs::path dir = folder_ / "identities";
        write_identity(dir, c.label, c.active);
        // ScopedEnv points the identity folder at the fixture only for this turn of the loop.
        ScopedEnv identity_dir("MIRN_IDENTITY_DIR", dir.string());
        write(files_.hostname, "atelier");
        const AboutFacts facts = load_about_facts(files_);
        ASSERT_EQ(facts.identity.has_value(), c.identity) << c.label;
        EXPECT_EQ(facts.identities_unreadable, std::nullopt) << c.label;
        if (!facts.identity) {
            // Listed and not active: Users offers it to use.
            EXPECT_EQ(facts.identities_available, 1U) << c.label;
            continue;
        }
        EXPECT_EQ(facts.identity->display_name, c.name) << c.label;
        EXPECT_EQ(identity_fingerprint_text(facts), "0011\u00b72233\u00b74455\u00b76677");
    }
}

TEST_F(AboutFactsTest, AnUnreadableIdentityIndexIsNoIdentityAndSaysWhy) {
    const fs::path dir = folder_ / "identities";
    fs::create_directories(dir);
    std::ofstream(dir / "identities.json") << "{not json";
    ScopedEnv identity_dir("MIRN_IDENTITY_DIR", dir.string());
    const AboutFacts facts = load_about_facts(files_);
    EXPECT_FALSE(facts.identity.has_value());
    ASSERT_TRUE(facts.identities_unreadable.has_value());
    // The reason names the index path first and then carries the parser's message.
    EXPECT_TRUE(facts.identities_unreadable->starts_with(
        "the identity index " + (dir / "identities.json").string() + " is not valid: "))
        << *facts.identities_unreadable;
}

}  // namespace
}  // namespace settings::panes::about
