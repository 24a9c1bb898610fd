#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings_store/hardware/output_mode.hpp"

namespace mirn::settings_store::hardware {

struct OutputPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const OutputPosition&) const = default;
};

// One output's entry. The initialisers are the entry an output without one gets in a new
// configuration.
struct OutputConfig {
    bool enabled = true;
    bool primary = false;
    double scale = 1.0;
    OutputPosition position = {};
    // None: the output's preferred mode.
    std::optional<OutputMode> mode = std::nullopt;
    // The connector this output mirrors; none extends the workspace.
    std::optional<std::string> mirror = std::nullopt;
    // None: the system default.
    std::optional<std::string> color_profile = std::nullopt;
    OutputTransform transform = OutputTransform::normal;
    bool hdr = false;
    bool vrr = false;

    bool operator==(const OutputConfig&) const = default;
};

// What an output can do, as validation needs it.
struct OutputCapabilities {
    std::string connector = {};
    std::string model = {};
    std::vector<OutputMode> modes = {};
    std::vector<std::string> profile_ids = {};
    bool hdr_available = false;
    bool vrr_available = false;
};

struct DisplayConfigError {
    enum class Kind : std::uint8_t {
        NoEnabledOutput,
        MultiplePrimary,
        UnknownMirrorTarget,
        MirrorCycle,
        IncompatibleMirrorModes,
        UnsupportedMode,
        InvalidScale,
        UnsupportedHdr,
        UnsupportedVrr,
        UnsupportedColorProfile,
    };

    Kind kind = Kind::NoEnabledOutput;
    // The connector at fault; empty for the first two kinds.
    std::string output = {};
    // The mirrored connector; only for UnknownMirrorTarget and IncompatibleMirrorModes.
    std::string target = {};

    // The logged form: `MirrorCycle { output: "HDMI-1" }`, or the bare kind without fields.
    std::string text() const;

    bool operator==(const DisplayConfigError&) const = default;
};

// Scale factors outside this range are refused.
inline constexpr double kMinOutputScale = 0.5;
inline constexpr double kMaxOutputScale = 4.0;

// The device's display configuration, by connector.
struct DisplayConfig {
    std::map<std::string, OutputConfig> outputs = {};

    // From the installed display backend (display_backend.hpp).
    static DisplayConfig load();

    // Checks the configuration against the outputs that exist now; outputs without an entry
    // take the OutputConfig defaults, entries of other connectors are not looked at.
    std::expected<void, DisplayConfigError> validate_for(
        std::span<const OutputCapabilities> capabilities) const;

    bool operator==(const DisplayConfig&) const = default;
};

}  // namespace mirn::settings_store::hardware
