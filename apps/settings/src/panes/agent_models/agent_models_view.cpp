/*
 * Builds the Agent Models page's widget tree from a `ViewInputs`. It always shows a privacy card
 * and the hosted providers card; only once the model manager has answered and is available does it
 * add the accelerator, recommendation and installed-model cards, with any unplaced message at the
 * foot. Helpers turn the accelerator setup state and each model's phase into rows, a header badge
 * and buttons through `std::visit`. Installed models go into a lazily built item list whose cards
 * read one shared `ModelsShown` copy of the state, so a card built later on scroll sees the page's
 * state as it was when the page was built.
 */
#include "panes/agent_models/agent_models_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "panes/agent_models/model_actions.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_blocks.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/keyboard_landings.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::agent_models {
namespace {

using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::widget::ProgressBar;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;

// Horizontal space between neighbouring buttons in a `button_row`.
constexpr double kButtonGap = 8.0;
using BadgeTone = mirn::ui::theme::BadgeTone;

// Plain text at the hint size, used for card header labels and progress labels alike.
WidgetBox header_text(std::string_view text) {
    auto made = std::make_unique<Text>(std::string(text));
    made->with_size(kHintTextSize);
    return made;
}

// Binds the button to the document key named `key` when one is given; with `std::nullopt` the
// button has no bound key. Passing `enabled = false` shows it disabled, as the recommendation
// card's "Set up unavailable" button does.
WidgetBox key_button(const ControlDocument& controls, std::string id, std::string label,
                     std::optional<std::string_view> key, bool enabled = true) {
    std::optional<mirn::ui::controls::DocumentKey> bound;
    if (key) bound = controls.key(std::string(*key));
    auto button = std::make_unique<Button>(std::move(id), std::move(label), std::move(bound));
    button->set_enabled(enabled);
    return button;
}

// Lays the buttons out left to right; the trailing flexible spacer takes the remaining width, so
// the buttons stay packed at the row's start rather than stretching.
WidgetBox button_row(WidgetList buttons) {
    auto row = std::make_unique<Row>();
    row->with_spacing(kButtonGap);
    for (WidgetBox& button : buttons) row->push(std::move(button));
    row->push(Spacer::flexible());
    return row;
}

// Wraps a lone button in the same row layout as button groups, so single buttons line up with
// grouped ones.
WidgetBox one_button(WidgetBox button) {
    WidgetList list;
    list.push_back(std::move(button));
    return button_row(std::move(list));
}

// A label over a progress bar. With no fraction the bar is made indeterminate and its 0 value is
// only a placeholder; with a fraction of 0.4 it shows 40% filled.
WidgetBox labelled_progress(std::string_view label, std::optional<double> fraction) {
    WidgetList parts;
    parts.push_back(header_text(label));
    auto bar = std::make_unique<ProgressBar>(static_cast<float>(fraction.value_or(0.0)));
    if (!fraction) bar->indeterminate();
    parts.push_back(std::move(bar));
    return column_with_spacing(std::move(parts), kBlockSpacing);
}

// Fixed text only: it reads no state and looks the same in every case.
WidgetBox privacy_card() {
    WidgetList rows;
    rows.push_back(hint_text(
        "Models configured here supply inference only. They do not grant an agent access to a "
        "workspace, app, file, message, or device."));
    rows.push_back(value_row("Local inference", "Loopback-only Mirn model gateway"));
    rows.push_back(value_row("Downloads", "Explicit, pinned, and visible here"));
    return card("Private by design", card_column(std::move(rows)));
}

// Stands in for every local card when the service is reported unavailable; the hosted providers
// card is still built above it.
WidgetBox unavailable_card() {
    return card("Local model service unavailable",
                hint_text("Install or start mirn-model-manager to inspect hardware, install "
                          "models, or manage local model lifecycle. Existing hosted providers "
                          "remain available above."));
}

// What `accelerator_rows` returns: the card body's rows plus the header badge's text and tone. The
// tone stays neutral unless a state sets warning, success or danger.
struct StateRows {
    WidgetList rows;
    std::string_view badge;
    BadgeTone tone = BadgeTone::neutral;
};

// Maps each setup state to its rows and badge. Available and the last branch both offer a button
// bound to `kAcceleratorSetupKey`, so Set up and Retry share one key while keeping distinct
// control ids; Queued and Staging show indeterminate progress and no button.
StateRows accelerator_rows(const AcceleratorSetupState& state, const ControlDocument& controls) {
    StateRows out;
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, accelerator::Available>) {
                out.rows.push_back(hint_text(
                    "Mirn found a signed accelerator stack matched to this device. Setup stages a "
                    "new immutable system image; it does not install a driver into the running "
                    "system."));
                out.rows.push_back(one_button(key_button(controls, "agent-models-accelerator-setup",
                                                         "Set up accelerator",
                                                         kAcceleratorSetupKey)));
                out.badge = "Ready to set up";
            } else if constexpr (std::is_same_v<T, accelerator::Queued>) {
                out.rows.push_back(labelled_progress("Preparing accelerator support", std::nullopt));
                out.rows.push_back(hint_text(
                    "The request is queued. You can leave Settings while Mirn verifies and stages "
                    "the signed system image."));
                out.badge = "Queued";
            } else if constexpr (std::is_same_v<T, accelerator::Staging>) {
                out.rows.push_back(labelled_progress("Staging accelerator support", std::nullopt));
                out.rows.push_back(hint_text("Mirn is building the next boot deployment. The "
                                             "current desktop keeps running normally."));
                out.badge = "Staging";
            } else if constexpr (std::is_same_v<T, accelerator::RestartRequired>) {
                out.rows.push_back(hint_text(
                    "Accelerator support is ready for the next boot. Restart from the system power "
                    "menu when convenient; Mirn will verify the booted deployment before calling "
                    "it active."));
                out.badge = "Restart required";
                out.tone = BadgeTone::warning;
            } else if constexpr (std::is_same_v<T, accelerator::Active>) {
                out.rows.push_back(hint_text(
                    "The signed accelerator stack is active and local model setup can use it."));
                out.badge = "Active";
                out.tone = BadgeTone::success;
            } else {
                // This branch catches every alternative not named above and reads `s.message`, so
                // each such alternative must carry a `message` member or the visit will not
                // compile.
                out.rows.push_back(hint_text(s.message));
                out.rows.push_back(hint_text(
                    "Nothing was installed into the running system. Retry rechecks this device "
                    "against the signed hardware policy."));
                out.rows.push_back(one_button(key_button(controls, "agent-models-accelerator-retry",
                                                         "Retry accelerator setup",
                                                         kAcceleratorSetupKey)));
                out.badge = "Needs attention";
                out.tone = BadgeTone::danger;
            }
        },
        state);
    return out;
}

