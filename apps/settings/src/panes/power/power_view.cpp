/*
 * Builds the Power pane's widget tree from a PowerPageState. While no reading exists it shows a
 * single waiting card. Otherwise it shows cards for the battery or power source, the power
 * profile, automatic power saving and power behaviour, plus a device list when there are two or
 * more devices. Each control takes its shown value from the state's ControlDocument and its action
 * from a binding helper; bind_required logs a warning and installs nothing when a binding cannot
 * be made. Machine-given lists go through text_list, which owns a copy of the items so their rows
 * can be built lazily later.
 */
#include "panes/power/power_view.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "panes/power/power_catalogue.hpp"
#include "panes/power/power_conditions.hpp"
#include "panes/power/power_pane.hpp"
#include "power_labels/power_labels.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/chart.hpp"
#include "ui/widget/progress_bar.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::power {
namespace {

namespace controls = mirn::ui::controls;
namespace battery = mirn::os_actions::battery;
using Labels = std::vector<std::string>;

// One point of width per value the reading keeps of the history.
constexpr double kChartWidth = static_cast<double>(kChartValues);
// The chart is 56 points tall and scaled to 0–100, the range of a charge percentage, so a sample
// of 50 sits halfway up.
constexpr double kChartHeight = 56.0;
constexpr double kChartMaximum = 100.0;

constexpr std::string_view kHistoryHint =
    "Charge history · last 30 days · sampled at most every 15 minutes. Device names and serial "
    "numbers are never stored.";
constexpr std::string_view kNoBatteryHint =
    "This device has no battery — it runs on mains power, so charge and battery-saver settings "
    "don't apply.";
constexpr std::string_view kProfileHint =
    "Only modes supported by this device are shown. Balanced trades performance for battery "
    "life; Power Saver favours runtime; Performance favours speed.";
constexpr std::string_view kNotReported = "Not reported";
// A format_string lets fmt check at compile time that the text takes exactly one string argument.
constexpr fmt::format_string<const std::string&> kChargeCapUnread =
    "The charge cap could not be read: {}.";
constexpr std::string_view kIdleHint = "Idle timeouts are applied by the compositor's power layer.";
constexpr std::string_view kProfileIdleHint =
    "The active power profile selects its own idle timeout in the compositor; changing profile "
    "never creates a second policy owner.";

// Copies the label views into owned strings, since a Dropdown takes its options as a Labels value.
Labels label_strings(std::span<const std::string_view> labels) { return {labels.begin(), labels.end()}; }

// Picks the hint shown under the charge-cap dropdown. KernelStopOnly breaks to the stop-threshold
// text after the switch, as would any value outside the four listed kinds.
std::string_view capability_hint(battery::ChargeControlKind kind) {
    switch (kind) {
        case battery::ChargeControlKind::DiscreteConservation:
            return "This laptop exposes a discrete conservation mode, so only its real hardware "
                   "choices are offered.";
        case battery::ChargeControlKind::PairedThresholds:
            return "The platform uses paired start/end thresholds; Mirn preserves a safe charging "
                   "window.";
        case battery::ChargeControlKind::KernelStartStop:
            return "The kernel exposes start and stop thresholds; Mirn adjusts the start only when "
                   "required by a lower cap.";
        case battery::ChargeControlKind::KernelStopOnly:
            break;
    }
    return "The kernel exposes a hardware stop threshold. A lower cap can reduce long-term battery "
           "wear.";
}

// Installs a required binding; one that cannot be made leaves the control without automation.
template <class Control, class Binding>
void bind_required(Control& control, std::optional<Binding> binding, std::string_view invariant) {
    // With a binding, the control gets its action. Without one, a warning tagged op=power_binding
    // records the broken invariant, and the control is still shown with no action installed.
    if (binding) {
        control.on_action(std::move(*binding));
        return;
    }
    mirn::log::warn(invariant, {{mirn::log::field::kOp, "power_binding"}});
}

// Everything a dropdown row needs. key looks up the shown value in the control document, id (when
// present) names the control, action selects the binding, and invariant is the warning text if
// that binding cannot be made.
struct ChoiceControl {
    std::string_view key;
    std::optional<std::string_view> id;
    Labels options;
    std::string_view action;
    std::string placeholder;
    std::string_view invariant;
    // False while the control's value is nobody's answer: it is then shown but not offered.
    bool offered = true;
};

// A control that is not offered is disabled and never bound, so a value nobody reported cannot be
// sent as a choice. Otherwise it is bound through power_choice_binding(action).
std::unique_ptr<controls::Dropdown> choice(const controls::ControlDocument& doc,
                                           ChoiceControl spec) {
    auto dropdown = std::make_unique<controls::Dropdown>(std::move(spec.options),
                                                         doc.key(std::string(spec.key)));
    if (spec.id) dropdown->with_id(std::string(*spec.id));
    dropdown->with_placeholder(std::move(spec.placeholder));
    if (!spec.offered) {
        dropdown->set_enabled(false);
    } else {
        bind_required(*dropdown, power_choice_binding(spec.action), spec.invariant);
    }
    return dropdown;
}

WidgetBox choice_row(std::string_view label, const controls::ControlDocument& doc,
                     ChoiceControl spec) {
    return labeled_control_row(label, choice(doc, std::move(spec)));
}

// A list the machine gives, every row the reading kept built as it comes into view from a copy
// of its own; its rows are texts, reached by the wheel and a reader of the whole page, and no
// control id leads to one.
template <class Item, class Row>
settings::ItemList text_list(const std::vector<Item>& items, Row row,
                             std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights) {
    // The items are copied once into a shared const vector held by every row closure, so rows
    // built later still read valid data. find always answers none, so no search reaches a row.
    auto kept = std::make_shared<const std::vector<Item>>(items);
    return {
        .count = kept->size(),
        .row = [kept, row](std::size_t index) { return row((*kept)[index]); },
        .find = [](std::string_view) { return std::optional<std::size_t>(); },
        .heights = std::move(heights),
        .spacing = kCardRowSpacing,
    };
}

}  // namespace

