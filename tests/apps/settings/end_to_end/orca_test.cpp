// The real program under a real screen reader, operated from the keyboard alone: Debian's Orca,
// unmodified, speaking through a speech dispatcher whose only voice writes every utterance to a
// file, on an X server, a session bus and an accessibility bus (started by at-spi2-core's bus
// launcher) of the test's own. Each step presses a key, waits until the window shows what the key
// did, and then until Orca has said it: a loaded machine makes both slow, never out of order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include <nlohmann/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/held_preferences_lock.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Orca takes its time to start on a busy machine, and to catch up with a page that opened.
constexpr auto kStartLimit = std::chrono::seconds(120);
constexpr auto kSpeechLimit = std::chrono::seconds(60);
// How long the window may take to show what a key did.
constexpr auto kWindowLimit = std::chrono::seconds(60);
// Orca allows one instance per user: one another test run left running is waited out.
constexpr auto kOtherOrcaLimit = std::chrono::seconds(300);
constexpr auto kEndLimit = std::chrono::seconds(10);

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Whether `holds()` became true within `limit`.
bool within(Clock::duration limit, const std::function<bool()>& holds) {
    const auto deadline = Clock::now() + limit;
    while (!holds()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Whether a process of this user named "orca" runs, as Orca itself asks before it starts.
bool an_orca_runs() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "orca") continue;
        struct stat owner {};
        if (::stat(entry.path().c_str(), &owner) == 0 && owner.st_uid == ::getuid()) return true;
    }
    return false;
}

// Ends a child, asking first; one that does not end in time is killed. Orca and the speech
// dispatcher both can hang in their own ending.
void end(std::unique_ptr<testing::Child>& child) {
    if (!child) return;
    if (!child->end(SIGTERM, kEndLimit)) child->end(SIGKILL, kEndLimit);
    child.reset();
}

