// The Printers catalogue lists what the printing service last answered: a service that does not
// answer never holds up the caller, and what it answers shows up once it does.
#include "panes/printers/printer_listing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panes/printers/printers_catalogue.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::printers {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> resource_ids(const std::vector<mirn::actions::Resource>& resources) {
    std::vector<std::string> out;
    for (const auto& resource : resources) out.push_back(resource.id());
    return out;
}

// The section's resource as the pane table builds it.
mirn::actions::Resource listed_section() {
    mirn::collab::Document document;
    const Preferences prefs;
    mirn::actions::Resource resource("settings.section:printers", "settings.section", "Printers");
    printers_catalogue(resource, actions::CatalogueInputs{document, prefs, {}});
    return resource;
}

class PrinterListingTest : public ::testing::Test {
  protected:
    void TearDown() override { printer_listing().reset(read_printer_listing); }
};

TEST_F(PrinterListingTest, ACatalogueBuiltWhileTheServiceHangsReturnsAtOnceAndItsItemsFollow) {
    // Shared with the load, which may outlive a failed test.
    struct StandIn {
        std::latch released{1};
        std::atomic<int> reads = 0;
    };
    auto service = std::make_shared<StandIn>();
    printer_listing().reset([service] {
        ++service->reads;
        service->released.wait();
        mirn::os_actions::printing::PrintQueue queue;
        queue.name = "Office";
        mirn::os_actions::printing::PrintJob job;
        job.id = "Office-7";
        return PrinterListing{{queue}, {job}};
    });

    // Built on another thread so that a catalogue that waits for the service fails the test
    // instead of hanging it.
    auto building = std::async(std::launch::async, listed_section);
    if (building.wait_for(5s) != std::future_status::ready) {
        service->released.count_down();
        FAIL() << "the catalogue waited for the printing service";
    }
    const mirn::actions::Resource before = building.get();
    ASSERT_EQ(before.actions().size(), 2U);
    EXPECT_EQ(before.actions()[0].id(), "refresh");
    EXPECT_EQ(before.actions()[1].id(), "discover");
    EXPECT_TRUE(before.children().empty()) << "no items before the service answered";

    // A second listing while the first load waits starts no other load.
    EXPECT_TRUE(listed_section().children().empty());
    service->released.count_down();

    std::vector<std::string> after;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (after.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        after = resource_ids(listed_section().children());
    }
    EXPECT_EQ(after,
              (std::vector<std::string>{"settings.printer:Office", "settings.print-job:Office-7"}));
    EXPECT_EQ(service->reads.load(), 1);
}

}  // namespace
}  // namespace settings::panes::printers