// The signed hardware match row always comes first, ahead of the state's own rows; the badge
// carries the state's text and tone.
WidgetBox accelerator_card(const AcceleratorSetup& setup, const ControlDocument& controls) {
    StateRows state = accelerator_rows(setup.status, controls);
    WidgetList rows;
    rows.push_back(value_row("Signed hardware match", setup.boot_pack_id));
    for (WidgetBox& row : state.rows) rows.push_back(std::move(row));
    return card_with_action("Accelerator support", toned_badge(state.badge, state.tone),
                            card_column(std::move(rows)));
}

// Hardware rows come first, with accelerator memory and free storage only when the snapshot
// reports them. Without a recommendation the card shows a disabled setup button and returns early,
// headed "Service unavailable". With one, the card's header shows the hardware fit.
WidgetBox recommendation_card(const AgentModelsState& state, const ControlDocument& controls) {
    const LocalModelSnapshot& snapshot = state.snapshot;
    const HardwareRecommendation& hardware = snapshot.hardware;
    WidgetList rows;
    rows.push_back(value_row("Hardware fit", fit_label(hardware.fit)));
    rows.push_back(value_row("System memory", fmt::format("{} GiB", hardware.memory_gib)));
    rows.push_back(value_row("Accelerator", hardware.accelerator));
    if (hardware.accelerator_memory_gib) {
        rows.push_back(value_row("Accelerator memory",
                                 fmt::format("{} GiB", *hardware.accelerator_memory_gib)));
    }
    if (hardware.free_storage_gib) {
        rows.push_back(
            value_row("Storage available", fmt::format("{} GiB", *hardware.free_storage_gib)));
    }
    rows.push_back(hint_text(hardware.reason));
    if (!snapshot.recommendation) {
        rows.push_back(value_row("Recommended model", "Waiting for signed model catalog"));
        rows.push_back(hint_text("Setup stays disabled until the local model service reports a "
                                 "verified, immutable model release."));
        rows.push_back(one_button(key_button(controls, "agent-models-setup-unavailable",
                                             "Set up unavailable", std::nullopt, false)));
        return card_with_action("Recommended for this device", header_text("Service unavailable"),
                                card_column(std::move(rows)));
    }
    const LocalModelPackage& package = *snapshot.recommendation;
    rows.push_back(value_row("Recommended model", package.name));
    rows.push_back(hint_text(package.description));
    // Compares an optional to a string: true only when `pending_install` holds exactly this
    // package's id, and a `std::nullopt` never matches. On a match the card switches to the
    // licence details with Accept and Cancel; otherwise the Set up button is enabled as
    // `install_allowed` decides.
    if (state.pending_install == package.id) {
        rows.push_back(value_row("Download", format_gib(package.download_bytes)));
        rows.push_back(value_row("Storage after install", format_gib(package.installed_bytes)));
        rows.push_back(value_row("Source", package.source));
        rows.push_back(value_row("Pinned revision", package.revision));
        rows.push_back(value_row("License", package.license));
        rows.push_back(hint_text(fmt::format(
            "By continuing, you accept the model license at {}. Mirn downloads the pinned "
            "snapshot once and keeps inference on this device.",
            package.license_url)));
        WidgetList buttons;
        buttons.push_back(key_button(controls, "agent-models-confirm-install",
                                     "Accept license & download", kLocalConfirmKey));
        buttons.push_back(
            key_button(controls, "agent-models-cancel-install", "Cancel", kLocalCancelKey));
        rows.push_back(button_row(std::move(buttons)));
    } else {
        rows.push_back(one_button(key_button(controls, "agent-models-setup-local",
                                             "Set up on this device", kLocalSetupKey,
                                             install_allowed(snapshot))));
    }
    return card_with_action("Recommended for this device", header_text(fit_label(hardware.fit)),
                            card_column(std::move(rows)));
}

