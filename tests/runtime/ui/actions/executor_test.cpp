/*
 * Tests ActionRegistry, which decodes actions by name, and the executor, which dispatches a
 * decoded action through a Transport onto a document. Here the document is a plain string map,
 * PutAction writes one key into it, and RecordingTransport records every envelope and can refuse
 * before applying. A transport's carry gets the apply step as a callback, and only calling that
 * step changes the document. So a refusing transport leaves the document untouched, while the
 * envelope is still recorded.
 */
#include "actions/executor.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "actions/registry.hpp"

namespace mirn::actions {
namespace {

using Document = std::map<std::string, std::string>;

// Writes one key; refuses keys outside "demo.".
class PutAction : public TypedAction<Document> {
  public:
    // The key and value are fixed at construction; apply only copies the value under the key.
    PutAction(std::string key, std::string value)
        : key_(std::move(key)), value_(std::move(value)) {}

    std::string debug_text() const override { return "Put(" + key_ + ")"; }
    // The prefix check comes before the write, so a rejected action leaves the document unchanged.
    std::expected<void, ActionError> apply(Document& document) const override {
        if (!key_.starts_with("demo."))
            return std::unexpected(ActionError::rejected("unknown key " + key_));
        document[key_] = value_;
        return {};
    }
    bool is_read_only() const override { return false; }
    // Reported as idempotent; the dispatch test expects this flag to be copied into the envelope.
    bool is_idempotent() const override { return true; }

  private:
    std::string key_;
    std::string value_;
};

// The value is captured when the decoder is registered, and the argument text becomes the key.
// Empty arguments are refused as invalid before any action is built.
ActionDecoder<Document> put_decoder(std::string value) {
    return [value](std::string_view args) -> std::expected<TypedActionPtr<Document>, ActionError> {
        if (args.empty()) return std::unexpected(ActionError::invalid_arguments("put", "empty"));
        return std::make_unique<PutAction>(std::string(args), value);
    };
}

class RecordingTransport : public Transport {
  public:
    // The envelope is recorded before the refusal check, so a refused dispatch still leaves
    // exactly one envelope.
    std::expected<void, ActionError> carry(const DispatchEnvelope& envelope,
                                           const ApplyStep& apply) override {
        envelopes.push_back(envelope);
        if (refuse) return std::unexpected(ActionError::transport("peer gone"));
        return apply();
    }
    std::vector<DispatchEnvelope> envelopes;
    bool refuse = false;
};

// A second insert under the same name replaces the first decoder, and names() lists the name once.
// Dispatching the decoded action through LocalTransport then writes "second". An unknown name
// gives UnknownAction, and empty arguments give the decoder's InvalidArguments.
TEST(ActionRegistry, LaterRegistrationReplacesAndUnknownNamesAreErrors) {
    ActionRegistry<Document> registry;
    registry.insert("settings.action", put_decoder("first"));
    registry.insert("settings.action", put_decoder("second"));
    EXPECT_EQ(registry.names(), std::vector<std::string>{"settings.action"});

    Document document;
    LocalTransport local;
    auto action = registry.decode("settings.action", "demo.key");
    ASSERT_TRUE(action);
    // An empty actor id is enough for a local dispatch.
    ASSERT_TRUE(executor::dispatch_by(**action, document, local, std::vector<std::uint8_t>{}));
    EXPECT_EQ(document["demo.key"], "second");

    EXPECT_EQ(registry.decode("other", "x").error().kind, ActionErrorKind::UnknownAction);
    EXPECT_EQ(registry.decode("settings.action", "").error().kind,
              ActionErrorKind::InvalidArguments);
}

// One success and two failures: an action rejection and a transport refusal. Each must leave
// exactly one envelope and, on failure, an empty document.
TEST(Executor, DispatchCarriesTheActionAndReportsEveryFailure) {
    struct Case {
        const char* name;
        std::string key;
        bool refuse;
        std::optional<ActionErrorKind> error;
    };
    const Case cases[] = {
        {"applied", "demo.theme", false, std::nullopt},
        {"rejected by the action", "other.theme", false, ActionErrorKind::Rejected},
        {"refused by the transport", "demo.theme", true, ActionErrorKind::Transport},
    };
    // The actor bytes 0x0A, 0xFF must appear in the envelope and the receipt as the lower-case hex
    // "0aff".
    const std::vector<std::uint8_t> actor = {0x0A, 0xFF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        RecordingTransport transport;
        transport.refuse = c.refuse;
        ActionContext context{"Set setting", "", "", "", "", "io.mirn.settings", "Settings"};
        auto receipt = executor::dispatch_by_with_context(PutAction(c.key, "dark"), document,
                                                          transport, actor, context);
        ASSERT_EQ(transport.envelopes.size(), 1u);
        EXPECT_EQ(transport.envelopes[0].actor_id, "0aff");
        EXPECT_TRUE(transport.envelopes[0].idempotent);
        if (c.error) {
            ASSERT_FALSE(receipt);
            EXPECT_EQ(receipt.error().kind, *c.error);
            EXPECT_TRUE(document.empty());
        } else {
            ASSERT_TRUE(receipt);
            // The receipt holds the action's debug_text, the actor in hex and the context passed
            // in, unchanged.
            EXPECT_EQ(*receipt, (DispatchReceipt{"Put(demo.theme)", "0aff", context}));
            EXPECT_EQ(document.at("demo.theme"), "dark");
        }
    }
}

}  // namespace
}  // namespace mirn::actions
