/*
 * Starts the Displays pane's probe and brightness threads and links them to the pane through three
 * shared channels. The pane keeps one end of each in DisplayWorkers, and each thread holds the
 * other end through its captured shared_ptr. Both threads are detached, so they are ended only by
 * the channel flags, which are set by the destructor or by the threads themselves.
 */
#include "panes/display/display_workers.hpp"

#include "mirn_rt/named_thread.hpp"
#include "os_actions/display.hpp"

namespace settings::panes::display {

// Closing the request sender ends the brightness worker's receive loop. Closing the two receivers
// makes later probe and reply sends fail, so no wake follows them.
DisplayWorkers::~DisplayWorkers() {
    if (probe) probe->close_receiver();
    if (requests) requests->close_sender();
    if (replies) replies->close_receiver();
}

DisplayWorkers start_display_workers(std::shared_ptr<os_actions::Dispatcher> dispatcher,
                                     toolkit::WakeHandle wake, WorkerOptions options) {
    DisplayWorkers workers;
    workers.probe = std::make_shared<Channel<BrightnessProbe>>();
    workers.requests = std::make_shared<Channel<BrightnessRequest>>();
    workers.replies = std::make_shared<Channel<BrightnessReply>>();

    std::optional<std::jthread> probe;
    if (options.start_probe) {
        auto started =
            mirn::rt::spawn_named("settings-display-probe", [channel = workers.probe, wake] {
                const auto brightness = os_actions::display::get_brightness();
                const bool sensor = os_actions::display::has_ambient_light_sensor();
                // An unreadable brightness is reported as 0.5.
                if (channel->send({brightness.value_or(0.5F), sensor})) wake.wake();
                channel->close_sender();
            });
        if (started) started->detach();
    }
    // A use count of one means no thread holds the channel: either the spawn failed, or the probe
    // has already sent and closed it, and closing it again changes nothing.
    if (!options.start_probe || workers.probe.use_count() == 1) workers.probe->close_sender();

    if (options.start_brightness) {
        auto started = mirn::rt::spawn_named(
            "settings-brightness-apply",
            [requests = workers.requests, replies = workers.replies, dispatcher, wake] {
                while (auto request = requests->receive()) {
                    auto done = dispatcher->set_brightness(request->percent, request->maximum);
                    // The reply is the fraction sent: a percent of 40 replies 0.4F.
                    BrightnessReply reply = done
                                                ? BrightnessReply(request->percent / 100.0F)
                                                : BrightnessReply(std::string(done.error().text()));
                    if (replies->send(std::move(reply))) wake.wake();
                }
                requests->close_receiver();
            });
        if (started) started->detach();
    }
    // Without a worker nobody takes requests: sending must fail at once.
    if (workers.requests.use_count() == 1) workers.requests->close_receiver();
    return workers;
}

}  // namespace settings::panes::display