class OrcaReads : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        root_ = app_.home() / "orca";
        const std::filesystem::path home = root_ / "home";
        const std::filesystem::path run = root_ / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        speech_log_ = root_ / "speech.log";

        // The accessibility bus comes from at-spi2-core's launcher, activated on the
        // program's own session bus, with this test's folders as its home.
        write_text(app_.service_dir() / "org.a11y.Bus.service",
                   "[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/bin/env HOME=" + home.string() +
                       " XDG_RUNTIME_DIR=" + run.string() + " DISPLAY=" + x_.display() +
                       " /usr/libexec/at-spi-bus-launcher\n");

        // A speech dispatcher whose one output module appends what it is given to a file.
        const std::filesystem::path speech = root_ / "speech-dispatcher";
        write_text(speech / "speechd.conf",
                   "LogLevel 3\nAudioOutputMethod \"libao\"\n"
                   "AddModule \"logger\" \"sd_generic\" \"logger.conf\"\n"
                   "DefaultModule logger\nLanguageDefaultModule \"en\" \"logger\"\n");
        write_text(speech / "modules" / "logger.conf",
                   "GenericExecuteSynth \"printf '%s\\\\n' \\\"$DATA\\\" >> " +
                       speech_log_.string() +
                       "\"\nGenericLanguage \"en\" \"en\" \"utf-8\"\n"
                       "AddVoice \"en\" \"MALE1\" \"logger\"\n");
        write_text(speech_log_, "");
        const std::string socket = (run / "speechd.sock").string();
        speech_ = std::make_unique<testing::Child>(
            std::vector<std::string>{"/usr/bin/speech-dispatcher", "-s", "-t", "0", "-c",
                                     "unix_socket", "-S", socket, "-C", speech.string(), "-L",
                                     (root_ / "speech-log").string()},
            std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home.string()});
        ASSERT_TRUE(speech_->started());

        // A change waits 2 s for another program's hold on the settings, where a person's waits 10.
        ASSERT_TRUE(app_.start(x_.display(), {"NO_AT_BRIDGE=0", "MIRN_SETTINGS_LOCK_WAIT_MS=2000"}))
            << app_.error();
        ASSERT_TRUE(app_.wait_ready()) << app_.error();
        ASSERT_TRUE(x_.focus_window(testing::kWindowTitle));

        // Orca allows one instance per user and leaves at once when it finds another, which
        // another test run of this user may start between the look and Orca's own: it is
        // started again once that one has gone. It ends with the test, even one killed for its
        // time, or it would stand in the way of every later run's.
        const auto deadline = Clock::now() + kOtherOrcaLimit;
        while (true) {
            ASSERT_TRUE(within(deadline - Clock::now(), [] { return !an_orca_runs(); }))
                << "another Orca of this user kept running";
            orca_ = std::make_unique<testing::Child>(
                std::vector<std::string>{"/usr/bin/setpriv", "--pdeathsig", "KILL", "/usr/bin/orca",
                                         "--debug-file=" + (root_ / "orca-debug.txt").string()},
                std::vector<std::string>{
                    "PATH=/usr/bin:/bin", "HOME=" + home.string(),
                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                    "XDG_DATA_HOME=" + (home / "data").string(),
                    "XDG_CACHE_HOME=" + (home / "cache").string(),
                    "XDG_RUNTIME_DIR=" + run.string(), "DISPLAY=" + x_.display(),
                    "DBUS_SESSION_BUS_ADDRESS=" + app_.address(),
                    "SPEECHD_ADDRESS=unix_socket:" + socket, "LANG=C.UTF-8"});
            ASSERT_TRUE(orca_->started());
            const auto speaks = [&] {
                return spoken().find("Screen reader on") != std::string::npos;
            };
            ASSERT_TRUE(within(kStartLimit, [&] { return speaks() || !orca_->running(); }))
                << spoken();
            if (speaks()) break;
            orca_.reset();
        }
    }

    void TearDown() override {
        end(orca_);
        end(speech_);
        // What Orca and the dispatcher said and logged stays with the test's artefacts.
        const std::filesystem::path artifacts = std::filesystem::path(MIRN_BINARY_DIR) /
                                                "test-artifacts" / "orca" /
                                                ::testing::UnitTest::GetInstance()
                                                    ->current_test_info()
                                                    ->name();
        std::filesystem::create_directories(artifacts);
        std::error_code ignored;
        for (const char* name : {"speech.log", "orca-debug.txt"}) {
            std::filesystem::copy_file(root_ / name, artifacts / name,
                                       std::filesystem::copy_options::overwrite_existing,
                                       ignored);
        }
    }

    // Everything spoken so far.
    std::string spoken() const {
        std::ifstream in(speech_log_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What was spoken since the last key.
    std::string since_mark() const {
        const std::string all = spoken();
        return all.substr(std::min(mark_, all.size()));
    }
    // Whether one line spoken since the last key holds every one of `words`, within the limit.
    bool heard(const std::vector<std::string>& words, Clock::duration limit = kSpeechLimit) const {
        return within(limit, [&] {
            std::istringstream lines(since_mark());
            for (std::string line; std::getline(lines, line);) {
                bool all = true;
                for (const std::string& word : words) {
                    all = all && line.find(word) != std::string::npos;
                }
                if (all) return true;
            }
            return false;
        });
    }

    // Presses one key (xdotool's name) after marking what was spoken so far.
    void press(const std::string& key) {
        mark_ = spoken().size();
        ASSERT_TRUE(x_.xdotool({"key", key}));
    }

    std::string focused_id() {
        auto found = testing::find_node(testing::accessibility(app_), [](const json& node) {
            return node["states"]["focused"] == true;
        });
        return found ? found->value("id", json("")).get<std::string>() : std::string();
    }
    json node(const std::string& id) {
        return testing::node_with_id(testing::accessibility(app_), id);
    }
    bool focus_becomes(const std::string& id) {
        return within(kWindowLimit, [&] { return focused_id() == id; });
    }
    std::string section() { return testing::snapshot_of(app_).value("selected_category", ""); }

    // Presses a key and waits until the focus has left the control that had it: every key's
    // work is done before the next is pressed.
    bool move_focus(const std::string& key) {
        const std::string was = focused_id();
        press(key);
        return within(kWindowLimit, [&] { return focused_id() != was; });
    }
    // Tabs forward until the control `id` has the keyboard, as a person listening would; false
    // when it is not reached within `limit` presses.
    bool tab_to(const std::string& id, int limit) {
        for (int i = 0; i < limit && focused_id() != id; ++i) {
            if (!move_focus("Tab")) return false;
        }
        return focused_id() == id;
    }
    struct Row {
        std::string section;
        std::string heard;  // what of its name Orca says
    };
    // Shift+Tab from a sidebar row to the search field, until Orca has said it: Orca follows
    // the window only once it has taken it in, and a key pressed just after it started may go
    // unheard, as it would for a person.
    void hear_search_field() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (focused_id() == "settings.search") {
                ASSERT_TRUE(move_focus("Tab"));
            }
            ASSERT_TRUE(move_focus("shift+Tab"));
            ASSERT_EQ(focused_id(), "settings.search");
            if (heard({"Search settings"}, std::chrono::seconds(15))) return;
        }
        ADD_FAILURE() << "the search field was never heard: " << spoken();
    }
    // Tabs into the sidebar from the search field, then moves down its list to the last of
    // `rows`, hearing each by its name as the row opens its section.
    void go_to_row(const std::vector<Row>& rows) {
        // The window opens with the keyboard on the open section's row.
        ASSERT_TRUE(focus_becomes(testing::section_row("network"))) << focused_id();
        ASSERT_NO_FATAL_FAILURE(hear_search_field());
        ASSERT_TRUE(move_focus("Tab"));
        ASSERT_EQ(focused_id(), testing::section_row("network"));
        EXPECT_TRUE(heard({"Network"})) << since_mark();
        for (std::size_t i = 1; i < rows.size(); ++i) {
            ASSERT_TRUE(move_focus("Down"));
            ASSERT_TRUE(focus_becomes(testing::section_row(rows[i].section))) << focused_id();
            EXPECT_EQ(section(), rows[i].section);
            EXPECT_TRUE(heard({rows[i].heard})) << since_mark();
        }
    }
    // Return on the sidebar's row gives the keyboard to the page once `ready`, a control of
    // the page, can take it (the page has read its service).
    void open_page(const std::string& ready) {
        ASSERT_TRUE(within(kWindowLimit, [&] {
            const json found = node(ready);
            return !found.is_null() && found["states"]["enabled"] == true;
        })) << ready;
        const std::string row = focused_id();
        press("Return");
        ASSERT_TRUE(within(kWindowLimit, [&] {
            const std::string now = focused_id();
            return !now.empty() && now != row;
        })) << focused_id();
        // The page took the keyboard without the person: they hear where it went before pressing.
        testing::pause_to_look();
    }

    // What Orca said of the last key, once it had time to say all of it: each of `answers` in
    // one line, no line said twice, and no sentence ended with two marks.
    void expect_each_heard_once(const std::vector<std::string>& answers) {
        for (const std::string& answer : answers) EXPECT_TRUE(heard({answer})) << since_mark();
        // A repeat comes within moments of what it repeats.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const std::string said = since_mark();
        // A sentence said alone and the same said before what follows it are one sentence:
        // each line, and each answer looked for, is taken without its closing marks.
        const auto unclosed = [](std::string line) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
            return line;
        };
        std::vector<std::string> lines;
        std::istringstream in(said);
        for (std::string line; std::getline(in, line);) {
            line = unclosed(std::move(line));
            if (!line.empty()) lines.push_back(line);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (const char* doubled : {"..", "\u2026.", ". ."}) {
                EXPECT_EQ(lines[i].find(doubled), std::string::npos) << lines[i];
            }
            EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[i]), 1) << lines[i] << "\n"
                                                                           << said;
        }
        for (const std::string& answer : answers) {
            const std::string words = unclosed(answer);
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.find(words) != std::string::npos;
                                    }),
                      1)
                << answer << "\n"
                << said;
        }
    }
    // The options of the drop-down `id` from the value in force to the last, in the list's
    // order; none when the value is none of them.
    std::vector<std::string> options_from_value(const std::string& id) {
        const json combo = node(id);
        const json value = combo.value("value", json(""));
        std::vector<std::string> out;
        for (const json& option : combo["children"][0]["children"]) {
            if (!out.empty() || option["label"] == value) out.push_back(option["label"]);
        }
        return out;
    }
    // What Orca said, by its own record: every utterance it gave the speech dispatcher, also one
    // it cut short itself to say the next (the keyboard's new place interrupts what is being
    // said, and the test's voice, a shell started for each utterance, may not have written it by
    // then on a busy machine). Orca writes its record out as it ends: it is ended here.
    std::vector<std::string> said_by_orca_until_its_end() {
        if (orca_ && !orca_->end(SIGTERM, kSpeechLimit)) {
            ADD_FAILURE() << "Orca did not end, and its record may be cut short";
        }
        orca_.reset();
        std::vector<std::string> said;
        std::ifstream record(root_ / "orca-debug.txt");
        constexpr std::string_view kSaid = "SPEECH OUTPUT: '";
        for (std::string line; std::getline(record, line);) {
            if (const std::size_t at = line.find(kSaid); at != std::string::npos) {
                said.push_back(line.substr(at + kSaid.size()));
            }
        }
        return said;
    }
    // The id of the first node `match` accepts; empty when none.
    std::string id_where(const std::function<bool(const json&)>& match) {
        const auto found = testing::find_node(testing::accessibility(app_), match);
        return found ? found->value("id", json("")).get<std::string>() : std::string();
    }
    // Opens the section from outside and waits until the node `ready` shows.
    void open_section(const std::string& section, const std::function<bool(const json&)>& ready) {
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:" + section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
        ASSERT_TRUE(within(kWindowLimit, [&] {
            return testing::find_node(testing::accessibility(app_), ready).has_value();
        })) << section;
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    std::filesystem::path root_;
    std::filesystem::path speech_log_;
    std::unique_ptr<testing::Child> speech_;
    std::unique_ptr<testing::Child> orca_;
    std::size_t mark_ = 0;
};

