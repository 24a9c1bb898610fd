#include "account_probe/check_channel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using settings::account_probe::make_check_channel;
using settings::account_probe::ProbeOutcome;

TEST(CheckChannel, CarriesExactlyOneOutcome) {
    auto [sender, receiver] = make_check_channel();
    EXPECT_FALSE(receiver.try_receive().has_value());
    EXPECT_FALSE(receiver.disconnected());

    EXPECT_TRUE(sender.send(std::string("IMAP sign-in succeeded")));
    EXPECT_FALSE(sender.send(std::unexpected(std::string("a second outcome"))));
    { auto gone = std::move(sender); }
    // The sender is gone, but its outcome is still waiting.
    EXPECT_FALSE(receiver.disconnected());
    EXPECT_EQ(receiver.try_receive(), ProbeOutcome(std::string("IMAP sign-in succeeded")));
    EXPECT_TRUE(receiver.disconnected());
}

TEST(CheckChannel, ReportsASenderThatEndsWithoutAnswer) {
    auto [sender, receiver] = make_check_channel();
    { auto gone = std::move(sender); }
    EXPECT_FALSE(receiver.try_receive().has_value());
    EXPECT_TRUE(receiver.disconnected());
}

TEST(CheckChannel, DropsTheOutcomeWhenTheReceiverIsGone) {
    auto [sender, receiver] = make_check_channel();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(std::string("too late")));
}

}  // namespace
