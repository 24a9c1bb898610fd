/*
 * Maps a model's phase to its buttons and labels, and builds the control-document keys and control
 * ids of those buttons from a key stem. A stem is a model id with every character except ASCII
 * letters and digits replaced by '_'. model_key_stems makes a repeated stem unique by adding the
 * model's index. Action keys, keep keys and both kinds of control id all build on the same
 * "agent_models.local." prefix.
 */
#include "panes/agent_models/model_actions.hpp"

#include <fmt/format.h>

#include <set>
#include <variant>

namespace settings::panes::agent_models {
namespace {

constexpr std::string_view kKeyPrefix = "agent_models.local.";

// For example, "org/model-7b" becomes "org_model_7b"; each byte of a non-ASCII character becomes
// its own '_'.
std::string sanitised(std::string_view id) {
    std::string out(id);
    for (char& c : out) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!keep) c = '_';
    }
    return out;
}

}  // namespace

std::string_view action_id(ModelAction action) {
    switch (action) {
        case ModelAction::start:
            return "start";
        case ModelAction::stop:
            return "stop";
        case ModelAction::remove:
            return "remove";
        case ModelAction::retry:
            return "retry";
    }
    // Only a value outside the enumerators reaches this; the same fallback appears in
    // action_label.
    return "start";
}

std::string_view action_label(ModelAction action) {
    switch (action) {
        case ModelAction::start:
            return "Start";
        case ModelAction::stop:
            return "Stop";
        case ModelAction::remove:
            return "Remove\u2026";
        case ModelAction::retry:
            return "Retry install";
    }
    return "Start";
}

// A Ready model that is running offers stop and remove; one not running offers start and remove.
// An Error offers retry and remove. Downloading and installing offer no buttons.
std::vector<ModelAction> model_actions(const LocalModelPhase& phase) {
    if (const auto* ready = std::get_if<phase::Ready>(&phase)) {
        return {ready->running ? ModelAction::stop : ModelAction::start, ModelAction::remove};
    }
    if (std::holds_alternative<phase::Error>(phase)) {
        return {ModelAction::retry, ModelAction::remove};
    }
    return {};
}

std::string_view phase_label(const LocalModelPhase& phase) {
    if (std::holds_alternative<phase::Downloading>(phase)) return "Downloading";
    if (std::holds_alternative<phase::Installing>(phase)) return "Installing";
    if (const auto* ready = std::get_if<phase::Ready>(&phase)) {
        return ready->running ? "Running" : "Ready";
    }
    // Only the Error phase reaches this.
    return "Needs attention";
}

std::string action_key(std::string_view stem, ModelAction action) {
    return fmt::format("{}{}.{}", kKeyPrefix, stem, action_id(action));
}

std::string model_control_id(std::string_view stem, ModelAction action) {
    // The control id repeats the action's full key. For example, stem "a" with remove gives
    // "agent-models-remove-agent_models.local.a.remove".
    return fmt::format("agent-models-{}-{}", action_id(action), action_key(stem, action));
}

std::string keep_key(std::string_view stem) { return fmt::format("{}{}.keep", kKeyPrefix, stem); }

std::string keep_model_id(std::string_view stem) {
    return fmt::format("agent-models-keep-{}", keep_key(stem));
}

std::string local_action_key(std::string_view model_id, ModelAction action) {
    return action_key(sanitised(model_id), action);
}

// For example, ids "a-b" and "a.b" both sanitise to "a_b"; the second one, at index 1, becomes
// "a_b_1". The first occurrence keeps the plain stem.
std::vector<std::string> model_key_stems(std::span<const InstalledLocalModel> models) {
    std::vector<std::string> stems;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < models.size(); ++i) {
        std::string stem = sanitised(models[i].package.id);
        if (taken.contains(stem)) stem = fmt::format("{}_{}", stem, i);
        taken.insert(stem);
        stems.push_back(std::move(stem));
    }
    return stems;
}

std::string format_gib(std::uint64_t bytes) {
    // Divides by 2^30. For example, 1610612736 bytes prints "1.5 GiB".
    return fmt::format("{:.1f} GiB", static_cast<double>(bytes) / 1073741824.0);
}

std::optional<double> progress_fraction(const LocalModelPhase& phase) {
    if (const auto* download = std::get_if<phase::Downloading>(&phase)) {
        // A total of zero means the size is unknown; returning none also avoids dividing by zero.
        if (download->total_bytes == 0) return std::nullopt;
        return static_cast<double>(download->downloaded_bytes) /
               static_cast<double>(download->total_bytes);
    }
    if (const auto* install = std::get_if<phase::Installing>(&phase)) {
        if (!install->percent) return std::nullopt;
        // A percent of 50 gives 0.5.
        return *install->percent / 100.0;
    }
    return std::nullopt;
}

std::string removal_question(const InstalledLocalModel& model) {
    return fmt::format(
        "Remove {}? This deletes its {} local snapshot. Tasks and workspace data are unchanged.",
        model.package.name, format_gib(model.package.installed_bytes));
}

}  // namespace settings::panes::agent_models
