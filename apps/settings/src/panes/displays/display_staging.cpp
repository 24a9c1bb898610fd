// Requests taken into the control document, and the layout they stage.
#include <fmt/format.h>

#include <algorithm>

#include "display/display_labels.hpp"
#include "display/live_output.hpp"
#include "log/log.hpp"
#include "panes/displays/display_answer_place.hpp"
#include "panes/displays/display_candidate.hpp"
#include "panes/displays/display_catalogue.hpp"
#include "panes/displays/display_doc.hpp"
#include "panes/displays/display_pane.hpp"
#include "panes/displays/display_texts.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace labels = settings::display;
namespace op = actions::display;
using labels::DisplayOutput;

// Matches every operation type with a connector member. stage_operation sends all of these to one
// generic visitor branch.
template <class T>
concept NamesConnector = requires(const T& operation) {
    operation.connector;
};

// Turns a 0–1 fraction into a whole percent string. For example, 0.72 becomes "72".
std::string round_percent(float fraction) {
    return std::to_string(std::lround(static_cast<double>(fraction) * 100.0));
}

// A refused layout in the person's words, naming the displays as the page does.
std::string layout_problem(const hw::DisplayConfigError& error,
                           std::span<const DisplayOutput> connected) {
    using Kind = hw::DisplayConfigError::Kind;
    // Shows the display's name when its connector is connected, and otherwise the raw connector
    // text.
    auto name = [&](const std::string& connector) {
        const auto found = std::ranges::find(connected, connector, &DisplayOutput::connector);
        return found == connected.end() ? connector : found->name;
    };
    const std::string output = name(error.output);
    const std::string target = name(error.target);
    // One case for each refusal kind, each phrased to end the kLayoutRejected prefix.
    switch (error.kind) {
        case Kind::NoEnabledOutput:
            return "at least one display must stay in use.";
        case Kind::MultiplePrimary:
            return "only one display can be the primary display.";
        case Kind::UnknownMirrorTarget:
            return output + " cannot mirror " + target + ", which is not connected.";
        case Kind::MirrorCycle:
            return output + " cannot mirror a display that mirrors it back.";
        case Kind::IncompatibleMirrorModes:
            return output + " and " + target +
                   " share no resolution, so one cannot mirror the other.";
        case Kind::UnsupportedMode:
            return output + " does not offer that resolution and refresh rate.";
        case Kind::InvalidScale:
            return output + " cannot use that scale.";
        case Kind::UnsupportedHdr:
            return output + " cannot show HDR.";
        case Kind::UnsupportedVrr:
            return output + " does not offer a variable refresh rate.";
        case Kind::UnsupportedColorProfile:
            return output + " does not offer that colour profile.";
    }
    // Reached only for a kind value not listed in the switch.
    return "the displays cannot show it.";
}

// Apply, Confirm and Revert act on the display transaction instead of a single control value.
bool transaction_operation(const actions::DisplayOperation& operation) {
    return std::holds_alternative<op::Apply>(operation) ||
           std::holds_alternative<op::Confirm>(operation) ||
           std::holds_alternative<op::Revert>(operation);
}

}  // namespace

// Writes one set of control values for each connected output. An output missing from config gets a
// default entry, in which it is primary only if it comes first in the connected list. Position and
// mirror are written only when position_and_mirror is set.
void DisplaysPane::seed_output_values(const hw::DisplayConfig& config, bool position_and_mirror) {
    mirn::collab::Document& doc = document();
    const auto connected = connected_outputs();
    std::int32_t i = 0;
    for (const DisplayOutput& output : connected) {
        hw::OutputConfig entry;
        entry.primary = i == 0;
        entry.position = {1920 * i, 0};
        if (auto found = config.outputs.find(output.connector); found != config.outputs.end()) {
            entry = found->second;
        }
        ++i;
        auto key = [&](std::string_view field) {
            return labels::output_key(output.connector, field);
        };
        put_bool(doc, key("enabled"), entry.enabled);
        put_bool(doc, key("primary"), entry.primary);
        put_text(doc, key("scale"), labels::scale_label(entry.scale));
        put_text(doc, key("transform"), labels::orientation_label(entry.transform));
        put_bool(doc, key("hdr"), entry.hdr);
        put_bool(doc, key("vrr"), entry.vrr);
        // A profile is named only if config picks one that the output lists. Otherwise, or if the
        // profile is unknown, the system default label is shown.
        std::string profile(labels::kSystemDefaultProfileLabel);
        if (entry.color_profile) {
            if (auto name = output.profile_names.find(*entry.color_profile);
                name != output.profile_names.end()) {
                profile = labels::color_profile_label(name->first, name->second);
            }
        }
        put_text(doc, key("color_profile"), profile);
        // Uses the config's mode, or failing that the output's current mode. With neither, the
        // mode key keeps its old value.
        if (auto mode = entry.mode ? entry.mode : output.current_mode) {
            put_text(doc, key("mode"), mode->label());
        }
        if (!position_and_mirror) continue;
        const auto chosen = staged_positions_.find(output.connector);
        // A position chosen earlier is shown only while a layout is staged. Otherwise the control
        // reads automatic.
        put_text(doc, key("position"), staged_ && chosen != staged_positions_.end()
                                           ? std::string_view(chosen->second)
                                           : kAutomaticPositionLabel);
        // Extend is shown unless the mirror target is a connected display, in which case its name
        // is used.
        std::string mirror(labels::kExtendWorkspaceLabel);
        if (entry.mirror) {
            const auto target =
                std::ranges::find(connected, *entry.mirror, &DisplayOutput::connector);
            if (target != connected.end()) mirror = labels::mirror_label(target->name);
        }
        put_text(doc, key("mirror"), mirror);
    }
}

