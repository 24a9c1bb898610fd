#pragma once

// A pane's eye on a file it shows: another program (or another window of this one) may write,
// replace or remove it at any moment, and the page follows. The file's folder is watched on a
// thread of the watch's own, which wakes the window when the file is another than before
// (written, replaced, created or removed); the pane only asks `take` at sync. While the folder is
// not there, its parent tells when it comes; where nothing can be watched, the file is looked at
// once a second. UI thread only.
//
//   FileChanges store{folder / "accounts.json"};
//   ...  // at sync
//   if (store.take()) read_again();

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "toolkit/wake_handle.hpp"

namespace settings::panes {

class FileChanges {
  public:
    // Follows nothing: `take` never answers true.
    FileChanges() = default;
    explicit FileChanges(std::filesystem::path file,
                         mirn::toolkit::WakeHandle wake = mirn::toolkit::WakeHandle::create());
    FileChanges(FileChanges&&) = delete;
    FileChanges& operator=(FileChanges&&) = delete;
    ~FileChanges();

    // Whether the file changed since the last call.
    bool take() { return changed_ && changed_->exchange(false); }

  private:
    std::shared_ptr<std::atomic<bool>> changed_;
    // Tells the thread to end.
    int stop_ = -1;
    std::jthread thread_;
};

}  // namespace settings::panes
