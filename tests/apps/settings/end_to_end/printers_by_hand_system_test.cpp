// The Printers page used by hand in a window on an X server of the test's own, against a cupsd
// of the test's own (and, to find printers on the network, an Avahi stand-in on a system bus of
// the test's own): presses and keys go through the server's XTest extension to the rectangles
// the window's accessibility tree reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/cups_daemon.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace printers_by_hand {

using mirn::testing::CupsDaemon;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kRemove = "settings.printers.remove.photo";
const std::string kKeep = "settings.printers.cancel_remove.photo";
const std::string kConfirm = "settings.printers.confirm_remove.photo";

class PrintersByHand : public ::testing::Test {
  protected:
    // Office the default and Photo beside it; the program on the Printers page.
    void SetUp() override {
        ASSERT_TRUE(cups_.running()) << cups_.error();
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(cups_.add_queue("Office") && cups_.make_default("Office")) << cups_.error();
        ASSERT_TRUE(cups_.add_queue("Photo")) << cups_.error();
        // A scanimage of the test's own, so that no scanner of the machine is probed.
        const std::filesystem::path tools = app_.home() / "sane-tools";
        std::filesystem::create_directories(tools);
        std::ofstream(tools / "scanimage") << "#!/bin/sh\nprintf 'test:0\\tMirn Test Scanner\\n'\n";
        std::filesystem::permissions(tools / "scanimage", std::filesystem::perms::owner_all);
        ASSERT_TRUE(app_.start(x_.display(), {"MIRN_DEVICE_STATE=", "CUPS_SERVER=" + cups_.socket(),
                                              "PATH=" + tools.string() + ":/usr/bin:/bin"}))
            << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        ASSERT_TRUE(hands_.click(testing::section_row("printers")));
        ASSERT_TRUE(testing::becomes([&] { return window_.shown(kRemove); })) << window_.tree();
    }

    // Whether CUPS still has the queue, after a moment for a removal to arrive.
    bool kept(const std::string& queue) {
        std::this_thread::sleep_for(300ms);
        return cups_.lpstat({"-p"}).value_or("").find("printer " + queue + " ") !=
               std::string::npos;
    }

    CupsDaemon cups_;
    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// A removal can be backed out of: the way back is where "Remove…" was and holds the keyboard, so
// a double click or a second Return keeps the printer. Only the confirmation removes it.
TEST_F(PrintersByHand, ARemovalBegunCanBeBackedOutOfAndADoubleClickRemovesNothing) {
    const auto at = hands_.centre_of(kRemove);
    ASSERT_TRUE(at.has_value()) << window_.tree();
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(kKeep); })) << window_.tree();
    EXPECT_EQ(window_.node(kKeep).value("label", ""), "Keep printer");
    EXPECT_EQ(window_.node(kConfirm).value("label", ""), "Remove printer");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-removal-asked"));
    // The second click of a double click, come before the question could be seen, reaches the
    // way back that took the press's place or nothing; the way back pressed once it is seen.
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    testing::pause_to_look();
    if (window_.shown(kKeep)) {
        ASSERT_TRUE(hands_.click_at(at->x, at->y));
    }
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(kConfirm); })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(kRemove); })) << window_.tree();
    EXPECT_TRUE(kept("Photo"));

    // From the keyboard: Return asks, Return again keeps.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(kKeep); })) << window_.tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(kRemove); })) << window_.tree();
    EXPECT_TRUE(kept("Photo"));

    // Asked and confirmed, it is removed, and Office stays.
    ASSERT_TRUE(hands_.click(kRemove));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(kConfirm); }));
    ASSERT_TRUE(hands_.click(kConfirm));
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown(kRemove); })) << window_.tree();
    EXPECT_FALSE(kept("Photo"));
    EXPECT_TRUE(kept("Office"));
}

// Where the block of the item `control` belongs to stands, top and foot.
std::pair<double, double> rows_of_item(const json& tree, const std::string& control) {
    const json item = testing::node_with_id(tree, control).value("item", json());
    std::pair<double, double> rows{1e9, -1e9};
    testing::each_node(tree, [&](const json& node) {
        if (item.is_null() || node.value("item", json()) != item) return;
        rows.first = std::min(rows.first, node["bounds"][1].get<double>());
        rows.second = std::max(rows.second, node["bounds"][3].get<double>());
    });
    return rows;
}

// Whether `words` begin within `rows`, where the removed printer stood.
bool said_within(const json& tree, const std::string& words, std::pair<double, double> rows) {
    return testing::find_node(tree, [&](const json& node) {
               const double top = node["bounds"].is_array() ? node["bounds"][1].get<double>() : -1;
               return node.value("label", "") == words && top >= rows.first - 1.0 &&
                      top < rows.second;
           }).has_value();
}

