// Reading the model manager's snapshot: what is tolerated and what rejects the whole document.

#include <gtest/gtest.h>

#include <string>

#include "panes/agent_models/local_model_records.hpp"

namespace settings::panes::agent_models {
namespace {

// Exercises parse_local_model_snapshot on JSON built from a fixed hardware member and a fixed,
// complete package object. The tests check that missing or null optional members take their
// defaults, and that tagged objects pick their variant by the state key while unknown keys are
// skipped. They check that any single fault fails the whole parse with an error naming the bad
// value, and how served_on_loopback judges a ready model. kHardware is a member fragment rather
// than an object, so the builders below splice it in after an opening brace.
const std::string kHardware =
    R"("hardware":{"fit":"good","memory_gib":16,"accelerator":"iGPU","reason":"ok"})";
const std::string kPackage =
    R"({"id":"m","name":"M","description":"d","source":"s","revision":"r","license":"MIT",)"
    R"("license_url":"https://l","download_bytes":1,"installed_bytes":2})";

// Wraps the hardware fragment and one model into a complete document; the model's package is
// kPackage, whose id is m, and its phase is the given JSON.
std::string with_model_phase(const std::string& phase) {
    return "{" + kHardware + R"(,"models":[{"package":)" + kPackage + R"(,"phase":)" + phase +
           "}]}";
}

std::string with_accelerator(const std::string& status) {
    return "{" + kHardware + R"(,"accelerator_setup":{"boot_pack_id":"b","status":)" + status +
           "}}";
}

TEST(LocalModelRecords, MissingAndNullMembersTakeTheirDefaults) {
    auto snapshot = parse_local_model_snapshot("{" + kHardware + R"(,"recommendation":null})");
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_TRUE(snapshot->models.empty());
    EXPECT_FALSE(snapshot->recommendation);
    EXPECT_FALSE(snapshot->accelerator_setup);
    // kHardware has no accelerator memory member, so that optional stays empty.
    EXPECT_FALSE(snapshot->hardware.accelerator_memory_gib);

    auto packaged = parse_local_model_snapshot("{" + kHardware + R"(,"recommendation":)" +
                                               kPackage + "}");
    ASSERT_TRUE(packaged) << packaged.error();
    // kPackage carries no vision or face recognition flags, so both read as false.
    EXPECT_FALSE(packaged->recommendation->vision);
    EXPECT_FALSE(packaged->recommendation->face_recognition);
}

TEST(LocalModelRecords, TaggedObjectsReadTheirVariantAndSkipUnknownKeys) {
    // The extra eta key is ignored rather than rejected.
    auto queued = parse_local_model_snapshot(with_accelerator(R"({"state":"queued","eta":5})"));
    ASSERT_TRUE(queued) << queued.error();
    EXPECT_TRUE(std::holds_alternative<accelerator::Queued>(queued->accelerator_setup->status));
    EXPECT_TRUE(is_busy(*queued));

    auto ready = parse_local_model_snapshot(with_model_phase(R"({"state":"ready","running":true})"));
    ASSERT_TRUE(ready) << ready.error();
    const auto& phase = std::get<phase::Ready>(ready->models[0].phase);
    EXPECT_TRUE(phase.running);
    EXPECT_FALSE(phase.endpoint);

    auto installing =
        parse_local_model_snapshot(with_model_phase(R"({"state":"installing","message":"m","x":[1]})"));
    ASSERT_TRUE(installing) << installing.error();
    // No percent member is given, so percent stays empty, and the unknown array member x is
    // skipped.
    EXPECT_FALSE(std::get<phase::Installing>(installing->models[0].phase).percent);
    EXPECT_TRUE(is_busy(*installing));
}

TEST(LocalModelRecords, AnyFaultRejectsTheWholeSnapshot) {
    struct Case {
        const char* name;
        std::string document;
        const char* mentions;
    };
    const std::string no_url = R"({"id":"m","name":"M","description":"d","source":"s",)"
                               R"("revision":"r","license":"MIT","download_bytes":1,)"
                               R"("installed_bytes":2})";
    // Each document breaks exactly one rule: percent must fit 0 to 255; memory_gib must be a whole
    // number from 0 to 65535; fit and state must be known names; a phase needs its state; a
    // package needs license_url; no key may repeat; and hardware is required.
    const Case cases[] = {
        {"percent above a byte",
         with_model_phase(R"({"state":"installing","percent":256,"message":"m"})"), "256"},
        {"memory above 16 bits",
         R"({"hardware":{"fit":"good","memory_gib":70000,"accelerator":"a","reason":"r"}})",
         "70000"},
        {"negative memory",
         R"({"hardware":{"fit":"good","memory_gib":-1,"accelerator":"a","reason":"r"}})", "-1"},
        {"fractional memory",
         R"({"hardware":{"fit":"good","memory_gib":16.5,"accelerator":"a","reason":"r"}})",
         "16.5"},
        {"unknown fit",
         R"({"hardware":{"fit":"great","memory_gib":1,"accelerator":"a","reason":"r"}})",
         "great"},
        {"unknown phase", with_model_phase(R"({"state":"paused"})"), "paused"},
        {"phase without state", with_model_phase(R"({"running":true})"), "state"},
        {"unknown accelerator state", with_accelerator(R"({"state":"done"})"), "done"},
        {"package without licence URL",
         "{" + kHardware + R"(,"recommendation":)" + no_url + "}", "license_url"},
        {"repeated key",
         R"({"hardware":{"fit":"good","fit":"good","memory_gib":1,"accelerator":"a","reason":"r"}})",
         "duplicate"},
        {"no hardware", R"({"models":[]})", "hardware"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse_local_model_snapshot(c.document);
        ASSERT_FALSE(read);
        // The error must name the offending value or key, such as 256 or license_url, so the
        // reader can locate the fault.
        EXPECT_NE(read.error().find(c.mentions), std::string::npos) << read.error();
    }
}

TEST(LocalModelRecords, OnlyALoopbackEndpointServingThePackageCounts) {
    struct Case {
        const char* phase;
        bool served;
    };
    // Only the first two count, because each has a numeric loopback address (IPv4 or IPv6), a
    // running model and an endpoint model_id equal to the package id m. Localhost by name, another
    // model_id or a stopped model each fail.
    const Case cases[] = {
        {R"({"state":"ready","running":true,"endpoint":{"url":"http://127.0.0.1:8000/v1","model_id":"m"}})", true},
        {R"({"state":"ready","running":true,"endpoint":{"url":"http://[::1]:8000/v1","model_id":"m"}})", true},
        {R"({"state":"ready","running":true,"endpoint":{"url":"http://localhost:8000/v1","model_id":"m"}})", false},
        {R"({"state":"ready","running":true,"endpoint":{"url":"http://127.0.0.1:8000/v1","model_id":"other"}})", false},
        {R"({"state":"ready","running":false,"endpoint":{"url":"http://127.0.0.1:8000/v1","model_id":"m"}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        auto read = parse_local_model_snapshot(with_model_phase(c.phase));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(served_on_loopback(read->models[0]), c.served);
    }
}

}  // namespace
}  // namespace settings::panes::agent_models