// A single card with a waiting hint, for use before any reading is available.
mirn::toolkit::WidgetBox power_page_waiting() {
    WidgetList waiting;
    waiting.push_back(card("Power", hint_text("Reading the battery and power settings…")));
    return page_column(std::move(waiting));
}

// Cards are appended in a fixed order, battery or power source first and the device list last, and
// page_column lays them out in that order.
mirn::toolkit::WidgetBox power_page(const PowerPageState& state) {
    const controls::ControlDocument doc(state.document);
    const PowerReading& reading = state.reading;
    const PowerPrefs& prefs = state.prefs;
    WidgetList cards;

    // A present battery gets the full card, a failed read the Unavailable card, and only a
    // successful read with no battery is shown as AC power.
    if (reading.battery.present) {
        const battery::BatteryInfo& info = reading.battery;
        WidgetList rows;
        // The bar takes a fraction: an 80% charge becomes 0.8F.
        rows.push_back(std::make_unique<mirn::ui::widget::ProgressBar>(
            static_cast<float>(info.percentage) / 100.0F));
        rows.push_back(value_row("Charge", fmt::format("{}%", info.percentage)));
        rows.push_back(value_row("Status", info.summary()));
        // Cycle count and health are optional. Health falls back to a fixed text when the device
        // reports none.
        if (info.cycle_count) {
            rows.push_back(value_row("Charge cycles", std::to_string(*info.cycle_count)));
        }
        if (auto health = info.health_percent()) {
            rows.push_back(value_row("Battery health", fmt::format("{}%", *health)));
            rows.push_back(hint_text(info.health_explanation()));
        } else {
            rows.push_back(value_row("Battery health", "Not reported by this device"));
        }
        // Samples are percents drawn against kChartMaximum, one point of width each. With fewer
        // than two there is no line to draw, so the chart and its hint are both left out.
        if (reading.history.size() >= 2) {
            std::vector<double> values;
            values.reserve(reading.history.size());
            for (const auto& sample : reading.history) values.push_back(sample.percent);
            rows.push_back(std::make_unique<mirn::ui::widget::Sparkline>(
                std::move(values), mirn::ui::theme::Theme::dark().colors.accent, kChartMaximum,
                kChartWidth, kChartHeight));
            rows.push_back(hint_text(kHistoryHint));
        }
        // Each supported percentage becomes an option, e.g. {60, 80, 100} gives "60%", "80%",
        // "100%", and the current cap is the placeholder. The id is the same key used to look up
        // the control's document value.
        if (const auto& cap = reading.capability) {
            Labels options;
            for (std::uint32_t percent : cap->supported_percentages) {
                options.push_back(fmt::format("{}%", percent));
            }
            auto dropdown = std::make_unique<controls::Dropdown>(
                std::move(options), doc.key(std::string(power_key::kChargeLimit)));
            dropdown->with_id(std::string(power_key::kChargeLimit));
            dropdown->with_placeholder(fmt::format("{}%", cap->current));
            bind_required(*dropdown, charge_limit_binding(cap->supported_percentages, cap->current),
                          "charge-cap resource exists when the hardware control is visible");
            rows.push_back(labeled_control_row("Charge cap", std::move(dropdown)));
            rows.push_back(hint_text(capability_hint(cap->kind)));
        } else if (reading.capability_failure) {
            rows.push_back(value_row("Charge cap", "Unavailable"));
            rows.push_back(hint_text(fmt::format(kChargeCapUnread, *reading.capability_failure)));
        } else {
            rows.push_back(value_row("Charge cap", "Not supported by this hardware"));
        }
        if (state.charge_notice) rows.push_back(hint_text(*state.charge_notice));
        cards.push_back(card("Battery", card_column(std::move(rows))));
    } else if (reading.battery_failure) {
        // Without an answer there is no knowing whether the machine has a battery at all.
        WidgetList rows;
        rows.push_back(value_row("Status", "Unavailable"));
        rows.push_back(hint_text(
            fmt::format("Battery information is unavailable: {}.", *reading.battery_failure)));
        cards.push_back(card("Battery", card_column(std::move(rows))));
    } else {
        WidgetList rows;
        rows.push_back(value_row("Source", "AC power"));
        rows.push_back(hint_text(kNoBatteryHint));
        cards.push_back(card("Power source", card_column(std::move(rows))));
    }

    {
        WidgetList rows;
        // An empty list, whether the service failed or listed nothing, replaces the dropdown with
        // a plain text row.
        if (!reading.profiles.available.empty()) {
            Labels options;
            for (auto profile : reading.profiles.available) {
                options.emplace_back(power_profile_label(profile));
            }
            // When the current profile is unknown, the dropdown shows "Not reported" and is passed
            // offered = false. It is then disabled and unbound until the service names the active
            // profile.
            const bool known = reading.profiles.current_known;
            rows.push_back(choice_row(
                "Profile", doc,
                {power_key::kProfile, power_key::kProfile, std::move(options), "profile",
                 known ? std::string(power_profile_label(reading.profiles.current))
                       : std::string(kNotReported),
                 "power profile action is part of the static resource contract", known}));
        } else {
            rows.push_back(value_row("Profile", "Power-profile service unavailable"));
        }
        rows.push_back(hint_text(kProfileHint));
        // The refusal names the control and says what the notice said of the change: not twice.
        if (state.profile_refusal) rows.push_back(answer_text(*state.profile_refusal, false));
        // Example: the refusal "Profile: service timed out" contains the notice "service timed
        // out", so only the refusal is shown. A notice not found in the refusal is shown as a
        // hint.
        if (state.profile_notice &&
            !(state.profile_refusal &&
              state.profile_refusal->find(*state.profile_notice) != std::string::npos)) {
            rows.push_back(hint_text(*state.profile_notice));
        }
        // degraded_text yields text only when the conditions call for it. The holds become a
        // lazily built list whose row heights are kept in state.hold_heights.
        if (auto degraded = degraded_text(reading.conditions)) rows.push_back(hint_text(*degraded));
        const auto& holds = reading.conditions.holds;
        push_item_list(rows,
                       text_list(holds, [](const auto& hold) { return hint_text(hold_text(hold)); },
                                 state.hold_heights),
                       "profile hold", read_whole(holds.size()));
        cards.push_back(card("Power profile", card_column(std::move(rows))));
    }

    {
        WidgetList rows;
        // The toggle's shown value comes from the document under kAutoSuspend, the same key used
        // as its id.
        auto toggle = std::make_unique<controls::Toggle>(
            "settings.power.auto_suspend", doc.key(std::string(power_key::kAutoSuspend)));
        toggle->with_id(std::string(power_key::kAutoSuspend));
        bind_required(*toggle, power_switch_binding("auto_suspend"),
                      "automatic-suspend action is part of the static resource contract");
        rows.push_back(labeled_row("Suspend when idle", std::move(toggle)));
        // These label sets are built once and copied into each ChoiceControl, since every dropdown
        // takes its own options. suspend serves four rows and idle serves two.
        const Labels suspend = label_strings(suspend_timeout_labels());
        const Labels idle = label_strings(idle_timeout_labels());
        // Each placeholder is the label for the stored preference, so the dropdown shows the
        // current timeout before any choice is made.
        rows.push_back(choice_row("Suspend after", doc,
                                  {power_key::kSuspend, power_key::kSuspend, suspend, "suspend-after",
                                   std::string(suspend_timeout_label(prefs.suspend_minutes)),
                                   "suspend action is part of the static resource contract"}));
        rows.push_back(choice_row("Blank screen when idle", doc,
                                  {power_key::kBlank, power_key::kBlank, idle, "blank-after",
                                   std::string(blank_timeout_label(prefs.blank_minutes)),
                                   "blank action is part of the static resource contract"}));
        rows.push_back(choice_row("Lock after", doc,
                                  {power_key::kLock, power_key::kLock, idle, "lock-after",
                                   std::string(lock_timeout_label(prefs.lock_minutes)),
                                   "lock action is part of the static resource contract"}));
        rows.push_back(hint_text(kIdleHint));
        rows.push_back(
            choice_row("Power Saver suspend", doc,
                       {power_key::kSaverSuspend, power_key::kSaverSuspend, suspend, "saver-suspend",
                        std::string(suspend_timeout_label(prefs.saver_suspend_minutes)),
                        "saver suspend action is part of the static resource contract"}));
        rows.push_back(
            choice_row("Balanced suspend", doc,
                       {power_key::kBalancedSuspend, power_key::kBalancedSuspend, suspend, "balanced-suspend",
                        std::string(suspend_timeout_label(prefs.balanced_suspend_minutes)),
                        "balanced suspend action is part of the static resource contract"}));
        rows.push_back(choice_row(
            "Performance suspend", doc,
            {power_key::kPerformanceSuspend, power_key::kPerformanceSuspend, suspend, "performance-suspend",
             std::string(suspend_timeout_label(prefs.performance_suspend_minutes)),
             "performance suspend action is part of the static resource contract"}));
        rows.push_back(hint_text(kProfileIdleHint));
        cards.push_back(card("Automatic power saving", card_column(std::move(rows))));
    }

    {
        WidgetList rows;
        // One set of action labels serves lid, power key and critical battery. Each placeholder is
        // the label of that preference's action.
        const Labels actions = label_strings(power_action_labels());
        rows.push_back(choice_row("When the lid is closed", doc,
                                  {power_key::kLid, power_key::kLid, actions, "lid",
                                   std::string(power_action_label(prefs.lid_close_action)),
                                   "lid action is part of the static resource contract"}));
        rows.push_back(choice_row("When the power key is pressed", doc,
                                  {power_key::kPowerKey, power_key::kPowerKey, actions, "power_key",
                                   std::string(power_action_label(prefs.power_key_action)),
                                   "power-key action is part of the static resource contract"}));
        rows.push_back(choice_row("When the battery is critically low", doc,
                                  {power_key::kCritical, power_key::kCritical, actions, "critical",
                                   std::string(power_action_label(prefs.critical_action)),
                                   "critical action is part of the static resource contract"}));
        // Both thresholds come from prefs: 20 and 5 give "You'll be warned at 20% and this action
        // runs at 5%."
        rows.push_back(
            hint_text(fmt::format("You'll be warned at {}% and this action runs at {}%.",
                                  prefs.low_battery_percent, prefs.critical_battery_percent)));
        cards.push_back(card("Power behaviour", card_column(std::move(rows))));
    }

    // With no device or a single one, no device card is built. Two or more become a lazily built
    // list.
    if (reading.devices.size() >= 2) {
        WidgetList rows;
        push_item_list(rows,
                       text_list(reading.devices,
                                 [](const battery::PowerDevice& device) {
                                     // Each row is titled by the model, or by the name when no
                                     // model is given. Its value reads kind · percent · state,
                                     // with "UPS" or "Battery" as the kind.
                                     return value_row(
                                         device.model.value_or(device.name),
                                         fmt::format("{} · {}% · {}",
                                                     device.is_ups ? "UPS" : "Battery",
                                                     device.percentage, device.state));
                                 },
                                 state.device_heights),
                       "power device", read_whole(reading.devices.size()));
        cards.push_back(card("Power devices", card_column(std::move(rows))));
    }
    return page_column(std::move(cards));
}

}  // namespace settings::panes::power
