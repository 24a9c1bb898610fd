#pragma once

// Changes of the settings document that the interface thread cannot make at once, because another
// program holds the document's lock (or an earlier such change still waits): they run here, in
// the order given, on one writer thread, so that the window never waits on another program. Each
// waits for the lock at most `kDeferredSavePatience` from the moment it was queued, so that the
// writer always comes to an end and every change is answered within that time; one whose
// patience runs out runs all the same, without waiting, and fails as a change the lock refused
// ("another program is changing the settings; try again in a moment"). As the program ends the
// changes still queued wait for the lock a little longer (`finish_saves`), then are given up and
// logged: the program ends promptly, and the caller of each is answered that it failed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "file_lock/file_lock.hpp"

namespace mirn::settings_store {

using DeferredSave = std::move_only_function<void()>;

// How long a deferred save may wait for another program's lock, counted from when it was queued.
inline constexpr std::chrono::milliseconds kDeferredSavePatience{10000};

// The handle of one deferred save, for whoever queued it. Copies share the save.
class DeferredSaveTicket {
  public:
    DeferredSaveTicket();

    // Withdraws the save unless it has begun: true when it will never run, false when it already
    // runs or has run. A save begins only once the writer holds the document's lock, so a save
    // withdrawn while it waits for another program has changed nothing and never will.
    bool abandon() const;
    // Whether the save was withdrawn before it began.
    bool abandoned() const;
    // Whether the save has not begun because another program holds the document's lock: it
    // waits for that lock itself, or behind a save that does.
    bool waits_for_another_program() const;
    // For a worker that runs such saves of another file: the save begins unless it was withdrawn
    // first; true when it may run.
    bool begin() const;

    struct State;
    const std::shared_ptr<State>& state() const { return state_; }

  private:
    std::shared_ptr<State> state_;
};

// Queues `save` behind the others; it runs on the writer thread, holding the document's lock.
DeferredSaveTicket defer_save(DeferredSave save);

// Whether a deferred save is queued or running.
bool saves_pending();

// Waits until every save queued so far has run (or was withdrawn). Safe to call from any thread
// but the writer's.
void drain_saves();

// How long the saves still queued when the program ends may wait for another program's lock:
// the program ends within a second, as a service call's end does.
inline constexpr std::chrono::milliseconds kEndingPatience{600};

// drain_saves for a program that ends: the saves queued wait for the lock at most `patience` from
// now (less where their own patience ends sooner); those that have not taken it by then stop
// waiting, run without it and meet the lock's refusal, so their callers are answered failed, and
// each is logged as given up. Answers once every one has run.
void finish_saves(std::chrono::milliseconds patience = kEndingPatience);

// For tests: the patience of the saves queued from now on, in place of kDeferredSavePatience.
void set_deferred_save_patience(std::chrono::milliseconds patience);

// The lock of the document at `path` when it can be had without waiting; none while another
// program holds it.
std::optional<mirn::file_lock::FileLock> try_lock_document_now(const std::filesystem::path& path);

}  // namespace mirn::settings_store
