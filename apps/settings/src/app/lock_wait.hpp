#pragma once

namespace settings {

// The environment variable that shortens how long a change of the preferences waits while
// another program holds their lock (milliseconds, at most the default wait): tests that hold
// the lock read the refusal in a moment, where a person's change waits the full time.
inline constexpr const char* kLockWaitVariable = "MIRN_SETTINGS_LOCK_WAIT_MS";

// Reads kLockWaitVariable once, at start; an absent, unreadable or longer value leaves the
// default wait.
void apply_lock_wait_from_environment();

}  // namespace settings
