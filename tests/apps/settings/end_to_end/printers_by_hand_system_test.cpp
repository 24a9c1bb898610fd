// The Printers page used by hand in a window on an X server of the test's own, against a cupsd
// of the test's own (and, to find printers on the network, an Avahi stand-in on a system bus of
// the test's own): presses and keys go through the server's XTest extension to the rectangles
// the window's accessibility tree reports.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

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

// A removed printer's buttons go with it; the keyboard goes on to the next printer's "Remove…",
// and after the last printer to the page's next control, so that keys still reach the page.
TEST_F(PrintersByHand, ARemovalHandsTheKeyboardOnToWhatFollows) {
    const std::string office_remove = "settings.printers.remove.office";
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
    EXPECT_TRUE(testing::becomes([&] { return window_.says("Office was removed."); }))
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
    EXPECT_TRUE(testing::becomes([&] { return window_.says("Photo was removed."); }))
        << window_.tree();
    EXPECT_FALSE(window_.says("Office was removed."));
    EXPECT_FALSE(kept("Photo"));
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
