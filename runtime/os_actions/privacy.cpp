#include "os_actions/privacy.hpp"

#include "media/audio_graph.hpp"
#include "os_actions/device_access.hpp"

namespace os_actions::privacy {

PrivacyStatus get_privacy_status() {
    PrivacyStatus status;
    auto hardware = detail::read_device([&](const detail::Json& doc) -> std::expected<void, Error> {
        const detail::Json& p = doc.at("privacy");
        status.camera_present = p.at("camera_present").get<bool>();
        status.camera_kill_switch = p.at("camera_kill_switch").get<KillSwitch>();
        status.microphone_kill_switch = p.at("microphone_kill_switch").get<KillSwitch>();
        for (const detail::Json& use : p.at("camera_uses")) {
            status.active_uses.push_back(ActiveUse{use.get<std::string>(), use_camera});
        }
        return {};
    });
    if (!hardware) return PrivacyStatus{};
    if (auto graph = media::audio::enumerate()) {
        if (const auto* source = graph->default_source())
            status.microphone_mute = source->muted ? 1 : 0;
        for (const auto& stream : graph->recording_streams) {
            status.active_uses.insert(status.active_uses.begin(),
                                      ActiveUse{stream.name, use_microphone});
        }
    }
    return status;
}

}  // namespace os_actions::privacy
