/*
 * Checks a display configuration against the outputs that are present and words a failure for
 * display. Validation walks the capability list, not the config. An output the config does not
 * list counts as a default entry, and config entries for connectors absent from the capabilities
 * are never looked at. The set-wide rules come first: at least one enabled output, and at most one
 * primary. Then each output's rules run in list order, and the first failure is the answer.
 */
#include "settings_store/hardware/display_config.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "json/text.hpp"
#include "settings_store/hardware/mode_match.hpp"

namespace mirn::settings_store::hardware {
namespace {

using Kind = DisplayConfigError::Kind;

// Indexed by the Kind's numeric value, so this order must follow the enumerators of
// DisplayConfigError::Kind. A new Kind needs its name here at the same place.
constexpr std::array<std::string_view, 10> kKindNames = {
    "NoEnabledOutput",         "MultiplePrimary",         "UnknownMirrorTarget", "MirrorCycle",
    "IncompatibleMirrorModes", "UnsupportedMode",         "InvalidScale",        "UnsupportedHdr",
    "UnsupportedVrr",          "UnsupportedColorProfile",
};

std::string debug_quoted(std::string_view text) {
    std::string out;
    mirn::json::append_debug_quoted(out, text);
    return out;
}

// Output and target default to empty for the set-wide errors, which name no output.
DisplayConfigError error(Kind kind, std::string output = {}, std::string target = {}) {
    return DisplayConfigError{kind, std::move(output), std::move(target)};
}

class Validation {
  public:
    Validation(const DisplayConfig& config, std::span<const OutputCapabilities> capabilities)
        : config_(config), capabilities_(capabilities) {}

    std::expected<void, DisplayConfigError> run() const {
        // Only connectors in the capability list are counted. A config that enables only
        // connectors which are not present fails as NoEnabledOutput.
        const auto enabled = std::ranges::count_if(
            capabilities_, [&](const auto& output) { return entry(output.connector).enabled; });
        if (enabled == 0) return std::unexpected(error(Kind::NoEnabledOutput));
        const auto primary = std::ranges::count_if(capabilities_, [&](const auto& output) {
            const auto& e = entry(output.connector);
            return e.enabled && e.primary;
        });
        if (primary > 1) return std::unexpected(error(Kind::MultiplePrimary));

        for (const auto& output : capabilities_) {
            if (auto checked = check_output(output); !checked) return checked;
        }
        return {};
    }

  private:
    const OutputConfig& entry(const std::string& connector) const {
        // A default-constructed entry stands for an output the config does not list, so that
        // output is checked against OutputConfig's defaults.
        static const OutputConfig fallback;
        const auto found = config_.outputs.find(connector);
        return found == config_.outputs.end() ? fallback : found->second;
    }

    const OutputCapabilities* find(std::string_view connector) const {
        const auto found =
            std::ranges::find(capabilities_, connector, &OutputCapabilities::connector);
        return found == capabilities_.end() ? nullptr : &*found;
    }

    // Follows mirror links from `start` and is true only when the chain comes back to start
    // itself. A chain that ends, reaches a connector with no capabilities, or loops without
    // passing start gives false. For A→B→A, the walk from A goes to B, then back to A: a cycle.
    // For A→B→C→B, the walk from A visits {A,B,C}, meets B again and gives false; B's own check
    // reports the loop.
    bool mirrors_into_cycle(const std::string& start) const {
        std::set<std::string> visited{start};
        const std::optional<std::string>* next = &entry(start).mirror;
        while (*next) {
            if (**next == start) return true;
            if (!visited.insert(**next).second || find(**next) == nullptr) return false;
            next = &entry(**next).mirror;
        }
        return false;
    }

    std::expected<void, DisplayConfigError> check_output(const OutputCapabilities& output) const {
        const OutputConfig& e = entry(output.connector);
        // A disabled output is not checked at all, even for a mode or scale it cannot use.
        if (!e.enabled) return {};
        // The mirror checks run in this order, so an unknown target is reported before a cycle,
        // and a cycle before modes that do not match.
        if (e.mirror) {
            const OutputCapabilities* target = find(*e.mirror);
            if (target == nullptr) {
                return std::unexpected(
                    error(Kind::UnknownMirrorTarget, output.connector, *e.mirror));
            }
            if (mirrors_into_cycle(output.connector)) {
                return std::unexpected(error(Kind::MirrorCycle, output.connector));
            }
            // The two outputs need at least one mode in common, as largest_common_mode judges it;
            // the mode it finds is not kept here.
            if (!largest_common_mode(output.modes, target->modes)) {
                return std::unexpected(
                    error(Kind::IncompatibleMirrorModes, output.connector, *e.mirror));
            }
        }
        // A set mode must be one of this output's own listed modes, compared whole. An unset mode
        // passes.
        if (e.mode && std::ranges::find(output.modes, *e.mode) == output.modes.end()) {
            return std::unexpected(error(Kind::UnsupportedMode, output.connector));
        }
        // isfinite comes first because NaN fails both comparisons and would otherwise pass. Both
        // bounds are inclusive.
        if (!std::isfinite(e.scale) || e.scale < kMinOutputScale || e.scale > kMaxOutputScale) {
            return std::unexpected(error(Kind::InvalidScale, output.connector));
        }
        if (e.hdr && !output.hdr_available) {
            return std::unexpected(error(Kind::UnsupportedHdr, output.connector));
        }
        if (e.vrr && !output.vrr_available) {
            return std::unexpected(error(Kind::UnsupportedVrr, output.connector));
        }
        if (e.color_profile &&
            std::ranges::find(output.profile_ids, *e.color_profile) == output.profile_ids.end()) {
            return std::unexpected(error(Kind::UnsupportedColorProfile, output.connector));
        }
        return {};
    }

    const DisplayConfig& config_;
    std::span<const OutputCapabilities> capabilities_;
};

}  // namespace

// The Kind's value picks the name. For example, HDMI-1 mirroring an unknown DP-2 reads as
// UnknownMirrorTarget { output: …, target: … }, with each name quoted by append_debug_quoted.
std::string DisplayConfigError::text() const {
    std::string out(kKindNames[static_cast<std::size_t>(kind)]);
    switch (kind) {
        case Kind::NoEnabledOutput:
        case Kind::MultiplePrimary:
            return out;
        case Kind::UnknownMirrorTarget:
        case Kind::IncompatibleMirrorModes:
            return out + " { output: " + debug_quoted(output) +
                   ", target: " + debug_quoted(target) + " }";
        default:
            return out + " { output: " + debug_quoted(output) + " }";
    }
}

// Validation holds references to the config and the capabilities, and it lives only for this call.
std::expected<void, DisplayConfigError> DisplayConfig::validate_for(
    std::span<const OutputCapabilities> capabilities) const {
    return Validation(*this, capabilities).run();
}

}  // namespace mirn::settings_store::hardware
