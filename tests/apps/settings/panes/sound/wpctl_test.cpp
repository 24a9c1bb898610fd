// The wpctl helpers: what they read from the tool's texts and what they send it. The commands run
// against a stand-in "wpctl" on a private PATH.
#include "panes/sound/wpctl.hpp"

#include "panes/sound/audio_backend.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/private_home.hpp"

namespace settings::testing {
namespace {

using panes::sound::AudioDeviceEntry;
using panes::sound::AudioDeviceLists;

// A "wpctl" that logs its arguments, prints `out` and `err`, and exits with `status`.
class FakeWpctl {
  public:
    // The private folder comes first on PATH, so "wpctl" resolves to the script written here. The
    // script writes each argument on its own line to "args", copies "out" to stdout and "err" to
    // stderr, then exits with `status`. path_ is built from folder_, which works only because
    // folder_ is declared before it. chmod 0755 makes the script executable.
    FakeWpctl(const std::string& out, const std::string& err, int status)
        : folder_(make_temp_folder()), path_("PATH", folder_.string() + ":/usr/bin:/bin") {
        std::ofstream(folder_ / "out") << out;
        std::ofstream(folder_ / "err") << err;
        const std::filesystem::path script = folder_ / "wpctl";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder_ / "args").string()
                              << "'\ncat '" << (folder_ / "out").string() << "'\ncat '"
                              << (folder_ / "err").string() << "' >&2\nexit " << status << "\n";
        ::chmod(script.c_str(), 0755);
    }
    // Removes the folder with the script, its texts and the argument log.
    ~FakeWpctl() { std::filesystem::remove_all(folder_); }
    // The arguments of the latest run, one per line with a trailing newline, as printf '%s\n'
    // writes them.
    std::string args() const { return read_text(folder_ / "args"); }

  private:
    std::filesystem::path folder_;
    ScopedEnv path_;
};

// Only the Audio block counts. Its Sinks list mixes good lines with lines the parser must drop:
// "x65" has a letter in its id and "66" has no name. "Sink endpoints" is not the Sinks heading,
// and the Video block's Sinks and Sources must be ignored.
constexpr const char* kStatus = R"(PipeWire 'pipewire-0' [1.0.5, user@host, cookie:1]
 └─ Clients:
        33. WirePlumber                         [1.0.5, user@host, pid:1]

Audio
 ├─ Devices:
 │      40. Built-in Audio                      [alsa]
 │
 ├─ Sinks:
 │  *   48. Built-in Audio Analog Stereo        [vol: 0.40]
 │      63. Speaker [A] [vol: 0.55]
 │      64.Headset
 │      x65. Broken id
 │      66. [vol: 1.00]
 │
 ├─ Sink endpoints:
 │      70. Not a sink
 │
 ├─ Sources:
 │  *   50. Built-in Audio Analog Stereo        [vol: 0.75]
 │  *   52. Yeti Stereo Microphone Mono         [vol: 0.60]
 │
 └─ Streams:
        90. Firefox

Video
 ├─ Devices:
 │      80. Integrated Camera                   [v4l2]
 │
 ├─ Sinks:
 │
 ├─ Sources:
 │  *   81. Integrated Camera (V4L2)
 │
 └─ Streams:

Settings
 └─ Default Configured Devices:
         0. Audio/Sink    alsa_output.pci-0000_00_1f.3.analog-stereo
)";

// The "[vol: …]" tail is cut from names, but "[A]" inside a name stays. "64.Headset" parses
// without a space after the dot, and the starred line becomes the default.
TEST(WpctlStatus, ReadsTheAudioSinksAndSourcesAndNoCamera) {
    const AudioDeviceLists lists = panes::sound::parse_wpctl_status(kStatus);
    EXPECT_EQ(lists.sinks, (std::vector<AudioDeviceEntry>{
                               {"Built-in Audio Analog Stereo", 48, true},
                               {"Speaker [A]", 63, false},
                               {"Headset", 64, false},
                           }));
    // Marked twice: both entries are defaults, the lookup takes the first.
    EXPECT_EQ(lists.sources, (std::vector<AudioDeviceEntry>{
                                 {"Built-in Audio Analog Stereo", 50, true},
                                 {"Yeti Stereo Microphone Mono", 52, true},
                             }));
    // Each lookup takes the first default entry, so source 50 is named even though 52 is also
    // starred.
    EXPECT_EQ(panes::sound::default_sink_name(lists), "Built-in Audio Analog Stereo");
    EXPECT_EQ(panes::sound::default_source_name(lists), "Built-in Audio Analog Stereo");
}

