/*
 * Turns the Displays page's control document into a candidate display configuration. It starts
 * from a copy of the live configuration, reads each connected output's controls into its entry,
 * settles a primary output, and gives mirrored pairs a shared mode. Every write goes through
 * take(), so Candidate::changed turns true only when a value actually differs, and stays true from
 * then on. Positions are relative labels turned into coordinates from desktop sizes, which depend
 * on the scale and orientation already read for the output.
 */
#include "panes/displays/display_candidate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "display/display_labels.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace labels = settings::display;
using labels::DisplayOutput;

// Scales closer than one machine epsilon count as equal, so a label that parses back to the same
// factor is no change.
constexpr double kScaleEpsilon = std::numeric_limits<double>::epsilon();
// The size assumed for an output that has no current mode.
constexpr hw::OutputMode kFallbackSize{1920, 1080, 0};

const DisplayOutput* by_connector(std::span<const DisplayOutput> outputs, std::string_view c) {
    const auto found = std::ranges::find(outputs, c, &DisplayOutput::connector);
    return found == outputs.end() ? nullptr : &*found;
}

const DisplayOutput* by_name(std::span<const DisplayOutput> outputs, std::string_view name) {
    const auto found = std::ranges::find(outputs, name, &DisplayOutput::name);
    return found == outputs.end() ? nullptr : &*found;
}

// Returns a copy, so edits reach the config only when written back; a connector without an entry
// gets a default OutputConfig.
hw::OutputConfig entry_or_default(const hw::DisplayConfig& config, const std::string& connector) {
    const auto found = config.outputs.find(connector);
    return found == config.outputs.end() ? hw::OutputConfig{} : found->second;
}