// Appends the phase's own rows after the common Status, Storage and License rows. The last branch
// catches every phase not named above and, like the failed accelerator state, reads `p.message`
// and adds the Retry and Remove hint.
void phase_rows(WidgetList& rows, const InstalledLocalModel& model) {
    const LocalModelPackage& package = model.package;
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, phase::Downloading>) {
                // The `value_or(0.0)` means a download's bar is never indeterminate: an unknown
                // fraction shows as empty. Installing, below, passes the optional through, so an
                // unknown fraction there is indeterminate.
                rows.push_back(labelled_progress(fmt::format("Downloading {}", package.name),
                                                 progress_fraction(model.phase).value_or(0.0)));
                rows.push_back(hint_text(fmt::format(
                    "{} of {} downloaded \u00b7 safe to leave this page",
                    format_gib(p.downloaded_bytes), format_gib(p.total_bytes))));
            } else if constexpr (std::is_same_v<T, phase::Installing>) {
                rows.push_back(labelled_progress(fmt::format("Installing {}", package.name),
                                                 progress_fraction(model.phase)));
                rows.push_back(hint_text(p.message));
            } else if constexpr (std::is_same_v<T, phase::Ready>) {
                rows.push_back(hint_text(
                    p.running ? "Available to agents through the local Mirn gateway. Workspace "
                                "permissions still apply to every task."
                              : "Installed and verified. Start it when you want agents to use "
                                "it; stopped models consume no accelerator memory."));
            } else {
                rows.push_back(hint_text(p.message));
                rows.push_back(hint_text("Retry resumes verified files where possible. Remove "
                                         "clears this model's local snapshot."));
            }
        },
        model.phase);
}

