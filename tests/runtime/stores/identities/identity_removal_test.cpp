// A removal that goes wrong part of the way: its answer says what the folder holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atomic_file/atomic_file.hpp"
#include "identities/identities.hpp"
#include "support/accounts_testing.hpp"
#include "support/identity_testing.hpp"

namespace mirn::identities {
namespace {

namespace fs = std::filesystem;
namespace ident = mirn::identities::unix;
using mirn::account_store::testing::TempDir;
using testing::make_identities;

// Keeps a file from being removed while alive: marked immutable where the process may (as root,
// on a file system that keeps the mark), else its folder made read-only, which stops everyone
// but root.
class Pinned {
  public:
    explicit Pinned(fs::path path) : path_(std::move(path)) {
        if (set_immutable(true)) {
            how_ = How::immutable;
        } else if (::geteuid() != 0 && ::chmod(path_.parent_path().c_str(), 0500) == 0) {
            how_ = How::read_only_folder;
        }
    }
    ~Pinned() {
        if (how_ == How::immutable) (void)set_immutable(false);
        if (how_ == How::read_only_folder) (void)::chmod(path_.parent_path().c_str(), 0700);
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

    bool held() const { return how_ != How::none; }

  private:
    enum class How { none, immutable, read_only_folder };

    bool set_immutable(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path path_;
    How how_ = How::none;
};

std::vector<std::string> listed_ids(const fs::path& dir) {
    std::vector<std::string> out;
    if (auto listed = ident::list_identities(dir)) {
        for (const IdentityEntry& entry : *listed) out.push_back(entry.id);
    }
    return out;
}

// "b" removed from a, b, c while the index's writes fail as `failing_writes` says and the file
// `pinned` (under b's key folder) cannot be removed. Whatever the answer, it is the truth:
// refused, b is listed with its key; completed, b and its key are gone.
TEST(IdentityRemoval, TheAnswerSaysWhatTheFolderHoldsAfterwards) {
    struct Case {
        const char* name;
        std::optional<std::string> pinned;
        std::vector<int> failing_writes;  // which of the index's writes fail, from 1
        bool removed;
        std::string error_part;
        std::vector<std::string> listed;
        bool key_stays;
        bool folder_stays;
    };
    const std::vector<std::string> all = {"a", "b", "c"};
    const std::vector<std::string> rest = {"a", "c"};
    const Case cases[] = {
        {"the index cannot be written", std::nullopt, {1}, false, "interrupted", all, true, true},
        {"the key cannot be removed", "signing-key.bin", {}, false,
         "the signing key of \"b\" could not be removed", all, true, true},
        {"the key cannot be removed nor the entry put back", "signing-key.bin", {2}, false,
         "\"b\" is no longer listed, but its signing key stays", rest, true, true},
        {"another file of the key folder cannot be removed", "kept/note", {}, true, "", rest, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path dir = temp.path() / "identities";
        make_identities(dir, {{.id = "a", .active = true}, {.id = "b"}, {.id = "c"}});
        const fs::path key = ident::signing_key_path(dir, "b");
        fs::create_directories(dir / "b" / "kept");
        std::ofstream(dir / "b" / "kept" / "note") << "kept";
        std::unique_ptr<Pinned> pin;
        if (c.pinned) {
            pin = std::make_unique<Pinned>(dir / "b" / *c.pinned);
            if (!pin->held()) GTEST_SKIP() << "no file can be kept from removal here";
        }
        int writes = 0;
        const mirn::atomic_file::BeforeRenameHookForTesting hook(
            [&](const fs::path&) -> std::expected<void, std::string> {
                ++writes;
                if (std::ranges::find(c.failing_writes, writes) == c.failing_writes.end()) return {};
                return std::unexpected(std::string("interrupted"));
            });

        const auto answer = ident::remove_identity(dir, "b");
        pin.reset();
        EXPECT_EQ(answer.has_value(), c.removed);
        if (!answer) {
            EXPECT_NE(answer.error().find(c.error_part), std::string::npos) << answer.error();
        }
        EXPECT_EQ(listed_ids(dir), c.listed);
        EXPECT_EQ(fs::exists(key), c.key_stays);
        EXPECT_EQ(fs::exists(dir / "b"), c.folder_stays);
        EXPECT_TRUE(fs::exists(ident::signing_key_path(dir, "c")));
    }
}

// A key folder that is a link, or no folder at all, is removed as what it is: nothing it points
// at goes with it.
TEST(IdentityRemoval, AKeyFolderThatIsNoFolderIsRemovedAsItIs) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a folder elsewhere" : "a plain file");
        TempDir temp;
        const fs::path dir = temp.path() / "identities";
        make_identities(dir, {{.id = "a", .active = true}, {.id = "b"}});
        const fs::path elsewhere = temp.path() / "elsewhere";
        fs::rename(dir / "b", elsewhere);
        if (link) {
            fs::create_directory_symlink(elsewhere, dir / "b");
        } else {
            std::ofstream(dir / "b") << "not a folder";
        }

        ASSERT_TRUE(ident::remove_identity(dir, "b"));
        EXPECT_EQ(listed_ids(dir), std::vector<std::string>{"a"});
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "b")));
        EXPECT_TRUE(fs::exists(elsewhere / "signing-key.bin"));
    }
}

}  // namespace
}  // namespace mirn::identities
