#pragma once

// For the RandR display backend only: the X server's outputs, display controllers (CRTCs) and
// modes as one read gives them, and the display snapshot and configuration made from them.
// Plain records: nothing here talks to the server (randr_connection.hpp does).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"

namespace mirn::settings_store::hardware::randr {

// X resource ids (XID).
using Id = unsigned long;

// RandR's rotation bits.
inline constexpr unsigned kRotate0 = 1;
inline constexpr unsigned kRotate90 = 2;
inline constexpr unsigned kRotate180 = 4;
inline constexpr unsigned kRotate270 = 8;
inline constexpr unsigned kRotations = kRotate0 | kRotate90 | kRotate180 | kRotate270;

struct XMode {
    Id id = 0;
    OutputMode mode;
    // Further mode lines of the same size and rate, such as one a person added with timings
    // the server already had: an output running one of them runs this mode.
    std::vector<Id> repeats = {};

    bool is(Id line) const;
};

struct XOutput {
    // The mode whose line `line` is; null when the output does not offer it.
    const XMode* mode_line(Id line) const;

    Id id = 0;
    std::string name;
    // A display is attached, as the server reports it.
    bool connected = false;
    // The display controller showing it; 0 when the output is off.
    Id crtc = 0;
    // The display controllers that can drive it.
    std::vector<Id> crtcs;
    // Its modes, the preferred ones first, without repeats of one size and rate.
    std::vector<XMode> modes;
    // The attached display's name from its EDID; empty when it gives none.
    std::string display_name;
};

struct XCrtc {
    Id id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 0 when the controller is off.
    Id mode = 0;
    // The current rotation and reflection bits, and the ones the controller offers.
    unsigned rotation = kRotate0;
    unsigned rotations = kRotate0;
    std::vector<Id> outputs;
};

struct Screen {
    std::vector<XOutput> outputs;
    std::vector<XCrtc> crtcs;
    Id primary = 0;
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    std::uint32_t max_width = 0;
    std::uint32_t max_height = 0;

    const XCrtc* crtc(Id id) const;
    const XOutput* output(const std::string& name) const;
    // On, with a mode.
    bool lit(const XOutput& output) const;
    // Attached, or on all the same (a server may not know what is attached).
    bool in_use(const XOutput& output) const;
};

// The refresh rate of a mode line in millihertz.
std::uint32_t refresh_mhz(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                          bool interlaced, bool double_scan);

OutputTransform transform_of(unsigned rotation);
// The rotations the output's controller offers: its own, or the first that could drive it.
unsigned offered_rotations(const Screen& screen, const XOutput& output);
unsigned rotation_of(OutputTransform transform);

// Every output; the ones in use count as connected.
DisplayHardwareSnapshot snapshot_of(const Screen& screen);
// The outputs in use: where each is and what it shows. An output that mirrors another sits on
// the same spot with the same size; one that is off is placed after the others, where turning
// it on puts it.
DisplayConfig config_of(const Screen& screen);

}  // namespace mirn::settings_store::hardware::randr