TEST(WpctlStatus, HeadingsAndLinesOfEveryShape) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t sinks;
        std::size_t sources;
    };
    // "Other" is unindented, so the Sinks section ends before "2. Late". A "+" before the id is
    // accepted. "┤" does not count as indentation, so its line is dropped.
    const Case cases[] = {
        {"empty sinks heading", "Audio\n ├─ Sinks:\n │\n └─ Sources:\n", 0, 0},
        {"sources before sinks", "Audio\n ├─ Sources:\n │  1. Mic\n ├─ Sinks:\n │  2. Out\n", 1, 1},
        {"unindented line ends the section", "Audio\n ├─ Sinks:\n │  1. Out\nOther\n │  2. Late\n",
         1, 0},
        {"a sinks heading outside Audio", "Video\n ├─ Sinks:\n │  1. Out\n", 0, 0},
        {"no audio block at all", " ├─ Sinks:\n │  1. Out\n", 0, 0},
        {"plus sign before the id", "Audio\n ├─ Sinks:\n │  +7. Out\n", 1, 0},
        {"right tee is not indentation", "Audio\n ├─ Sinks:\n ┤  7. Out\n", 0, 0},
    };
    for (const Case& c : cases) {
        const AudioDeviceLists lists = panes::sound::parse_wpctl_status(c.text);
        EXPECT_EQ(lists.sinks.size(), c.sinks) << c.name;
        EXPECT_EQ(lists.sources.size(), c.sources) << c.name;
    }
    // Empty lists have no default, so there is no name.
    EXPECT_EQ(panes::sound::default_sink_name({}), std::nullopt);
}

// The number after "Volume: " is clamped to 0..1: 1.30 reads as 1.0 and -0.2 as 0.0. A missing
// colon, a missing number or a non-number gives nothing.
TEST(WpctlVolume, ReadsTheFirstNumberClampedOrNothing) {
    struct Case {
        const char* text;
        std::optional<float> volume;
    };
    const Case cases[] = {
        {"Volume: 0.40 [MUTED]\n", 0.4F}, {"Volume: 1.30\n", 1.0F}, {"Volume: -0.2", 0.0F},
        {"Volume:\n", std::nullopt},      {"Volume 0.4\n", std::nullopt},
        {"Volume: abc\n", std::nullopt},  {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panes::sound::parse_wpctl_volume(c.text), c.volume) << c.text;
}

// The percent is divided by 100, clamped to 0..1 and written as short as possible: 50 gives "0.5",
// 150 is clamped to "1", and -5 gives "0".
TEST(WpctlVolume, TheArgumentIsTheShortestFloatText) {
    struct Case {
        float percent;
        const char* text;
    };
    const Case cases[] = {{50.0F, "0.5"}, {100.0F, "1"}, {0.0F, "0"},
                          {150.0F, "1"},  {-5.0F, "0"},  {40.0F, "0.4"}};
    for (const Case& c : cases) {
        EXPECT_EQ(panes::sound::wpctl_volume_argument(c.percent), c.text) << c.percent;
    }
}

// Each block has its own FakeWpctl, so PATH and the argument log are fresh for every command. An
// input volume of 150 is sent as "1".
TEST(WpctlCommands, SendTheirArgumentsAndReadTheTool) {
    {
        FakeWpctl tool("", "", 0);
        ASSERT_TRUE(panes::sound::set_input_volume_with_wpctl(150.0F));
        EXPECT_EQ(tool.args(), "set-volume\n@DEFAULT_AUDIO_SOURCE@\n1\n");
    }
    {
        FakeWpctl tool("", "", 0);
        ASSERT_TRUE(panes::sound::set_default_with_wpctl(63));
        EXPECT_EQ(tool.args(), "set-default\n63\n");
    }
    {
        FakeWpctl tool("Volume: 0.25\n", "", 0);
        EXPECT_FLOAT_EQ(panes::sound::read_wpctl_input_volume().value_or(-1.0F), 0.25F);
        EXPECT_EQ(tool.args(), "get-volume\n@DEFAULT_AUDIO_SOURCE@\n");
    }
    {
        // The tool's status output goes through the same parser, giving the three sinks of
        // kStatus.
        FakeWpctl tool(kStatus, "", 0);
        EXPECT_EQ(panes::sound::read_wpctl_device_lists().sinks.size(), 3U);
    }
    {
        // A failing tool: no level is read, and the lists fall back to none.
        FakeWpctl tool(kStatus, "", 1);
        // A nonzero exit throws away the tool's output, even though the output is a valid status
        // text.
        EXPECT_EQ(panes::sound::read_wpctl_input_volume(), std::nullopt);
        EXPECT_TRUE(panes::sound::read_wpctl_device_lists().sinks.empty());
    }
}

TEST(WpctlCommands, AFailureCarriesTheToolsErrorAsAQuotedLineOf512Characters) {
    {
        // The leading spaces and the newline are trimmed, and the 1000 characters are cut to 512.
        FakeWpctl tool("", "  " + std::string(1000, 'e') + "\n", 1);
        auto failed = panes::sound::set_default_with_wpctl(48);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), std::string(512, 'e'));
    }
    {
        // Characters, not bytes: 600 two-byte characters keep 512 of them.
        std::string wide;
        for (int i = 0; i < 600; ++i) wide += "\u00e9";
        FakeWpctl tool("", wide, 3);
        auto failed = panes::sound::set_default_with_wpctl(48);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().size(), 1024U);
    }
    {
        // The PATH folder is empty, so the tool cannot be started, and the error carries the
        // "wpctl control failed: " prefix.
        ScopedEnv path("PATH", make_temp_folder().string());
        auto failed = panes::sound::set_default_with_wpctl(48);
        ASSERT_FALSE(failed);
        EXPECT_TRUE(failed.error().starts_with("wpctl control failed: ")) << failed.error();
    }
}