// Sets changed only on a real difference and never clears it.
template <class T>
void take(T& field, const T& value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

// Gives no position when the label is missing, does not parse, or names no connected output. The
// reference's position comes from the candidate, so an output read earlier in the loop contributes
// its new entry and a later one still its live values. When the label names the output itself, the
// entry being edited is used instead.
std::optional<hw::OutputPosition> placed(const mirn::ui::controls::ControlDocument& doc,
                                         const std::string& key, const DisplayOutput& own,
                                         const hw::OutputConfig& entry,
                                         std::span<const DisplayOutput> connected,
                                         const hw::DisplayConfig& candidate) {
    const auto label = doc.key(key).read_text();
    if (!label) return std::nullopt;
    const auto placement = labels::position_from_label(*label);
    if (!placement) return std::nullopt;
    const DisplayOutput* reference = by_name(connected, placement->output_name);
    if (reference == nullptr) return std::nullopt;
    const hw::OutputConfig ref_entry = reference->connector == own.connector
                                           ? entry
                                           : entry_or_default(candidate, reference->connector);
    const DesktopSize mine = desktop_size(own, entry);
    const DesktopSize theirs = desktop_size(*reference, ref_entry);
    const hw::OutputPosition at = ref_entry.position;
    // Left and Above offset by this output's own size, Right and Below by the reference's. With a
    // 1920 by 1080 reference at (0, 0) and this output 1280 wide, Left gives (-1280, 0) and Right
    // gives (1920, 0).
    switch (placement->direction) {
        case labels::PlacementDirection::Left:
            return hw::OutputPosition{at.x - mine.width, at.y};
        case labels::PlacementDirection::Right:
            return hw::OutputPosition{at.x + theirs.width, at.y};
        case labels::PlacementDirection::Above:
            return hw::OutputPosition{at.x, at.y - mine.height};
        case labels::PlacementDirection::Below:
            break;
    }
    return hw::OutputPosition{at.x, at.y + theirs.height};
}

// Applies the document's values for one output to its entry.
void read_output(const mirn::ui::controls::ControlDocument& doc, const DisplayOutput& output,
                 std::span<const DisplayOutput> connected, Candidate& candidate) {
    hw::OutputConfig entry = entry_or_default(candidate.config, output.connector);
    bool& changed = candidate.changed;
    auto key = [&](std::string_view field) { return labels::output_key(output.connector, field); };

    if (auto enabled = doc.key(key("enabled")).read_bool(); enabled && *enabled != entry.enabled) {
        entry.enabled = *enabled;
        if (!entry.enabled) entry.primary = false;
        changed = true;
    }
    if (auto primary = doc.key(key("primary")).read_bool(); primary && *primary != entry.primary) {
        // Choosing a primary clears the flag on every other entry already in the config.
        if (*primary) {
            for (auto& [connector, other] : candidate.config.outputs) {
                if (connector != output.connector) other.primary = false;
            }
        }
        entry.primary = *primary;
        changed = true;
    }
    // A label that only restates the entry (a scale between presets, the running mode of an
    // output without a chosen one) is no change.
    if (auto text = doc.key(key("scale")).read_text();
        text && *text != labels::scale_label(entry.scale)) {
        if (auto factor = labels::scale_from_label(*text);
            factor && std::abs(*factor - entry.scale) > kScaleEpsilon) {
            entry.scale = *factor;
            changed = true;
        }
    }
    if (auto text = doc.key(key("mode")).read_text()) {
        const auto mode = labels::find_mode_by_label(output.modes, *text);
        // An output without a chosen mode takes one only when the label names a mode other than
        // the running one; once it has a chosen mode, any mode the label finds is taken.
        if (mode && (entry.mode || mode != output.current_mode)) {
            take(entry.mode, mode, changed);
        }
    }
    if (auto text = doc.key(key("transform")).read_text()) {
        if (auto transform = labels::orientation_from_label(*text)) {
            take(entry.transform, *transform, changed);
        }
    }
    if (output.hdr_available) {
        if (auto hdr = doc.key(key("hdr")).read_bool()) take(entry.hdr, *hdr, changed);
    }
    if (output.vrr_available) {
        if (auto vrr = doc.key(key("vrr")).read_bool()) take(entry.vrr, *vrr, changed);
    }
    // A label that matches none of the output's profiles clears the chosen profile.
    if (auto text = doc.key(key("color_profile")).read_text()) {
        std::optional<std::string> profile;
        if (auto choice = labels::color_profile_from_label(*text, output.profile_names)) {
            profile = choice->profile_id;
        }
        take(entry.color_profile, profile, changed);
    }
    if (auto text = doc.key(key("mirror")).read_text()) {
        std::optional<std::string> target;
        // The target is the connected output whose mirror label equals the text; a label that
        // names no output, or whose output is not found, turns mirroring off.
        if (auto choice = labels::mirror_from_label(*text); choice && choice->output_name) {
            const auto found = std::ranges::find_if(connected, [&](const DisplayOutput& other) {
                return labels::mirror_label(other.name) == *text;
            });
            if (found != connected.end()) target = found->connector;
        }
        take(entry.mirror, target, changed);
    }
    // Position is read last, so the size it uses reflects this read's scale and transform.
    if (auto position = placed(doc, key("position"), output, entry, connected, candidate.config)) {
        take(entry.position, *position, changed);
    }
    candidate.config.outputs[output.connector] = std::move(entry);
}

// An output whose control asks for primary while the live config has it not primary wins outright;
// the first such output in connected order is taken. Otherwise the first enabled primary entry is
// chosen, then the first enabled entry; with none enabled, nothing changes. Each connected output
// then gets its verdict in primary_keys, even one with no entry to set.
void elect_primary(const mirn::ui::controls::ControlDocument& doc,
                   std::span<const DisplayOutput> connected, const hw::DisplayConfig& live,
                   Candidate& candidate) {
    std::optional<std::string> elected;
    for (const DisplayOutput& output : connected) {
        const auto wanted = doc.key(labels::output_key(output.connector, "primary")).read_bool();
        const auto was = live.outputs.find(output.connector);
        // With A primary in the live config and the page choosing B, B is elected here, whatever
        // A's control still reads.
        if (wanted && *wanted && (was == live.outputs.end() || !was->second.primary)) {
            elected = output.connector;
            break;
        }
    }
    auto first_entry = [&](auto&& accept) -> std::optional<std::string> {
        for (const DisplayOutput& output : connected) {
            const auto found = candidate.config.outputs.find(output.connector);
            if (found != candidate.config.outputs.end() && accept(found->second)) {
                return output.connector;
            }
        }
        return std::nullopt;
    };
    // A layout the displays show without a primary display (an X server may run so) stays so
    // while the person changes nothing: electing one would be a change nobody made.
    const bool live_has_primary = std::ranges::any_of(connected, [&](const DisplayOutput& output) {
        const auto found = live.outputs.find(output.connector);
        return found != live.outputs.end() && found->second.enabled && found->second.primary;
    });
    if (!elected && !live_has_primary && !candidate.changed) return;
    if (!elected) elected = first_entry([](const auto& e) { return e.enabled && e.primary; });
    if (!elected) elected = first_entry([](const auto& e) { return e.enabled; });
    if (!elected) return;
    for (const DisplayOutput& output : connected) {
        const bool primary = output.connector == *elected;
        if (auto found = candidate.config.outputs.find(output.connector);
            found != candidate.config.outputs.end()) {
            take(found->second.primary, primary, candidate.changed);
        }
        candidate.primary_keys.emplace_back(output.connector, primary);
    }
}

void share_mirror_modes(std::span<const DisplayOutput> connected, Candidate& candidate) {
    // Mirror pairs are copied out first because operator[] below may insert an entry, which would
    // otherwise happen while the map is still being walked.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [connector, entry] : candidate.config.outputs) {
        if (entry.mirror) pairs.emplace_back(connector, *entry.mirror);
    }
    for (const auto& [source_connector, target_connector] : pairs) {
        const DisplayOutput* source = by_connector(connected, source_connector);
        const DisplayOutput* target = by_connector(connected, target_connector);
        // A pair with either end not connected, or with no common mode, is left as read.
        if (source == nullptr || target == nullptr) continue;
        const auto common = labels::largest_common_mode(*source, *target);
        if (!common) continue;
        // Both ends take the mode that best_refresh_mode picks at the common width and height,
        // overriding any mode read from the controls.
        for (const DisplayOutput* output : {source, target}) {
            auto mode = labels::best_refresh_mode(*output, common->width, common->height);
            take(candidate.config.outputs[output->connector].mode, mode, candidate.changed);
        }
    }
}

}  // namespace

