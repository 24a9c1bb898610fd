#pragma once

// A pane's saves of the preferences document, made without ever waiting on the UI thread for
// another program's lock. A save runs at once while the document is free and no earlier save
// waits; otherwise it goes to the settings store's writer, which waits for the lock (as long as
// any worker does) and keeps the order of every save, and its result reaches the pane at a later
// sync, in order. A pane dropped meanwhile drops only the results: the saves still land.
//
//   PreferenceSaves<std::expected<Preferences, std::string>> saves;
//   saves.run([=] { return save_section_change(before, after); },
//             [this](auto saved) { adopt(std::move(saved)); });
//   ...  // at sync
//   saves.deliver();

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "actions/later_answer.hpp"
#include "panes/kit/file_saves.hpp"
#include "panes/kit/named_save_answer.hpp"
#include "preferences/waits_for_lock.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/settings_path.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings {

// Runs `save` at once, holding the preferences' lock across it, when another program does not
// hold them and no deferred save waits; answers whether it ran. UI thread.
template <class Save>
bool save_now_if_free(Save&& save) {
    if (mirn::settings_store::saves_pending()) return false;
    const auto path = mirn::settings_store::settings_path();
    // Held across the save, which takes the same lock again on this thread.
    std::optional<mirn::file_lock::FileLock> held;
    if (path) held = mirn::settings_store::try_lock_document_now(*path);
    if (path && !held) return false;
    std::forward<Save>(save)();
    return true;
}

// Owned by a pane (or the executor) and used on the UI thread only.
template <class Result>
class PreferenceSaves {
  public:
    // Runs the whole save, under the document's lock; on the UI thread or the writer's.
    using Save = std::function<Result()>;
    // Takes the result on the UI thread.
    using Done = std::function<void(Result)>;

    PreferenceSaves() : wake_(mirn::toolkit::WakeHandle::create()) {}
    explicit PreferenceSaves(mirn::toolkit::WakeHandle wake) : wake_(std::move(wake)) {}

    // Runs `save` now, handing its result to `done` before answering true, or defers it and
    // answers false; `done` then runs from a later `deliver`. A deferred save's ticket goes to
    // `deferred` when given: a save withdrawn through it before it began never runs, and its
    // `done` never runs either.
    bool run(Save save, Done done,
             std::optional<mirn::settings_store::DeferredSaveTicket>* deferred = nullptr) {
        if (waiting_.empty() && save_now_if_free([&] { done(save()); })) return true;
        auto ticket = queue(std::move(save), std::move(done), mirn::settings_store::defer_save);
        if (deferred != nullptr) *deferred = ticket;
        return false;
    }

    // `run` for the save of a change the person made in a page's controls: `answer` (from the
    // pane base's `control_save_began`) is given the save's outcome where the save runs, so it
    // holds whether or not the page is still open, and a Cancel of the press withdraws the save
    // while it waits. The result is a `std::expected` whose error says why nothing was saved.
    bool run_answering(mirn::actions::LaterAnswer answer, Save save, Done done) {
        return run_answering(panes::NamedSaveAnswer{std::move(answer), {}}, std::move(save),
                             std::move(done));
    }
    // The same for a save whose refusal is given in the page's words (Pane::setting_save_began).
    bool run_answering(panes::NamedSaveAnswer named, Save save, Done done) {
        const mirn::actions::LaterAnswer answer = named.answer;
        std::optional<mirn::settings_store::DeferredSaveTicket> ticket;
        const bool ran =
            run(answering(std::move(named), std::move(save)), std::move(done), &ticket);
        if (ticket) {
            answer.on_withdraw([ticket = *ticket] { return ticket.abandon(); });
            tell_lock_wait(answer, *ticket);
        }
        return ran;
    }

    // `run_answering` for the save of a file the page keeps apart from the preferences, under
    // that file's own lock: on the file worker (file_saves.hpp) always, never on this thread,
    // so that a press is answered once the file is saved or refused, and `answer` tells
    // meanwhile whether another program holds the lock.
    void run_answering_on_file_worker(mirn::actions::LaterAnswer answer, Save save, Done done) {
        const mirn::settings_store::DeferredSaveTicket ticket =
            queue(answering(panes::NamedSaveAnswer{answer, {}}, std::move(save)), std::move(done),
                  post_file_save);
        answer.on_withdraw([ticket] { return ticket.abandon(); });
        answer.on_waiting_reason([ticket]() -> std::optional<std::string> {
            if (ticket.abandoned() || !file_save_waits_for_another_program()) return std::nullopt;
            return std::string(kLockWaitNote);
        });
    }

    // Hands the results that have arrived to their `done`, in the order the saves were made.
    void deliver() {
        while (!waiting_.empty()) {
            std::optional<Result> result;
            {
                std::lock_guard guard(waiting_.front().slot->lock);
                result = std::move(waiting_.front().slot->result);
            }
            // A withdrawn save has no result and never will.
            if (!result && !waiting_.front().ticket.abandoned()) return;
            Done done = std::move(waiting_.front().done);
            waiting_.pop_front();
            if (result) done(std::move(*result));
        }
    }

    // Withdraws every deferred save that has not begun: neither it nor its `done` ever runs. A
    // page whose save failed withdraws the changes made after it, so that its "not saved" holds
    // for them too; a save that has begun already lands and is answered as ever.
    void withdraw_waiting() {
        for (const Waiting& waiting : waiting_) (void)waiting.ticket.abandon();
    }

    // Whether a deferred save has not yet answered.
    bool pending() const { return !waiting_.empty(); }

  private:
    // `save`, giving `named.answer` its outcome where it runs.
    static Save answering(panes::NamedSaveAnswer named, Save save) {
        return [named = std::move(named), save = std::move(save)] {
            Result result = save();
            if (result) {
                named.answer.give({});
            } else {
                const std::string why = named.refusal_words ? named.refusal_words(result.error())
                                                            : std::string(result.error());
                named.answer.give(std::unexpected(mirn::actions::ActionError::rejected(why)));
            }
            return result;
        };
    }
    // Hands `save` to the worker `post` runs it on; its result waits for `deliver`.
    template <class Post>
    mirn::settings_store::DeferredSaveTicket queue(Save save, Done done, Post post) {
        auto slot = std::make_shared<Slot>();
        auto ticket = post([slot, save = std::move(save), wake = wake_] {
            Result result = save();
            {
                std::lock_guard guard(slot->lock);
                slot->result.emplace(std::move(result));
            }
            wake.wake();
        });
        waiting_.push_back({std::move(slot), std::move(done), ticket});
        return ticket;
    }

    struct Slot {
        std::mutex lock;
        std::optional<Result> result;
    };
    struct Waiting {
        std::shared_ptr<Slot> slot;
        Done done;
        mirn::settings_store::DeferredSaveTicket ticket;
    };

    mirn::toolkit::WakeHandle wake_;
    std::deque<Waiting> waiting_;
};

}  // namespace settings
