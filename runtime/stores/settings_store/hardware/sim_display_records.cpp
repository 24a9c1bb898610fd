/*
 * Reads the "display" section of the simulated device document into output descriptors and a
 * per-connector configuration, and writes a configuration back as JSON. The helpers in the
 * anonymous namespace each look up one member and give nothing, or a default, when it is absent or
 * of another kind. A malformed entry therefore loses only its bad members instead of failing the
 * whole read. outputs and config are built on descriptor and output_config, and config_json writes
 * the members that config reads. text_member and u64_member offer the same tolerant lookup to
 * callers reading other records.
 */
#include "settings_store/hardware/sim_display_records.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace mirn::settings_store::hardware::sim_records {
namespace {

// Null when `object` is not an object or lacks `name`; every typed reader below goes through this,
// so a non-object entry reads as if all its members were absent.
const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<bool> flag(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> text(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Only integers stored as unsigned qualify, so negatives and floats read as absent; 4294967296
// exceeds UINT32_MAX and reads as absent rather than wrapping to 0.
std::optional<std::uint32_t> u32(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
    const auto number = value->get<std::uint64_t>();
    if (number > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// All three members are required: {"width":1920,"height":1080} lacks refresh_mhz and gives no mode
// at all.
std::optional<OutputMode> mode(const Json* value) {
    if (value == nullptr) return std::nullopt;
    const auto width = u32(*value, "width");
    const auto height = u32(*value, "height");
    const auto refresh = u32(*value, "refresh_mhz");
    if (!width || !height || !refresh) return std::nullopt;
    return OutputMode{*width, *height, *refresh};
}

// A case-sensitive prefix match, so "eDP-1" and "DSI-2" count as panels but "edp-1" does not.
bool internal_connector(std::string_view connector) {
    constexpr std::array<std::string_view, 3> kPanels = {"eDP", "LVDS", "DSI"};
    for (const auto prefix : kPanels) {
        if (connector.starts_with(prefix)) return true;
    }
    return false;
}

// An entry without a non-empty "connector" string gives no descriptor, and outputs skips it.
std::optional<OutputDescriptor> descriptor(const Json& entry) {
    auto connector = text(entry, "connector");
    if (!connector || connector->empty()) return std::nullopt;
    OutputDescriptor output;
    // Computed before the connector is moved out below; an explicit boolean overrides the guess
    // from the prefix.
    output.built_in = flag(entry, "built_in").value_or(internal_connector(*connector));
    output.connector = std::move(*connector);
    output.display_name = text(entry, "name").value_or("");
    output.connected = flag(entry, "connected").value_or(true);
    // Modes that fail to parse are dropped one by one; the others keep their order.
    if (const Json* modes = member(entry, "modes"); modes != nullptr && modes->is_array()) {
        for (const auto& item : *modes) {
            if (auto parsed = mode(&item)) output.modes.push_back(*parsed);
        }
    }
    output.current_mode = mode(member(entry, "current_mode"));
    if (const Json* profiles = member(entry, "color_profiles");
        profiles != nullptr && profiles->is_array()) {
        for (const auto& profile : *profiles) {
            auto id = text(profile, "id");
            // Entries without an "id" string are skipped, and a repeated id keeps its first name
            // and is listed once; a missing name falls back to the id.
            if (!id || output.profile_names.contains(*id)) continue;
            output.profile_names.emplace(*id, text(profile, "name").value_or(*id));
            output.profile_ids.push_back(std::move(*id));
        }
    }
    output.hdr_available = flag(entry, "hdr_available").value_or(false);
    // Advertising defaults to availability, so an entry with only "hdr_available": true also
    // advertises HDR.
    output.hdr_advertised = flag(entry, "hdr_advertised").value_or(output.hdr_available);
    output.hdr_note = text(entry, "hdr_note");
    output.vrr_available = flag(entry, "vrr_available").value_or(false);
    output.vrr_advertised = flag(entry, "vrr_advertised").value_or(output.vrr_available);
    output.vrr_note = text(entry, "vrr_note");
    output.card = text(entry, "card");
    return output;
}

// Any other name, or a non-string transform, reads as normal.
OutputTransform transform(const Json& entry) {
    const auto name = text(entry, "transform").value_or("normal");
    if (name == "rotate90") return OutputTransform::rotate90;
    if (name == "rotate180") return OutputTransform::rotate180;
    if (name == "rotate270") return OutputTransform::rotate270;
    return OutputTransform::normal;
}

// Non-integers and values outside int32 read as 0; 3000000000 gives 0.
std::int32_t coordinate(const Json& position, std::string_view name) {
    const Json* value = member(position, name);
    if (value == nullptr || !value->is_number_integer()) return 0;
    const auto number = value->get<std::int64_t>();
    return number < INT32_MIN || number > INT32_MAX ? 0 : static_cast<std::int32_t>(number);
}

// Starts from OutputConfig's defaults so that an absent or mistyped member keeps them; scale
// accepts any JSON number, integers included.
OutputConfig output_config(const Json& entry) {
    const OutputConfig defaults;
    OutputConfig config;
    config.enabled = flag(entry, "enabled").value_or(defaults.enabled);
    config.primary = flag(entry, "primary").value_or(defaults.primary);
    if (const Json* scale = member(entry, "scale"); scale != nullptr && scale->is_number()) {
        config.scale = scale->get<double>();
    }
    // A "position" of any kind replaces the default; a coordinate missing from it, or a position
    // that is no object, gives 0.
    if (const Json* position = member(entry, "position")) {
        config.position = {coordinate(*position, "x"), coordinate(*position, "y")};
    }
    config.mode = mode(member(entry, "mode"));
    config.mirror = text(entry, "mirror");
    config.color_profile = text(entry, "color_profile");
    config.transform = transform(entry);
    config.hdr = flag(entry, "hdr").value_or(defaults.hdr);
    config.vrr = flag(entry, "vrr").value_or(defaults.vrr);
    return config;
}

// config_json indexes this by the OutputTransform value, so its order has to follow that enum's
// order.
constexpr std::array<std::string_view, 4> kTransformNames = {"normal", "rotate90", "rotate180",
                                                             "rotate270"};

Json mode_json(const OutputMode& mode) {
    return Json{{"width", mode.width}, {"height", mode.height}, {"refresh_mhz", mode.refresh_mhz}};
}

}  // namespace

const Json* display_member(const Json& doc, std::string_view name) {
    const Json* display = member(doc, "display");
    return display == nullptr ? nullptr : member(*display, name);
}

// A missing or non-array list gives none, unlike an array whose entries all fail, which gives an
// empty vector.
std::optional<std::vector<OutputDescriptor>> outputs(const Json& doc) {
    const Json* entries = display_member(doc, "outputs");
    if (entries == nullptr || !entries->is_array()) return std::nullopt;
    std::vector<OutputDescriptor> descriptors;
    for (const auto& entry : *entries) {
        if (auto output = descriptor(entry)) descriptors.push_back(std::move(*output));
    }
    return descriptors;
}

// Entries that are not objects are dropped; each key is taken as the connector name unchanged.
DisplayConfig config(const Json* entries) {
    DisplayConfig config;
    if (entries == nullptr || !entries->is_object()) return config;
    for (const auto& [connector, entry] : entries->items()) {
        if (entry.is_object()) config.outputs.emplace(connector, output_config(entry));
    }
    return config;
}

// Every entry gets enabled, primary, scale, position, transform, hdr and vrr; mode, mirror and
// color_profile are written only when set, so config reads them back as absent.
Json config_json(const DisplayConfig& config) {
    Json entries = Json::object();
    for (const auto& [connector, entry] : config.outputs) {
        Json out = {{"enabled", entry.enabled},
                    {"primary", entry.primary},
                    {"scale", entry.scale},
                    {"position", {{"x", entry.position.x}, {"y", entry.position.y}}}};
        if (entry.mode) out["mode"] = mode_json(*entry.mode);
        if (entry.mirror) out["mirror"] = *entry.mirror;
        if (entry.color_profile) out["color_profile"] = *entry.color_profile;
        out["transform"] = kTransformNames[static_cast<std::size_t>(entry.transform)];
        out["hdr"] = entry.hdr;
        out["vrr"] = entry.vrr;
        entries[connector] = std::move(out);
    }
    return entries;
}

std::optional<std::string> text_member(const Json& object, std::string_view name) {
    return text(object, name);
}

// Signed and unsigned integers are both accepted; negatives and floats read as absent, so -5 gives
// none and 15000 gives 15000.
std::optional<std::uint64_t> u64_member(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    const auto number = value->get<std::int64_t>();
    if (number < 0) return std::nullopt;
    return static_cast<std::uint64_t>(number);
}

}  // namespace mirn::settings_store::hardware::sim_records
