#pragma once

// Whether the settings document's deferred saves (deferred_saves.hpp) wait because another
// program holds the document's lock: what a change that persists the preferences without telling
// its own wait may say of itself.

namespace mirn::settings_store {

bool saves_wait_for_another_program();

}  // namespace mirn::settings_store
