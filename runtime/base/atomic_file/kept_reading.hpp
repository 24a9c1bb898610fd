#pragma once

// What was made of a file, kept until the file changes: a page that opens, a catalogue that is
// built or a window that switches sections asks again and again, and a large document read and
// parsed each time held the window for seconds. Any thread; the read itself runs outside the
// lock, so two threads asking at once may both read.
//
//   static auto& kept = *new KeptReading<Preferences>;
//   Preferences prefs = *kept.get(path, [&] { return parse_preferences(read(path)); });
//
// A kept reading held in a static is made with `new` and never destroyed: a worker of the
// runtime's pool may still ask for it while the process ends and static objects go, and the
// pool is stopped only after them.

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "atomic_file/file_identity.hpp"

namespace mirn::atomic_file {

template <class T>
class KeptReading {
  public:
    // What `read` made of the file at `path` the last time, while the file is the same version;
    // else `read()` runs again and its result is kept. The identity is taken before the read, so
    // a change during it only makes the next call read again.
    template <class Read>
    std::shared_ptr<const T> get(const std::filesystem::path& path, Read&& read) {
        const FileIdentity now = file_identity(path);
        {
            std::lock_guard guard(lock_);
            if (value_ && path_ == path && identity_.same_version(now)) return value_;
        }
        auto made = std::make_shared<const T>(std::forward<Read>(read)());
        std::lock_guard guard(lock_);
        path_ = path;
        identity_ = now;
        value_ = made;
        return made;
    }

    // What `read` last made of the file at `path`, whichever version of it that was; none before
    // the first reading. Never reads: for a caller that must not wait while another reads.
    std::shared_ptr<const T> last(const std::filesystem::path& path) {
        std::lock_guard guard(lock_);
        return path_ == path ? value_ : nullptr;
    }

  private:
    std::mutex lock_;
    std::filesystem::path path_;
    FileIdentity identity_;
    std::shared_ptr<const T> value_;
};

}  // namespace mirn::atomic_file
