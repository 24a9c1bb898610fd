#include "os_actions/firmware/firmware_stream.hpp"

namespace mirn::os_actions::firmware {

FirmwareInstallStream::FirmwareInstallStream(std::shared_ptr<State> state)
    : state_(std::move(state)) {}
FirmwareInstallStream::FirmwareInstallStream(FirmwareInstallStream&&) noexcept = default;
FirmwareInstallStream& FirmwareInstallStream::operator=(FirmwareInstallStream&&) noexcept = default;

FirmwareInstallStream::~FirmwareInstallStream() {
    if (!state_) return;
    // A stop only ends the worker's waits: firmware is never left half written. The simulated
    // device still writes every update; on the machine fwupd finishes the device it is writing
    // without its client, and no further device is started.
    state_->worker.request_stop();
    if (state_->worker.joinable()) state_->worker.join();
}

std::optional<InstallEvent> FirmwareInstallStream::try_next() {
    std::lock_guard lock(state_->mutex);
    if (state_->events.empty()) return std::nullopt;
    InstallEvent event = std::move(state_->events.front());
    state_->events.pop_front();
    return event;
}

bool FirmwareInstallStream::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->done && state_->events.empty();
}

}  // namespace mirn::os_actions::firmware