TEST_F(OrcaReads, TurnsBluetoothOffFromTheKeyboard) {
    go_to_row({{"network", "Network"}, {"bluetooth", "Bluetooth"}});
    open_page("bluetooth.toggle");
    ASSERT_EQ(focused_id(), "bluetooth.toggle");
    // The switch, by its name, its role and its state.
    EXPECT_TRUE(heard({"Bluetooth", "toggle button", "pressed"})) << since_mark();

    press("space");
    ASSERT_TRUE(within(kWindowLimit, [&] {
        return node("bluetooth.toggle")["states"]["checked"] == false;
    }));
    EXPECT_EQ(focused_id(), "bluetooth.toggle");
    EXPECT_TRUE(heard({"not pressed"})) << since_mark();
}

TEST_F(OrcaReads, ChangesTheOutputVolumeFromTheKeyboard) {
    go_to_row({{"network", "Network"},
               {"bluetooth", "Bluetooth"},
               {"devices_sync", "Devices"},
               {"sound", "Sound"}});
    open_page("audio.volume");
    ASSERT_TRUE(tab_to("audio.volume", 12)) << focused_id();
    const json before = node("audio.volume");
    // The slider, by its name and role, with its value as the page shows it.
    EXPECT_TRUE(heard({"Volume", "slider"})) << since_mark();
    EXPECT_TRUE(testing::save_frame(app_, "orca-sound-volume-focus"));

    press("Right");
    json after;
    ASSERT_TRUE(within(kWindowLimit, [&] {
        after = node("audio.volume");
        return after["value"] != before["value"];
    }));
    EXPECT_EQ(focused_id(), "audio.volume");
    // The new value, a percentage.
    const int percent =
        static_cast<int>(std::lround(std::stod(after["value"].get<std::string>()) * 100.0));
    EXPECT_TRUE(heard({std::to_string(percent) + "%"}) ||
                heard({std::to_string(percent) + " percent"}, std::chrono::seconds(1)))
        << percent << " % not in: " << since_mark();
}

