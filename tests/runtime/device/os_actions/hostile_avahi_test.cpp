// Finding printers on the network against the hostile Avahi of
// tests/fixtures/os_actions/hostile_service.py, beside a CUPS server of the test's own: Avahi
// announcing a few printers, 100,000 of them, 1 MiB names and TXT records, the wrong types,
// never answering, answering slowly, leaving the bus, or answering with 1 MiB errors. Whatever it
// does, a discovery ends within its browse time and one conversation's limit and gives at most
// 256 printers, their names and models within a name's length, their addresses within what
// DNS-SD names can make, or a short failure that names Avahi; adding a printer, which asks Avahi
// where it is, ends within one conversation's limit with a short failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bounded_command/run.hpp"
#include "os_actions/printing/printing_backend.hpp"
#include "os_actions/system_bus_limits.hpp"
#include "shared/cups_daemon.hpp"
#include "shared/mock_system_bus.hpp"

namespace hostile_avahi {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace printing = mirn::os_actions::printing;

constexpr std::size_t kListLimit = 256;
constexpr std::size_t kNameLimit = 200;
// A DNS-SD name of 63 bytes, escaped, with its type and a domain of 255: far less than this.
constexpr std::size_t kAddressLimit = 1024;
constexpr std::size_t kFailureLimit = 400;
// The browse time, one conversation's limit, and a loaded machine's turns.
constexpr auto kDiscoveryWithin = 4s + mirn::os_actions::system_bus::kConversationLimit + 3s;

std::size_t code_points(const std::string& text) {
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct Case {
    const char* mode;
    // One of these is said: a printer's name and model, or the failure.
    std::vector<std::string> expected;
};

class HostileAvahi : public ::testing::TestWithParam<Case> {};

TEST_P(HostileAvahi, DiscoveryEndsWithinItsTimeAndGivesOnlyWhatIsBounded) {
    const Case& c = GetParam();
    mirn::testing::CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(
        bus.start_service({"/usr/bin/python3",
                           // Hall Inkjet resolves to a port where nothing answers.
                           {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py",
                            "avahi", c.mode, "9"}},
                          "org.freedesktop.Avahi"))
        << bus.error();

    const auto started = Clock::now();
    const auto found = printing::backend(mirn::os_actions::Device::system).discover_driverless();
    const auto took = Clock::now() - started;
    EXPECT_LE(took, kDiscoveryWithin);

    std::string said;
    if (found) {
        said = std::to_string(found->size()) + " found: ";
        EXPECT_LE(found->size(), kListLimit);
        for (const printing::DriverlessPrinter& printer : *found) {
            EXPECT_LE(code_points(printer.name), kNameLimit);
            EXPECT_LE(code_points(printer.model.value_or("")), kNameLimit);
            EXPECT_LE(printer.id.size(), kAddressLimit);
            EXPECT_FALSE(printer.id.empty());
            said += printer.name.substr(0, 300) + " (" + printer.model.value_or("").substr(0, 300) +
                    ") at " + printer.id.substr(0, 300) + " | ";
        }
    } else {
        said = found.error().message.substr(0, 1000);
        EXPECT_LE(found.error().message.size(), kFailureLimit);
        EXPECT_NE(found.error().message.find("Avahi"), std::string::npos);
    }
    EXPECT_TRUE(std::ranges::any_of(
        c.expected, [&](const std::string& text) { return said.find(text) != std::string::npos; }))
        << "none of " << ::testing::PrintToString(c.expected) << " in: " << said.substr(0, 2000);

    // Adding a printer asks Avahi where it is, within the same bounds; nothing answers there.
    const auto asked = Clock::now();
    const auto added = printing::backend(mirn::os_actions::Device::system)
                           .add_driverless("ipp://Hall%20Inkjet._ipp._tcp.local/", "Hall Inkjet");
    EXPECT_LE(Clock::now() - asked, mirn::os_actions::system_bus::kConversationLimit + 3s);
    ASSERT_FALSE(added);
    EXPECT_LE(added.error().message.size(), kFailureLimit);
    EXPECT_TRUE(added.error().message.find("Avahi") != std::string::npos ||
                added.error().message.find("Hall%20Inkjet") != std::string::npos)
        << added.error().message.substr(0, 1000);
}

const std::string kOutOfTime = "Avahi did not answer in time";
const std::string kGone = "Avahi is not running on this system";

INSTANTIATE_TEST_SUITE_P(
    EachMode, HostileAvahi,
    ::testing::Values(
        // The plotter takes PostScript only: it cannot print without a driver.
        Case{"sane",
             {"Office Laser (Mirn LaserJet 400) at ipps://Office%20Laser._ipps._tcp.local/ | "
              "Hall Inkjet (Mirn Inkjet 2) at ipp://Hall%20Inkjet._ipp._tcp.local/ | "}},
        Case{"huge", {"Printer 0 (Model 0)"}},
        // The 1 MiB names are no printer's; a model is cut to a name's length.
        Case{"long", {"Office Laser (MMMM"}},
        Case{"wrong", {"Avahi answered something it should not"}}, Case{"silent", {kOutOfTime}},
        Case{"slow", {"Office Laser", kOutOfTime}}, Case{"vanish", {kGone}},
        Case{"errors", {"Avahi reported: EEEE"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.mode); });

// A printer a queue already prints to, by its address or under the name CUPS gives it, is not
// offered again.
TEST(AvahiDiscovery, APrinterAQueuePrintsToIsNotOfferedAgain) {
    mirn::testing::CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    ASSERT_TRUE(cups.add_queue("Hall_Inkjet")) << cups.error();
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(bus.start_service(
        {"/usr/bin/python3",
         {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py", "avahi", "sane"}},
        "org.freedesktop.Avahi"))
        << bus.error();
    const auto backend = [] { return printing::backend(mirn::os_actions::Device::system); };
    auto found = backend().discover_driverless();
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_EQ(found->size(), 1U);
    EXPECT_EQ(found->front().name, "Office Laser");

    const std::vector<std::string> queue = {"-p", "Front_Desk", "-v", found->front().id, "-E"};
    const auto added = mirn::bounded_command::run("/usr/sbin/lpadmin", queue, 1 << 16, 20s);
    ASSERT_TRUE(added && added->succeeded());
    found = backend().discover_driverless();
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_TRUE(found->empty());
}

// Avahi of the test's own, announcing the sane printers and resolving Hall Inkjet to `printer`.
bool start_avahi(mirn::testing::MockSystemBus& bus, int printer_port) {
    return bus.start_service({"/usr/bin/python3",
                              {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py",
                               "avahi", "sane", std::to_string(printer_port)}},
                             "org.freedesktop.Avahi");
}

// A printer found on the network is asked where Avahi finds it, and its queue keeps the name it
// was found by, which CUPS resolves each time it prints, so that the queue follows the printer
// to a new address.
TEST(AvahiDiscovery, AFoundPrinterIsAddedWhereAvahiFindsItUnderItsServiceName) {
    // A queue of a second CUPS server stands in for the printer on the network.
    mirn::testing::CupsDaemon network(true);
    ASSERT_TRUE(network.running()) << network.error();
    ASSERT_TRUE(network.add_queue("Shared")) << network.error();
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(start_avahi(bus, network.port())) << bus.error();
    mirn::testing::CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    const auto backend = [] { return printing::backend(mirn::os_actions::Device::system); };

    auto found = backend().discover_driverless();
    ASSERT_TRUE(found) << found.error().message;
    const auto hall = std::ranges::find(*found, "Hall Inkjet", &printing::DriverlessPrinter::name);
    ASSERT_NE(hall, found->end());
    ASSERT_EQ(hall->id, "ipp://Hall%20Inkjet._ipp._tcp.local/");
    auto added = backend().add_driverless(hall->id, hall->name);
    ASSERT_TRUE(added) << added.error().message;
    EXPECT_EQ(cups.lpstat({"-v"}).value_or(""),
              "device for Hall_Inkjet: ipp://Hall%20Inkjet._ipp._tcp.local/\n");
}

// A printer Avahi does not find, or one that does not answer where it is found, gets no queue,
// and the refusal names it.
TEST(AvahiDiscovery, APrinterNotFoundOrNotAnsweringIsRefusedByItsAddress) {
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(start_avahi(bus, 0)) << bus.error();
    mirn::testing::CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    const struct {
        std::string address;
        std::string refusal;
    } cases[] = {
        // Resolved to a port where nothing listens.
        {"ipps://Office%20Laser._ipps._tcp.local/",
         "The printer at ipps://Office%20Laser._ipps._tcp.local/ does not answer"},
        // Announced, but gone before it was added.
        {"ipp://Hall%20Inkjet._ipp._tcp.local/",
         "The printer at ipp://Hall%20Inkjet._ipp._tcp.local/ could not be found on the network"},
        {"ipp://Attic%20Printer._ipp._tcp.local/",
         "The printer at ipp://Attic%20Printer._ipp._tcp.local/ could not be found on the "
         "network"},
    };
    for (const auto& c : cases) {
        const auto started = Clock::now();
        auto added =
            printing::backend(mirn::os_actions::Device::system).add_driverless(c.address, "Desk");
        EXPECT_LE(Clock::now() - started, kDiscoveryWithin) << c.address;
        ASSERT_FALSE(added) << c.address;
        EXPECT_EQ(added.error().message, c.refusal);
    }
    const auto queues = printing::backend(mirn::os_actions::Device::system).queues();
    ASSERT_TRUE(queues) << queues.error().message;
    EXPECT_TRUE(queues->empty());
}

}  // namespace
}  // namespace hostile_avahi
