// The Printers section of the real program on a private bus: its resource with queue and job
// items, operations that change the simulated printing system, and the page a person presses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/host_client.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

// Drives the Printers section of the launched program through host calls and checks both what the
// section offers and the simulated device document that its operations change. The fixture waits
// for the section to have items, so every test starts from a listing the printing service has
// already answered. `printing` re-reads the device document on each call, so `find` always sees
// the state left by the latest operation. `listed` flattens a resource's children into ids with
// parallel action ids and destructive flags, so the comparison checks order as well as content.
constexpr const char* kPrintersSection = "settings.section:printers";
constexpr const char* kCompleted = "Printer operation completed.";
const std::string kQueue = "settings.printer:";
const std::string kJob = "settings.print-job:";

class PrintersEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.launch()) << app_.error();
        // The section lists what the printing service last answered, which comes in after start.
        static_cast<void>(testing::resource_with_items(app_, kPrintersSection));
    }

    json printing() { return testing::device_document(app_)["printing"]; }
    // Returns the first entry of `list` whose `key` equals `value`, or a null json when none
    // matches; callers use `is_null` to tell that a queue is gone.
    json find(const char* list, const char* key, const std::string& value) {
        const json state = printing();
        for (const json& item : state[list]) {
            if (item[key] == value) return item;
        }
        return json();
    }

    testing::RunningApp app_;
    // Built from `app_`, which is declared first and so is constructed before it.
    testing::HostClient host_{app_};
};

// `actions` and `destructive` grow together, so index i of one describes the same action as index
// i of the other.
struct Listed {
    std::string id;
    std::vector<std::string> actions;
    std::vector<bool> destructive;
};

// Keeps the children in the order the resource lists them, so a test can check that queues come
// before jobs.
std::vector<Listed> listed(const json& resources) {
    std::vector<Listed> out;
    for (const json& resource : resources) {
        Listed item{resource["id"], {}, {}};
        for (const json& action : resource["actions"]) {
            item.actions.push_back(action["id"]);
            item.destructive.push_back(action["destructive"]);
        }
        out.push_back(std::move(item));
    }
    return out;
}

TEST_F(PrintersEndToEnd, TheSectionListsItsActionsThenOneItemPerQueueAndPerJob) {
    const json section = json::parse(app_.call("Resource", kPrintersSection));
    ASSERT_TRUE(section.is_object()) << section;
    std::vector<std::string> actions;
    for (const json& action : section["actions"]) actions.push_back(action["id"]);
    EXPECT_EQ(actions, (std::vector<std::string>{"open", "refresh", "discover"}));

    // Only the third queue action, "remove", is marked destructive.
    const std::vector<bool> queue_flags = {false, false, true};
    const std::vector<Listed> expected = {
        {kQueue + "Office_LaserJet", {"set-default", "pause", "remove"}, queue_flags},
        {kQueue + "Photo_Inkjet", {"set-default", "enable", "remove"}, queue_flags},
        {kQueue + "Label_Printer", {"set-default", "pause", "remove"}, queue_flags},
        {kJob + "Office_LaserJet-142", {"cancel", "retry"}, {false, false}},
        {kJob + "Office_LaserJet-143", {"cancel", "retry"}, {false, false}},
        {kJob + "Photo_Inkjet-57", {"cancel", "retry"}, {false, false}},
        {kJob + "Office_LaserJet-139", {"cancel", "retry"}, {false, false}},
    };
    const std::vector<Listed> items = listed(section["children"]);
    // Checked before the loop so that indexing `expected[i]` cannot run past its end.
    ASSERT_EQ(items.size(), expected.size()) << section["children"];
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].actions, expected[i].actions) << items[i].id;
        EXPECT_EQ(items[i].destructive, expected[i].destructive) << items[i].id;
    }
}