// Shows the staged layout when there is one, and the live one otherwise.
void DisplaysPane::seed_shown_layout() { seed_output_values(staged_.value_or(live_config_), true); }

// state_changed fires only when a staged layout or staged positions were actually dropped.
// refused_staged_ is cleared every time.
void DisplaysPane::drop_staged() {
    // A refusal says nothing of the layouts that come after the one it refused.
    refused_staged_.reset();
    if (!staged_ && staged_positions_.empty()) return;
    staged_.reset();
    staged_positions_.clear();
    state_changed();
}

void DisplaysPane::hand_keyboard_back() {
    // The keyboard that was on Apply and Discard, or Keep and Revert, goes back to where the
    // layout was changed, rather than on to the next control of the page: a switch that acts at
    // once (Night light), below the window.
    if (!layout_control_.empty()) hand_keyboard_if_lost_to(layout_control_);
}

// Rewrites the layout controls, brightness, automatic brightness and scale from pane state, and
// clears the three action flags. The Night Light and warmth keys are not rewritten here.
void DisplaysPane::reset_document() {
    mirn::collab::Document& doc = document();
    seed_shown_layout();
    put_number(doc, display_key::kBrightness, brightness_);
    put_bool(doc, display_key::kAutoBrightness, prefs_.auto_brightness);
    put_text(doc, display_key::kScale, labels::scale_label(prefs_.scale));
    for (auto key : {display_key::kApply, display_key::kKeep, display_key::kRevert}) {
        put_bool(doc, key, false);
    }
}

