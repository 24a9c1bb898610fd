/*
 * Decides whether a display operation may be handed to the Displays pane. check_display judges the
 * section-wide variants itself. Any variant carrying a connector first has its live output looked
 * up through DisplayAccess, and a failed lookup is returned as the refusal. check_output then
 * judges the operation against that output's modes, profiles and HDR or VRR support.
 * displays_owned_operations registers this check, together with names_output and the live display
 * access, as the pane's single owned operation type.
 */
#include "panes/displays/display_checks.hpp"

#include <algorithm>

#include "display/display_labels.hpp"
#include "preferences/overloaded.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

// Checks of the variants that name an output, once the output has been found.
Refusal check_output(const act::DisplayOperation& operation,
                     const mirn::settings_store::hardware::OutputDescriptor& output) {
    // Only the variants listed here are judged against the output; any other variant, whether or
    // not it names a connector, passes through the catch-all.
    return std::visit(
        Overloaded{
            // Like an orientation, a scale the output cannot show is refused when the layout is
            // applied, with the output named; here only the label is judged.
            [](const act::display::SetOutputScale& op) {
                return refuse_unless(display::scale_from_label(op.label).has_value(),
                                     msg::kUnsupportedOutputScale);
            },
            [](const act::display::SetPosition& op) {
                // Position and mirror labels are limited only in length here; what they name is
                // not resolved at this point.
                return refuse_unless(op.label.size() <= display::kMaxOutputLabelBytes,
                                     msg::kPositionTooLong);
            },
            [](const act::display::SetMirror& op) {
                return refuse_unless(op.label.size() <= display::kMaxOutputLabelBytes,
                                     msg::kMirrorTooLong);
            },
            [&](const act::display::SetModeLabel& op) {
                return refuse_unless(
                    display::find_mode_by_label(output.modes, op.label).has_value(),
                    msg::kModeUnsupported);
            },
            // An orientation the output cannot take is refused when the layout is applied,
            // with the output named.
            [](const act::display::SetTransformLabel& op) {
                return refuse_unless(display::orientation_from_label(op.label).has_value(),
                                     msg::kUnsupportedOrientation);
            },
            [](const act::display::SetTransform&) -> Refusal { return std::nullopt; },
            [&](const act::display::SetColorProfileLabel& op) {
                return refuse_unless(
                    display::color_profile_from_label(op.label, output.profile_names).has_value(),
                    msg::kColourProfileGone);
            },
            [&](const act::display::SetMode& op) {
                return refuse_unless(std::ranges::find(output.modes, op.mode) != output.modes.end(),
                                     msg::kModeUnsupported);
            },
            [&](const act::display::SetHdr&) {
                return refuse_unless(output.hdr_available, msg::kHdrUnavailable);
            },
            [&](const act::display::SetVrr&) {
                return refuse_unless(output.vrr_available, msg::kVrrUnavailable);
            },
            [&](const act::display::SetColorProfile& op) {
                // An operation with no profile set passes without a lookup; a set profile must
                // still be among the output's ids.
                return refuse_unless(
                    !op.profile || std::ranges::find(output.profile_ids, *op.profile) !=
                                       output.profile_ids.end(),
                    msg::kColourProfileGone);
            },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

// Any variant with a connector member. This decides which operations look up a live output here
// and which names_output reports.
template <class T>
concept NamesConnector = requires(const T& op) {
    op.connector;
};

}  // namespace

Refusal check_display(const act::DisplayOperation& operation, const DisplayAccess& device) {
    return std::visit(Overloaded{
                          [](const act::display::SetBrightness& op) {
                              return refuse_unless(in_unit_range(op.value), msg::kBrightness);
                          },
                          [](const act::display::SetNightLightTemperature& op) {
                              return refuse_unless(display::warmth_from_label(op.label).has_value(),
                                                   msg::kUnsupportedWarmth);
                          },
                          [](const act::display::SetScale& op) {
                              return refuse_unless(display::scale_from_label(op.label).has_value(),
                                                   msg::kUnsupportedScale);
                          },
                          [&]<NamesConnector T>(const T& op) -> Refusal {
                              auto output = device.live_output(op.connector);
                              if (!output) return output.error();
                              // The whole operation is passed on, not just op, so that
                              // check_output can visit it again to reach the variant-specific
                              // rule.
                              return check_output(operation, *output);
                          },
                          [](const auto&) -> Refusal { return std::nullopt; },
                      },
                      operation);
}

namespace {

// The changes of a named output, which the compositor is asked about first.
bool names_output(const act::DisplayOperation& operation) {
    // True for every variant type that satisfies NamesConnector, decided by type alone at compile
    // time.
    return std::visit([]<class T>(const T&) { return NamesConnector<T>; }, operation);
}

}  // namespace

// The check and the output test are bound as template arguments of checked_hand_off, and live
// access is bound through live_display_access.
std::span<const PaneOperation> displays_owned_operations() {
    return one_operation<
        actions::DisplayOperation,
        &operation_run::checked_hand_off<actions::DisplayOperation, &check_display, &names_output>,
        &bind_live_access<DisplayAccess, &live_display_access>>();
}

}  // namespace settings
