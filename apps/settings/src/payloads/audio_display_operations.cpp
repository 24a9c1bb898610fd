/*
 * Gives the audio and display command payloads their JSON form. Each json_variant pairs every
 * alternative of AudioOperation or DisplayOperation with a tag equal to its struct name.
 * Memberless structs are declared with unit, and the rest with record, one named field per member.
 * The explicit instantiations at the end build PayloadCodec for both enumerations in this file,
 * after the json_variant definitions they depend on.
 */
#include "payloads/audio_display_operations.hpp"

#include "payloads/payload_codec.hpp"
#include "settings_store/hardware/output_mode_json.hpp"

namespace settings::actions {

namespace audio {

// Sits in namespace audio, the namespace of the variant's alternatives, so an unqualified call
// with a std::type_identity<AudioOperation> argument finds it by argument-dependent lookup. Its
// return type is deduced, so it cannot be used before this definition is seen. Entries follow the
// variant's alternative order, and each key matches its member's name: SetDeviceProfile{3, 1} is
// tagged "SetDeviceProfile", with "device_id" 3 and "profile_index" 1. An alternative added to
// AudioOperation has no tag until an entry is added here.
auto json_variant(std::type_identity<AudioOperation>) {
    using namespace mirn::json;
    // RouteStream is the only audio record with an optional member, device_id. RoutePlayback and
    // RouteRecording always carry a plain device_id.
    return tagged_union<AudioOperation>(
        "AudioOperation",
        record<SetOutputVolume>("SetOutputVolume", field("value", &SetOutputVolume::value)),
        record<SetOutputMuted>("SetOutputMuted", field("muted", &SetOutputMuted::muted)),
        record<SetInputVolume>("SetInputVolume", field("value", &SetInputVolume::value)),
        record<SetBalance>("SetBalance", field("value", &SetBalance::value)),
        record<SetMono>("SetMono", field("enabled", &SetMono::enabled)),
        record<SetDeviceProfile>("SetDeviceProfile",
                                 field("device_id", &SetDeviceProfile::device_id),
                                 field("profile_index", &SetDeviceProfile::profile_index)),
        record<RouteStream>("RouteStream", field("stream_id", &RouteStream::stream_id),
                            field("playback", &RouteStream::playback),
                            field("device_id", &RouteStream::device_id)),
        record<SetStreamVolume>("SetStreamVolume", field("stream_id", &SetStreamVolume::stream_id),
                                field("value", &SetStreamVolume::value)),
        record<SetStreamMuted>("SetStreamMuted", field("stream_id", &SetStreamMuted::stream_id),
                               field("muted", &SetStreamMuted::muted)),
        unit<ToggleDiagnostics>("ToggleDiagnostics"),
        record<TestChannel>("TestChannel", field("left", &TestChannel::left)),
        unit<ToggleMicrophoneMeter>("ToggleMicrophoneMeter"),
        record<SelectOutput>("SelectOutput", field("device_id", &SelectOutput::device_id)),
        record<SelectInput>("SelectInput", field("device_id", &SelectInput::device_id)),
        record<RoutePlayback>("RoutePlayback", field("stream_id", &RoutePlayback::stream_id),
                              field("device_id", &RoutePlayback::device_id)),
        record<RouteRecording>("RouteRecording", field("stream_id", &RouteRecording::stream_id),
                               field("device_id", &RouteRecording::device_id)));
}

}  // namespace audio

namespace display {

// Built the same way as the audio union, over the 22 display alternatives from SetBrightness to
// Discard. The last four, Apply, Confirm, Revert and Discard, have no members and are units.
auto json_variant(std::type_identity<DisplayOperation>) {
    using namespace mirn::json;
    // SetMode and SetTransform hold OutputMode and OutputTransform values rather than strings,
    // numbers or flags. SetColorProfile's profile is a std::optional<std::string>, so an absent
    // profile and an empty name are different member values.
    return tagged_union<DisplayOperation>(
        "DisplayOperation",
        record<SetBrightness>("SetBrightness", field("value", &SetBrightness::value)),
        record<SetAutoBrightness>("SetAutoBrightness",
                                  field("enabled", &SetAutoBrightness::enabled)),
        record<SetNightLight>("SetNightLight", field("enabled", &SetNightLight::enabled)),
        record<SetNightLightTemperature>("SetNightLightTemperature",
                                         field("label", &SetNightLightTemperature::label)),
        record<SetScale>("SetScale", field("label", &SetScale::label)),
        record<SetPrimary>("SetPrimary", field("connector", &SetPrimary::connector),
                           field("primary", &SetPrimary::primary)),
        record<SetOutputScale>("SetOutputScale", field("connector", &SetOutputScale::connector),
                               field("label", &SetOutputScale::label)),
        record<SetPosition>("SetPosition", field("connector", &SetPosition::connector),
                            field("label", &SetPosition::label)),
        record<SetMirror>("SetMirror", field("connector", &SetMirror::connector),
                          field("label", &SetMirror::label)),
        record<SetModeLabel>("SetModeLabel", field("connector", &SetModeLabel::connector),
                             field("label", &SetModeLabel::label)),
        record<SetTransformLabel>("SetTransformLabel",
                                  field("connector", &SetTransformLabel::connector),
                                  field("label", &SetTransformLabel::label)),
        record<SetColorProfileLabel>("SetColorProfileLabel",
                                     field("connector", &SetColorProfileLabel::connector),
                                     field("label", &SetColorProfileLabel::label)),
        record<SetEnabled>("SetEnabled", field("connector", &SetEnabled::connector),
                           field("enabled", &SetEnabled::enabled)),
        record<SetMode>("SetMode", field("connector", &SetMode::connector),
                        field("mode", &SetMode::mode)),
        record<SetTransform>("SetTransform", field("connector", &SetTransform::connector),
                             field("transform", &SetTransform::transform)),
        record<SetHdr>("SetHdr", field("connector", &SetHdr::connector),
                       field("enabled", &SetHdr::enabled)),
        record<SetVrr>("SetVrr", field("connector", &SetVrr::connector),
                       field("enabled", &SetVrr::enabled)),
        record<SetColorProfile>("SetColorProfile", field("connector", &SetColorProfile::connector),
                                field("profile", &SetColorProfile::profile)),
        unit<Apply>("Apply"), unit<Confirm>("Confirm"), unit<Revert>("Revert"),
        unit<Discard>("Discard"));
}

}  // namespace display

// This explicit instantiation definition builds the members of PayloadCodec<AudioOperation> here,
// where json_variant and its deduced type are visible. Other files can then link to the codec
// without seeing json_variant.
template struct PayloadCodec<AudioOperation>;
// Builds the codec for DisplayOperation the same way. Both instantiations must stay below the
// namespace blocks, because a deduced return type is unusable before its definition.
template struct PayloadCodec<DisplayOperation>;

}  // namespace settings::actions