// Writes one operation's value on top of the reset document. It returns the display-gone text when
// the operation names a display that is not connected, or points a position or mirror at one.
// Otherwise it returns nullopt. fresh decides whether the action flags are raised.
std::optional<std::string> DisplaysPane::stage_operation(const Operation& operation, bool fresh) {
    mirn::collab::Document& doc = document();
    const auto connected = connected_outputs();
    // What an earlier operation left goes: the layout staged so far (else the live one) plus
    // this change.
    reset_document();

    auto output_of = [&](const std::string& connector) -> const DisplayOutput* {
        const auto found = std::ranges::find(connected, connector, &DisplayOutput::connector);
        return found == connected.end() ? nullptr : &*found;
    };
    auto names_connected = [&](std::string_view name) {
        return std::ranges::find(connected, name, &DisplayOutput::name) != connected.end();
    };
    const std::string gone(labels::kDisplayOutputGone);
    auto out = [](const std::string& connector, std::string_view field) {
        return labels::output_key(connector, field);
    };
    // A request that is not fresh leaves the flags false, as reset_document set them.
    auto flag = [&](std::string_view key) {
        if (fresh) put_bool(doc, key, true);
    };

    return std::visit(
        Overloaded{
            [&](const op::SetBrightness& o) -> std::optional<std::string> {
                put_number(doc, display_key::kBrightness, o.value);
                return std::nullopt;
            },
            [&](const op::SetAutoBrightness& o) -> std::optional<std::string> {
                put_bool(doc, display_key::kAutoBrightness, o.enabled);
                return std::nullopt;
            },
            [&](const op::SetNightLight& o) -> std::optional<std::string> {
                put_bool(doc, display_key::kNightLight, o.enabled);
                return std::nullopt;
            },
            [&](const op::SetNightLightTemperature& o) -> std::optional<std::string> {
                put_text(doc, display_key::kWarmth, o.label);
                return std::nullopt;
            },
            [&](const op::SetScale& o) -> std::optional<std::string> {
                put_text(doc, display_key::kScale, o.label);
                return std::nullopt;
            },
            [&](const op::Apply&) -> std::optional<std::string> {
                flag(display_key::kApply);
                return std::nullopt;
            },
            [&](const op::Confirm&) -> std::optional<std::string> {
                flag(display_key::kKeep);
                return std::nullopt;
            },
            [&](const op::Revert&) -> std::optional<std::string> {
                flag(display_key::kRevert);
                return std::nullopt;
            },
            [&](const op::Discard&) -> std::optional<std::string> {
                // The order matters: the staged layout is dropped first, so the reseed shows the
                // live layout.
                drop_staged();
                hand_keyboard_back();
                seed_shown_layout();
                return std::nullopt;
            },
            [&]<NamesConnector T>(const T& o) -> std::optional<std::string> {
                const DisplayOutput* output = output_of(o.connector);
                if (output == nullptr) return gone;
                const std::string& c = o.connector;
                if constexpr (std::is_same_v<T, op::SetPrimary>) {
                    put_bool(doc, out(c, "primary"), o.primary);
                } else if constexpr (std::is_same_v<T, op::SetEnabled>) {
                    put_bool(doc, out(c, "enabled"), o.enabled);
                } else if constexpr (std::is_same_v<T, op::SetHdr>) {
                    put_bool(doc, out(c, "hdr"), o.enabled);
                } else if constexpr (std::is_same_v<T, op::SetVrr>) {
                    put_bool(doc, out(c, "vrr"), o.enabled);
                } else if constexpr (std::is_same_v<T, op::SetOutputScale>) {
                    put_text(doc, out(c, "scale"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetPosition>) {
                    // The automatic label is always accepted. Any other label must parse and name
                    // a connected display.
                    if (o.label != kAutomaticPositionLabel) {
                        const auto placement = labels::position_from_label(o.label);
                        if (!placement || !names_connected(placement->output_name)) return gone;
                    }
                    put_text(doc, out(c, "position"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetMirror>) {
                    // A choice without output_name, that is extend, needs no connected target.
                    const auto choice = labels::mirror_from_label(o.label);
                    if (!choice ||
                        (choice->output_name && !names_connected(*choice->output_name))) {
                        return gone;
                    }
                    put_text(doc, out(c, "mirror"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetModeLabel>) {
                    put_text(doc, out(c, "mode"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetTransformLabel>) {
                    put_text(doc, out(c, "transform"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetColorProfileLabel>) {
                    put_text(doc, out(c, "color_profile"), o.label);
                } else if constexpr (std::is_same_v<T, op::SetMode>) {
                    put_text(doc, out(c, "mode"), o.mode.label());
                } else if constexpr (std::is_same_v<T, op::SetTransform>) {
                    put_text(doc, out(c, "transform"), labels::orientation_label(o.transform));
                } else if constexpr (std::is_same_v<T, op::SetColorProfile>) {
                    // A profile id the output does not list is shown as the id itself, not the
                    // default label.
                    std::string label(labels::kSystemDefaultProfileLabel);
                    if (o.profile) {
                        const auto name = output->profile_names.find(*o.profile);
                        label = name == output->profile_names.end()
                                    ? *o.profile
                                    : labels::color_profile_label(name->first, name->second);
                    }
                    put_text(doc, out(c, "color_profile"), label);
                }
                return std::nullopt;
            },
        },
        operation);
}

// Builds a candidate from the document and writes back the primary flags it settled on. It then
// either drops the staged layout, leaves it as is, reports a refusal, or stages the candidate.
void DisplaysPane::stage_layout() {
    const auto connected = connected_outputs();
    Candidate candidate = build_candidate(document(), connected, live_config_);
    for (const auto& [connector, primary] : candidate.primary_keys) {
        put_bool(document(), labels::output_key(connector, "primary"), primary);
    }
    // A choice the layout's rules undo (the only primary display turned off is elected again)
    // leaves the layout as it is: nothing to apply.
    if (!candidate.changed || candidate.config == live_config_) {
        // The choices are back where the displays are: nothing is left to apply.
        drop_staged();
        return;
    }
    // Apply, or a choice the layout already holds, stages nothing new.
    if (candidate.config == staged_) return;
    const auto capabilities = labels::output_capabilities(connected);
    // Capabilities of the connected outputs decide validity. A refused layout reseeds the controls
    // and reports layout_problem's wording.
    if (auto valid = candidate.config.validate_for(capabilities); !valid) {
        mirn::log::warn("rejected invalid display configuration",
                        {{mirn::log::field::kError, valid.error().text()}});
        // The refused choice leaves the controls: they show the layout staged before it.
        seed_shown_layout();
        report_completion(DeviceLocalOutcome::failure(std::string(display_text::kLayoutRejected) +
                                                      layout_problem(valid.error(), connected)));
        return;
    }
    staged_ = std::move(candidate.config);
    staged_positions_.clear();
    // A new layout is newer news than one that went back by itself; the note leaves with the
    // card it was in, not when a control above or below is answered.
    transaction_note_.reset();
    const mirn::ui::controls::ControlDocument doc(document());
    // Only non-automatic position labels are kept, so seed_output_values can show them again while
    // this layout stays staged.
    for (const DisplayOutput& output : connected) {
        auto chosen = doc.key(labels::output_key(output.connector, "position")).read_text();
        if (chosen && *chosen != kAutomaticPositionLabel) {
            staged_positions_.emplace(output.connector, std::move(*chosen));
        }
    }
    state_changed();
    report_completion(DeviceLocalOutcome::success(display_text::kStaged));
}

// Answers a request that changed nothing with the value now in force. Transaction requests get an
// answer here only when no transaction exists.
void DisplaysPane::answer_unchanged(const TakenOperation<Operation>& request) {
    namespace text = display_text;
    auto succeed = [&](std::string message) {
        answer(request.key, DeviceLocalOutcome::success(message), answer_place(request.operation));
    };
    std::visit(
        Overloaded{
            [&](const op::SetBrightness&) {
                // A request in flight is answered with the worker's reply.
                if (!brightness_in_flight_) {
                    succeed(fmt::format(fmt::runtime(text::kBrightnessSet),
                                        round_percent(brightness_)));
                }
            },
            [&](const op::SetAutoBrightness&) {
                succeed(std::string(prefs_.auto_brightness ? text::kAutoOn : text::kAutoOff));
            },
            [&](const op::SetNightLight&) {
                succeed(
                    std::string(prefs_.night_light ? text::kNightLightOn : text::kNightLightOff));
            },
            [&](const op::SetNightLightTemperature&) {
                succeed(fmt::format(fmt::runtime(text::kWarmthSet),
                                    labels::warmth_label(prefs_.night_light_temperature)));
            },
            [&](const op::SetScale&) {
                succeed(
                    fmt::format(fmt::runtime(text::kScaleSet), labels::scale_label(prefs_.scale)));
            },
            [&](const op::Discard&) {
                note_transaction(std::string(text::kDiscarded), true);
                succeed(std::string(text::kDiscarded));
            },
            [&](const op::SetPrimary& o) {
                // One display is always the primary one: turning it off on that display leaves
                // it so, and the person is told how to choose another instead.
                const hw::DisplayConfig& shown = staged_ ? *staged_ : live_config_;
                const auto entry = shown.outputs.find(o.connector);
                // Only turning Primary off on the display that is primary now gets kStaysPrimary.
                // For example, turning it off on the primary HDMI output names that display.
                // Turning it on, or off elsewhere, reports the layout as unchanged.
                if (o.primary || entry == shown.outputs.end() || !entry->second.primary) {
                    succeed(std::string(text::kLayoutUnchanged));
                    return;
                }
                const auto connected = connected_outputs();
                const auto output =
                    std::ranges::find(connected, o.connector, &DisplayOutput::connector);
                succeed(fmt::format(fmt::runtime(text::kStaysPrimary),
                                    output == connected.end() ? o.connector : output->name));
            },
            [&](const auto& other) {
                // Non-transaction operations report the layout as unchanged. Apply, Confirm and
                // Revert with a transaction present get no answer here.
                if (!transaction_operation(Operation(other))) {
                    succeed(std::string(text::kLayoutUnchanged));
                    return;
                }
                // The compositor may still be at work; only a change that left no record is
                // lost for good.
                if (!transaction_) {
                    answer(request.key, DeviceLocalOutcome::failure(text::kNoRecord),
                           std::string(kTransactionPlace));
                }
            },
        },
        request.operation);
}

}  // namespace settings::panes::displays
