/*
 * Tests atomic_file::write, which fills a temporary file beside the target and renames it over the
 * target, and read_document, which reads only a regular file within a size limit. The fixture
 * gives every test a fresh mkdtemp folder, and names_in lists a folder sorted so tests can prove
 * no temporary is left. BeforeRenameHookForTesting runs a callback on the temporary just before
 * the rename, and while it is in scope the callback can fail the write or end the process.
 * remove_stale_temporaries deletes temporaries whose writer has ended and leaves those still held
 * under an flock.
 */
#include "atomic_file/atomic_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_file/safe_read.hpp"

namespace mirn::atomic_file {
namespace {

namespace fs = std::filesystem;

class ScopedUmask {
  public:
    // umask returns the previous mask, which is restored on destruction. Copying is deleted so the
    // restore happens exactly once.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    // lstat describes a symbolic link itself rather than its target.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file-type bits.
    return info.st_mode & 07777;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, std::string_view bytes) {
    // The temporary stream is flushed and closed at the end of the statement, before the caller
    // reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so names are sorted before comparing them with expected
    // lists.
    std::ranges::sort(names);
    return names;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "atomic_file_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are added first, so a folder whose mode was narrowed can still be
        // emptied. Errors are ignored because cleanup must not fail the test.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, NewFileGetsExactlyTheModeWhateverTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // Each mode must come out exactly. For instance, umask 077 would turn a plain create with 0644
    // into 0600, and umask 0777 would clear every bit.
    const Case cases[] = {{022, 0644}, {022, 0600}, {077, 0644},
                          {077, 0640}, {0, 0600},   {0777, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask << " mode " << c.mode);
        ScopedUmask mask(c.umask);
        const fs::path target = dir_ / "prefs.json";
        ASSERT_TRUE(write(target, "{\"a\":1}\n", c.mode));
        EXPECT_EQ(mode_of(target), c.mode);
        EXPECT_EQ(read(target), "{\"a\":1}\n");
        // After each write only the target is in the folder, with no temporary left.
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"prefs.json"});
    }
}

TEST_F(AtomicFileTest, ReplacesContentAndMode) {
    const fs::path target = dir_ / "vault.enc";
    ASSERT_TRUE(write(target, std::string(4096, 'o'), 0644));
    // Shrinking from 4096 bytes to five proves no tail of the old content survives. The empty
    // write that follows proves zero-length content is accepted.
    ASSERT_TRUE(write(target, "short", 0600));
    EXPECT_EQ(read(target), "short");
    EXPECT_EQ(mode_of(target), 0600);
    ASSERT_TRUE(write(target, "", 0600));
    EXPECT_EQ(read(target), "");
}

TEST_F(AtomicFileTest, WritesLongContentWhole) {
    std::string content;
    content.reserve(kDocumentSizeLimit);
    // Counting numbers separated by commas make content that never repeats a block, so a misplaced
    // or dropped chunk changes it. resize then trims it to exactly the limit.
    for (std::size_t i = 0; content.size() < kDocumentSizeLimit; ++i) {
        content += std::to_string(i) + ',';
    }
    content.resize(kDocumentSizeLimit);
    const fs::path target = dir_ / "big.bin";
    ASSERT_TRUE(write(target, content));
    // EXPECT_TRUE on a comparison avoids printing megabytes of content if the check fails.
    EXPECT_TRUE(read(target) == content);
    // What was written is read back whole.
    const auto back = read_document(target);
    // read_document gives an expected holding an optional, and both must hold for the file to have
    // been read.
    ASSERT_TRUE(back && *back);
    EXPECT_EQ((*back)->size(), kDocumentSizeLimit);
}

