/*
 * A shared FakeUpdateSystem holds the state that every fake reads and writes under one mutex. The
 * backend, the restart service and the service callbacks built by fake_services all point at the
 * same instance, so a test sets fields, runs the pane, then reads the counters. Setters go through
 * one path that counts the call, fails with refuse when it is set, and applies the change only
 * when changes_stick. Staging, the firmware refresh and the image read block while the gate is
 * closed, so a test calls hold before starting work and release to let it finish. Firmware
 * installs hand out events from a ScriptedInstall queue that the test fills.
 */
#pragma once

// An update system for pane tests: what it reports, what it refuses, whether a change sticks,
// and a gate that holds staging until the test opens it. Called from the pane's workers.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panes/updates/backend_choice.hpp"
#include "panes/updates/update_backend.hpp"

namespace settings::testing {

using panes::updates::Done;
using panes::updates::SwitchState;

struct FakeUpdateSystem {
    // Guards every field below; each fake takes it before reading or writing any of them.
    mutable std::mutex lock;
    // Signalled by release; waiters recheck gate_open under the lock, so a wake without an open
    // gate leaves them waiting.
    std::condition_variable opened;
    // Closed: staging, the firmware refresh and reading the image wait.
    bool gate_open = true;

    SwitchState automatic = SwitchState::On;
    std::optional<std::string> rollback = "Mirn 41";
    std::optional<std::string> schedule = "System schedule";
    SwitchState metered = SwitchState::Off;
    std::optional<std::string> staged;
    // Changes the system accepts but does not carry out.
    bool changes_stick = true;
    std::optional<std::string> refuse;  // every changer fails with this text
    std::optional<std::string> refuse_restart;
    std::optional<std::string> refuse_refresh;
    // Why bootc gives no status; why no change can be made.
    std::optional<panes::updates::StatusQueryProblem> bootc_problem;
    std::optional<std::string> changes_unavailable;

    // stages, restarts, refreshes and changes rise on every call, refused ones included, while
    // roll_backs rises only when a rollback is actually applied.
    int stages = 0;
    int restarts = 0;
    int roll_backs = 0;
    int refreshes = 0;
    int changes = 0;

    void hold() {
        std::lock_guard guard(lock);
        gate_open = false;
    }
    void release() {
        {
            std::lock_guard guard(lock);
            gate_open = true;
        }
        // The flag is set under the lock and notify_all follows once the lock is dropped, so each
        // woken waiter finds the gate open.
        opened.notify_all();
    }
};

class FakeUpdateBackend final : public panes::updates::UpdateBackend {
  public:
    explicit FakeUpdateBackend(std::shared_ptr<FakeUpdateSystem> system)
        : system_(std::move(system)) {}

    SwitchState automatic_updates_state() const override {
        std::lock_guard guard(system_->lock);
        return system_->automatic;
    }
    Done set_automatic_updates(bool enabled) const override {
        return change([&] { system_->automatic = panes::updates::switch_state(enabled); });
    }
    std::optional<std::string> rollback_target() const override {
        std::lock_guard guard(system_->lock);
        return system_->rollback;
    }
    Done roll_back() const override {
        // Runs only through change, so a refused rollback, or one that does not stick, leaves
        // roll_backs, the target and the staged image as they were.
        return change([&] {
            ++system_->roll_backs;
            system_->rollback = "Mirn 43";
            // As a real rollback does, it drops an image staged for the next boot.
            system_->staged.reset();
        });
    }
    std::optional<std::string> update_schedule() const override {
        std::lock_guard guard(system_->lock);
        return system_->schedule;
    }
    Done set_update_schedule(std::string_view label) const override {
        return change([&] { system_->schedule = std::string(label); });
    }
    SwitchState metered_updates_allowed() const override {
        std::lock_guard guard(system_->lock);
        return system_->metered;
    }
    Done set_metered_updates(bool allowed) const override {
        return change([&] { system_->metered = panes::updates::switch_state(allowed); });
    }
    // Waits for the gate before counting, so stages stays unchanged while held; refuse also fails
    // staging and leaves staged untouched.
    Done stage_update() const override {
        std::unique_lock guard(system_->lock);
        system_->opened.wait(guard, [&] { return system_->gate_open; });
        ++system_->stages;
        if (system_->refuse) return std::unexpected(*system_->refuse);
        system_->staged = "Mirn 43";
        return {};
    }
    // Governed by refuse_refresh, not refuse; a refresh that is allowed returns empty firmware
    // lists.
    std::expected<panes::updates::FirmwareLists, std::string> refresh_firmware() const override {
        std::unique_lock guard(system_->lock);
        system_->opened.wait(guard, [&] { return system_->gate_open; });
        ++system_->refreshes;
        if (system_->refuse_refresh) return std::unexpected(*system_->refuse_refresh);
        return panes::updates::FirmwareLists{};
    }

