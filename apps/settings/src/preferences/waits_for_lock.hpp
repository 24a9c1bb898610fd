#pragma once

// How a change whose save waits for the preferences' lock tells the person why: only while
// another program holds that lock does it say so, never for a save that merely has not run yet.

#include <optional>
#include <string>
#include <string_view>

#include "actions/later_answer.hpp"
#include "settings_store/deferred_saves.hpp"

namespace settings {

// What a control whose change waits for another program's lock adds to its description.
inline constexpr std::string_view kLockWaitNote =
    "Not saved yet: another program is changing the settings";

// `answer`, the answer of the save `ticket` defers, tells the lock wait while there is one.
inline void tell_lock_wait(const mirn::actions::LaterAnswer& answer,
                           mirn::settings_store::DeferredSaveTicket ticket) {
    answer.on_waiting_reason([ticket = std::move(ticket)]() -> std::optional<std::string> {
        if (!ticket.waits_for_another_program()) return std::nullopt;
        return std::string(kLockWaitNote);
    });
}

}  // namespace settings