// A document the program's own readers would refuse at the next start is never written: the
// old file stays, no temporary is left, and the answer says why with the sizes.
TEST_F(AtomicFileTest, MoreThanTheReadersTakeIsRefusedAndTheOldFileStays) {
    const fs::path target = dir_ / "accounts.json";
    ASSERT_TRUE(write(target, "{}", 0600));
    // One byte over the limit is enough to be refused.
    const std::string too_large(kDocumentSizeLimit + 1, ' ');
    const auto written = write(target, too_large, 0600);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), target.string() +
                                   " was not written: it would hold 16.0 MiB, more than the 16 "
                                   "MiB this program reads back, so nothing was changed");
    EXPECT_EQ(read(target), "{}");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"accounts.json"});
    // The parent-creating variant refuses too, and no file appears at its target.
    EXPECT_FALSE(write_creating_parent(dir_ / "new" / "state.json", too_large, 0600));
    EXPECT_FALSE(fs::exists(dir_ / "new" / "state.json"));
}

TEST_F(AtomicFileTest, LongFileNameStillGetsATemporaryBeside) {
    // 255 bytes is the usual longest file name on Linux, so no temporary name could add to it. The
    // write must still succeed and leave only the target.
    const fs::path target = dir_ / std::string(255, 'n');
    ASSERT_TRUE(write(target, "x"));
    EXPECT_EQ(read(target), "x");
    EXPECT_EQ(names_in(dir_).size(), 1u);
}

TEST_F(AtomicFileTest, RelativePathWritesIntoTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const auto result = write("relative.txt", "r");
    // The working folder is restored before any assertion, so a failing ASSERT cannot leave later
    // tests running elsewhere.
    fs::current_path(before);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read(dir_ / "relative.txt"), "r");
}

TEST_F(AtomicFileTest, WriteInterruptedBeforeRenameLeavesTheOldFileAndNoTemporary) {
    const fs::path target = dir_ / "accounts.json";
    ASSERT_TRUE(write(target, "old", 0600));

    fs::path seen;
    std::string seen_content;
    mode_t seen_mode = 0;
    {
        // The hook sees the finished temporary, and returning an error stops the write before the
        // rename. The error text then comes back with "could not write <path>: " in front.
        BeforeRenameHookForTesting interrupt(
            [&](const fs::path& temporary) -> std::expected<void, std::string> {
                seen = temporary;
                seen_content = read(temporary);
                seen_mode = mode_of(temporary);
                return std::unexpected("power lost");
            });
        const auto result = write(target, "new content", 0640);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "could not write " + target.string() + ": power lost");
    }
    // The temporary lay in the target's own folder, held the new content and already had the
    // requested mode. The target kept its old content and mode, and the temporary was removed.
    EXPECT_EQ(seen.parent_path(), dir_);
    EXPECT_EQ(seen_content, "new content");
    EXPECT_EQ(seen_mode, 0640);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(mode_of(target), 0600);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"accounts.json"});

    // Once the hook's scope has ended, writes rename normally again.
    ASSERT_TRUE(write(target, "after the hook", 0600)) << "the hook ends with its scope";
    EXPECT_EQ(read(target), "after the hook");
}

TEST_F(AtomicFileTest, FailuresNameThePathAndStepAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> prepare;
        fs::path relative_target;
        std::vector<std::string> expected_in_error;
        std::vector<std::string> expected_names;
    };
    const Case cases[] = {
        {"target is a folder",
         [](const fs::path& d) { fs::create_directory(d / "taken"); },
         "taken",
         {"replacing the file", "Is a directory"},
         {"taken"}},
        {"missing folder",
         [](const fs::path&) {},
         "missing/file.json",
         {"creating a temporary file in", "missing", "No such file or directory"},
         {}},
        {"parent is a file",
         [](const fs::path& d) { std::ofstream(d / "plain") << "p"; },
         "plain/file.json",
         {"creating a temporary file in", "Not a directory"},
         {"plain"}},
        {"no file name", [](const fs::path&) {}, "sub/..", {"does not name a file"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subfolder, so names_in sees only that case's leftovers.
        const fs::path case_dir = dir_ / c.name;
        fs::create_directory(case_dir);
        c.prepare(case_dir);
        const fs::path target = case_dir / c.relative_target;
        const auto result = write(target, "data");
        ASSERT_FALSE(result);
        // Every error must contain the full target path, plus the step and system message listed
        // for the case.
        EXPECT_NE(result.error().find(target.string()), std::string::npos) << result.error();
        for (const std::string& part : c.expected_in_error) {
            EXPECT_NE(result.error().find(part), std::string::npos) << result.error();
        }
        EXPECT_EQ(names_in(case_dir), c.expected_names);
    }
}

TEST_F(AtomicFileTest, CreatesMissingParentsWithExactlyTheFolderMode) {
    ScopedUmask mask(077);
    fs::create_directory(dir_ / "existing");
    fs::permissions(dir_ / "existing", fs::perms(0755));
    const fs::path target = dir_ / "existing" / "a" / "b" / "identity.bin";

    // 0750 survives umask 077, which would otherwise give 0700, and it is applied to every folder
    // the call creates.
    const auto result = write_creating_parent(target, "key", 0600, 0750);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read(target), "key");
    EXPECT_EQ(mode_of(target), 0600);
    EXPECT_EQ(mode_of(dir_ / "existing" / "a"), 0750);
    EXPECT_EQ(mode_of(dir_ / "existing" / "a" / "b"), 0750);
    EXPECT_EQ(mode_of(dir_ / "existing"), 0755) << "folders that exist keep their mode";

    // With the parents already present, the call without a folder mode just replaces the file.
    ASSERT_TRUE(write_creating_parent(target, "key 2", 0600));
    EXPECT_EQ(read(target), "key 2");
}

