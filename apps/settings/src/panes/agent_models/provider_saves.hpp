#pragma once

// The writes of the provider files the Agent Models page makes itself: the providers card's
// saves and the local provider following the model manager. Each takes the configuration's or
// the key vault's lock, which another program may hold for seconds, so they run on one worker of
// the page, in the order made, never on the window's thread. UI thread only.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/later_answer.hpp"
#include "panes/kit/job_queue.hpp"

namespace settings::panes::agent_models {

class ProviderSaves {
  public:
    // A save's notice for the person: what was saved, or why nothing was.
    using Notice = std::expected<std::string, std::string>;
    using Save = std::move_only_function<Notice()>;
    // What a save came to, and the control whose press it answers.
    struct Told {
        std::string control;
        std::string text;
    };

    // The saves a closed page left running, waiting or untold; none when it left none. The
    // person's presses are carried out after their page closed, and told on the next page of
    // the kind, which takes them over (in place of its own, while these are idle).
    static std::shared_ptr<ProviderSaves> take_parked();
    // The page closes: saves still running, waiting or untold are kept for `take_parked`.
    static void park(std::shared_ptr<ProviderSaves> saves);

    ProviderSaves() = default;
    ProviderSaves(const ProviderSaves&) = delete;
    ProviderSaves& operator=(const ProviderSaves&) = delete;
    // Saves not begun are withdrawn, their presses answered so; one under way answers its press
    // itself when it ends.
    ~ProviderSaves();

    // Runs `save` behind the others for the press of `control`. `answer` (the press's, from
    // the pane base) is given its outcome on the worker, and a Cancel withdraws the save while
    // it waits.
    void run_answering(std::string control, mirn::actions::LaterAnswer answer, Save save);
    // Runs `work` behind the others; it answers nobody and tells nothing.
    void run(std::move_only_function<void()> work);

    // The notice of the oldest save that ended and was not taken yet; an empty one for work
    // that tells nothing or a save withdrawn.
    std::optional<std::optional<Told>> take();
    // Saves or work queued or running, or notices not taken.
    bool busy() const { return jobs_.busy(); }

  private:
    // Where a save stands: waiting, begun on the worker, or withdrawn before it began.
    enum Phase : int { kWaiting, kBegun, kWithdrawn };

    JobQueue<std::optional<Told>> jobs_;
    std::vector<mirn::actions::LaterAnswer> unanswered_;
    // Whether the worker waits for a lock another program holds.
    std::shared_ptr<std::atomic<bool>> lock_wait_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace settings::panes::agent_models
