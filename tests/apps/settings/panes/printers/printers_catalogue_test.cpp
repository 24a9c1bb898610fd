/*
 * Checks how add_printer_catalogue fills the Printers section from a queues reading and a jobs
 * reading: the section gets Refresh and Discover, then one child per queue followed by one per
 * job, each with its actions. A failed reading adds no children, and each list is cut at 256
 * items.
 */
#include "panes/printers/printers_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace settings::panes::printers {
namespace {

using mirn::os_actions::printing::PrintJob;
using mirn::os_actions::printing::PrintQueue;

std::vector<std::string> action_ids(const mirn::actions::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    return ids;
}

// The state picks the queue's middle action: pause for 0 and enable for 2 below.
PrintQueue queue_named(std::string name, std::uint8_t state) {
    PrintQueue queue;
    queue.name = std::move(name);
    queue.state = state;
    return queue;
}

TEST(PrintersCatalogue, SectionActionsThenQueuesThenJobs) {
    mirn::actions::Resource resource("settings.section:printers", "settings.section", "Printers");
    PrintJob job;
    job.id = "Office-7";
    add_printer_catalogue(
        resource, std::vector<PrintQueue>{queue_named("Office", 0), queue_named("Photo", 2)},
        std::vector<PrintJob>{job});
    EXPECT_EQ(action_ids(resource), (std::vector<std::string>{"refresh", "discover"}));
    EXPECT_EQ(resource.actions()[0].label(), "Refresh printers");
    EXPECT_EQ(resource.actions()[1].label(), "Find network printers");
    ASSERT_EQ(resource.children().size(), 3U);

    const auto& office = resource.children()[0];
    EXPECT_EQ(office.id(), "settings.printer:Office");
    EXPECT_EQ(office.kind(), "settings.printer");
    EXPECT_EQ(action_ids(office), (std::vector<std::string>{"set-default", "pause", "remove"}));
    EXPECT_FALSE(office.actions()[1].is_destructive());
    EXPECT_TRUE(office.actions()[2].is_destructive());
    // An empty argument object still yields the full payload, since the queue name and the enabled
    // value come from the queue itself.
    const auto pause = office.actions()[1].build_json("{}");
    ASSERT_TRUE(pause.has_value());
    EXPECT_EQ(pause->operation, "settings.printer-operation");
    EXPECT_EQ(pause->payload, R"({"SetEnabled":{"name":"Office","enabled":false}})");

    const auto& photo = resource.children()[1];
    EXPECT_EQ(action_ids(photo), (std::vector<std::string>{"set-default", "enable", "remove"}));
    EXPECT_EQ(photo.actions()[1].label(), "Enable printer");
    EXPECT_EQ(photo.actions()[1].build_json("{}")->payload,
              R"({"SetEnabled":{"name":"Photo","enabled":true}})");

    const auto& print_job = resource.children()[2];
    EXPECT_EQ(print_job.id(), "settings.print-job:Office-7");
    EXPECT_EQ(print_job.kind(), "settings.print-job");
    EXPECT_EQ(action_ids(print_job), (std::vector<std::string>{"cancel", "retry"}));
    EXPECT_EQ(print_job.actions()[1].build_json("{}")->payload,
              R"({"RetryJob":{"id":"Office-7"}})");
    ASSERT_TRUE(print_job.actions()[0].contract().has_value());
}

TEST(PrintersCatalogue, FailedReadingsGiveNoItemsAndListsStopAt256) {
    mirn::actions::Resource failed("settings.section:printers", "settings.section", "Printers");
    // With both readings failed, Refresh and Discover are still offered.
    add_printer_catalogue(
        failed,
        std::unexpected(mirn::os_actions::Error(mirn::os_actions::ErrorKind::Failed, "down")),
        std::unexpected(mirn::os_actions::Error(mirn::os_actions::ErrorKind::Failed, "down")));
    EXPECT_EQ(action_ids(failed), (std::vector<std::string>{"refresh", "discover"}));
    EXPECT_TRUE(failed.children().empty());

    std::vector<PrintQueue> queues;
    std::vector<PrintJob> jobs;
    // 300 of each is over the cap, and each list is cut on its own: 256 queues plus 256 jobs make
    // 512 children.
    for (int i = 0; i < 300; ++i) {
        queues.push_back(queue_named("q" + std::to_string(i), 0));
        jobs.push_back(PrintJob{});
        jobs.back().id = "j" + std::to_string(i);
    }
    mirn::actions::Resource many("settings.section:printers", "settings.section", "Printers");
    add_printer_catalogue(many, queues, jobs);
    ASSERT_EQ(many.children().size(), 512U);
    // Index 255 is q255 and 256 is j0: the first 256 of each list are kept, with jobs right after
    // the queues.
    EXPECT_EQ(many.children()[255].id(), "settings.printer:q255");
    EXPECT_EQ(many.children()[256].id(), "settings.print-job:j0");
}

}  // namespace
}  // namespace settings::panes::printers
