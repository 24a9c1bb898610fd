/*
 * Checks the pure helpers the Printers page takes its words and keys from: queue detail and supply
 * lines, queue state labels and tones, job lines, the buttons each job state offers, IPP job
 * reasons in words, and control keys made from printer names. Each test builds plain PrintQueue or
 * PrintJob values, runs one helper and compares the result exactly, so any change of wording or
 * separator fails here.
 */
#include "panes/printers/printer_texts.hpp"

#include <gtest/gtest.h>

#include "panes/printers/job_reason_words.hpp"
#include "panes/printers/printer_keys.hpp"

namespace settings::panes::printers {
namespace {

using mirn::os_actions::printing::PrinterSupply;

PrintQueue queue_of(bool is_default, bool accepting, std::optional<std::string> message,
                    std::vector<std::string> reasons) {
    PrintQueue queue;
    queue.name = "Office";
    queue.is_default = is_default;
    queue.accepting_jobs = accepting;
    queue.message = std::move(message);
    queue.state_reasons = std::move(reasons);
    return queue;
}

TEST(PrinterTexts, QueueDetailLine) {
    struct Case {
        const char* name;
        PrintQueue queue;
        std::string line;
    };
    // As the cases show, only the first reason is shown, a message is shown instead of the
    // reasons, and a queue not accepting jobs reads "Not accepting new jobs" even when it is the
    // default.
    const Case cases[] = {
        {"default and accepting", queue_of(true, true, std::nullopt, {}),
         "Default · accepting jobs"},
        {"accepting", queue_of(false, true, std::nullopt, {}), "Accepting jobs"},
        {"not accepting", queue_of(true, false, std::nullopt, {}), "Not accepting new jobs"},
        {"first reason", queue_of(true, true, std::nullopt, {"media-empty", "other"}),
         "Default · media-empty"},
        {"message before reasons", queue_of(false, false, "Paused by dana", {"paused"}),
         "Configured · Paused by dana"},
    };
    for (const Case& c : cases) EXPECT_EQ(queue_detail_line(c.queue), c.line) << c.name;
}

TEST(PrinterTexts, SuppliesLine) {
    PrintQueue queue;
    // A reported level prints as a percentage and a missing level as "level not reported"; below,
    // an empty list (nothing installed) differs from no list at all, whose words then depend on
    // live_details.
    queue.supplies = std::vector<PrinterSupply>{{"black", "#000000", 40}, {"cyan", "#00ffff", {}}};
    EXPECT_EQ(queue_supplies_line(queue), "Supplies: black 40% · cyan — level not reported");
    queue.supplies = std::vector<PrinterSupply>{};
    EXPECT_EQ(queue_supplies_line(queue), "Supplies: none installed");
    queue.supplies.reset();
    queue.live_details = true;
    EXPECT_EQ(queue_supplies_line(queue), "Supply levels not reported by this printer");
    queue.live_details = false;
    EXPECT_EQ(queue_supplies_line(queue), "Live IPP details unavailable");
}

TEST(PrinterTexts, QueueBadgeToneKeepsOnlyBitTwo) {
    const std::pair<std::uint8_t, std::pair<std::string_view, std::uint8_t>> cases[] = {
        {0, {"Ready", 0}}, {1, {"Printing", 0}}, {2, {"Paused", 2}}, {3, {"Offline", 2}}};
    for (const auto& [state, expected] : cases) {
        EXPECT_EQ(queue_state_label(state), expected.first);
        EXPECT_EQ(queue_state_tone(state), expected.second) << int(state);
    }
}

TEST(PrinterTexts, JobLinesAndButtons) {
    PrintJob job;
    job.id = "Office-7";
    job.printer = "Office";
    job.title = "Report.pdf";
    job.user = "dana";
    // 482133 bytes print as 482.1 kB: divided by 1000, one decimal kept.
    job.size = 482133;
    job.state = 2;
    job.state_reasons = {"job-printing"};
    job.impressions_completed = 3;
    // 3 completed of 10 gives the 30% the progress line ends its count with.
    job.impressions_total = 10;
    EXPECT_EQ(job_title_line(job), "Office-7 → Office");
    EXPECT_EQ(job_detail_line(job), "Report.pdf · 482.1 kB · dana");
    // A reason that only repeats the state says nothing more.
    EXPECT_EQ(job_progress_line(job), "Printing · 3 of 10 impressions · 30%");
    // Neither "none" nor the reason repeating the state adds words; only job-transforming does.
    job.state_reasons = {"none", "job-printing", "job-transforming"};
    EXPECT_EQ(job_progress_line(job), "Printing · 3 of 10 impressions · 30% · Converting the document");
    // A job that ended is no longer stopping, whatever CUPS left among its reasons.
    job.state_reasons = {"processing-to-stop-point"};
    job.state = 6;
    EXPECT_EQ(job_progress_line(job), "Completed · 3 of 10 impressions · 30%");
    job.state = 2;
    EXPECT_EQ(job_progress_line(job), "Printing · 3 of 10 impressions · 30% · Stopping");
    // A total of 0 counts as no total, so the line falls back to impressions completed, as it does
    // when the total is unset.
    job.impressions_total = 0;
    job.state_reasons.clear();
    EXPECT_EQ(job_progress_line(job), "Printing · 3 impressions completed");
    job.impressions_total.reset();
    EXPECT_EQ(job_progress_line(job), "Printing · 3 impressions completed");
    job.impressions_completed.reset();
    job.state.reset();
    EXPECT_EQ(job_progress_line(job), "State not reported · Page progress not reported");

    using B = JobButton;
    // No state and states 0 to 2 offer only Cancel, 3 offers Retry before Cancel, 4 and 5 only
    // Retry, and 6 and 7 nothing.
    const std::pair<std::optional<std::uint8_t>, std::vector<JobButton>> buttons[] = {
        {std::nullopt, {B::cancel}},
        {0, {B::cancel}},
        {1, {B::cancel}},
        {2, {B::cancel}},
        {3, {B::retry, B::cancel}},
        {4, {B::retry}},
        {5, {B::retry}},
        {6, {}},
        {7, {}},
    };
    for (const auto& [state, expected] : buttons) {
        EXPECT_EQ(job_buttons(state), expected) << int(state.value_or(255));
    }
    EXPECT_EQ(job_state_label(7), "Unknown state");
}

// The page says why a job waits in words, never with the IPP keyword.
TEST(PrinterTexts, JobReasonsInWords) {
    struct Case {
        const char* keyword;
        std::optional<std::string> words;
    };
    const Case cases[] = {
        {"job-hold-until-specified", "Held until a set time"},
        {"job-canceled-by-user", "Canceled by its owner"},
        {"printer-stopped", "The printer is paused"},
        {"cups-held-for-authentication", "Held until you sign in"},
        {"job-queued-for-marker", "Queued for printing"},
        {"document-format-error", "The document is damaged"},
        // Keywords no table knows are spelled out from their parts.
        {"job-waiting-for-the-moon", "Waiting for the moon"},
        {"cups-brand_new", "Brand new"},
        {"x-vendor-reason", "X vendor reason"},
        {"none", std::nullopt},
        {"", std::nullopt},
    };
    // For unknown keywords the cases show a leading "job-" or "cups-" dropped, hyphens and
    // underscores turned into spaces and the first letter capitalised; "none" and the empty
    // keyword give no words.
    for (const Case& c : cases) EXPECT_EQ(job_reason_words(c.keyword), c.words) << c.keyword;

    PrintJob held;
    held.id = "Photo-3";
    held.printer = "Photo";
    held.state = mirn::os_actions::printing::job_held;
    held.state_reasons = {"job-hold-until-specified"};
    EXPECT_EQ(job_progress_line(held), "Held · Page progress not reported · Held until a set time");
    // "lp -H hold" holds a job until someone releases it, under the same reason.
    held.held_indefinitely = true;
    EXPECT_EQ(job_progress_line(held), "Held · Page progress not reported · Held until released");
}

TEST(PrinterKeys, KeysMapEveryByteAndCollisionsMoveAside) {
    EXPECT_EQ(printer_key("Office Printer"), "office_printer");
    EXPECT_EQ(printer_key("office-printer"), "office_printer");
    // Each of the two UTF-8 bytes of "ü" becomes its own underscore.
    EXPECT_EQ(printer_key("Zürich 2"), "z__rich_2");
    EXPECT_EQ(printer_control_id("remove", "a"), "settings.printers.remove.a");
    EXPECT_EQ(job_control_id("cancel", "a_1"), "settings.printers.job.cancel.a_1");

    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> keys;
    };
    // In the last case "x_2" is already the third name's key, so "X" skips it and takes "x_3":
    // suffixes are checked against every name's key, not only earlier ones.
    const Case cases[] = {
        {"no collision keeps the keys", {"A", "B"}, {"a", "b"}},
        {"later ones suffixed in list order",
         {"Office Printer", "office-printer", "OFFICE.PRINTER"},
         {"office_printer", "office_printer_2", "office_printer_3"}},
        {"a suffix another name already has is skipped", {"x", "X", "x_2"}, {"x", "x_3", "x_2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(distinct_keys(c.names), c.keys) << c.name;
}

}  // namespace
}  // namespace settings::panes::printers
