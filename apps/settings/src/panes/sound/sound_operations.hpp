#pragma once

// How the Sound pane reasons about the operations it is handed: which request an applier's
// operation stands for, when two levels differ, and what a request that changes nothing answers.

#include <string>

#include "operation_state/operation_state.hpp"
#include "panes/sound/sound_state.hpp"
#include "payloads/payload.hpp"

namespace settings::panes::sound {

// Levels closer than this are the same level.
inline constexpr float kLevelTolerance = 0.001F;

// Whether a document value differs from the level in effect, compared as 32-bit floats.
bool level_differs(double value, float in_effect);

// A fraction as a whole percent: 0.4 gives "40".
std::string percent_text(double fraction);

// Whether two operations act on the same thing: the same variant naming the same stream, card
// or channel, whatever value they carry. A stream's route matches its playback or recording
// route too.
bool same_target(const actions::AudioOperation& a, const actions::AudioOperation& b);

// The answer to a taken request that no applier acted on: the applier's own success when what
// it asks is in effect, the executor's refusal when what it names is gone.
DeviceLocalOutcome unchanged_outcome(const SoundState& state,
                                     const actions::AudioOperation& operation);

}  // namespace settings::panes::sound