// with_wpctl_controls moves the default-device setter and the input-volume setter and reading onto
// the tool: 40 is sent as "0.4", and "Volume: 0.10" reads as 0.1.
TEST(WpctlCommands, APipeWireBackendTakesWpctlsSettersAndReadings) {
    PrivateHome home;
    const panes::sound::AudioBackend backend =
        panes::sound::with_wpctl_controls(panes::sound::graph_audio_backend());
    {
        FakeWpctl tool("", "", 0);
        ASSERT_TRUE(backend.set_default_device(63));
        EXPECT_EQ(tool.args(), "set-default\n63\n");
    }
    {
        FakeWpctl tool("", "", 0);
        ASSERT_TRUE(backend.set_input_volume(40.0F));
        EXPECT_EQ(tool.args(), "set-volume\n@DEFAULT_AUDIO_SOURCE@\n0.4\n");
    }
    {
        FakeWpctl tool("Volume: 0.10\n", "", 0);
        EXPECT_FLOAT_EQ(backend.read_input_volume().value_or(-1.0F), 0.1F);
    }
}

// The graph backend works without the tool: the input volume starts at 0.75 and reads 0.2 after
// being set to 20. Ids 63 and 52 change the default sink and source. An id the graph lacks, 999,
// fails.
TEST(GraphBackend, TheSettersAndReadingsActOnTheGraphThePaneShows) {
    PrivateHome home;
    // No wpctl at all: the simulated graph never reaches the tool.
    ScopedEnv path("PATH", make_temp_folder().string());
    const panes::sound::AudioBackend backend = panes::sound::graph_audio_backend();
    EXPECT_FLOAT_EQ(backend.read_input_volume().value_or(-1.0F), 0.75F);
    ASSERT_TRUE(backend.set_input_volume(20.0F));
    EXPECT_FLOAT_EQ(backend.read_input_volume().value_or(-1.0F), 0.2F);
    ASSERT_TRUE(backend.set_default_device(63));
    ASSERT_TRUE(backend.set_default_device(52));
    const AudioDeviceLists lists = backend.read_device_lists();
    EXPECT_EQ(panes::sound::default_sink_name(lists), "WH-1000XM4");
    EXPECT_EQ(panes::sound::default_source_name(lists), "Yeti Stereo Microphone Mono");
    EXPECT_FALSE(backend.set_default_device(999));
}

}  // namespace
}  // namespace settings::testing
