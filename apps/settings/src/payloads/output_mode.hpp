#pragma once

// The display payloads carry the settings store's own mode and rotation records.

#include "settings_store/hardware/output_mode.hpp"

namespace settings::actions {

using mirn::settings_store::hardware::OutputMode;
using mirn::settings_store::hardware::OutputTransform;

}  // namespace settings::actions
