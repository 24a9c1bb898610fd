#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace mirn::ui::loop {

// Gives the allocator's free memory back to the system once the window has been quiet for a
// while. Building a section and dropping the one before leaves free blocks scattered through
// the heap; left alone they stay resident until some later allocation happens to reuse them,
// so the program's size would depend on the order of what a person opened. Releasing after
// each burst of work, never during one, keeps the resident size at what is in use without
// putting the release's cost (about a millisecond) on any frame a person waits for.
class IdleRelease {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kQuiet = std::chrono::seconds(1);

    explicit IdleRelease(std::function<void()> release = release_free_memory,
                         Clock::duration quiet = kQuiet);

    // Work happened at `now`: one release is due once the window has been quiet after it.
    void busy(Clock::time_point now);
    // When the next release is due; none while nothing happened since the last one.
    std::optional<Clock::time_point> due() const { return due_; }
    // Releases when due at `now`; true when it did.
    bool run_if_due(Clock::time_point now);

    // Hands the heap's free pages back to the system (glibc); does nothing elsewhere.
    static void release_free_memory();

  private:
    std::function<void()> release_;
    Clock::duration quiet_;
    std::optional<Clock::time_point> due_;
};

}  // namespace mirn::ui::loop
