/*
 * Answers questions about one RandR read: it finds controllers, outputs and mode lines by id,
 * tests whether an output is lit or in use, converts between rotation bits and output transforms,
 * and computes a mode line's refresh rate. snapshot_of() and config_of() build on these to list
 * every output for the person and to give the configuration the server shows now. Id 0 means none
 * throughout, and looking it up returns null.
 */
#include "settings_store/hardware/randr_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace mirn::settings_store::hardware::randr {
namespace {

// Every output in the snapshot carries this as its HDR note and its variable refresh note.
constexpr std::string_view kNotOnX = "Not available on the X server";

// An output counts as built in when its connector name starts with one of these prefixes.
bool panel_connector(std::string_view name) {
    constexpr std::array<std::string_view, 3> kPanels = {"eDP", "LVDS", "DSI"};
    return std::ranges::any_of(kPanels, [&](std::string_view p) { return name.starts_with(p); });
}

std::optional<OutputMode> mode_of(const XOutput& output, Id id) {
    const XMode* found = output.mode_line(id);
    if (found == nullptr) return std::nullopt;
    return found->mode;
}

}  // namespace

// A lit output reports its own controller's rotations, and an unlit one those of the first listed
// controller that still exists. With neither, only the unrotated position is offered. Reflection
// bits are always masked off.
unsigned offered_rotations(const Screen& screen, const XOutput& output) {
    if (const XCrtc* crtc = screen.crtc(output.crtc)) return crtc->rotations & kRotations;
    for (Id id : output.crtcs) {
        if (const XCrtc* crtc = screen.crtc(id)) return crtc->rotations & kRotations;
    }
    return kRotate0;
}

bool XMode::is(Id line) const {
    return line == id || std::ranges::find(repeats, line) != repeats.end();
}

const XMode* XOutput::mode_line(Id line) const {
    if (line == 0) return nullptr;
    const auto found = std::ranges::find_if(modes, [&](const XMode& m) { return m.is(line); });
    return found == modes.end() ? nullptr : &*found;
}

const XCrtc* Screen::crtc(Id id) const {
    if (id == 0) return nullptr;
    const auto found = std::ranges::find(crtcs, id, &XCrtc::id);
    return found == crtcs.end() ? nullptr : &*found;
}

const XOutput* Screen::output(const std::string& name) const {
    const auto found = std::ranges::find(outputs, name, &XOutput::name);
    return found == outputs.end() ? nullptr : &*found;
}

bool Screen::lit(const XOutput& output) const {
    const XCrtc* controller = crtc(output.crtc);
    return controller != nullptr && controller->mode != 0;
}

bool Screen::in_use(const XOutput& output) const { return output.connected || lit(output); }

// This assumes the dot clock is in hertz: 148500000 over 2200 × 1125 gives 60000 mHz. Double scan
// draws each line twice and interlace shows half the lines per field, so both change the lines per
// refresh. Zero totals give 0 instead of dividing by zero.
std::uint32_t refresh_mhz(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                          bool interlaced, bool double_scan) {
    double lines = static_cast<double>(v_total);
    if (double_scan) lines *= 2.0;
    if (interlaced) lines /= 2.0;
    const double dots = static_cast<double>(h_total) * lines;
    if (dots <= 0.0) return 0;
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(dot_clock) * 1000.0 / dots));
}

// The first set bit among the three turns wins, and reflection bits are ignored; with none of them
// set, the output is normal.
OutputTransform transform_of(unsigned rotation) {
    if ((rotation & kRotate90) != 0) return OutputTransform::rotate90;
    if ((rotation & kRotate180) != 0) return OutputTransform::rotate180;
    if ((rotation & kRotate270) != 0) return OutputTransform::rotate270;
    return OutputTransform::normal;
}

unsigned rotation_of(OutputTransform transform) {
    switch (transform) {
        case OutputTransform::rotate90:
            return kRotate90;
        case OutputTransform::rotate180:
            return kRotate180;
        case OutputTransform::rotate270:
            return kRotate270;
        case OutputTransform::normal:
            break;
    }
    return kRotate0;
}

