#include "account_probe/dav_client.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings::account_probe::DavProperty;
using settings::account_probe::propfind_body;

TEST(PropfindBody, DeclaresEachNamespaceOnceInOrderOfFirstUse) {
    struct Case {
        const char* name;
        std::vector<DavProperty> properties;
        std::string expected;
    };
    const Case cases[] = {
        {"the probe's request",
         {{"DAV:", "resourcetype"}},
         R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop>)"
         R"(<D:resourcetype/></D:prop></D:propfind>)"},
        {"no property",
         {},
         R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop>)"
         R"(</D:prop></D:propfind>)"},
        {"two properties in one foreign namespace",
         {{"http://example.org/ns", "a"}, {"http://example.org/ns", "b"}},
         R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:" )"
         R"(xmlns:x1="http://example.org/ns"><D:prop><x1:a/><x1:b/></D:prop></D:propfind>)"},
        {"calendar and contacts prefixes, then a numbered one",
         {{"urn:ietf:params:xml:ns:carddav", "addressbook-home-set"},
          {"urn:ietf:params:xml:ns:caldav", "calendar-home-set"},
          {"http://calendarserver.org/ns/", "getctag"},
          {"DAV:", "displayname"}},
         R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:" )"
         R"(xmlns:CR="urn:ietf:params:xml:ns:carddav" xmlns:C="urn:ietf:params:xml:ns:caldav" )"
         R"(xmlns:x3="http://calendarserver.org/ns/"><D:prop><CR:addressbook-home-set/>)"
         R"(<C:calendar-home-set/><x3:getctag/><D:displayname/></D:prop></D:propfind>)"},
        {"namespace escaped for XML",
         {{"urn:a&b<c>\"d'", "p"}},
         R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:" )"
         R"(xmlns:x1="urn:a&amp;b&lt;c&gt;&quot;d&apos;"><D:prop><x1:p/></D:prop></D:propfind>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(propfind_body(c.properties), c.expected) << c.name;
    }
}

}  // namespace