// A removed printer's buttons go with it; the keyboard goes on to the next printer's "Remove…",
// and after the last printer to the page's next control, so that keys still reach the page. The
// removal is said where the keyboard went: in the printer's place, into which the next printer
// moved up, and after the last one right under the page's next control, which took none of its
// place.
TEST_F(PrintersByHand, ARemovalHandsTheKeyboardOnToWhatFollows) {
    const std::string office_remove = "settings.printers.remove.office";
    const auto office_rows = rows_of_item(window_.tree(), office_remove);
    // From the keyboard: Office's "Remove…" asks, the confirmation is just before the way back.
    ASSERT_TRUE(hands_.click(office_remove));
    ASSERT_TRUE(testing::becomes([&] {
        return window_.focused("settings.printers.cancel_remove.office");
    })) << window_.tree();
    ASSERT_TRUE(hands_.keys({"shift+Tab"}));
    ASSERT_TRUE(testing::becomes([&] {
        return window_.focused("settings.printers.confirm_remove.office");
    })) << window_.tree();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(office_remove); })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(kRemove); })) << window_.tree();
    // Said by what took its place, where the keyboard went.
    EXPECT_TRUE(testing::becomes([&] {
        return said_within(window_.tree(), "Office was removed.", office_rows);
    })) << "not said between y " << office_rows.first << " and " << office_rows.second << ": "
        << window_.tree();
    EXPECT_FALSE(kept("Office"));
    // The keys go on where the keyboard was handed, once the person has seen it there: Return
    // asks about Photo.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(kKeep); })) << window_.tree();

    // The last printer removed, the keyboard goes on to "Find printers" below it.
    ASSERT_TRUE(hands_.click(kConfirm));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(kRemove); })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused("settings.printers.discover"); }))
        << window_.tree();
    const json discover = window_.node("settings.printers.discover");
    ASSERT_TRUE(discover.is_object()) << window_.tree();
    const std::pair<double, double> under_discover{discover["bounds"][3].get<double>(),
                                                   discover["bounds"][3].get<double>() + 30.0};
    EXPECT_TRUE(testing::becomes([&] {
        return said_within(window_.tree(), "Photo was removed.", under_discover);
    })) << "not said between y " << under_discover.first << " and " << under_discover.second
        << ": " << window_.tree();
    EXPECT_FALSE(window_.says("Office was removed."));
    EXPECT_FALSE(kept("Photo"));
}

// A job's control on the page, for the job CUPS named `job` ("Photo-1").
std::string job_control(const std::string& action, std::string job) {
    for (char& c : job) c = std::isalnum(static_cast<unsigned char>(c)) != 0
                                ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                                : '_';
    return "settings.printers.job." + action + "." + job;
}

// A job cancelled leaves its place for the jobs that ended, listed after those still to print
// as CUPS keeps them: the job that takes its place takes the keyboard and says so, where the
// person pressed, by Space and by click alike; the last one still to print stays in its place,
// its Retry where its Cancel was. Retried from the same state, by Space or by click, a job is
// answered the same way.
TEST_F(PrintersByHand, AJobPressedIsAnsweredWhereItWasPressed) {
    ASSERT_TRUE(cups_.pause("Photo")) << cups_.error();
    std::vector<std::string> jobs;
    for (const char* title : {"Poster", "Minutes", "Flyer"}) {
        const auto job = cups_.print("Photo", title);
        ASSERT_TRUE(job) << cups_.error();
        jobs.push_back(*job);
    }
    const auto cancel = [&](std::size_t job) { return job_control("cancel", jobs[job]); };
    const auto retry = [&](std::size_t job) { return job_control("retry", jobs[job]); };
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(cancel(2)); })) << window_.tree();
    // Tabbed to from the Refresh above, as a person goes down the page.
    ASSERT_TRUE(hands_.click("settings.printers.refresh"));
    for (int tab = 0; tab < 20 && !window_.focused(cancel(0)); ++tab) {
        const std::string left = window_.focused_id();
        ASSERT_TRUE(hands_.keys({"Tab"}));
        ASSERT_TRUE(testing::becomes([&] { return window_.focused_id() != left; }));
    }
    ASSERT_TRUE(window_.focused(cancel(0))) << window_.tree();

    // Presses `id` by Space (it holds the keyboard) or by click: the control then standing where
    // it stood, one of `heirs`, holds the keyboard, and the page says `words`.
    const auto pressed = [&](const std::string& id, bool space, const std::string& words,
                             const std::vector<std::string>& heirs) {
        const auto at = hands_.centre_of(id);
        ASSERT_TRUE(at.has_value()) << id;
        if (space) {
            testing::pause_to_look();
            ASSERT_TRUE(hands_.keys({"space"}));
        } else {
            ASSERT_TRUE(hands_.click(id));
        }
        EXPECT_TRUE(testing::becomes([&] {
            const std::string held = window_.focused_id();
            const auto there = held.empty() ? std::nullopt : hands_.centre_of(held);
            return std::ranges::find(heirs, held) != heirs.end() && there &&
                   std::abs(there->y - at->y) < 1.0 && window_.says(words);
        })) << id << ": the keyboard on " << window_.focused_id() << ", the page saying \""
            << words << "\" " << window_.says(words);
    };
    pressed(cancel(0), true, "Job " + jobs[0] + " was cancelled.", {cancel(1)});
    pressed(cancel(1), false, "Job " + jobs[1] + " was cancelled.", {cancel(2)});
    // The last still to print: the first of the jobs that ended takes its place, in the order
    // CUPS keeps them, with a Retry where its Cancel was.
    const std::vector<std::string> retries = {retry(0), retry(1), retry(2)};
    pressed(cancel(2), true, "Job " + jobs[2], retries);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-last-job-cancelled"));
    // All three ended: the first retried by Space goes up among those still to print, and the
    // next, by click from the same state, too.
    const auto held = std::ranges::find(retries, window_.focused_id());
    ASSERT_NE(held, retries.end()) << window_.focused_id();
    const std::size_t first = static_cast<std::size_t>(held - retries.begin());
    const std::vector<std::string> every = {cancel(0), cancel(1), cancel(2),
                                            retry(0),  retry(1),  retry(2)};
    pressed(retries[first], true, "Job " + jobs[first] + ": ", every);
    const std::size_t next = first == 0 ? 1 : 0;
    pressed(retries[next], false, "Job " + jobs[next] + ": ", every);
}

