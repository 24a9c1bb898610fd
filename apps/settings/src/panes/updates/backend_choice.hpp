#pragma once

// Which update services this run uses, chosen once, the first time they are needed: the
// system's services on the machine itself, the simulated device's when the process runs on one.
// A simulated device never reaches the machine, so it never asks bootc either: a bootc that
// answers there would hand "Restart & update" the machine's own restart. Every Updates pane,
// and the restart it offers, use the one answer. Thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "panes/updates/update_backend.hpp"

namespace settings::panes::updates {

enum class BackendKind { System, Simulated };

class BackendChoice {
  public:
    // `probe` answers which kind to use; it runs at most once.
    explicit BackendChoice(std::function<BackendKind()> probe);
    // A choice already made, for tests and for a caller that knows.
    static std::shared_ptr<BackendChoice> fixed(UpdateServices services,
                                                BackendKind kind = BackendKind::Simulated);

    // The run's choice, shared by every pane of the application.
    static std::shared_ptr<BackendChoice> process_choice();

    // The chosen services; the first call runs the probe and blocks until it answers, so only
    // workers call this.
    UpdateServices services();
    // The choice when it has been made; never blocks on the probe.
    std::optional<BackendKind> kind() const;

  private:
    BackendChoice() = default;

    mutable std::mutex lock_;
    std::function<BackendKind()> probe_;
    std::optional<UpdateServices> services_;
    std::optional<BackendKind> kind_;
};

// The system's services unless the process runs on a simulated device.
BackendKind choose_backend();

}  // namespace settings::panes::updates