TEST_F(AtomicFileTest, CreatingParentsStopsAtAFileInThePath) {
    std::ofstream(dir_ / "blocker") << "b";
    // A regular file in the middle of the path stops folder creation. The error names that file,
    // and nothing new is created.
    const auto result = write_creating_parent(dir_ / "blocker" / "sub" / "f", "x", 0600);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find((dir_ / "blocker").string()), std::string::npos)
        << result.error();
    EXPECT_EQ(read(dir_ / "blocker"), "b");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"blocker"});
}

// What stands at a document's place is read only when it is a regular file within the limit;
// a linked-in document is written through; the temporaries of writes that never finished go.
TEST_F(AtomicFileTest, OnlyARegularFileWithinTheLimitIsRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> place;
        ReadOptions options;
        // A non-empty reason is the exact text read_document must return.
        std::string reason;  // empty: read
    };
    const Case cases[] = {
        {"a FIFO, which would block the open and every read",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         {},
         "it is not a regular file"},
        {"an endless device through a link",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         {},
         "it is not a regular file"},
        {"a folder",
         [](const fs::path& p) { fs::create_directory(p); },
         {},
         "it is not a regular file"},
        {"a file over the limit",
         [](const fs::path& p) { put(p, std::string(65, 'x')); },
         {.size_limit = 64},
         "it is larger than 64 bytes"},
        {"a link where links are refused",
         [](const fs::path& p) {
             // The link holds an absolute target path here.
             put(p.string() + ".target", "{}");
             fs::create_symlink(p.string() + ".target", p);
         },
         {.links = Links::refuse},
         "it is a symbolic link, which is refused here"},
        {"a link where links are followed",
         [](const fs::path& p) {
             put(p.string() + ".target", "{}");
             // This link holds a relative target, which resolves against the link's own folder.
             fs::create_symlink(p.filename().string() + ".target", p);
         },
         {},
         ""},
        {"a file at the limit",
         [](const fs::path& p) { put(p, std::string(64, 'x')); },
         {.size_limit = 64},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / "document.json";
        std::error_code ignored;
        // Whatever the previous case placed is removed first. remove_all is used because one case
        // places a folder.
        fs::remove_all(path, ignored);
        fs::remove(path.string() + ".target", ignored);
        c.place(path);
        const auto text = read_document(path, c.options);
        if (c.reason.empty()) {
            ASSERT_TRUE(text.has_value()) << text.error().reason;
            EXPECT_TRUE(text->has_value());
        } else {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error().reason, c.reason);
        }
    }
}

TEST_F(AtomicFileTest, NothingThereIsNoneAndADanglingLinkToo) {
    // A missing path and a link pointing at nothing are both success with no document, not errors.
    EXPECT_EQ(read_document(dir_ / "absent").value(), std::nullopt);
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    EXPECT_EQ(read_document(dir_ / "dangling").value(), std::nullopt);
}

