// A refused press the page keeps is taken back once its service answers again, when all it said
// was that the service was away; any other refusal stays until the next press.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panes/kit/pane.hpp"
#include "panes/kit/service_refusal.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::testing {
namespace {

// A page whose service a test makes answer.
class ServicePane final : public panes::Pane {
  public:
    std::string_view type_name() const override { return "settings::testing::ServicePane"; }
    std::string_view widget_name() const override { return "ServicePane"; }
    void answered() { service_answered(); }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::WidgetBox view() const override { return hint_text("The service's page."); }
};

bool says(const mirn::toolkit::Widget& page, std::string_view words) {
    for (const std::string& text : page_texts(page)) {
        if (text.find(words) != std::string::npos) return true;
    }
    return false;
}

TEST(ServiceRefusal, ARefusalThatTheServiceWasAwayGoesWhenItAnswersAndNoOtherDoes) {
    struct Case {
        const char* refusal;
        bool away;
    };
    const std::vector<Case> cases = {
        {"CUPS is not running on this system", true},
        {"time zone could not be changed: timedated is not running on this system", true},
        {"Could not change Bluetooth power: BlueZ did not answer in time", true},
        {"printer queue \"Photo_Inkjet\" is paused; resume it first", false},
        {"timedated did not allow this change for this user", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ServicePane* pane = nullptr;
        PaneFixture fixture(
            [&](const PaneInputs&) {
                auto made = std::make_unique<ServicePane>();
                pane = made.get();
                return made;
            },
            Section::Printers);
        fixture.settle();
        pane->control_answered("settings.section:printers", "refresh", mirn::actions::kNoPress,
                               std::string(c.refusal));
        fixture.settle();
        ASSERT_TRUE(says(fixture.pane(), c.refusal));
        pane->answered();
        fixture.settle();
        EXPECT_EQ(says(fixture.pane(), c.refusal), !c.away);
    }
}

TEST(ServiceRefusal, APanesOwnRefusalIsDroppedOnlyWhenItSaysTheServiceWasAway) {
    std::optional<std::string> refusal = "Printers: CUPS did not answer in time.";
    EXPECT_TRUE(panes::drop_when_service_answers(refusal));
    EXPECT_EQ(refusal, std::nullopt);
    refusal = "the printer refused the job";
    EXPECT_FALSE(panes::drop_when_service_answers(refusal));
    EXPECT_EQ(refusal, "the printer refused the job");
    refusal.reset();
    EXPECT_FALSE(panes::drop_when_service_answers(refusal));
}

}  // namespace
}  // namespace settings::testing
