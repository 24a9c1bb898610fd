/*
 * Finds a mode two outputs can share: largest_common_mode keeps the source modes whose width and
 * height the target also lists and returns the largest resolution by area, then width, then
 * height; best_refresh_mode then picks the fastest mode of a resolution in one list.
 */
#include "settings_store/hardware/mode_match.hpp"

#include <algorithm>
#include <tuple>

namespace mirn::settings_store::hardware {
namespace {

auto size_key(const OutputMode& mode) {
    // The area is computed in 64 bits, because two 32-bit sides could overflow a 32-bit product.
    return std::tuple(std::uint64_t{mode.width} * mode.height, mode.width, mode.height);
}

bool offers_resolution(std::span<const OutputMode> modes, const OutputMode& wanted) {
    return std::ranges::any_of(modes, [&](const OutputMode& mode) {
        return mode.width == wanted.width && mode.height == wanted.height;
    });
}

}  // namespace

std::optional<Resolution> largest_common_mode(std::span<const OutputMode> source,
                                              std::span<const OutputMode> target) {
    const OutputMode* best = nullptr;
    for (const auto& mode : source) {
        if (!offers_resolution(target, mode)) continue;
        // Ties replace best, so the last mode of equal size wins.
        if (best == nullptr || !(size_key(*best) > size_key(mode))) best = &mode;
    }
    if (best == nullptr) return std::nullopt;
    return Resolution{best->width, best->height};
}

std::optional<OutputMode> best_refresh_mode(std::span<const OutputMode> modes,
                                            Resolution resolution) {
    const OutputMode* best = nullptr;
    for (const auto& mode : modes) {
        if (mode.width != resolution.width || mode.height != resolution.height) continue;
        // Equal rates keep the later mode.
        if (best == nullptr || !(best->refresh_mhz > mode.refresh_mhz)) best = &mode;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace mirn::settings_store::hardware