DisplayHardwareSnapshot snapshot_of(const Screen& screen) {
    std::vector<OutputDescriptor> outputs;
    for (const XOutput& output : screen.outputs) {
        OutputDescriptor descriptor;
        descriptor.connector = output.name;
        descriptor.display_name = output.display_name;
        descriptor.connected = screen.in_use(output);
        descriptor.built_in = panel_connector(output.name);
        for (const XMode& mode : output.modes) descriptor.modes.push_back(mode.mode);
        // The server lists modes in the order they were added (one added by hand comes last):
        // a person reads them largest first, the faster refresh before the slower.
        std::ranges::stable_sort(descriptor.modes, [](const OutputMode& a, const OutputMode& b) {
            // The area is computed in 64 bits, because width times height can exceed 32 bits.
            // Equal areas fall back to width, then to refresh, and the stable sort keeps the
            // server's order when all three tie.
            const auto area = [](const OutputMode& m) { return std::uint64_t{m.width} * m.height; };
            if (area(a) != area(b)) return area(a) > area(b);
            if (a.width != b.width) return a.width > b.width;
            return a.refresh_mhz > b.refresh_mhz;
        });
        // Set only when the controller is on and its line is one of the output's modes; otherwise
        // the snapshot has no current mode.
        if (const XCrtc* crtc = screen.crtc(output.crtc); crtc != nullptr && crtc->mode != 0) {
            descriptor.current_mode = mode_of(output, crtc->mode);
        }
        const unsigned rotations = offered_rotations(screen, output);
        std::vector<OutputTransform> transforms;
        for (unsigned bit : {kRotate0, kRotate90, kRotate180, kRotate270}) {
            if ((rotations & bit) != 0) transforms.push_back(transform_of(bit));
        }
        descriptor.transforms = std::move(transforms);
        // Per-output scaling is the toolkits' business on X; the server shows pixels as they are.
        descriptor.scales = std::vector<double>{1.0};
        descriptor.hdr_note = std::string(kNotOnX);
        descriptor.vrr_note = std::string(kNotOnX);
        outputs.push_back(std::move(descriptor));
    }
    return DisplayHardwareSnapshot{std::move(outputs), std::nullopt};
}

DisplayConfig config_of(const Screen& screen) {
    DisplayConfig config;
    std::int32_t right_edge = 0;
    struct Lit {
        std::string name;
        const XCrtc* crtc;
    };
    std::vector<Lit> lit;
    // Lit outputs go first, so right_edge knows their full width before the outputs that are off
    // are placed.
    for (const XOutput& output : screen.outputs) {
        if (!screen.lit(output)) continue;
        const XCrtc& crtc = *screen.crtc(output.crtc);
        OutputConfig entry;
        entry.enabled = true;
        entry.primary = output.id == screen.primary;
        entry.position = {crtc.x, crtc.y};
        entry.mode = mode_of(output, crtc.mode);
        entry.transform = transform_of(crtc.rotation);
        // An output on the same spot with the same size as an earlier lit one mirrors the first
        // such output; the earliest output of a group mirrors none.
        for (const Lit& earlier : lit) {
            if (earlier.crtc->x == crtc.x && earlier.crtc->y == crtc.y &&
                earlier.crtc->width == crtc.width && earlier.crtc->height == crtc.height) {
                entry.mirror = earlier.name;
                break;
            }
        }
        right_edge = std::max(right_edge, crtc.x + static_cast<std::int32_t>(crtc.width));
        config.outputs.emplace(output.name, std::move(entry));
        lit.push_back({output.name, &crtc});
    }
    for (const XOutput& output : screen.outputs) {
        if (!screen.in_use(output) || screen.lit(output)) continue;
        OutputConfig entry;
        entry.enabled = false;
        // For example, with lit outputs reaching x = 1920 and x = 3840, an attached output that is
        // off sits at (3840, 0). Outputs neither attached nor lit get no entry.
        entry.position = {right_edge, 0};
        config.outputs.emplace(output.name, std::move(entry));
    }
    return config;
}

}  // namespace mirn::settings_store::hardware::randr
