#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings_store/hardware/output_mode.hpp"

namespace mirn::settings_store::hardware {

// One output (connector) as the compositor reports it.
struct OutputDescriptor {
    std::string connector = {};
    // The attached display's own name; may be empty.
    std::string display_name = {};
    std::vector<OutputMode> modes = {};
    std::optional<OutputMode> current_mode = std::nullopt;
    std::vector<std::string> profile_ids = {};
    // Colour-profile names by identifier.
    std::map<std::string, std::string> profile_names = {};
    // Why HDR or VRR cannot be switched on, when known.
    std::optional<std::string> hdr_note = std::nullopt;
    std::optional<std::string> vrr_note = std::nullopt;
    bool connected = false;
    bool built_in = false;
    bool hdr_available = false;
    bool hdr_advertised = false;
    bool vrr_available = false;
    bool vrr_advertised = false;
    // The graphics card driving the output, named only on devices with more than one.
    std::optional<std::string> card = std::nullopt;
    // The rotations and scale factors the output can take; none when it takes any.
    std::optional<std::vector<OutputTransform>> transforms = std::nullopt;
    std::optional<std::vector<double>> scales = std::nullopt;

    // What tells this output apart from a same-named one on another card, if anything.
    std::optional<std::string> card_qualifier() const;

    bool operator==(const OutputDescriptor&) const = default;
};

struct DisplayHardwareSnapshot {
    // None when the compositor's capabilities are unavailable.
    std::optional<std::vector<OutputDescriptor>> outputs = std::nullopt;
    // Said to the person when the displays cannot be read or changed here, or not yet.
    std::optional<std::string> notice = std::nullopt;

    // From the installed display backend (display_backend.hpp).
    static DisplayHardwareSnapshot load();
};

}  // namespace mirn::settings_store::hardware
