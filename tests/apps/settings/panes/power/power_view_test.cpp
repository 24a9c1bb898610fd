// The Power page for the device it shows.
#include <gtest/gtest.h>

#include "power_test_support.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/chart.hpp"

namespace settings::testing {
namespace {

namespace battery = mirn::os_actions::battery;
using mirn::power_mgmt::history::BatterySample;
using panes::power::PowerPane;

// Builds a device whose second field is left empty, with the UPS flag set exactly when kind is
// "ups". The flag is taken before kind is moved into the result, so it never reads a moved-from
// string.
battery::PowerDevice device_named(std::string name, std::string kind, std::uint8_t percent,
                                  std::string state) {
    const bool ups = kind == "ups";
    return {name, std::nullopt, std::move(kind), ups, percent, std::move(state)};
}

// Each test owns one harness, and show may be called again to rebuild the pane with different
// sources, which lets the table-driven tests below run one case per rebuild.
class PowerViewTest : public ::testing::Test {
  protected:
    // Starts the pane with `change` applied to stand-in sources.
    void show(std::function<void(panes::power::PowerSources&)> change) {
        // The options function keeps its own copy of change, because the harness calls it later,
        // on each rebuild in start, rather than here. Every rebuild starts from default Options
        // and applies change to their sources.
        harness.options = [change] {
            PowerPane::Options options;
            change(options.sources);
            return options;
        };
        // start settles the pane shown so far, rebuilds, then settles again, so every text read
        // after show comes from the new pane's first reading.
        harness.start();
    }

    PowerPaneHarness harness;
};

TEST_F(PowerViewTest, TheSeededLaptopShowsEveryCardAndTheControlsCarryTheirIds) {
    // No change is applied, so the page shows whatever the simulated device state holds, and the
    // expected texts below match that state.
    harness.start();
    const auto texts = harness.texts();
    for (std::string_view text :
         {"Battery", "Charge", "78%", "Status", "Charge cycles", "214", "Battery health", "83%",
          "Charge cap", "Power profile", "Automatic power saving", "Power behaviour",
          "You'll be warned at 15% and this action runs at 5%.", "Power devices",
          "Battery · 78% · discharging", "UPS · 100% · fully-charged",
          "Charge history · last 30 days · sampled at most every 15 minutes. Device names and "
          "serial numbers are never stored."}) {
        // shows matches whole texts only, so each entry must equal one card title or one text run
        // exactly.
        EXPECT_TRUE(shows(texts, text)) << text;
    }
    // The default history draws exactly one chart; the two-of-each test below shows that a single
    // sample would draw none.
    EXPECT_EQ(widgets_of<mirn::ui::widget::Sparkline>(harness.fixture.pane()).size(), 1U);

    std::vector<std::string> ids;
    int without_id = 0;
    // Dropdowns answering the default id are counted apart; every other id is collected in
    // depth-first page order.
    for (const auto* dropdown : widgets_of<mirn::ui::controls::Dropdown>(harness.fixture.pane())) {
        // A dropdown given no id answers the toolkit's default one.
        const std::string id(dropdown->id().value_or(""));
        if (id == "dropdown") {
            ++without_id;
        } else {
            ids.push_back(id);
        }
    }
    // The list is compared in order, so moving a dropdown on the page fails this check even when
    // all ids are still present.
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "power.charge_limit", "power.profile", "power.suspend", "power.blank",
                       "power.lock", "power.profile_idle.saver", "power.profile_idle.balanced",
                       "power.profile_idle.performance", "power.lid", "power.power_key",
                       "power.critical"}));
    // Every list has an id of its own, the three profile timeouts too.
    EXPECT_EQ(without_id, 0);
    // Exactly one toggle is expected, and its name and its id are checked separately because they
    // differ.
    const auto toggles = widgets_of<mirn::ui::controls::Toggle>(harness.fixture.pane());
    ASSERT_EQ(toggles.size(), 1U);
    EXPECT_EQ(toggles[0]->name(), "settings.power.auto_suspend");
    EXPECT_EQ(toggles[0]->id(), std::optional<std::string_view>("power.auto_suspend"));
    harness.fixture.save_frame("power_pane");
}

