/*
 * Checks the helpers behind the security rows against scripted programs. Each case gets its own
 * FakePrograms, so PATH holds only that case's scripts and a program left out is simply absent.
 * Besides the state returned, the tests compare the argument lists the scripts record, which shows
 * which programs ran and with what arguments. Secure Boot is read from a folder of variable files
 * built for each case, and the scan for its variable is fed listings that contain failed entries.
 */
#include "panes/permissions/security_probes.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_programs.hpp"

namespace settings::panes::permissions {
namespace {

using settings::testing::FakePrograms;

TEST(PrivacyProbe, AnswersTrimmedTextOrNothing) {
    FakePrograms programs;
    programs.add("speaks", "  hello\\n\\n");
    programs.add("stray", "ok\\377");
    programs.add("fails", "partial", 3);
    const std::vector<std::string> none;
    // Leading spaces and trailing newlines are both trimmed from the answer.
    EXPECT_EQ(run_privacy_probe("speaks", none), "hello");
    // printf turns the octal escape into a byte that is not valid UTF-8; it comes back as the
    // replacement character instead of spoiling the answer.
    EXPECT_EQ(run_privacy_probe("stray", none), "ok\uFFFD");
    // A non-zero exit gives nothing even though the program printed output, and so does a program
    // that is not on PATH.
    EXPECT_EQ(run_privacy_probe("fails", none), std::nullopt);
    EXPECT_EQ(run_privacy_probe("absent", none), std::nullopt);
}

TEST(PrivacyProbe, DiskEncryption) {
    struct Case {
        const char* name;
        const char* findmnt;
        int findmnt_status;
        const char* lsblk;
        int lsblk_status;
        std::string_view state;
        // lsblk is expected to be skipped when findmnt fails or its answer is relative or looks
        // like an option.
        bool lsblk_runs;
    };
    // Only a TYPE line that is exactly crypt after trimming counts, and lsblk's exit 32 gives
    // unavailable rather than not encrypted.
    const Case cases[] = {
        {"a crypt layer among others", "/dev/mapper/root\\n", 0, "crypt\\npart\\ndisk\\n", 0,
         kEncrypted, true},
        {"a crypt line with spaces around it", "/dev/mapper/root", 0, "part\\n  crypt \\ndisk", 0,
         kEncrypted, true},
        {"a line that only begins with crypt", "/dev/sda2", 0, "crypto\\npart\\ndisk", 0,
         kNotEncrypted, true},
        {"lsblk refuses the source", "/dev/root", 0, "", 32, kUnavailable, true},
        {"findmnt gives no answer", "", 1, "crypt", 0, kUnavailable, false},
        {"a relative answer is never an argument", "overlay", 0, "crypt", 0, kUnavailable, false},
        {"an option-like answer is never an argument", "--help", 0, "crypt", 0, kUnavailable,
         false},
    };
    for (const Case& c : cases) {
        FakePrograms programs;
        programs.add("findmnt", c.findmnt, c.findmnt_status);
        programs.add("lsblk", c.lsblk, c.lsblk_status);
        EXPECT_EQ(disk_encryption_state(), c.state) << c.name;
        EXPECT_EQ(programs.ran("lsblk"), c.lsblk_runs) << c.name;
        // findmnt runs in every case, and always with -no, SOURCE and / as three separate
        // arguments.
        EXPECT_EQ(programs.args_of("findmnt"), "-no\nSOURCE\n/\n") << c.name;
        if (c.lsblk_runs) {
            // The source is one argument, as findmnt answered it.
            const std::string_view answer = c.findmnt;
            // The case texts carry a backslash-n for printf, so the source is the text up to the
            // first backslash: "/dev/mapper/root\\n" gives /dev/mapper/root, and a text with no
            // backslash is taken whole.
            const std::string source(answer.substr(0, answer.find('\\')));
            EXPECT_EQ(programs.args_of("lsblk"), "-s\n-n\n-o\nTYPE\n" + source + "\n") << c.name;
        }
    }
}

TEST(PrivacyProbe, Firewall) {
    struct Case {
        const char* name;
        std::optional<std::pair<const char*, int>> firewall_cmd;
        std::optional<std::pair<const char*, int>> nft;
        std::string_view state;
    };
    // firewall-cmd saying running with exit 0 settles the state as firewalld; when it is stopped
    // or absent the nft ruleset decides, and a ruleset of only a newline counts as inactive.
    const Case cases[] = {
        {"firewalld running", std::pair("running\\n", 0), std::pair("table inet f {}", 0),
         kFirewalld},
        {"firewalld stopped, a ruleset", std::pair("not running\\n", 252),
         std::pair("table inet filter {\\n}\\n", 0), kNftables},
        {"no firewalld, an empty ruleset", std::nullopt, std::pair("\\n", 0), kFirewallInactive},
        // No answer from nft, which needs privileges, reads as no firewall found.
        {"nft refused", std::nullopt, std::pair("", 1), kFirewallInactive},
        {"neither program", std::nullopt, std::nullopt, kFirewallInactive},
    };
    for (const Case& c : cases) {
        FakePrograms programs;
        if (c.firewall_cmd)
            programs.add("firewall-cmd", c.firewall_cmd->first, c.firewall_cmd->second);
        if (c.nft) programs.add("nft", c.nft->first, c.nft->second);
        EXPECT_EQ(firewall_state(), c.state) << c.name;
        if (c.state == kFirewalld) {
            // Once firewalld is found, nft is not consulted at all.
            EXPECT_FALSE(programs.ran("nft")) << c.name;
        } else if (c.nft) {
            // Whenever nft is present it was asked for list ruleset, including when firewall-cmd
            // is absent.
            EXPECT_EQ(programs.args_of("nft"), "list\nruleset\n") << c.name;
        }
    }
}

TEST(PrivacyProbe, SecureBootFromTheEfiVariablesFolder) {
    const auto folder = settings::testing::make_temp_folder();
    // Each case folder gets a Boot0000 variable, so it holds a variable other than SecureBoot; the
    // SecureBoot file is written only when bytes are given.
    const auto variables = [&](const char* name, std::string bytes) {
        const auto dir = folder / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Boot0000-8be4df61-93ca-11d2-aa0d-00e098032b8c") << "xxxxx";
        if (!bytes.empty()) {
            std::ofstream(dir / "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c", std::ios::binary)
                << bytes;
        }
        return dir;
    };
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero bytes that a C string would stop at, so the file gets
    // all five bytes.
    EXPECT_EQ(secure_boot_state(variables("on", "\x06\0\0\0\x01"s)), kSecureBootEnabled);
    EXPECT_EQ(secure_boot_state(variables("off", "\x06\0\0\0\0"s)), kSecureBootDisabled);
    EXPECT_EQ(secure_boot_state(variables("short", "\x06\0\0\x01"s)), kUnavailable);
    // A folder without a SecureBoot variable reads as disabled, but a folder that does not exist
    // reads as unavailable.
    EXPECT_EQ(secure_boot_state(variables("none", "")), kSecureBootDisabled);
    EXPECT_EQ(secure_boot_state(folder / "missing"), kUnavailable);
    std::filesystem::remove_all(folder);
}

TEST(PrivacyProbe, AnEntryThatFailsToListIsSkippedAndTheScanGoesOn) {
    const ListedEntry failed = std::unexpected(std::make_error_code(std::errc::io_error));
    const std::string variable = "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c";
    struct Case {
        const char* name;
        std::vector<ListedEntry> listing;
        std::optional<std::string> found;
    };
    // The first matching name is returned past any failed entries; SecureBoo-x does not match, and
    // of two SecureBoot- names the earlier one wins.
    const Case cases[] = {
        {"a failure before the variable", {failed, "Boot0000-x", variable}, variable},
        {"failures only", {failed, failed}, std::nullopt},
        {"a name that only resembles it", {"SecureBoo-x", failed, "PK-x"}, std::nullopt},
        {"the first of two", {variable, failed, "SecureBoot-other"}, variable},
    };
    for (const Case& c : cases) EXPECT_EQ(secure_boot_variable(c.listing), c.found) << c.name;
}

}  // namespace
}  // namespace settings::panes::permissions