// The Printers page reads the print system every few seconds by itself; with the keyboard on
// Refresh, Orca says nothing while nobody does anything.
TEST_F(OrcaReads, AnIdlePrintersPageWithFocusOnRefreshSaysNothing) {
    const std::string refresh = "settings.printers.refresh";
    const json opened =
        testing::finished(app_, testing::invoke(app_, "settings.section:printers", "open", "{}"));
    ASSERT_EQ(opened["state"], "completed") << opened;
    ASSERT_TRUE(within(kWindowLimit, [&] { return !node(refresh).is_null(); }));
    ASSERT_TRUE(tab_to(refresh, 80)) << focused_id();
    EXPECT_TRUE(heard({"Refresh", "push button"})) << since_mark();
    // Whatever Orca still had to say of the focus is said.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    mark_ = spoken().size();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(since_mark(), "");
    EXPECT_EQ(focused_id(), refresh);
}

TEST_F(OrcaReads, TabReturnsToTheOpenSectionAndEveryThemeIsHeardAsTheListIsWalked) {
    // The window opens with the keyboard on the open section's row.
    ASSERT_TRUE(focus_becomes(testing::section_row("network"))) << focused_id();

    // Another section opened from outside; back to the search field, Tab enters the list at
    // that section's row.
    const json opened =
        testing::activate(app_, testing::section_row("appearance"), "click", "");
    ASSERT_EQ(opened["state"], "completed") << opened;
    ASSERT_TRUE(within(kWindowLimit, [&] { return section() == "appearance"; }));
    // The keyboard in the list follows the section opened: on a busy machine that may come
    // after the section shows, and a key pressed meanwhile would be overtaken by it.
    ASSERT_TRUE(within(kWindowLimit, [&] {
        const std::string holder = focused_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return !holder.empty() && focused_id() == holder;
    }));
    ASSERT_NO_FATAL_FAILURE(hear_search_field());
    ASSERT_TRUE(move_focus("Tab"));
    EXPECT_EQ(focused_id(), testing::section_row("appearance"));
    EXPECT_TRUE(heard({"Appearance"})) << since_mark();

    open_page("appearance.theme");
    ASSERT_TRUE(tab_to("appearance.theme", 4)) << focused_id();
    // The value in force, and the themes after it in the list's order.
    const std::vector<std::string> themes = options_from_value("appearance.theme");
    ASSERT_GE(themes.size(), 3u);
    const std::string& theme = themes[0];
    const std::string& next = themes[1];
    const std::string& after_next = themes[2];
    EXPECT_TRUE(heard({"Theme", "combo box"})) << since_mark();

    // Space opens the list: it is expanded (judged at the end), and the option the keyboard is
    // on is heard.
    press("space");
    ASSERT_TRUE(within(kWindowLimit, [&] {
        const json actions = node("appearance.theme")["actions"];
        return std::find(actions.begin(), actions.end(), json("collapse")) != actions.end();
    }));
    EXPECT_EQ(since_mark().find("collapsed"), std::string::npos) << since_mark();
    EXPECT_TRUE(heard({theme})) << since_mark();

    // Each option is heard as the keyboard reaches it.
    press("Down");
    EXPECT_TRUE(heard({next})) << since_mark();
    press("Down");
    EXPECT_TRUE(heard({after_next})) << since_mark();

    // Chosen, the list closes and the keyboard is heard back on the drop-down.
    press("Return");
    ASSERT_TRUE(within(kWindowLimit, [&] {
        return node("appearance.theme").value("value", json("")) == after_next;
    }));
    EXPECT_TRUE(heard({"Theme", "combo box"})) << since_mark();
    EXPECT_EQ(focused_id(), "appearance.theme");

    // Space's "expanded" is said, and cut short at once by Orca itself as it says the option the
    // keyboard went to: a voice that has not begun it by then never does. It is judged from
    // what Orca said, before the option the first Down reached.
    const std::vector<std::string> said = said_by_orca_until_its_end();
    const auto expanded = std::ranges::find_if(said, [](const std::string& line) {
        return line.starts_with("Theme") && line.find("expanded") != std::string::npos;
    });
    const auto walked = std::ranges::find_if(
        said, [&](const std::string& line) { return line.starts_with(next); });
    EXPECT_TRUE(expanded != said.end() && expanded < walked) << ::testing::PrintToString(said);
}

