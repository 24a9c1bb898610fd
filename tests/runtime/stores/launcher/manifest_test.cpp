/*
 * Checks how manifests are parsed from text and read from a package folder, and how a manifest's
 * gui entry becomes a launchable file. Parsing is driven by literal JSON texts. The PackageFolder
 * fixture builds a throwaway folder under /tmp holding a regular file, a subfolder and three kinds
 * of symbolic link, and gui_bin is tried against it with relative, dotted, absolute and empty
 * paths. read_manifest is then tried on that folder with no manifest, a valid one, an oversized
 * one and hostile entries.
 */
#include "launcher/manifest.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/hostile_files.hpp"

namespace mirn::launcher::manifest {
namespace {

namespace fs = std::filesystem;

// The unknown "future" member and a number under entrypoint's "cli" do not make parsing fail.
TEST(ParseManifest, ReadsTheKnownMembersAndIgnoresTheRest) {
    const auto manifest = parse_manifest(R"({
        "id": "org.example.Chat", "kind": "app", "display_name": "Chat",
        "entrypoint": {"gui": "bin/chat", "cli": 3},
        "extensions": ["txt", "md"], "mime_types": ["text/plain"], "schemes": ["chat"],
        "future": {"anything": [1, 2]}
    })");
    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->id, "org.example.Chat");
    EXPECT_EQ(manifest->kind, "app");
    EXPECT_EQ(manifest->display_name, "Chat");
    ASSERT_TRUE(manifest->entrypoint.has_value());
    EXPECT_EQ(manifest->entrypoint->gui, "bin/chat");
    EXPECT_EQ(manifest->extensions, (std::vector<std::string>{"txt", "md"}));
    EXPECT_EQ(manifest->mime_types, (std::vector<std::string>{"text/plain"}));
    EXPECT_EQ(manifest->schemes, (std::vector<std::string>{"chat"}));

    // Only "id" and "kind" are required. Optional members that are absent come back empty, not as
    // errors.
    const auto minimal = parse_manifest(R"({"id": "io.mirn.settings.osk", "kind": "service"})");
    ASSERT_TRUE(minimal.has_value()) << minimal.error();
    EXPECT_FALSE(minimal->display_name.has_value());
    EXPECT_FALSE(minimal->entrypoint.has_value());
    EXPECT_TRUE(minimal->extensions.empty());
}

TEST(ParseManifest, RefusesMalformedJsonAndMembersOfTheWrongType) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Each error is matched as a substring of the message. The last text is refused for size even
    // though it is otherwise valid JSON with an id and a kind.
    const Case cases[] = {
        {"malformed", R"({"id": "a", "kind": "app")", "manifest is not valid JSON"},
        {"not an object", R"(["a"])", "manifest is not a JSON object"},
        {"id not a text", R"({"id": 3, "kind": "app"})", "manifest member \"id\" must be a text"},
        {"no id", R"({"kind": "app"})", "manifest has no \"id\""},
        {"no kind", R"({"id": "a"})", "manifest has no \"kind\""},
        {"unknown kind", R"({"id": "a", "kind": "daemon"})", "\"kind\" must be \"app\" or"},
        {"display name not a text", R"({"id": "a", "kind": "app", "display_name": null})",
         "\"display_name\" must be a text"},
        {"entrypoint not an object", R"({"id": "a", "kind": "app", "entrypoint": "bin/a"})",
         "\"entrypoint\" must be an object"},
        {"gui not a text", R"({"id": "a", "kind": "app", "entrypoint": {"gui": ["bin/a"]}})",
         "\"entrypoint.gui\" must be a text"},
        {"list holding a number", R"({"id": "a", "kind": "app", "schemes": ["a", 1]})",
         "\"schemes\" must be a list of texts"},
        {"list that is a text", R"({"id": "a", "kind": "app", "extensions": "txt"})",
         "\"extensions\" must be a list of texts"},
        {"larger than 64 KiB",
         R"({"id": "a", "kind": "app", "x": ")" + std::string(kMaxManifestBytes, 'x') + R"("})",
         "larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        const auto manifest = parse_manifest(c.text);
        ASSERT_FALSE(manifest.has_value()) << c.name;
        EXPECT_NE(manifest.error().find(c.error), std::string::npos)
            << c.name << ": " << manifest.error();
    }
}

