#pragma once

// The candidate layout: the live configuration with the per-output values of the control
// document applied, completed so that exactly one display is primary, positions are computed
// next to another display, and mirrored displays share a mode. Pure: reads the document, writes
// nothing.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "collab/document.hpp"
#include "display/display_output.hpp"
#include "settings_store/hardware/display_config.hpp"

namespace settings::panes::displays {

struct Candidate {
    mirn::settings_store::hardware::DisplayConfig config;
    // Whether anything differs from the live configuration.
    bool changed = false;
    // The primary value each connected output's document key takes after the election.
    std::vector<std::pair<std::string, bool>> primary_keys;
};

// `connected` are the connected outputs in list order; outputs not connected keep their live
// entries.
Candidate build_candidate(mirn::collab::Document& document,
                          std::span<const settings::display::DisplayOutput> connected,
                          const mirn::settings_store::hardware::DisplayConfig& live);

// An output's size on the desktop: its current mode (1920 x 1080 without one) divided by the
// entry's scale, turned for a quarter rotation.
struct DesktopSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const DesktopSize&) const = default;
};
DesktopSize desktop_size(const settings::display::DisplayOutput& output,
                         const mirn::settings_store::hardware::OutputConfig& entry);

}  // namespace settings::panes::displays
