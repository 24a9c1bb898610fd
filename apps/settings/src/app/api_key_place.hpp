#pragma once

namespace settings {

// Moves the API keys' vault key from the owner-only local key file into the Secret Service when
// one keeps keys now (it went to the file because none could keep it before), on a worker of the
// runtime. A move that fails is logged and the local key stays in use. Runs once at start.
void start_moving_api_keys_key_to_keyring();

}  // namespace settings
