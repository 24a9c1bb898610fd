/*
 * Builds the privacy status from the stored "privacy" section for the camera and kill switches,
 * and from the live audio graph for microphone mute and recording streams.
 */
#include "os_actions/privacy.hpp"

#include "media/audio_graph.hpp"
#include "os_actions/device_access.hpp"
#include "os_actions/privacy_record.hpp"

namespace os_actions::privacy {

PrivacyStatus get_privacy_status() {
    PrivacyStatus status;
    auto hardware = detail::read_section<stored::Privacy>(
        "privacy", [&](const stored::Privacy& p) -> std::expected<void, Error> {
            status.camera_present = p.camera_present;
            status.camera_kill_switch = p.camera_kill_switch;
            status.microphone_kill_switch = p.microphone_kill_switch;
            for (const std::string& use : p.camera_uses) {
                status.active_uses.push_back(ActiveUse{use, use_camera});
            }
            return {};
        });
    // If the section cannot be read, a default status is returned and the camera fields already
    // copied are discarded.
    if (!hardware) return PrivacyStatus{};
    // If the audio graph cannot be enumerated, the status keeps its hardware fields and camera
    // uses only.
    if (auto graph = media::audio::enumerate()) {
        if (const auto* source = graph->default_source())
            status.microphone_mute = source->muted ? 1 : 0;
        // Each stream is inserted at the front. Microphone uses therefore come before camera uses,
        // in reverse stream order.
        for (const auto& stream : graph->recording_streams) {
            status.active_uses.insert(status.active_uses.begin(),
                                      ActiveUse{stream.name, use_microphone});
        }
    }
    return status;
}

}  // namespace os_actions::privacy