// The logical size is the current mode divided by the scale and rounded to the nearest whole
// number, with width and height swapped for a quarter turn. For example, 2560 by 1440 at scale
// 1.25 gives 2048 by 1152, or 1152 by 2048 rotated 90 degrees. The entry's chosen mode is not
// used, and a scale that is not finite or not positive counts as 1.
DesktopSize desktop_size(const DisplayOutput& output, const hw::OutputConfig& entry) {
    const hw::OutputMode mode = output.current_mode.value_or(kFallbackSize);
    const double scale = std::isfinite(entry.scale) && entry.scale > 0.0 ? entry.scale : 1.0;
    auto logical = [&](std::uint32_t pixels) {
        return static_cast<std::int32_t>(std::lround(static_cast<double>(pixels) / scale));
    };
    DesktopSize size{logical(mode.width), logical(mode.height)};
    if (entry.transform == hw::OutputTransform::rotate90 ||
        entry.transform == hw::OutputTransform::rotate270) {
        std::swap(size.width, size.height);
    }
    return size;
}

Candidate build_candidate(mirn::collab::Document& document,
                          std::span<const DisplayOutput> connected, const hw::DisplayConfig& live) {
    const mirn::ui::controls::ControlDocument doc(document);
    // Starts from the live config with changed false. The order of steps matters: primary election
    // depends on changed and on the entries already read, and the mirror step overrides modes read
    // before it.
    Candidate candidate{live, false, {}};
    for (const DisplayOutput& output : connected) read_output(doc, output, connected, candidate);
    elect_primary(doc, connected, live, candidate);
    share_mirror_modes(connected, candidate);
    return candidate;
}

}  // namespace settings::panes::displays
