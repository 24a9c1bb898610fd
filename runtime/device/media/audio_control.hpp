#pragma once

#include <cstdint>
#include <expected>

#include "media/audio_graph.hpp"

namespace mirn::media::audio {

// Changes of the audio graph. The default implementation changes the session's graph; every call
// fails with a text when the node, stream, card or profile is gone or the value is out of range.
class GraphControl {
  public:
    virtual ~GraphControl() = default;

    virtual std::expected<void, Error> set_default_sink(std::uint32_t sink_id) const;
    virtual std::expected<void, Error> set_default_source(std::uint32_t source_id) const;
    // Sends the stream to the sink or source whose route target is `route_target`.
    virtual std::expected<void, Error> route_stream(std::uint32_t stream_id,
                                                    std::uint32_t route_target) const;
    // Lets the stream follow the default device again.
    virtual std::expected<void, Error> unroute_stream(std::uint32_t stream_id) const;
    // A stream, sink or source; `volume` from 0 to 1.
    virtual std::expected<void, Error> set_node_volume(std::uint32_t node_id, float volume) const;
    virtual std::expected<void, Error> set_node_mute(std::uint32_t node_id, bool muted) const;
    virtual std::expected<void, Error> set_device_profile(std::uint32_t device_id,
                                                          std::uint32_t profile_index) const;
};

}  // namespace mirn::media::audio
