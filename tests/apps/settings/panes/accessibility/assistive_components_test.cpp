// Finding the speech engines on the search path and the on-screen keyboard package.

#include "panes/accessibility/assistive_components.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/private_home.hpp"

namespace settings::panes::accessibility {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// Builds programs and folders under a private home so each case can point PATH at them.
class SearchPath : public ::testing::Test {
  protected:
    // Returns the full path so a symlink elsewhere can target the regular file.
    fs::path program(const std::string& dir, const std::string& name) {
        fs::create_directories(home_.root() / dir);
        std::ofstream(home_.root() / dir / name) << "#!/bin/false\n";
        return home_.root() / dir / name;
    }
    // Names a folder under the home without creating it, so PATH can list folders that do not
    // exist.
    std::string dir(const std::string& name) { return (home_.root() / name).string(); }

    testing::PrivateHome home_;
};

TEST_F(SearchPath, OnlyARegularFileCountsAndTheDispatcherComesFirst) {
    // A folder named like the engine sits ahead of the real program, so a directory on the path
    // must be skipped.
    fs::create_directories(home_.root() / "folders/espeak-ng");
    program("engines", "espeak-ng");
    fs::create_directories(home_.root() / "links");
    // The dispatcher is reachable only through a symlink, and the "both" case expects it found, so
    // a link to a regular file counts.
    fs::create_symlink(program("real", "speech-dispatcher"),
                       home_.root() / "links/speech-dispatcher");
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string_view> engine;
    };
    // In "both" the engines folder comes first on the path, yet the dispatcher is expected: it
    // wins over eSpeak NG whatever the order.
    const Case cases[] = {
        {"a folder named like the program", dir("folders"), std::nullopt},
        {"eSpeak NG after a folder of its name", dir("folders") + ":" + dir("engines"), kEspeakNg},
        {"both: the dispatcher", dir("engines") + ":" + dir("links"), kSpeechDispatcher},
        {"missing folders", dir("nowhere") + "::" + dir("missing"), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        ScopedEnv path("PATH", c.path);
        EXPECT_EQ(screen_reader_engine(), c.engine) << c.name;
        EXPECT_EQ(screen_reader_engine_available(), c.engine.has_value()) << c.name;
    }
    {
        ScopedEnv path("PATH", dir("engines"));
        ::unsetenv("PATH");
        EXPECT_FALSE(find_on_path("espeak-ng")) << "an unset PATH finds nothing";
    }
}

// Installs package folders under data/mirn/packages in the private home, while XDG_DATA_DIRS
// points at a folder under that home.
class KeyboardPackage : public ::testing::Test {
  protected:
    // Writes the manifest exactly as given, malformed or not, and adds bin/osk only when asked, so
    // each case can drop one requirement.
    void install(const std::string& folder_id, const std::string& manifest,
                 bool with_binary = true) {
        const fs::path folder = home_.root() / "data/mirn/packages" / folder_id;
        fs::create_directories(folder / "bin");
        std::ofstream(folder / "manifest.json") << manifest;
        if (with_binary) std::ofstream(folder / "bin/osk") << "#!/bin/false\n";
    }
    // Removes every installed package, so one case never sees the folder left by the one before.
    void clear() { fs::remove_all(home_.root() / "data/mirn/packages"); }

    testing::PrivateHome home_;
    ScopedEnv data_dirs_{"XDG_DATA_DIRS", (home_.root() / "system").string()};
};

TEST_F(KeyboardPackage, IsAServicePackageOfItsIdWithAGraphicalProgram) {
    const std::string id = osk_package_id();
    EXPECT_EQ(id, "io.mirn.settings.osk");
    struct Case {
        const char* name;
        std::string folder;
        std::string manifest;
        bool binary;
        bool installed;
    };
    // Closes the manifest object after the entry point; the case without an entry point closes the
    // brace itself.
    const std::string gui = R"(, "entrypoint": {"gui": "bin/osk"}})";
    // Each failing case breaks exactly one rule: the kind, entry point, program file, id, JSON
    // syntax, or the folder name, which must equal the id even when the manifest names it.
    const Case cases[] = {
        {"the package", id, R"({"id": ")" + id + R"(", "kind": "service")" + gui, true, true},
        {"an app", id, R"({"id": ")" + id + R"(", "kind": "app")" + gui, true, false},
        {"no entry point", id, R"({"id": ")" + id + R"(", "kind": "service"})", true, false},
        {"no program", id, R"({"id": ")" + id + R"(", "kind": "service")" + gui, false, false},
        {"another id", id, R"({"id": "io.mirn.other", "kind": "service")" + gui, true, false},
        {"malformed", id, R"({"id": ")" + id + R"(", "kind": )", true, false},
        {"another folder", "io.mirn.keyboard", R"({"id": ")" + id + R"(", "kind": "service")" + gui,
         true, false},
    };
    EXPECT_FALSE(osk_app_installed()) << "nothing installed";
    // Clearing before each install keeps every expectation about that one package alone.
    for (const Case& c : cases) {
        clear();
        install(c.folder, c.manifest, c.binary);
        EXPECT_EQ(osk_app_installed(), c.installed) << c.name;
        // The pane's component detection must agree with the direct check in every case.
        EXPECT_EQ(AssistiveComponents::detect().osk_installed, c.installed) << c.name;
    }
}

}  // namespace
}  // namespace settings::panes::accessibility
