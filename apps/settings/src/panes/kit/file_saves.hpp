#pragma once

// The worker of a page's saves of a file it keeps apart from the preferences, under that file's
// own lock (the default applications, say), which another program may hold for seconds. Every
// such save runs here, in the order made, and waits for its lock as long as any worker does,
// never on the window's thread; a page closed meanwhile drops only the result, the save still
// lands. Pages run them through PreferenceSaves::run_answering_on_file_worker.

#include <functional>

#include "settings_store/deferred_saves.hpp"

namespace settings {

// Queues `save` behind the others; it runs unless withdrawn through the ticket first.
mirn::settings_store::DeferredSaveTicket post_file_save(std::move_only_function<void()> save);

// Whether the worker waits for a lock another program holds: the save it runs and every save
// queued behind it wait for that program.
bool file_save_waits_for_another_program();

}  // namespace settings
