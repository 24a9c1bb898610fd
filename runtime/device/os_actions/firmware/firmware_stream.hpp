#pragma once

// For the implementation files of os_actions only: what an installation's worker shares with
// the stream the caller holds.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "os_actions/firmware/firmware.hpp"

namespace mirn::os_actions::firmware {

struct FirmwareInstallStream::State {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<InstallEvent> events;
    bool done = false;
    std::jthread worker;

    void push(InstallEvent event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    // The last event was pushed.
    void finish() {
        std::lock_guard lock(mutex);
        done = true;
    }
};

}  // namespace mirn::os_actions::firmware
