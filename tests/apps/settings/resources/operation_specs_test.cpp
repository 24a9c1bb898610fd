/*
 * Tests the operation specs for account, keyboard-source and agent-provider operations and the
 * contracts attached to them. Each case builds a spec with operation_spec and checks its kind,
 * operation name and contract. Some cases also check the payload that build_json produces from
 * empty arguments. provider_contract is checked field by field against operation_contract's shape.
 */
#include "resources/operation_specs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/spec_builders.hpp"

namespace settings::actions {
namespace {

namespace ma = mirn::actions;
using Tags = std::vector<std::string>;

TEST(AccountOperationSpec, OnlyTheNetworkProbeCarriesAContract) {
    struct Case {
        const char* name;
        ma::OperationKind kind;
        AccountOperation operation;
        std::optional<Tags> tags;
    };
    // Only account::Test, the network probe, gets a contract. Remove, Open and Add share the
    // operation name "settings.account-operation" but carry no contract, whether their kind is
    // Effect or Navigation.
    const Case cases[] = {
        {"test", ma::OperationKind::Effect, account::Test{"a1"},
         Tags{"device-local", "accounts", "network-probe"}},
        {"remove", ma::OperationKind::Effect, account::Remove{"a1"}, std::nullopt},
        {"open", ma::OperationKind::Navigation, account::Open{"a1"}, std::nullopt},
        {"add", ma::OperationKind::Navigation, account::Add{"imap"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is passed in by the caller, which is why the expected kind varies per case
        // rather than per operation.
        const auto spec = operation_spec("act", "Act", c.kind, c.operation);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->kind(), c.kind);
        EXPECT_EQ(spec->operation_name(), "settings.account-operation");
        // Presence is compared first, so *c.tags is read only when tags are expected.
        ASSERT_EQ(spec->contract().has_value(), c.tags.has_value());
        if (c.tags) {
            EXPECT_EQ(*spec->contract(), operation_contract(*c.tags));
        }
    }
}

TEST(OperationSpecMembers, CarryTheirOwnContracts) {
    struct Case {
        const char* name;
        // Holds the builder's result unchecked, so a failed build fails at the ASSERT_TRUE below
        // and not while the cases are built.
        std::expected<ma::ActionSpec, ma::ActionError> spec;
        std::string operation;
        std::string payload;
        ma::ActionContract contract;
    };
    // These overloads take no kind, yet both come out as Effect.
    const Case cases[] = {
        {"keyboard source", operation_spec("move-up", "Move up", keyboard_source::MoveUp{2}),
         "settings.keyboard-source-operation", R"({"MoveUp":{"index":2}})",
         operation_contract({"device-local", "input-source"})},
        {"agent provider", operation_spec("remove", "Remove", agent_provider::Remove{"p1"}),
         "settings.agent-provider-operation", R"({"Remove":{"id":"p1"}})", provider_contract()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.spec);
        EXPECT_EQ(c.spec->kind(), ma::OperationKind::Effect);
        EXPECT_EQ(c.spec->contract(), c.contract);
        // The payload values come from the operation itself, such as index 2 or id "p1", so empty
        // arguments are enough.
        const auto encoded = c.spec->build_json(std::string_view("{}"));
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->operation, c.operation);
        EXPECT_EQ(encoded->payload, c.payload);
    }
}

TEST(ProviderContract, IsTaggedForAgentProvidersWithoutOutput) {
    const ma::ActionContract contract = provider_contract();
    // Unlike operation_contract, which gives the output schema {"type":"string"}, this contract
    // has no output schema.
    EXPECT_EQ(contract.tags, (Tags{"device-local", "agent-provider"}));
    EXPECT_FALSE(contract.output_schema);
    EXPECT_TRUE(contract.effect.changes_state());
    // The marks and the state change equal those of operation_contract, so the two contracts
    // differ only in tags and output schema.
    EXPECT_EQ(contract.first_marks, (std::array<std::uint8_t, 2>{0, 2}));
    EXPECT_EQ(contract.second_marks, (std::array<std::uint8_t, 2>{1, 3}));
}

}  // namespace
}  // namespace settings::actions
