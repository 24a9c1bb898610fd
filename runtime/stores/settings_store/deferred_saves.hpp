#pragma once

// Changes of the settings document that the interface thread cannot make at once, because another
// program holds the document's lock (or an earlier such change still waits): they run here, in
// the order given, on one writer thread that waits for the lock as long as any worker does, so
// that the window never waits on another program. The program drains the writer as it ends, so
// that no change it accepted is lost.

#include <filesystem>
#include <functional>
#include <optional>

#include "file_lock/file_lock.hpp"

namespace mirn::settings_store {

using DeferredSave = std::move_only_function<void()>;

// Queues `save` behind the others; it runs on the writer thread, which takes the document's lock
// with the default patience.
void defer_save(DeferredSave save);

// Whether a deferred save is queued or running.
bool saves_pending();

// Waits until every save queued so far has run. Safe to call from any thread but the writer's.
void drain_saves();

// The lock of the document at `path` when it can be had without waiting; none while another
// program holds it.
std::optional<mirn::file_lock::FileLock> try_lock_document_now(const std::filesystem::path& path);

}  // namespace mirn::settings_store
