#pragma once

// Whether the settings document changed since a page last read it: another program on the same
// home may save it at any moment, and an open page follows what is stored. One watcher thread
// per process looks at the file whenever its folder reports a change, and calls each waker when
// the file is another than before: replaced, written, created or removed. While the folder is
// not there yet (a new user's), the nearest folder above it that is tells when it comes; the
// thread sleeps in between, so an idle window is not woken for it. Only where no folder can be
// watched (no inotify, no watches left) does it look again once a second.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

namespace mirn::settings_store {

// One caller's interest in the document's changes: while it lives, its waker is called after
// each change; when it ends, the waker is let go (the watcher thread itself stays).
class DocumentWatch {
  public:
    DocumentWatch() = default;
    explicit DocumentWatch(std::uint64_t id) : id_(id) {}
    DocumentWatch(DocumentWatch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    DocumentWatch& operator=(DocumentWatch&& other) noexcept;
    DocumentWatch(const DocumentWatch&) = delete;
    DocumentWatch& operator=(const DocumentWatch&) = delete;
    ~DocumentWatch();

  private:
    std::uint64_t id_ = 0;
};

// Starts the watcher (once) and has it call `wake` after each change, from its own thread, for
// as long as the answer lives. It watches the document at settings_path() as the caller finds
// it; a later call moves it to the path found then. The application starts it; until then the
// generation stays where it is.
[[nodiscard]] DocumentWatch watch_document(std::function<void()> wake);

// How many wakers the watcher holds now; for tests.
std::size_t document_wakers();

// A number that grows with each change of the document seen so far; any thread.
std::uint64_t document_generation();

// The file's own folder when it is there, else the nearest of its ancestors that is: the folder
// that tells when the file (or a folder on the way to it) comes. For a new user ~/.config/mirn
// does not exist until the first save.
std::filesystem::path nearest_folder(const std::filesystem::path& file);

}  // namespace mirn::settings_store
