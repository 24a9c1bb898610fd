#pragma once

// The optional system components the Accessibility section depends on: a speech engine for the
// screen reader, found on the search path, and the on-screen keyboard package, found in the
// installed-package registry. Each answer is read afresh at every call.

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::accessibility {

inline constexpr std::string_view kSpeechDispatcher = "Speech Dispatcher";
inline constexpr std::string_view kEspeakNg = "eSpeak NG";

// The on-screen keyboard's package: the application's identifier followed by ".osk".
std::string osk_package_id();

// Whether a directory of $PATH holds an entry named `program` that is a regular file, links
// followed; the executable bit is not asked. An unset $PATH finds nothing.
bool find_on_path(std::string_view program);

// "Speech Dispatcher" when "speech-dispatcher" is on the search path, else "eSpeak NG" when
// "espeak-ng" is, else none.
std::optional<std::string_view> screen_reader_engine();
bool screen_reader_engine_available();

// Whether the on-screen keyboard package is installed: a "service" package of that id whose
// entry point names a graphical program. An unreadable registry or manifest finds nothing.
bool osk_app_installed();

// What the section can offer, read once for a page or a resource.
struct AssistiveComponents {
    bool osk_installed = false;
    std::optional<std::string_view> speech_engine{};

    static AssistiveComponents detect();
};

}  // namespace settings::panes::accessibility
