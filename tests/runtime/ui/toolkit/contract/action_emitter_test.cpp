/*
 * Tests the bounded backlog of an ActionEmitter bound to a time-zone choice action. Each emit
 * turns a string into ActionArgs through the binding's converter, checks them against the spec and
 * queues a control invocation. take_control_invocation drains that queue oldest first. The tests
 * pin the backlog at 64 entries, with one logged warning per eviction. They also show that a
 * refused emit changes nothing, that a disabled emitter accepts intents and discards them, and
 * that a spec without a handler is refused as not exported.
 */
#include "toolkit/action_emitter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/capture.hpp"

namespace mirn::toolkit {
namespace {

using mirn::actions::ActionArgs;
using mirn::actions::ActionBinding;
using mirn::actions::ActionErrorKind;
using mirn::actions::ActionParam;
using mirn::actions::ActionSpec;
using mirn::actions::EncodedAction;
using mirn::actions::OperationKind;
using mirn::actions::Resource;

// The exact text counted in the captured log, so it must match the emitter's message.
constexpr std::string_view kEvictionWarning =
    "control invocation backlog full; evicting oldest intent";

Resource time_date_resource() {
    // The handler splices the chosen zone into a JSON payload and uses an empty zone when the
    // choice is not text.
    auto handler = std::make_shared<const mirn::actions::ActionHandler>([](const ActionArgs& args) {
        return std::expected<EncodedAction, mirn::actions::ActionError>(EncodedAction{
            "settings.time-date-operation",
            R"({"SetTimezone":{"zone":")" + args.text("choice").value_or("") + R"("}})"});
    });
    // The single parameter, a choice named "choice", is what the emitter checks converted
    // arguments against.
    ActionSpec spec("time.timezone", "Time zone", "", {ActionParam::choice("choice", "Zone")},
                    OperationKind::Effect, "settings.time-date-operation", handler);
    return Resource("settings.section:time-date", "settings.section", "Time & Date")
        .with_action(std::move(spec));
}

ActionEmitter<std::string> timezone_emitter() {
    auto converter = std::make_shared<const std::function<ActionArgs(const std::string&)>>(
        [](const std::string& zone) {
            // An empty zone stands for a click outside every zone: not a text at all.
            if (zone.empty()) return ActionArgs().with("choice", 1.0);
            return ActionArgs().with("choice", zone);
        });
    auto binding =
        ActionBinding<std::string>::for_spec(time_date_resource(), "time.timezone", converter);
    // value() throws std::bad_expected_access if the binding could not be made, so a broken
    // fixture fails at once.
    return ActionEmitter<std::string>(std::move(binding).value());
}

// Distinct names let the drain check that each survivor is in its expected position.
std::string zone(int i) { return "Zone/" + std::to_string(i); }

TEST(ActionEmitter, BacklogKeepsTheLatest64AndWarnsOncePerEviction) {
    struct Case {
        int emitted;
        std::size_t kept;
        int warnings;
        int first_kept;
    };
    // Worked case: 70 emits fill 64 slots. Each of the 6 extra emits evicts the oldest entry,
    // which logs 6 warnings and leaves zones 6 through 69.
    const Case cases[] = {{1, 1, 0, 0}, {64, 64, 0, 0}, {65, 64, 1, 1}, {70, 64, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitted);
        mirn::log::CaptureForTesting log;
        auto emitter = timezone_emitter();
        for (int i = 0; i < c.emitted; ++i) ASSERT_TRUE(emitter.emit(zone(i)));

        EXPECT_EQ(emitter.backlog_size(), c.kept);
        EXPECT_EQ(log.count(kEvictionWarning), std::size_t(c.warnings));
        // The eviction warning carries no structured fields.
        for (const auto& event : log.events()) EXPECT_TRUE(event.fields.empty());
        // They leave oldest first, with the binding's resource and action.
        for (int i = c.first_kept; i < c.emitted; ++i) {
            auto taken = emitter.take_control_invocation();
            ASSERT_TRUE(taken);
            EXPECT_EQ(taken->resource, "settings.section:time-date");
            EXPECT_EQ(taken->action, "time.timezone");
            EXPECT_EQ(taken->arguments.text("choice"), zone(i));
        }
        // Once the survivors are drained, the backlog is empty.
        EXPECT_FALSE(emitter.take_control_invocation());
    }
}

TEST(ActionEmitter, FailedCheckAnswersTheErrorAndNeverEvicts) {
    mirn::log::CaptureForTesting log;
    auto emitter = timezone_emitter();
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(emitter.emit(zone(i)));

    // An empty zone converts to a number, so the check refuses it as InvalidArguments before the
    // full backlog is touched.
    auto refused = emitter.emit("");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ActionErrorKind::InvalidArguments);
    EXPECT_EQ(emitter.backlog_size(), 64u);
    EXPECT_EQ(log.count(kEvictionWarning), 0u);
    // Zone 0 is still first, which shows the refusal evicted nothing.
    EXPECT_EQ(emitter.take_control_invocation()->arguments.text("choice"), zone(0));
}

TEST(ActionEmitter, DisabledEmitterDropsIntentsSilently) {
    mirn::log::CaptureForTesting log;
    auto emitter = timezone_emitter();
    ASSERT_TRUE(emitter.emit(zone(0)));
    emitter.set_enabled(false);
    // While disabled, emit reports success but queues nothing and logs nothing.
    EXPECT_TRUE(emitter.emit(zone(1)));
    EXPECT_TRUE(emitter.emit(""));  // not even checked
    EXPECT_EQ(emitter.backlog_size(), 1u);
    EXPECT_TRUE(log.events().empty());
}

TEST(ActionEmitter, BindingToAnActionWithoutHandlerIsNotExported) {
    Resource resource = Resource("r", "k", "R")
                            .with_action(ActionSpec("a", "A", "", {}, OperationKind::Effect,
                                                    std::nullopt, nullptr));
    auto binding = ActionBinding<mirn::actions::Unit>::unit_for(resource, "a");
    ASSERT_TRUE(binding);
    // A null handler still yields a binding. The refusal comes only at emit, and the error names
    // both the resource and the action.
    ActionEmitter<mirn::actions::Unit> emitter(std::move(*binding));
    auto refused = emitter.emit({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ActionErrorKind::ActionNotExported);
    EXPECT_EQ(refused.error().resource, "r");
    EXPECT_EQ(refused.error().action, "a");
}

}  // namespace
}  // namespace mirn::toolkit
