/*
 * Turns a requested display configuration into the controller settings the X server must apply,
 * and checks every shown output before returning, so one impossible output refuses the whole
 * request. place() works out each output's mode line, rotation and size. plan_layout() gathers the
 * shown outputs, moves mirrors onto their targets, shifts the layout so it starts at (0, 0) and
 * checks it against the screen's limits. It then gives each output a controller and splits the
 * result into controllers to turn off and settings to apply. A controller whose setting would not
 * change is in neither list.
 */
#include "settings_store/hardware/randr_plan.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace mirn::settings_store::hardware::randr {
namespace {

// A scale within 1e-9 of this passes place(); any other is refused, because the plan has no means
// to scale.
constexpr double kUnscaled = 1.0;

std::string rotation_words(OutputTransform transform) {
    switch (transform) {
        case OutputTransform::rotate90:
            return "turned a quarter to the right";
        case OutputTransform::rotate180:
            return "turned upside down";
        case OutputTransform::rotate270:
            return "turned a quarter to the left";
        case OutputTransform::normal:
            break;
    }
    return "shown in landscape";
}

// One output as it will be shown: the mode line to set, its rotation bits with any kept
// reflection, and its size after rotation, so a quarter-turned 1920 × 1080 mode takes 1920 high
// and 1080 wide.
struct Placed {
    const XOutput* output = nullptr;
    const OutputConfig* entry = nullptr;
    Id mode = 0;
    unsigned rotation = kRotate0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The mode comes from the request, else from the line the output is lit with, else it is the first
// offered. When the output is lit on a line of the chosen mode, that exact line id is kept, even
// if it is a repeat. An output left unchanged then compares equal to its controller and is not
// touched.
std::expected<Placed, std::string> place(const Screen& screen, const XOutput& output,
                                         const OutputConfig& entry) {
    Placed placed{&output, &entry};
    if (std::abs(entry.scale - kUnscaled) > 1e-9) {
        return std::unexpected("The X server cannot scale " + output.name +
                               "; it shows displays at 100% only.");
    }
    const XCrtc* current = screen.crtc(output.crtc);
    const bool lit = screen.lit(output);
    const XMode* mode = nullptr;
    // The line the output runs, when it runs one of the mode's lines: kept as it is.
    Id line = 0;
    if (entry.mode) {
        const auto found = std::ranges::find(output.modes, *entry.mode, &XMode::mode);
        if (found == output.modes.end()) {
            return std::unexpected(output.name + " does not offer " + entry.mode->label() + ".");
        }
        mode = &*found;
        if (lit && mode->is(current->mode)) line = current->mode;
    } else if (lit) {
        mode = output.mode_line(current->mode);
        if (mode != nullptr) line = current->mode;
    }
    // This covers an unlit output with no requested mode, and one lit on a line its list lacks.
    if (mode == nullptr && !output.modes.empty()) mode = &output.modes.front();
    if (mode == nullptr) {
        return std::unexpected(output.name + " offers no resolution to show.");
    }
    const unsigned wanted = rotation_of(entry.transform);
    if ((offered_rotations(screen, output) & wanted) == 0) {
        return std::unexpected(output.name + " cannot be " + rotation_words(entry.transform) + ".");
    }
    // A reflection set by other means stays as it is.
    const unsigned reflection = current != nullptr ? current->rotation & ~kRotations : 0;
    placed.mode = line != 0 ? line : mode->id;
    placed.rotation = wanted | reflection;
    placed.width = mode->mode.width;
    placed.height = mode->mode.height;
    if (wanted == kRotate90 || wanted == kRotate270) std::swap(placed.width, placed.height);
    placed.x = entry.position.x;
    placed.y = entry.position.y;
    return placed;
}

}  // namespace

std::expected<Plan, std::string> plan_layout(const Screen& screen, const DisplayConfig& config) {
    const DisplayConfig current = config_of(screen);
    std::vector<Placed> shown;
    // Each output takes its requested entry, else the one config_of reads from the server, so an
    // output the request leaves out keeps its current state. A disabled entry keeps the output out
    // of `shown`, and the `off` pass later turns its controller off.
    for (const XOutput& output : screen.outputs) {
        const auto wanted = config.outputs.find(output.name);
        // An output the configuration names is lit even where the server no longer counts it
        // as attached: some report an output that is off as disconnected.
        if (!screen.in_use(output) && wanted == config.outputs.end()) continue;
        const auto now = current.outputs.find(output.name);
        const OutputConfig* entry = wanted != config.outputs.end() ? &wanted->second
                                    : now != current.outputs.end() ? &now->second
                                                                   : nullptr;
        if (entry == nullptr || !entry->enabled) continue;
        auto placed = place(screen, output, *entry);
        if (!placed) return std::unexpected(placed.error());
        shown.push_back(*placed);
    }
    if (shown.empty()) return std::unexpected("At least one display must stay in use.");

    // A mirror sits where the display it mirrors sits.
    for (Placed& placed : shown) {
        if (!placed.entry->mirror) continue;
        const auto target = std::ranges::find_if(shown, [&](const Placed& other) {
            return other.output->name == *placed.entry->mirror;
        });
        // The target must be shown and must not mirror anything itself, so chains are refused.
        // Because targets are never mirrors, the position copied is still the target's own.
        if (target == shown.end() || target->entry->mirror) {
            return std::unexpected(placed.output->name + " cannot mirror " + *placed.entry->mirror +
                                   ": that display is not in use.");
        }
        placed.x = target->x;
        placed.y = target->y;
    }
    // Sums run in 64 bits. For example, outputs of 1920 × 1080 at (-1920, 0) and 2560 × 1440 at
    // (0, 0) give left -1920 and top 0; they move to (0, 0) and (1920, 0), and the layout needs
    // 4480 × 1440.
    std::int64_t left = INT64_MAX;
    std::int64_t top = INT64_MAX;
    for (const Placed& placed : shown) {
        left = std::min<std::int64_t>(left, placed.x);
        top = std::min<std::int64_t>(top, placed.y);
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (Placed& placed : shown) {
        placed.x = static_cast<std::int32_t>(placed.x - left);
        placed.y = static_cast<std::int32_t>(placed.y - top);
        width = std::max<std::int64_t>(width, std::int64_t{placed.x} + placed.width);
        height = std::max<std::int64_t>(height, std::int64_t{placed.y} + placed.height);
    }
    if (width > screen.max_width || height > screen.max_height) {
        return std::unexpected("This layout needs " + std::to_string(width) + " × " +
                               std::to_string(height) + " pixels; the X server can show at most " +
                               std::to_string(screen.max_width) + " × " +
                               std::to_string(screen.max_height) + ".");
    }

    Plan plan;
    // A layout smaller than the server's minimum still gets the minimum screen size.
    plan.width = std::max(static_cast<std::uint32_t>(width), screen.min_width);
    plan.height = std::max(static_cast<std::uint32_t>(height), screen.min_height);
    std::set<Id> taken;
    std::map<const XOutput*, Id> controller;
    // Outputs keep the controller they have; the others take a free one they can use.
    for (const Placed& placed : shown) {
        // The insert fails when an earlier shown output already holds this controller, as with two
        // outputs cloned on one. The later output then takes a free controller in the next loop.
        if (placed.output->crtc != 0 && taken.insert(placed.output->crtc).second) {
            controller[placed.output] = placed.output->crtc;
        }
    }
    for (const Placed& placed : shown) {
        if (controller.contains(placed.output)) continue;
        // The first controller in the output's own list that no shown output claimed and that the
        // screen still lists.
        const auto free = std::ranges::find_if(placed.output->crtcs, [&](Id id) {
            return !taken.contains(id) && screen.crtc(id) != nullptr;
        });
        if (free == placed.output->crtcs.end()) {
            return std::unexpected(placed.output->name +
                                   " cannot be turned on: no display controller is free for it.");
        }
        taken.insert(*free);
        controller[placed.output] = *free;
    }
    for (const Placed& placed : shown) {
        plan.on.push_back(CrtcSetting{controller[placed.output],
                                      placed.x,
                                      placed.y,
                                      placed.mode,
                                      placed.rotation,
                                      {placed.output->id}});
        if (placed.entry->primary && plan.primary == 0) plan.primary = placed.output->id;
    }
    // Every lit controller whose exact current setting is not planned goes off: those no longer
    // used and those that change. A controller driving several outputs never matches, because each
    // planned setting names one output.
    for (const XCrtc& crtc : screen.crtcs) {
        if (crtc.mode == 0) continue;
        const CrtcSetting now{crtc.id, crtc.x, crtc.y, crtc.mode, crtc.rotation, crtc.outputs};
        const auto kept = std::ranges::find(plan.on, now);
        if (kept == plan.on.end()) plan.off.push_back(crtc.id);
    }
    // Unchanged controllers are left alone.
    std::erase_if(plan.on, [&](const CrtcSetting& setting) {
        // This controller matched in the `off` pass, so it is in neither list.
        const XCrtc* crtc = screen.crtc(setting.crtc);
        return crtc != nullptr && crtc->mode != 0 &&
               CrtcSetting{crtc->id, crtc->x, crtc->y, crtc->mode, crtc->rotation, crtc->outputs} ==
                   setting;
    });
    return plan;
}

}  // namespace mirn::settings_store::hardware::randr
