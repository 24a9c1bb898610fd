#pragma once

// The actions on installed models, their labels and the control-document keys of the pane's
// buttons.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panes/agent_models/local_model_records.hpp"

namespace settings::panes::agent_models {

enum class ModelAction : std::uint8_t { start = 0, stop = 1, remove = 2, retry = 3 };

inline constexpr std::string_view kAcceleratorSetupKey = "agent_models.accelerator.setup";
inline constexpr std::string_view kLocalSetupKey = "agent_models.local.setup";
inline constexpr std::string_view kLocalConfirmKey = "agent_models.local.confirm";
inline constexpr std::string_view kLocalCancelKey = "agent_models.local.cancel";

// "start", "stop", "remove", "retry".
std::string_view action_id(ModelAction action);
// "Start", "Stop", "Remove…", "Retry install".
std::string_view action_label(ModelAction action);

// What a model in `phase` offers, in button order.
std::vector<ModelAction> model_actions(const LocalModelPhase& phase);
// "Downloading", "Installing", "Running", "Ready", "Needs attention".
std::string_view phase_label(const LocalModelPhase& phase);

// "agent_models.local." + the model id with every character but ASCII letters and digits
// replaced by "_" + "." + the action id.
std::string local_action_key(std::string_view model_id, ModelAction action);
// The keys of the models' actions, in snapshot order: as local_action_key, except that a
// model whose key would repeat an earlier model's takes its position as a suffix.
std::vector<std::string> model_key_stems(std::span<const InstalledLocalModel> models);
std::string action_key(std::string_view stem, ModelAction action);
// The control id of a model's action button: "agent-models-{}-{}" with the action id and its key.
std::string model_control_id(std::string_view stem, ModelAction action);
// The way back from a removal asked for: its key (as an action's, with "keep") and control id.
std::string keep_key(std::string_view stem);
std::string keep_model_id(std::string_view stem);
// What a model's "Remove…" asks before its removal is confirmed.
std::string removal_question(const InstalledLocalModel& model);

// "{:.1} GiB" of a byte count.
std::string format_gib(std::uint64_t bytes);
// How far a download or an installation has come, when known.
std::optional<double> progress_fraction(const LocalModelPhase& phase);

}  // namespace settings::panes::agent_models