TEST_F(AtomicFileTest, ALinkedDocumentStaysALinkAndItsTargetChanges) {
    fs::create_directories(dir_ / "dotfiles");
    fs::create_directories(dir_ / "config");
    put(dir_ / "dotfiles" / "settings.json", "old");
    const fs::path link = dir_ / "config" / "settings.json";
    // A relative link from config into dotfiles; the write must reach the target through it.
    fs::create_symlink("../dotfiles/settings.json", link);

    ASSERT_TRUE(write(link, "new", 0600).has_value());
    // The link itself stays, only the file it points at changes, and neither folder holds a
    // temporary afterwards.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(dir_ / "dotfiles" / "settings.json"), "new");
    EXPECT_EQ(names_in(dir_ / "dotfiles"), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(names_in(dir_ / "config"), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, ALoopOfLinksIsAnErrorAndNothingIsWritten) {
    // Two links that point at each other cannot be resolved, so the write fails in the
    // link-following step and creates nothing.
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    const auto written = write(dir_ / "a", "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().find("following the symbolic link"), std::string::npos)
        << written.error();
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AtomicFileTest, OnlyTheTemporariesOfWritesThatEndedAreRemoved) {
    // Stale temporaries look like a dot, the document name, a dot and six letters or digits.
    put(dir_ / ".settings.json.Ab12Cd", "left by a killed write");
    put(dir_ / ".vault.enc.zzzzzz", "left too");
    // Not this program's pattern: kept.
    for (const char* kept : {".hidden", "settings.json.Ab12Cd", ".x.short", ".x.Ab12C!"}) {
        put(dir_ / kept, "kept");
    }
    // A write still running holds its temporary file locked.
    put(dir_ / ".device.json.Zz99Yy", "in progress");
    const int running = ::open((dir_ / ".device.json.Zz99Yy").c_str(), O_RDONLY | O_CLOEXEC);
    // An exclusive non-blocking flock on an open descriptor marks this temporary as belonging to a
    // write still running.
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);

    // Given the names of the files written there, only their temporaries go.
    constexpr std::string_view kWritten[] = {"settings.json", "device.json"};
    // Given the written names, only .settings.json.Ab12Cd goes. The device temporary is locked and
    // the vault name is not in the list.
    EXPECT_EQ(remove_stale_temporaries(dir_, kWritten), 1U);
    EXPECT_TRUE(fs::exists(dir_ / ".vault.enc.zzzzzz"));
    // In a folder that is wholly this program's, any name.
    EXPECT_EQ(remove_stale_temporaries(dir_), 1U);
    ::close(running);
    EXPECT_EQ(names_in(dir_),
              (std::vector<std::string>{".device.json.Zz99Yy", ".hidden", ".x.Ab12C!", ".x.short",
                                        "settings.json.Ab12Cd"}));
    // A folder that does not exist yields zero rather than an error.
    EXPECT_EQ(remove_stale_temporaries(dir_ / "absent"), 0U);
}

// A writer killed between its last byte and the rename leaves its temporary file; the next start
// clears it, and the document is the one from before.
TEST_F(AtomicFileTest, AWriterKilledBeforeTheRenameLeavesNothingAfterTheNextStart) {
    put(dir_ / "settings.json", "before");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child the hook ends the process with _exit, which runs no destructors or exit
        // handlers. The finished temporary is left exactly as a killed writer would leave it.
        BeforeRenameHookForTesting die(
            [](const fs::path&) -> std::expected<void, std::string> { ::_exit(0); });
        (void)write(dir_ / "settings.json", "after");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The target and the killed writer's temporary.
    ASSERT_EQ(names_in(dir_).size(), 2U);

    // The dead child holds no lock any longer, so its temporary counts as stale and is the one
    // file removed.
    EXPECT_EQ(remove_stale_temporaries(dir_), 1U);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(read(dir_ / "settings.json"), "before");
}

}  // namespace
}  // namespace mirn::atomic_file