TEST_F(OrcaReads, TypesTheHotspotPasswordWithoutItEverBeingSpoken) {
    const std::string secret = "Zq7hunter";
    go_to_row({{"network", "Network"}});
    open_page("network.hotspot.password");
    ASSERT_TRUE(tab_to("network.hotspot.password", 80)) << focused_id();
    // The field, by its name and role.
    EXPECT_TRUE(heard({"Password", "password text"})) << since_mark();
    EXPECT_TRUE(testing::save_frame(app_, "orca-network-hotspot-password-focus"));

    mark_ = spoken().size();
    const std::size_t typed_from = mark_;
    ASSERT_TRUE(x_.xdotool({"type", "--delay", "150", secret}));
    // Keys reach the window in order: once Tab has moved on, every letter was taken, and once
    // Orca has named the next control it has said whatever it would of the letters.
    ASSERT_TRUE(move_focus("Tab"));
    EXPECT_EQ(focused_id(), "network.hotspot.band");
    mark_ = typed_from;
    EXPECT_TRUE(heard({"Band", "combo box"})) << since_mark();

    const std::string all = spoken();
    EXPECT_EQ(all.find(secret), std::string::npos);
    const std::string typing = all.substr(typed_from);
    EXPECT_EQ(typing.find("hunter"), std::string::npos) << typing;
    std::istringstream lines(typing);
    for (std::string line; std::getline(lines, line);) {
        // No letter of it said alone, as key echo would.
        for (const char letter : secret) {
            EXPECT_NE(line, std::string(1, letter)) << typing;
            EXPECT_NE(line, std::string(1, letter) + " ") << typing;
        }
    }
}