TEST_F(PrintersEndToEnd, QueueAndJobOperationsCompleteAndChangeTheDevice) {
    // Photo_Inkjet is listed with "enable" rather than "pause", so it starts paused and this
    // resumes it.
    json resumed = host_.run(kQueue + "Photo_Inkjet", "enable");
    EXPECT_EQ(resumed["state"], "completed") << resumed;
    EXPECT_EQ(resumed["output"], kCompleted);
    EXPECT_EQ(find("queues", "name", "Photo_Inkjet")["enabled"], true);

    json made_default = host_.run(kQueue + "Label_Printer", "set-default");
    EXPECT_EQ(made_default["output"], kCompleted) << made_default;
    EXPECT_EQ(find("queues", "name", "Label_Printer")["is_default"], true);

    json cancelled = host_.run(kJob + "Office_LaserJet-143", "cancel");
    EXPECT_EQ(cancelled["output"], kCompleted) << cancelled;
    EXPECT_EQ(find("jobs", "id", "Office_LaserJet-143")["state"], 4);

    // The queue of the failed job is ready again, so the job starts over.
    json retried = host_.run(kJob + "Office_LaserJet-139", "retry");
    EXPECT_EQ(retried["output"], kCompleted) << retried;
    // Retrying Office_LaserJet-139 gives back the same job id rather than a new one, so its state
    // can be read under the old id.
    EXPECT_EQ(find("jobs", "id", "Office_LaserJet-139")["state"], 0);

    json refreshed = host_.run(kPrintersSection, "refresh");
    EXPECT_EQ(refreshed["state"], "completed") << refreshed;
    EXPECT_EQ(refreshed["output"], kCompleted);
    json discovered = host_.run(kPrintersSection, "discover");
    EXPECT_EQ(discovered["output"], kCompleted) << discovered;
    // Discovery adds a printer that appears nowhere in the listing checked above.
    EXPECT_TRUE(host_.shows_text("EPSON ET-2850"));

    // The executor refuses a change that no longer fits the queue: the resource no longer offers
    // "enable", so the operation is started as an older listing would have.
    json stale = host_.finished(testing::start_operation(
        app_, "settings.printer-operation", testing::kEffect,
        R"({"SetEnabled":{"name":"Photo_Inkjet","enabled":true}})"));
    EXPECT_EQ(stale["state"], "failed") << stale;
    EXPECT_EQ(stale["message"], "printer queue state changed; refresh and try again");
}

TEST_F(PrintersEndToEnd, ThePageShowsTheDeviceAndARemovalWaitsForThePersonsConfirmation) {
    ASSERT_EQ(host_.run(kPrintersSection, "open")["state"], "completed");
    for (const char* text :
         {"Office_LaserJet", "Paused", "Offline", "Default · none",
          "Supplies: Black Toner 23%",
          "Supplies: Cyan 64% · Magenta 58% · Yellow 71% · Black 12%",
          "Live IPP details unavailable", "Office_LaserJet-142 → Office_LaserJet",
          "Quarterly report.pdf · 482.1 kB · dana",
          // A reason that repeats the state, and "none", add nothing to the line.
          "Printing · 3 of 12 impressions · 25%", "Waiting · Page progress not reported",
          "Brother MFC-L3770CDW",
          "airscan:e0:Brother MFC-L3770CDW"}) {
        EXPECT_TRUE(host_.shows_text(text)) << text;
    }
    EXPECT_TRUE(host_.save_frame("settings-window-printers"));

    // Started rather than run: a destructive action stays pending until the person confirms it, so
    // `run` would wait for a confirmation that never comes.
    const json started = host_.start(kQueue + "Label_Printer", "remove");
    ASSERT_EQ(started["state"], "pending") << started;
    ASSERT_TRUE(host_.shows_text("Remove printer"));
    // While the dialog is open, polling the invocation still reports pending and the queue is
    // still in the device document.
    EXPECT_EQ(app_.call("Poll", started["invocation"].get<std::string>()).find("pending") !=
                  std::string::npos,
              true);
    EXPECT_FALSE(find("queues", "name", "Label_Printer").is_null());

    // The confirm control's key is the queue name in lower case.
    json confirmed = host_.activate("settings.printers.confirm_remove.label_printer");
    EXPECT_EQ(confirmed["state"], "completed") << confirmed;
    // Waits on the original invocation, which finishes only after the confirmation above.
    json removed = host_.finished(started);
    EXPECT_EQ(removed["state"], "completed") << removed;
    EXPECT_EQ(removed["output"], kCompleted);
    EXPECT_TRUE(find("queues", "name", "Label_Printer").is_null());
}

}  // namespace
}  // namespace settings
