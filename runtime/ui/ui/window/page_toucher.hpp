#pragma once

#include <cstddef>
#include <thread>

namespace mirn::ui::window {

// Brings the pages of a fresh buffer into memory on a thread of its own. A window's new surface
// is untouched memory: the first fill of a 4 MB frame took about a thousand page faults on the
// UI thread, the largest part of its time to the first pixels. Touched while the window lays out
// and measures its text, the pages are there when it draws. The bytes keep their values.
class PageToucher {
  public:
    PageToucher() = default;
    ~PageToucher() { finish(); }
    PageToucher(const PageToucher&) = delete;
    PageToucher& operator=(const PageToucher&) = delete;

    // Starts on the `size` bytes at `data`, after finishing any earlier buffer. Until `finish`
    // nobody else may touch the buffer nor free it.
    void start(void* data, std::size_t size);
    // Waits until the pages are in; the buffer is the caller's alone again.
    void finish();
    bool busy() const { return worker_.joinable(); }

  private:
    std::thread worker_;
};

}  // namespace mirn::ui::window