class PackageFolder : public ::testing::Test {
  protected:
    // mkdtemp replaces the Xs to create a fresh folder. "outside" lies in root_ beside the
    // package, and bin/escape reaches it through ../../ from bin. bin/link points at osk inside
    // the package, and bin/dangling points at nothing.
    PackageFolder() {
        char pattern[] = "/tmp/mirn-package-XXXXXX";
        root_ = ::mkdtemp(pattern);
        package_ = root_ / "io.mirn.settings.osk";
        fs::create_directories(package_ / "bin");
        std::ofstream(package_ / "bin/osk") << "#!/bin/false\n";
        std::ofstream(root_ / "outside") << "#!/bin/false\n";
        fs::create_directories(package_ / "bin/folder");
        fs::create_symlink("osk", package_ / "bin/link");
        fs::create_symlink("../../outside", package_ / "bin/escape");
        fs::create_symlink("missing", package_ / "bin/dangling");
    }
    ~PackageFolder() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path package_;
};

TEST_F(PackageFolder, GuiBinIsARegularFileInsideThePackage) {
    struct Case {
        const char* gui;
        bool found;
    };
    // A link whose target stays inside the package is accepted. Any ".." component is refused even
    // where the path lands back inside, as "bin/../bin/osk" does.
    const Case cases[] = {
        {"bin/osk", true},         {"./bin/osk", true},
        {"bin/link", true},        {"bin/folder", false},
        {"bin/missing", false},    {"bin/dangling", false},
        {"bin/escape", false},     {"../io.mirn.settings.osk/bin/osk", false},
        {"bin/../bin/osk", false}, {"", false},
    };
    for (const Case& c : cases) {
        const Entrypoint entrypoint{std::string(c.gui)};
        const auto bin = entrypoint.gui_bin(package_);
        EXPECT_EQ(bin.has_value(), c.found) << c.gui;
        if (bin) {
            // The answer is the package folder joined with the gui text as written, so bin/link
            // comes back as package_/bin/link, not resolved to bin/osk.
            EXPECT_EQ(*bin, package_ / c.gui);
        }
    }
    const Entrypoint absolute{(package_ / "bin/osk").string()};
    EXPECT_FALSE(absolute.gui_bin(package_).has_value()) << "an absolute path";
    EXPECT_FALSE(Entrypoint{}.gui_bin(package_).has_value()) << "no gui";
}

TEST_F(PackageFolder, ReadManifestReadsTheFolderManifest) {
    EXPECT_FALSE(read_manifest(package_).has_value()) << "no manifest yet";
    std::ofstream(package_ / "manifest.json")
        << R"({"id": "io.mirn.settings.osk", "kind": "service", "entrypoint": {"gui": "bin/osk"}})";
    const auto manifest = read_manifest(package_);
    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->kind, kKindService);
    // A pad of kMaxManifestBytes spaces pushes the rewritten file past the limit, and the error
    // must mention 64 KiB.
    std::ofstream(package_ / "manifest.json", std::ios::trunc)
        << R"({"id": "io.mirn.settings.osk", "kind": "service", "pad": ")"
        << std::string(kMaxManifestBytes, ' ') << R"("})";
    const auto oversized = read_manifest(package_);
    ASSERT_FALSE(oversized.has_value());
    EXPECT_NE(oversized.error().find("64 KiB"), std::string::npos) << oversized.error();
}

// The package folders are the person's: what stands at a manifest's place is no manifest,
// answered at once.
TEST_F(PackageFolder, HostileManifestsAreRefusedAtOnce) {
    // Each case answers_to_hostile_files yields is checked: its answer must be present and a
    // refusal, and its kept flag must be true.
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(package_ / "manifest.json", [&]() -> std::string {
             const auto manifest = read_manifest(package_);
             return manifest ? "read" : "refused";
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_EQ(*answer, "refused");
        EXPECT_TRUE(kept);
    }
}

}  // namespace
}  // namespace mirn::launcher::manifest