// Through Printers, Displays, Network and Appearance by keyboard: each control is heard with the
// item it acts on, and each answer once.
TEST_F(OrcaReads, EachControlSaysItsItemAndEachAnswerIsHeardOnce) {
    const auto button_labelled = [](const std::string& label) {
        return [label](const json& node) {
            return node["role"] == "button" && node["label"] == label;
        };
    };
    // Printers: the first printer's Pause, heard with its printer, then paused.
    ASSERT_NO_FATAL_FAILURE(open_section("printers", button_labelled("Pause")));
    const std::string pause = id_where(button_labelled("Pause"));
    const std::string printer = node(pause).value("description", json("")).get<std::string>();
    ASSERT_FALSE(printer.empty()) << node(pause);
    ASSERT_TRUE(tab_to(pause, 80)) << focused_id();
    // Its description may come in a voice of its own, as an utterance apart.
    EXPECT_TRUE(heard({"Pause", "push button"}) && heard({printer})) << since_mark();
    press("space");
    ASSERT_TRUE(within(kWindowLimit, [&] { return node(pause).value("label", "") == "Resume"; }));
    ASSERT_NO_FATAL_FAILURE(expect_each_heard_once({"Resume"}));

    // Displays: each output's switch and scale are heard with their output.
    const auto labelled = [](const std::string& role, const std::string& label) {
        return [role, label](const json& node) {
            return node["role"] == role && node["label"] == label;
        };
    };
    ASSERT_NO_FATAL_FAILURE(open_section("displays", labelled("combo_box", "Scale")));
    std::vector<std::string> uses;
    testing::each_node(testing::accessibility(app_), [&](const json& node) {
        if (labelled("toggle", "Use this display")(node)) uses.push_back(node["id"]);
    });
    ASSERT_EQ(uses.size(), 2u);
    for (const std::string& use : uses) {
        const std::string output = node(use).value("description", json("")).get<std::string>();
        ASSERT_FALSE(output.empty()) << node(use);
        ASSERT_TRUE(tab_to(use, 80)) << focused_id();
        EXPECT_TRUE(heard({"Use this display", "toggle button"}) && heard({output}))
            << since_mark();
    }

    // Network: joining an open network is heard as it goes, each step once.
    const std::string connect = "settings.network.connect.Harbour Guest";
    ASSERT_NO_FATAL_FAILURE(open_section("network", [&](const json& node) {
        return node.value("id", json("")) == connect && node["states"]["enabled"] == true;
    }));
    ASSERT_TRUE(tab_to(connect, 80)) << focused_id();
    EXPECT_TRUE(heard({"Connect", "push button"}) && heard({"Harbour Guest"})) << since_mark();
    press("Return");
    ASSERT_TRUE(
        within(kWindowLimit, [&] { return node(connect).value("label", "") == "Connected"; }));
    ASSERT_NO_FATAL_FAILURE(
        expect_each_heard_once({"Connecting to Harbour Guest", "Connected to Harbour Guest"}));

    // Appearance: a theme chosen from the list is heard once.
    ASSERT_NO_FATAL_FAILURE(open_section("appearance", [](const json& node) {
        return node.value("id", json("")) == "appearance.theme";
    }));
    ASSERT_TRUE(tab_to("appearance.theme", 80)) << focused_id();
    const std::vector<std::string> themes = options_from_value("appearance.theme");
    ASSERT_GE(themes.size(), 2u);
    const std::string& theme = themes[0];
    const std::string& next = themes[1];
    press("space");
    ASSERT_TRUE(heard({theme})) << since_mark();
    press("Down");
    ASSERT_TRUE(heard({next})) << since_mark();
    press("Return");
    ASSERT_TRUE(within(kWindowLimit,
                       [&] { return node("appearance.theme").value("value", json("")) == next; }));
    ASSERT_NO_FATAL_FAILURE(expect_each_heard_once({next}));

    // Agent Models: a provider added is heard by its name, though a whole block came.
    const std::string add = "agent-models-add-openai";
    ASSERT_NO_FATAL_FAILURE(open_section("agent_models", [&](const json& node) {
        return node.value("id", json("")) == add && node["states"]["enabled"] == true;
    }));
    ASSERT_TRUE(tab_to(add, 80)) << focused_id();
    press("space");
    ASSERT_TRUE(within(kWindowLimit, [&] {
        return !node("agent-models-label-openai-compatible").is_null();
    }));
    EXPECT_TRUE(heard({"OpenAI-compatible"})) << since_mark();
}

