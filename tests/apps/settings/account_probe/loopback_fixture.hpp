#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "account_probe/probe_outcome.hpp"
#include "loopback/fake_server.hpp"
#include "loopback/test_ca.hpp"

namespace probe_test {

// "ok: <text>" or "error: <text>", so that a failed expectation shows the whole outcome.
inline std::string describe(const settings::account_probe::ProbeOutcome& outcome) {
    return outcome ? "ok: " + *outcome : "error: " + outcome.error();
}

// A temporary folder with a CA made for the test, and probe settings that trust it.
class LoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto folder = loopback::CaFolder::create();
        ASSERT_TRUE(folder.has_value()) << folder.error();
        folder_ = std::move(*folder);
    }

    const std::filesystem::path& folder() const { return folder_->dir.path(); }
    const loopback::TestCa& ca() const { return folder_->ca; }

    settings::account_probe::ProbeSettings trusting_test_ca(
        std::chrono::milliseconds step_limit) const {
        return {mirn::net::roots_from_file(ca().ca_file), step_limit};
    }

    std::unique_ptr<loopback::FakeServer> fake(loopback::FakeServer::Session session) {
        auto server = loopback::FakeServer::start(ca(), std::move(session));
        EXPECT_TRUE(server.has_value()) << server.error();
        return server ? std::move(*server) : nullptr;
    }

  private:
    std::unique_ptr<loopback::CaFolder> folder_;
};

}  // namespace probe_test
