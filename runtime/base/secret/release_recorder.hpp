#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirn::secret {

// For tests: while alive, records every block the secret types give back to the allocator, as it
// is at that moment (after the wipe, before the free), so a test can prove that no secret byte was
// left behind in memory it can no longer read. Thread-safe; recorders may nest.
class ReleaseRecorderForTesting {
  public:
    struct Release {
        std::uintptr_t address;
        std::size_t size;
        bool all_zero;
    };

    ReleaseRecorderForTesting();
    ~ReleaseRecorderForTesting();
    ReleaseRecorderForTesting(const ReleaseRecorderForTesting&) = delete;
    ReleaseRecorderForTesting& operator=(const ReleaseRecorderForTesting&) = delete;

    std::vector<Release> releases() const;
    // The first recorded release of the block at `address`.
    std::optional<Release> find(std::uintptr_t address) const;

    // Called by the block allocator; not for direct use.
    static void notify(const char* block, std::size_t size) noexcept;

  private:
    std::vector<Release> releases_;
};

}  // namespace mirn::secret
