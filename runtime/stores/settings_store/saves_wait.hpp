#pragma once

// The deferred save of the operation that persists the preferences itself, through the writer
// (deferred_saves.hpp), while it runs: its runner tells no wait of its own, so the waiting mark
// of the control that started it asks here whether another program holds it back. No other
// running change is held back by that save, and none may claim its wait. UI thread only.

#include <optional>

#include "settings_store/deferred_saves.hpp"

namespace mirn::settings_store {

// The save of the operation running now; none once it has answered or was withdrawn.
void set_operation_save(std::optional<DeferredSaveTicket> ticket);

// Whether that save waits for another program's hold on the settings.
bool operation_save_waits_for_another_program();

}  // namespace mirn::settings_store