  private:
    // Shared path of every setter: it counts the call, refuses with refuse's text, and otherwise
    // reports success whether or not apply ran, which is how changes_stick models a system that
    // accepts a change but does not carry it out.
    template <class F>
    Done change(F apply) const {
        std::lock_guard guard(system_->lock);
        ++system_->changes;
        if (system_->refuse) return std::unexpected(*system_->refuse);
        if (system_->changes_stick) apply();
        return {};
    }

    std::shared_ptr<FakeUpdateSystem> system_;
};

class FakeRestart final : public panes::updates::RestartService {
  public:
    explicit FakeRestart(std::shared_ptr<FakeUpdateSystem> system) : system_(std::move(system)) {}
    // Restart does not wait on the gate and changes nothing else; only refuse_restart makes it
    // fail.
    Done restart_system() const override {
        std::lock_guard guard(system_->lock);
        ++system_->restarts;
        if (system_->refuse_restart) return std::unexpected(*system_->refuse_restart);
        return {};
    }

  private:
    std::shared_ptr<FakeUpdateSystem> system_;
};

// Installation events the test hands out one by one, then closes.
struct ScriptedInstall {
    std::mutex lock;
    std::deque<mirn::os_actions::firmware::InstallEvent> events;
    bool done = false;
    int starts = 0;
};

// try_next returns nullopt on an empty queue without that meaning the end; closed is true only
// once done is set and every queued event has been taken, so events pushed before done are still
// delivered.
class ScriptedEvents final : public panes::updates::InstallEvents {
  public:
    explicit ScriptedEvents(std::shared_ptr<ScriptedInstall> script) : script_(std::move(script)) {}
    std::optional<mirn::os_actions::firmware::InstallEvent> try_next() override {
        std::lock_guard guard(script_->lock);
        if (script_->events.empty()) return std::nullopt;
        auto event = script_->events.front();
        script_->events.pop_front();
        return event;
    }
    bool closed() const override {
        std::lock_guard guard(script_->lock);
        return script_->done && script_->events.empty();
    }

  private:
    std::shared_ptr<ScriptedInstall> script_;
};

inline panes::updates::UpdateServices fake_services(std::shared_ptr<FakeUpdateSystem> system,
                                                    std::shared_ptr<ScriptedInstall> install) {
    panes::updates::UpdateServices services;
    services.backend = std::make_shared<FakeUpdateBackend>(system);
    services.restart = std::make_shared<FakeRestart>(system);
    // Blocks on the gate like staging; when bootc_problem is set, staged is withheld so the page
    // sees the problem instead of a staged image.
    services.os_image = [system] {
        std::unique_lock guard(system->lock);
        system->opened.wait(guard, [&] { return system->gate_open; });
        if (system->bootc_problem) {
            return panes::updates::OsImageStatus{"Mirn 42", std::nullopt, system->bootc_problem};
        }
        return panes::updates::OsImageStatus{"Mirn 42", system->staged, std::nullopt};
    };
    services.changes_unavailable = [system] {
        std::lock_guard guard(system->lock);
        return system->changes_unavailable;
    };
    // Ignores the system state: one fixed journal line, no release notes address, and a protection
    // text built as if the confirmation timer were on, using the label it is given.
    services.diagnostics = [](const std::optional<std::string>& label) {
        return panes::updates::UpdateDiagnostics{
            {"2026-12-01T04:00:00+0000 mirn bootc[1]: started"},
            std::nullopt,
            panes::updates::rollback_protection_text(true, label)};
    };
    // Each start is counted under the script's lock, and every reader returned draws from the same
    // shared queue.
    services.install_firmware =
        [install](const std::vector<mirn::os_actions::firmware::FirmwareUpdate>&)
        -> std::expected<std::unique_ptr<panes::updates::InstallEvents>, std::string> {
        {
            std::lock_guard guard(install->lock);
            ++install->starts;
        }
        return std::make_unique<ScriptedEvents>(install);
    };
    return services;
}

}  // namespace settings::testing
