#pragma once

namespace settings {

// Removes the temporary files that writes cut short (a killed or crashed program) left beside
// the files this program keeps: preferences, agent providers, accounts, API keys, the device
// record and the local vault keys. Runs once at start.
void remove_stale_temporaries();

}  // namespace settings