// What a model's card reads, kept for as long as the page shows it: the cards are built as they
// come into view, long after the page was.
struct ModelsShown {
    // A copy of the state, not a reference, because cards are built after `agent_models_view`
    // returns; `stems` runs parallel to `snapshot.models` by index.
    AgentModelsState state;
    std::vector<std::string> stems;
    // Brought into view by the card that shows them, the first time it is built only: a card
    // built again as the person scrolls back moves nothing.
    bool new_answer = false;
    bool new_question = false;
};

// `index` must be valid for both `snapshot.models` and `stems`, which share order. Buttons come
// from `model_actions(phase)`, each control id and document key derived from the stem and the
// action, so every card has the same buttons told apart only by stem.
WidgetBox model_card(ModelsShown& shown, std::size_t index, const ControlDocument& controls) {
    const AgentModelsState& state = shown.state;
    const InstalledLocalModel& model = state.snapshot.models[index];
    const std::string_view stem = shown.stems[index];
    const LocalModelPackage& package = model.package;
    WidgetList rows;
    rows.push_back(value_row("Status", phase_label(model.phase)));
    rows.push_back(value_row("Storage", format_gib(package.installed_bytes)));
    rows.push_back(value_row("License", package.license));
    phase_rows(rows, model);
    const std::vector<ModelAction> actions = model_actions(model.phase);
    if (!actions.empty()) {
        WidgetList buttons;
        for (ModelAction action : actions) {
            const std::string key = action_key(stem, action);
            std::string label(action_label(action));
            // Only the model whose removal is pending gets the Keep button and the "Confirm
            // remove" label; every other model's Remove keeps its plain label.
            if (action == ModelAction::remove && state.pending_remove == package.id) {
                // The way back takes the place of the press that asked, so a double click keeps
                // the model; only the confirmation, beside it, removes.
                auto keep = std::make_unique<Button>(keep_model_id(stem), "Keep model",
                                                     controls.key(std::string(keep_key(stem))));
                // The question is what the way back answers: a screen reader says it there.
                keep->with_description(removal_question(model));
                buttons.push_back(way_back(std::move(keep)));
                label = "Confirm remove";
            }
            buttons.push_back(
                key_button(controls, model_control_id(stem, action), std::move(label), key));
        }
        rows.push_back(button_row(std::move(buttons)));
    }
    // Under the buttons, where the press was: above them it would move them away from a second
    // click, and at the top of the page it is out of view.
    if (state.message && state.message_at == package.id) {
        // `std::exchange` reads the flag and clears it in the shared state, so only the first
        // build of this card marks the answer as new; a rebuild when the person scrolls back
        // passes false.
        rows.push_back(answer_text(*state.message, std::exchange(shown.new_answer, false)));
    }
    // The removal question is shown under the buttons as well as set as the Keep button's
    // description, with its own one-time "new" flag.
    if (state.pending_remove == package.id) {
        rows.push_back(
            answer_text(removal_question(model), std::exchange(shown.new_question, false)));
    }
    // Every model's card has the same buttons: each says whose.
    return item_card_with_action(package.name, header_text(phase_label(model.phase)),
                                 card_column(std::move(rows)));
}

