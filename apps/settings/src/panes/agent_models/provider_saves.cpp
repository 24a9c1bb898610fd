/*
 * Runs provider file writes one after another on a single JobQueue worker. Each outcome goes both
 * to the press's LaterAnswer and to a Told notice the page polls with take. Each answered save
 * shares a phase atomic between the worker and a withdrawal; the first to change it from waiting
 * wins, so a withdrawn save never runs and a begun one cannot be withdrawn. A shared lock_wait
 * flag, set through a LockWaitWatch while a save runs, lets answers report a wait for another
 * program's lock. Busy instances pass between pages through a process-wide parked queue.
 */
#include "panes/agent_models/provider_saves.hpp"

#include <deque>
#include <memory>
#include <utility>

#include "actions/action_error.hpp"
#include "file_lock/lock_wait_watch.hpp"
#include "preferences/waits_for_lock.hpp"

namespace settings::panes::agent_models {

namespace {

// UI thread. Never destroyed: saves kept here at the program's end end with it, rather than
// being stopped on a runtime that may already be gone.
std::deque<std::shared_ptr<ProviderSaves>>& parked() {
    static auto* kept = new std::deque<std::shared_ptr<ProviderSaves>>();
    return *kept;
}

}  // namespace

// First in, first out: the page closed earliest is handed over first.
std::shared_ptr<ProviderSaves> ProviderSaves::take_parked() {
    if (parked().empty()) return nullptr;
    std::shared_ptr<ProviderSaves> oldest = std::move(parked().front());
    parked().pop_front();
    return oldest;
}

void ProviderSaves::park(std::shared_ptr<ProviderSaves> saves) {
    // Null or idle instances are dropped here and destroyed with their last owner.
    if (saves && saves->busy()) parked().push_back(std::move(saves));
}

ProviderSaves::~ProviderSaves() {
    // A withdrawal fails for a save that has already begun, because on_withdraw returns false
    // then, so that save still answers on the worker.
    for (const mirn::actions::LaterAnswer& answer : unanswered_) (void)answer.withdraw();
}

void ProviderSaves::run_answering(std::string control, mirn::actions::LaterAnswer answer,
                                  Save save) {
    auto phase = std::make_shared<std::atomic<int>>(kWaiting);
    // Withdrawal succeeds when it moves the phase from waiting to withdrawn, or when the save was
    // already withdrawn; it fails once the worker has begun.
    answer.on_withdraw([phase] {
        int waiting = kWaiting;
        return phase->compare_exchange_strong(waiting, kWithdrawn) || waiting == kWithdrawn;
    });
    // Answers already given are dropped, so the list holds only presses still open.
    std::erase_if(unanswered_, [](const mirn::actions::LaterAnswer& earlier) {
        return earlier.given().has_value();
    });
    unanswered_.push_back(answer);
    // A save waits for another program's lock while the worker does: itself or one before it.
    answer.on_waiting_reason([phase, lock_wait = lock_wait_]() -> std::optional<std::string> {
        // The flag is shared by every save, so one queued behind a save that waits for a lock also
        // reports the wait.
        if (phase->load() == kWithdrawn || !lock_wait->load()) return std::nullopt;
        return std::string(kLockWaitNote);
    });
    const auto refuse = [answer](const std::string& why) {
        answer.give(std::unexpected(mirn::actions::ActionError::rejected(why)));
    };
    const bool posted = jobs_.post(
        [answer, phase, refuse, control, save = std::move(save),
         lock_wait = lock_wait_](std::stop_token) mutable -> std::optional<Told> {
            int waiting = kWaiting;
            // Losing the race means the press was withdrawn; nothing runs and no notice is told.
            if (!phase->compare_exchange_strong(waiting, kBegun)) return std::nullopt;
            // The watch lives only as long as this save, and updates the shared flag while the
            // save waits for a lock.
            const mirn::file_lock::LockWaitWatch watch(
                [lock_wait](bool waits) { lock_wait->store(waits); });
            Notice notice = save();
            // Success answers the press with an empty value; failure rejects it with the same
            // text. The card is told the text either way.
            if (notice) {
                answer.give({});
                return Told{std::move(control), std::move(*notice)};
            }
            refuse(notice.error());
            return Told{std::move(control), std::move(notice.error())};
        },
        [refuse, control](const JobFailure& failure) -> std::optional<Told> {
            // A job that fails on the worker rejects its press and tells the failure text.
            refuse(failure.text);
            return Told{control, failure.text};
        });
    // A window that takes no results any more runs nothing: the press is withdrawn.
    if (!posted) (void)answer.withdraw();
}

// Background work such as the local provider sync: its result is never told, and a post that fails
// is ignored.
void ProviderSaves::run(std::move_only_function<void()> work) {
    (void)jobs_.post(
        [work = std::move(work)](std::stop_token) mutable -> std::optional<Told> {
            work();
            return std::nullopt;
        },
        [](const JobFailure&) -> std::optional<Told> { return std::nullopt; });
}

// Outer empty: nothing finished that has not been taken. Inner empty: plain work, or a save that
// was withdrawn.
std::optional<std::optional<ProviderSaves::Told>> ProviderSaves::take() { return jobs_.poll(); }

}  // namespace settings::panes::agent_models