// Keyboard only, the keyboard always has a holder and every answer is heard once: a printer's
// removal asked and confirmed (the way back holds the keyboard, the page keeps it once the
// printer is gone), a theme refused under another program's hold on the settings, and a display
// layout applied, whose countdown starts with the keyboard on Keep.
TEST_F(OrcaReads, TheKeyboardAlwaysHasAHolderAndEachAnswerIsHeardOnce) {
    const auto texts = [&] {
        std::vector<std::string> out;
        testing::each_node(testing::accessibility(app_), [&](const json& node) {
            if (node["role"] == "text") out.push_back(node["label"].get<std::string>());
        });
        return out;
    };
    // The texts the window shows now and did not show in `before`: what a press brought.
    const auto brought = [&](const std::vector<std::string>& before) {
        std::vector<std::string> out;
        for (const std::string& text : texts()) {
            if (std::find(before.begin(), before.end(), text) == before.end()) {
                out.push_back(text);
            }
        }
        return out;
    };

    // Printers: "Remove…" asks, and the way back holds the keyboard; the confirmation, just
    // before it, removes; the keyboard stays on the page.
    const auto remove_button = [](const json& node) {
        return node["role"] == "button" && node["label"] == "Remove…";
    };
    ASSERT_NO_FATAL_FAILURE(open_section("printers", remove_button));
    const std::string remove = id_where(remove_button);
    ASSERT_TRUE(tab_to(remove, 80)) << focused_id();
    press("Return");
    ASSERT_TRUE(within(kWindowLimit, [&] {
        const json holder = node(focused_id());
        return holder.is_object() && holder.value("label", "") == "Keep printer";
    })) << focused_id();
    EXPECT_TRUE(heard({"Keep printer", "push button"})) << since_mark();
    ASSERT_TRUE(move_focus("shift+Tab"));
    const json confirm = node(focused_id());
    ASSERT_TRUE(confirm.is_object()) << focused_id();
    ASSERT_EQ(confirm.value("label", ""), "Remove printer") << focused_id();
    const std::vector<std::string> before_removal = texts();
    press("Return");
    ASSERT_TRUE(within(kWindowLimit, [&] { return node(remove).is_null(); }));
    EXPECT_TRUE(within(kWindowLimit, [&] { return !focused_id().empty(); }));
    // Whatever the removal brought is heard once, and nothing is said twice.
    ASSERT_NO_FATAL_FAILURE(expect_each_heard_once(brought(before_removal)));

    // Appearance: a theme refused while another program holds the settings is heard once, and
    // the keyboard stays on the list, which shows the theme in force.
    {
        const std::string refused = "another program is changing the settings";
        testing::HeldPreferencesLock lock(app_.home() / "config" / "mirn" / "settings.json");
        ASSERT_TRUE(lock.held());
        ASSERT_NO_FATAL_FAILURE(open_section("appearance", [](const json& node) {
            return node.value("id", json("")) == "appearance.theme";
        }));
        ASSERT_TRUE(tab_to("appearance.theme", 80)) << focused_id();
        const json in_force = node("appearance.theme").value("value", json(""));
        press("space");
        press("Down");
        press("Return");
        // Speech leaves out the quotation marks around the label.
        ASSERT_TRUE(heard({"Theme was not saved", refused}, kWindowLimit)) << since_mark();
        // Orca reads the list closing and the value going back in its own words, which may
        // come before or after the mark; the answers are what must not come twice.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const std::string said = since_mark();
        const auto lines_with = [&](const std::string& words) {
            std::istringstream in(said);
            int count = 0;
            for (std::string line; std::getline(in, line);) {
                count += line.find(words) != std::string::npos ? 1 : 0;
            }
            return count;
        };
        EXPECT_EQ(lines_with("Theme was not saved"), 1) << said;
        EXPECT_LE(lines_with("Not saved yet"), 1) << said;
        EXPECT_EQ(focused_id(), "appearance.theme");
        EXPECT_EQ(node("appearance.theme").value("value", json("")), in_force);
    }

    // Displays: a layout staged, Apply from the keyboard asks whether to keep it, and the
    // countdown starts with the keyboard on Keep.
    const json staged = testing::finished(
        app_, testing::invoke(app_, "settings.display-output:DP-2", "position",
                              json({{"choice", "Left of Built-in display"}}).dump()));
    ASSERT_EQ(staged["state"], "completed") << staged;
    ASSERT_NO_FATAL_FAILURE(open_section("displays", [](const json& node) {
        return node.value("id", json("")) == "settings.display.apply";
    }));
    ASSERT_TRUE(tab_to("settings.display.apply", 80)) << focused_id();
    // Apply is pressed once it was heard, as a person does: a reader still telling what came
    // before on a busy machine would reach Keep only after the countdown took it away.
    ASSERT_TRUE(heard({"Apply", "push button"})) << since_mark();
    press("Return");
    ASSERT_TRUE(focus_becomes("settings.display.keep")) << focused_id();
    EXPECT_TRUE(heard({"Keep", "push button"})) << since_mark();
}

}  // namespace
}  // namespace settings
