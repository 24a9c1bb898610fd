#pragma once

// The files a page shows, followed while it is open: another program (or another window of this
// one) may write, replace or remove any of them at any moment, and the page shows what is stored.
// Each group names its files and how the page reads them; one thread of the page's own watches
// the files' folders, and when a file of a group is another than before it runs the group's
// reading right there, off the UI thread, keeps what it read and wakes the window. The page takes
// the readings at sync (`deliver`). A file is compared with what it was when the page began to
// follow it, so a write made between then and the watch's start is read too; a page therefore
// begins to follow its files right after it read them. While a folder
// is not there, the nearest one above it tells when it comes; a file that is a symbolic link is
// followed where it points as well; where nothing can be watched, the files are looked at once a
// second.
//
// Owned by the Pane base; `add` and `deliver` on the UI thread only. A group's `read` runs on the
// watch's thread: it must take nothing of the pane but copies.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/wake_handle.hpp"

namespace settings::panes {

class FollowedFiles {
  public:
    // What a group's reading made, as its `show` takes it back.
    using Reading = std::shared_ptr<void>;
    using Read = std::function<Reading()>;
    using Show = std::function<void(Reading)>;

    explicit FollowedFiles(mirn::toolkit::WakeHandle wake = mirn::toolkit::WakeHandle::create());
    FollowedFiles(FollowedFiles&&) = delete;
    FollowedFiles& operator=(FollowedFiles&&) = delete;
    // Waits for a reading under way to end.
    ~FollowedFiles();

    // Whether a group is read while one of its files is there but cannot be read (a folder in
    // its place, a file this process may not read): a page's settings keep what it shows then,
    // rather than the defaults a reading would give; what tells why a file is unusable reads it.
    enum class WhenUnreadable { KeepShown, Read };

    // Follows `files` from now on: after each change of one of them `read` runs again, and
    // `show` takes what it read at a later `deliver`.
    void add(std::vector<std::filesystem::path> files, Read read, Show show,
             WhenUnreadable when_unreadable = WhenUnreadable::KeepShown);

    // Hands the readings that arrived to their `show`. While `hold` (a change of the person's
    // waits for its save) a reading is not shown: the group is read again once nothing is held,
    // so that what is then shown is what is stored then.
    void deliver(bool hold);

    // Whether the page has been handed what is stored now: every file is as the watch last
    // looked at it, no reading is under way and none waits for `deliver`. A reading held back
    // while a change waits does not count, since it cannot be shown before the change answers.
    // Looks at the files on the calling thread: for tests, which must know that another
    // program's write has reached the page before they judge it, never for the window.
    bool caught_up() const;

  private:
    struct Shared;

    std::shared_ptr<Shared> shared_;
    std::vector<Show> shows_;
    // Per group: a reading was dropped while held, and the group is read again once free.
    std::vector<bool> read_when_free_;
    std::jthread thread_;
};

// The preferences document as a page follows it: none when no configuration folder is known.
std::vector<std::filesystem::path> preferences_file();

}  // namespace settings::panes
