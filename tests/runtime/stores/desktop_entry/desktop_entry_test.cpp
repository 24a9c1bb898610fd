// Desktop entries read from fixture data folders: ids from sub-folders, the first id winning,
// hidden entries, declared application ids and the folder cache.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_entry/cache.hpp"
#include "support/hostile_files.hpp"

namespace mirn::desktop_entry {
namespace {

namespace fs = std::filesystem;

class DesktopEntries : public ::testing::Test {
  protected:
    // Each test gets a fresh root. The home and system data folders exist only once write creates
    // them.
    DesktopEntries() {
        char pattern[] = "/tmp/mirn-desktop-entry-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~DesktopEntries() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Writes to root/<data>/applications/<relative>, creating any missing folders.
    void write(const std::string& data, const std::string& relative, const std::string& text) {
        const fs::path file = root_ / data / "applications" / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A minimal shown Application entry. The expected names use Name and never the Name[de] line.
    static std::string app(const std::string& name, const std::string& extra = "") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Lokal\n" + extra;
    }
    std::vector<DesktopEntry> scan() {
        // home comes before system, so an id present in both is taken from home.
        const std::vector<fs::path> dirs{root_ / "home", root_ / "system"};
        return cache::cached_scan_in(dirs);
    }

    fs::path root_;
};

TEST_F(DesktopEntries, ReadsShownApplicationsWithTheirIdsAndNames) {
    // The expected list below shows what is left out: Hidden and NoDisplay entries, Link entries,
    // files without the .desktop suffix, and the entry padded past 70 KiB.
    write("home", "org.example.Notes.desktop", app("Notes"));
    // The sub-folder becomes part of the id, joined with a dash: kde-org.example.Paint.desktop.
    write("home", "kde/org.example.Paint.desktop", app("Paint"));
    write("home", "hidden.desktop", app("Hidden", "Hidden=true\n"));
    write("home", "nodisplay.desktop", app("Quiet", "NoDisplay=true\n"));
    write("home", "link.desktop", "[Desktop Entry]\nType=Link\nName=Web\n");
    // X-Flatpak becomes the entry's declared application id.
    write("home", "flat.desktop", app("Flat", "X-Flatpak=org.example.Flat\n"));
    write("home", "notes.txt", app("Not an entry"));
    write("home", "big.desktop", app("Big", std::string(70 * 1024, '#') + "\n"));
    // NoDisplay inside a [Desktop Action] group does not hide the main entry.
    write("home", "action.desktop",
          app("Main") + "[Desktop Action new]\nName=Second\nNoDisplay=true\n");

    const std::vector<DesktopEntry> entries = scan();
    // Each entry is listed as id, declared id, then name, in id order.
    const std::vector<DesktopEntry> expected = {
        {"action.desktop", std::nullopt, "Main"},
        {"flat.desktop", "org.example.Flat", "Flat"},
        {"kde-org.example.Paint.desktop", std::nullopt, "Paint"},
        {"org.example.Notes.desktop", std::nullopt, "Notes"},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(DesktopEntries, ThePersonsEntryWinsEvenWhenItHidesTheApplication) {
    write("home", "editor.desktop", app("Mine"));
    write("system", "editor.desktop", app("System"));
    // The hidden home viewer still shadows the shown system viewer, so only the home editor
    // remains.
    write("home", "viewer.desktop", app("Viewer", "Hidden=true\n"));
    write("system", "viewer.desktop", app("System viewer"));
    const std::vector<DesktopEntry> entries = scan();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].name, "Mine");
}

TEST_F(DesktopEntries, AChangedFolderIsReadAgain) {
    write("home", "a.desktop", app("A"));
    EXPECT_EQ(scan().size(), 1U);
    // The second scan runs over an unchanged folder.
    EXPECT_EQ(scan().size(), 1U);
    // A new file changes the folder's modification time; make sure it differs.
    const fs::path folder = root_ / "home/applications";
    write("home", "b.desktop", app("B"));
    // The folder's time is moved 2 s ahead, so a new file written in the same tick as the first
    // scan still changes it.
    fs::last_write_time(folder, fs::last_write_time(folder) + std::chrono::seconds(2));
    const std::vector<DesktopEntry> entries = scan();
    ASSERT_EQ(entries.size(), 2U);
    // B is expected second, after A.
    EXPECT_EQ(entries[1].name, "B");
}

// Neither data folder is created, so the scan finds nothing.
TEST_F(DesktopEntries, MissingFoldersGiveNoEntries) { EXPECT_TRUE(scan().empty()); }

// The person's folder may hold anything under an entry's name: it is skipped at once, and the
// entries beside it are read.
TEST_F(DesktopEntries, HostileEntriesAreSkippedAtOnce) {
    write("home", "b.desktop", app("B"));
    const fs::path hostile = root_ / "home" / "applications" / "a.desktop";
    // The hostile file sits beside b.desktop. The scan must still list only B, so a.desktop adds
    // nothing.
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(hostile, [&]() -> std::string {
             std::string names;
             for (const DesktopEntry& entry : scan()) names += entry.name + ";";
             return names;
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the scan hung, grew without bound or died";
        EXPECT_EQ(*answer, "B;");
        EXPECT_TRUE(kept);
    }
}

}  // namespace
}  // namespace mirn::desktop_entry
