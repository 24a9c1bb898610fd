#pragma once

#include <chrono>
#include <cstdint>

namespace mirn::toolkit {

// A point in monotonic time at which a widget wants the window loop to wake.
struct Deadline {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    static Deadline from(std::chrono::steady_clock::time_point at) {
        auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
        auto whole = std::chrono::floor<std::chrono::seconds>(since);
        return {whole.count(), static_cast<std::uint32_t>((since - whole).count())};
    }

    std::chrono::steady_clock::time_point time_point() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
    }

    // Earlier: smaller seconds, or equal seconds and smaller nanoseconds.
    friend auto operator<=>(const Deadline&, const Deadline&) = default;
};

}  // namespace mirn::toolkit
