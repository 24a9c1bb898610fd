/*
 * Maps a Displays request to the control-document key of the control under which its answer is
 * shown; the request comes either as an operation or as a page press of resource and action.
 * Output requests go to their output's field key, the page-wide settings to their display_key
 * entries, and the transaction's requests to the transaction card.
 */
#include "panes/displays/display_answer_place.hpp"

#include <type_traits>

#include "display/display_output.hpp"
#include "panes/displays/display_catalogue.hpp"
#include "panes/displays/display_texts.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::displays {
namespace {

namespace op = actions::display;
namespace labels = settings::display;

// The per-output field each output request changes.
template <class T>
constexpr std::string_view output_field() {
    // This is only instantiated for operations that have a connector; any such type not named
    // below falls through to color_profile.
    if constexpr (std::is_same_v<T, op::SetPrimary>) return "primary";
    if constexpr (std::is_same_v<T, op::SetEnabled>) return "enabled";
    if constexpr (std::is_same_v<T, op::SetHdr>) return "hdr";
    if constexpr (std::is_same_v<T, op::SetVrr>) return "vrr";
    if constexpr (std::is_same_v<T, op::SetOutputScale>) return "scale";
    if constexpr (std::is_same_v<T, op::SetPosition>) return "position";
    if constexpr (std::is_same_v<T, op::SetMirror>) return "mirror";
    if constexpr (std::is_same_v<T, op::SetModeLabel> || std::is_same_v<T, op::SetMode>) {
        return "mode";
    }
    if constexpr (std::is_same_v<T, op::SetTransformLabel> || std::is_same_v<T, op::SetTransform>) {
        return "transform";
    }
    return "color_profile";
}

template <class T>
concept AnswersAnOutput = requires(const T& operation) {
    operation.connector;
};

constexpr std::string_view kDisplaysSection = "settings.section:displays";

}  // namespace

std::string answer_place(const actions::DisplayOperation& operation) {
    return std::visit(
        Overloaded{
            [](const op::SetBrightness&) { return std::string(display_key::kBrightness); },
            [](const op::SetAutoBrightness&) { return std::string(display_key::kAutoBrightness); },
            [](const op::SetNightLight&) { return std::string(display_key::kNightLight); },
            [](const op::SetNightLightTemperature&) { return std::string(display_key::kWarmth); },
            [](const op::SetScale&) { return std::string(); },
            []<AnswersAnOutput T>(const T& o) {
                // The exact overloads above win over this template, and this constrained template
                // is preferred to the unconstrained fallback below whenever its concept holds.
                return labels::output_key(o.connector, output_field<T>());
            },
            // Apply, Keep, Revert and Discard.
            [](const auto&) { return std::string(kTransactionPlace); },
        },
        operation);
}

std::string answer_place(std::string_view resource, std::string_view action) {
    if (resource.starts_with(kOutputItemPrefix)) {
        const std::string_view connector = resource.substr(kOutputItemPrefix.size());
        // The action's name is used as the field itself, except color-profile, which the key
        // spells with an underscore. A press with action hdr on kOutputItemPrefix followed by
        // HDMI-1 answers under output_key("HDMI-1", "hdr").
        return labels::output_key(connector, action == "color-profile" ? "color_profile" : action);
    }
    // Presses on any other resource, and unknown actions of the displays section, give an empty
    // key.
    if (resource != kDisplaysSection) return {};
    if (action == "brightness") return std::string(display_key::kBrightness);
    if (action == "auto_brightness") return std::string(display_key::kAutoBrightness);
    if (action == "night_light") return std::string(display_key::kNightLight);
    if (action == "night_light_temperature") return std::string(display_key::kWarmth);
    if (action == "apply" || action == "confirm" || action == "revert" || action == "discard") {
        return std::string(kTransactionPlace);
    }
    return {};
}

}  // namespace settings::panes::displays