// The models on the device, each card built as it comes into view: every model the model manager
// told of is reached by the wheel, the keyboard and its buttons' ids.
WidgetBox model_list(const ViewInputs& inputs) {
    // One shared copy serves both the row builder and `find`; the stems are computed once from the
    // models here.
    auto shown = std::make_shared<ModelsShown>(ModelsShown{
        .state = inputs.state,
        .stems = model_key_stems(inputs.state.snapshot.models),
        .new_answer = inputs.new_answer,
        .new_question = inputs.new_question,
    });
    // The way back of a removal asked takes the keyboard.
    std::vector<std::string> landings;
    // Collects the Keep button id of the model whose removal is pending, to hand to the list as
    // built at once; with no removal pending the list stays empty.
    if (const auto& asked = inputs.state.pending_remove) {
        const auto& models = inputs.state.snapshot.models;
        for (std::size_t i = 0; i < models.size(); ++i) {
            if (models[i].package.id == *asked) landings.push_back(keep_model_id(shown->stems[i]));
        }
    }
    mirn::collab::Document& document = inputs.document;
    return item_list({
        .count = shown->stems.size(),
        .row = [shown, &document](std::size_t index) {
            return model_card(*shown, index, ControlDocument(document));
        },
        .find = [shown](std::string_view id) -> std::optional<std::size_t> {
            // "agent-models-<action>-agent_models.local.<stem>.<action>": a stem holds no dot.
            constexpr std::string_view kStemStart = "agent_models.local.";
            // Maps a control id back to its card index. For
            // "agent-models-start-agent_models.local.abc.start", `start` finds the prefix, `dot`
            // is the last '.', and "abc" between them is looked up in `stems`. An id without the
            // prefix, or whose last dot falls before the stem begins, yields `std::nullopt`, as
            // does a stem not listed.
            const std::size_t start = id.find(kStemStart);
            const std::size_t dot = id.rfind('.');
            if (start == std::string_view::npos || dot < start + kStemStart.size()) {
                return std::nullopt;
            }
            const std::size_t from = start + kStemStart.size();
            const auto found = std::ranges::find(shown->stems, id.substr(from, dot - from));
            if (found == shown->stems.end()) return std::nullopt;
            return static_cast<std::size_t>(found - shown->stems.begin());
        },
        .heights = inputs.model_heights,
        .spacing = kPageCardSpacing,
        .built_at_once = std::move(landings),
    });
}

}  // namespace

// Card order is fixed: privacy, providers, then the local cards. Before the model manager answers
// only the first two are shown; when it answered but is unavailable, the unavailable card follows
// them and nothing else.
mirn::toolkit::WidgetBox agent_models_view(const ViewInputs& inputs) {
    const AgentModelsState& state = inputs.state;
    const ControlDocument controls(inputs.document);
    WidgetList cards;
    cards.push_back(privacy_card());
    // The providers are shown at once and the model manager answers late (up to its time
    // limit): what it tells goes below them, so that its cards arriving move nothing a person
    // may be about to press.
    cards.push_back(hosted_providers_card(inputs));
    // The model manager has not answered yet: nothing local can be told.
    if (!state.answered) return page_column(std::move(cards));
    if (!state.service_available) {
        cards.push_back(unavailable_card());
        return page_column(std::move(cards));
    }
    const LocalModelSnapshot& snapshot = state.snapshot;
    // True only when `message_at` names a model in the current snapshot; an answer about a model
    // that is no longer listed therefore falls to the foot card.
    const bool said_by_model =
        state.message_at && std::ranges::any_of(snapshot.models, [&](const auto& model) {
            return model.package.id == *state.message_at;
        });
    if (snapshot.accelerator_setup) {
        cards.push_back(accelerator_card(*snapshot.accelerator_setup, controls));
    }
    cards.push_back(recommendation_card(state, controls));
    // With no installed models a placeholder card replaces the list, so `model_list` is built only
    // for a non-empty snapshot.
    if (snapshot.models.empty()) {
        cards.push_back(card("Models on this device",
                             hint_text("No local models are installed. Setup shows the download, "
                                       "storage, source, revision, and license before anything "
                                       "changes.")));
    }
    if (!snapshot.models.empty()) cards.push_back(model_list(inputs));
    // An answer no press of the page's asked for (automation's) stands at the page's foot: it
    // moves nothing a person may be about to press.
    if (state.message && !said_by_model) {
        // Shown only when no model card has said the message, so the same message is never said
        // twice.
        cards.push_back(card("Local model service", hint_text(*state.message)));
    }
    return page_column(std::move(cards));
}

}  // namespace settings::panes::agent_models