TEST_F(PowerViewTest, ADesktopWithoutABatteryShowsThePowerSourceAndNoCap) {
    show([](panes::power::PowerSources& sources) {
        // A default BatteryInfo keeps the rest of the reading but reports no battery, so the page
        // switches to the power-source card and drops the cap and the chart.
        change_supply(sources, [](panes::power::PowerSupply& supply) {
            supply.battery = battery::BatteryInfo{};
        });
    });
    const auto texts = harness.texts();
    EXPECT_TRUE(shows(texts, "Power source"));
    EXPECT_TRUE(shows(texts, "AC power"));
    // Because matching is exact, this checks only that the card title "Battery" is absent. A
    // longer sentence starting with that word would not count.
    EXPECT_FALSE(shows(texts, "Battery"));
    EXPECT_FALSE(shows(texts, "Charge cap"));
    EXPECT_TRUE(widgets_of<mirn::ui::widget::Sparkline>(harness.fixture.pane()).empty());
}

TEST_F(PowerViewTest, ABatteryNobodyAnsweredForIsSaidNotShownAsMainsPower) {
    namespace power = mirn::os_actions::power;
    show([](panes::power::PowerSources& sources) {
        // The whole supply read fails, while profile conditions are still read on their own. The
        // page must quote the error with a closing period and not present the machine as running
        // on mains.
        sources.power_supply = []() -> std::expected<panes::power::PowerSupply, std::string> {
            return std::unexpected(std::string("UPower is not running on this system"));
        };
        sources.profile_conditions = [] {
            power::ProfileConditions conditions;
            conditions.performance_degraded = "high-operating-temperature";
            // The first hold names its holder and reason, and the page puts the reason in
            // parentheses. The second has an empty reason and holder, which the page words as "A
            // program" with no parentheses.
            conditions.holds = {{power::PowerProfile::PowerSaver, "battery is low",
                                 "org.example.Guard"},
                                {power::PowerProfile::Performance, "", ""}};
            return conditions;
        };
    });
    const auto texts = harness.texts();
    EXPECT_TRUE(shows(texts, "Battery information is unavailable: UPower is not running on this "
                             "system."));
    EXPECT_FALSE(shows(texts, "AC power"));
    EXPECT_FALSE(shows(texts, "Power source"));
    EXPECT_FALSE(shows(texts, "Charge cap"));
    EXPECT_TRUE(shows(texts, "Performance is held back because the computer is running hot."));
    EXPECT_TRUE(shows(texts, "org.example.Guard keeps Power Saver on (battery is low) until you "
                             "choose another profile."));
    EXPECT_TRUE(shows(texts, "A program keeps Performance on until you choose another profile."));
}

TEST_F(PowerViewTest, TheChartAndTheDevicesCardNeedTwoOfEach) {
    struct Case {
        std::vector<BatterySample> history;
        std::vector<battery::PowerDevice> devices;
        bool chart;
        bool devices_card;
    };
    // One sample and one device show neither the chart nor the device list, two of each show both,
    // and an empty reading shows neither.
    const Case cases[] = {
        {{{1, 50.0}}, {device_named("BAT0", "battery", 50, "charging")}, false, false},
        {{{1, 50.0}, {2, 51.5}},
         {device_named("BAT0", "battery", 50, "charging"),
          device_named("ups_hiddev0", "ups", 90, "discharging")},
         true,
         true},
        {{}, {}, false, false},
    };
    for (const Case& c : cases) {
        show([&c](panes::power::PowerSources& sources) {
            // history and devices are copied into the change, because change_supply runs it again
            // on every reading of the rebuilt pane.
            change_supply(sources, [history = c.history, devices = c.devices](
                                       panes::power::PowerSupply& supply) {
                supply.history = history;
                supply.devices = devices;
            });
        });
        const auto charts = widgets_of<mirn::ui::widget::Sparkline>(harness.fixture.pane());
        // The history size is streamed so a failure names the case it came from.
        EXPECT_EQ(charts.size(), c.chart ? 1U : 0U) << c.history.size();
        if (c.chart && !charts.empty()) {
            // With two samples, the chart draws their percents as given and in order: 50.0, then
            // 51.5.
            EXPECT_EQ(charts[0]->values(), (std::vector<double>{50.0, 51.5}));
        }
        const auto texts = harness.texts();
        EXPECT_EQ(shows(texts, "Power devices"), c.devices_card) << c.devices.size();
        if (c.devices_card) {
            // The UPS row joins the kind label, percent and state with middle dots, and the device
            // name appears as a separate text.
            EXPECT_TRUE(shows(texts, "UPS · 90% · discharging"));
            EXPECT_TRUE(shows(texts, "ups_hiddev0"));
        }
    }
}