// A printer found on the network is added by two presses, Find printers then Add, and CUPS gets
// a queue for it under the name it was found by.
TEST(PrintersFoundByHand, FindPrintersThenAddGivesCupsAQueueForThePrinterFound) {
    // A queue of a second CUPS server stands in for the printer, which Avahi resolves to it.
    CupsDaemon network(true);
    ASSERT_TRUE(network.running()) << network.error();
    ASSERT_TRUE(network.add_queue("Shared")) << network.error();
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(
        bus.start_service({"/usr/bin/python3",
                           {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py",
                            "avahi", "sane", std::to_string(network.port())}},
                          "org.freedesktop.Avahi"))
        << bus.error();
    CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    testing::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    testing::RunningApp app;
    // A scanimage of the test's own, so that no scanner of the machine is probed.
    const std::filesystem::path tools = app.home() / "sane-tools";
    std::filesystem::create_directories(tools);
    std::ofstream(tools / "scanimage") << "#!/bin/sh\nprintf 'test:0\\tMirn Test Scanner\\n'\n";
    std::filesystem::permissions(tools / "scanimage", std::filesystem::perms::owner_all);
    ASSERT_TRUE(app.start(x.display(), {"MIRN_DEVICE_STATE=", "CUPS_SERVER=" + cups.socket(),
                                        "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(),
                                        "PATH=" + tools.string() + ":/usr/bin:/bin"}))
        << app.error();
    ASSERT_TRUE(app.wait_ready(20s)) << app.error();
    testing::Window window{app};
    testing::XHands hands{x.display(), app};
    ASSERT_TRUE(hands.ready());
    ASSERT_TRUE(hands.click(testing::section_row("printers")));
    ASSERT_TRUE(testing::becomes([&] { return window.shown("settings.printers.discover"); }))
        << window.tree();

    ASSERT_TRUE(hands.click("settings.printers.discover"));
    const std::string add = "settings.printers.add.ipp___hall_20inkjet__ipp__tcp_local_";
    ASSERT_TRUE(testing::becomes([&] { return window.shown(add); })) << window.tree();
    ASSERT_TRUE(hands.click(add));
    const std::string queue = "device for Hall_Inkjet: ipp://Hall%20Inkjet._ipp._tcp.local/\n";
    EXPECT_TRUE(testing::becomes([&] { return cups.lpstat({"-v"}).value_or("") == queue; }))
        << cups.lpstat({"-v"}).value_or("") << window.tree();
    EXPECT_TRUE(testing::becomes([&] {
        return window.shown("settings.printers.enabled.hall_inkjet");
    })) << window.tree();
    EXPECT_TRUE(testing::save_frame(app, "settings-window-printers-found-and-added"));

    // Office Laser is found where nothing answers: the page says so under the press, naming it,
    // and CUPS gets no queue for it. Nothing above the press grows: "Add" stays under the pointer.
    const std::string office = "settings.printers.add.ipps___office_20laser__ipps__tcp_local_";
    const std::string refused =
        "The printer at ipps://Office%20Laser._ipps._tcp.local/ does not answer";
    ASSERT_TRUE(testing::becomes([&] { return window.shown(office); })) << window.tree();
    const nlohmann::json pressed_at = window.node(office)["bounds"];
    ASSERT_TRUE(hands.click(office));
    EXPECT_TRUE(testing::becomes([&] { return window.says(refused); })) << window.tree();
    EXPECT_EQ(window.node(office)["bounds"], pressed_at) << window.tree();
    const auto answer = testing::find_node(window.tree(), [&](const nlohmann::json& node) {
        return node.value("label", nlohmann::json()) == refused;
    });
    ASSERT_TRUE(answer.has_value()) << window.tree();
    EXPECT_GE((*answer)["bounds"][1].get<double>(), pressed_at[3].get<double>());
    EXPECT_EQ(cups.lpstat({"-v"}).value_or(""), queue);
    EXPECT_TRUE(testing::save_frame(app, "settings-window-printers-found-not-answering"));
}

}  // namespace printers_by_hand
}  // namespace
}  // namespace settings
