/*
 * Checks that normalise_sources turns each source into its canonical layout:variant form, drops
 * repeats and sources that do not parse, keeps the active source in the list, and that a second
 * run changes nothing.
 */
#include "settings_store/hardware/input_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirn::settings_store::hardware {
namespace {

TEST(RichInputConfig, NormaliseSourcesKeepsAnActiveSourceAmongCanonicalSources) {
    struct Case {
        const char* name;
        std::string active;
        std::vector<std::string> sources;
        std::string expected_active;
        std::vector<std::string> expected_sources;
    };
    // Traced for "missing active placed first": fr is not in us, de, so it goes to the front,
    // giving fr, us, de. An unparsable active source becomes the first usable one, and with
    // nothing usable both fall back to us.
    const Case cases[] = {
        {"already normal", "de", {"us", "de"}, "de", {"us", "de"}},
        {"rules notation made canonical",
         "us(intl)",
         {"de", " us:intl "},
         "us:intl",
         {"de", "us:intl"}},
        {"repeats dropped, first kept",
         "us",
         {"us", "de", "us", "de(nodeadkeys)", "de"},
         "us",
         {"us", "de", "de:nodeadkeys"}},
        {"unparsable sources dropped", "fr", {"fr", "", "fr;rm", "b@d"}, "fr", {"fr"}},
        {"missing active placed first", "fr", {"us", "de"}, "fr", {"fr", "us", "de"}},
        {"empty list takes the active source", "de", {}, "de", {"de"}},
        {"unparsable active gives way to the first", "no good", {"gb", "us"}, "gb", {"gb", "us"}},
        {"nothing usable", "", {"", "!"}, "us", {"us"}},
        {"more than four kept", "a", {"a", "b", "c", "d", "e"}, "a", {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichInputConfig config;
        config.active_source = c.active;
        config.sources = c.sources;
        config.normalise_sources();
        EXPECT_EQ(config.active_source, c.expected_active);
        EXPECT_EQ(config.sources, c.expected_sources);

        // Normalising the result again must leave it unchanged, so the first run already reaches
        // the normal form.
        RichInputConfig again = config;
        again.normalise_sources();
        EXPECT_EQ(again.active_source, config.active_source) << "not idempotent";
        EXPECT_EQ(again.sources, config.sources) << "not idempotent";
    }
}

}  // namespace
}  // namespace mirn::settings_store::hardware