TEST_F(PowerViewTest, EachKindOfChargeControlExplainsItself) {
    struct Case {
        std::optional<battery::ChargeControlKind> kind;
        std::string_view hint;
    };
    const Case cases[] = {
        {battery::ChargeControlKind::DiscreteConservation,
         "This laptop exposes a discrete conservation mode, so only its real hardware choices are "
         "offered."},
        {battery::ChargeControlKind::PairedThresholds,
         "The platform uses paired start/end thresholds; Mirn preserves a safe charging window."},
        {battery::ChargeControlKind::KernelStartStop,
         "The kernel exposes start and stop thresholds; Mirn adjusts the start only when required "
         "by a lower cap."},
        {battery::ChargeControlKind::KernelStopOnly,
         "The kernel exposes a hardware stop threshold. A lower cap can reduce long-term battery "
         "wear."},
        {std::nullopt, "Not supported by this hardware"},
    };
    for (const Case& c : cases) {
        show([&c](panes::power::PowerSources& sources) {
            change_supply(sources, [kind = c.kind](panes::power::PowerSupply& supply) {
                // The capability is cleared first, so the case without a kind reaches the page
                // with no capability and shows the unsupported hint. Every other case gets the
                // same range and a different kind.
                supply.capability = std::nullopt;
                if (kind) supply.capability = battery::ChargeCapability{{80, 100}, 100, *kind};
            });
        });
        EXPECT_TRUE(shows(harness.texts(), c.hint)) << c.hint;
    }
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

namespace power = mirn::os_actions::power;

// A list the machine gives may be as long as its reader keeps: only the rows near the window
// are built, every row the reading kept is there for the wheel and a reader of the whole page,
// and only a list cut at the reader's limit says that more may exist, without counting them.
TEST_F(PowerViewTest, EveryHoldAndDeviceTheReadingKeptIsReachedWhileOnlyThoseInViewAreBuilt) {
    struct Case {
        std::size_t holds;
        std::size_t devices;
        std::vector<std::string> cut;
    };
    // Three of each fits easily. 51 and 60 exceed the 50 rows checked below, so rows outside the
    // window stay unbuilt. 256 reaches the reader's limit, so each list shows its notice.
    const std::vector<Case> cases = {
        {3, 3, {}},
        {51, 60, {}},
        {256, 256, {"Only the first 256 profile holds are listed here; there may be more.",
                    "Only the first 256 power devices are listed here; there may be more."}},
    };
    // Counts the separate texts that start with prefix, so "Pack 1" and "Pack 10" each count once.
    const auto count_of = [](const std::vector<std::string>& texts, std::string_view prefix) {
        return static_cast<std::size_t>(std::ranges::count_if(
            texts, [&](const std::string& text) { return text.starts_with(prefix); }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holds);
        show([&c](panes::power::PowerSources& sources) {
            sources.profile_conditions = [holds = c.holds] {
                power::ProfileConditions conditions;
                for (std::size_t i = 0; i < holds; ++i) {
                    // Each hold gets its own numbered holder, so a count by prefix finds every
                    // hold row.
                    conditions.holds.push_back({power::PowerProfile::PowerSaver, "",
                                                "org.example.Guard" + std::to_string(i)});
                }
                return conditions;
            };
            change_supply(sources, [devices = c.devices](panes::power::PowerSupply& supply) {
                supply.devices.clear();
                for (std::size_t i = 0; i < devices; ++i) {
                    supply.devices.push_back(
                        device_named("Pack " + std::to_string(i), "battery", 50, "charging"));
                }
            });
        });
        // Before the full build, a list longer than 50 must show fewer device rows than it holds.
        // This proves that only rows near the window were built.
        if (c.devices > 50) EXPECT_LT(count_of(harness.texts(), "Pack "), c.devices);
        // Building the whole tree makes every kept row readable, so the counts below cover the
        // full lists.
        harness.fixture.driver().build_whole_tree();
        const auto texts = harness.texts();
        EXPECT_EQ(count_of(texts, "org.example.Guard"), c.holds);
        EXPECT_EQ(count_of(texts, "Pack "), c.devices);
        // The last device must be present, so a list that loses its tail fails even if the count
        // happens to match.
        EXPECT_TRUE(shows(texts, "Pack " + std::to_string(c.devices - 1)));
        for (const std::string& cut : c.cut) EXPECT_TRUE(shows(texts, cut)) << cut;
        // The number of notices must equal the expected cuts, so lists under the limit show none.
        EXPECT_EQ(count_of(texts, "Only the first"), c.cut.size());
        // No text may claim a number of rows left out, since the reading stops at its limit
        // without counting what lies beyond.
        EXPECT_EQ(std::ranges::count_if(texts, [](const std::string& text) {
                      return text.find("not listed here") != std::string::npos;
                  }),
                  0);
    }
}

}  // namespace
}  // namespace settings::testing
