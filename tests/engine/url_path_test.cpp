#include "engine/url_path.h"

#include <gtest/gtest.h>

namespace {

TEST(url_path, a_directory_redirect_stays_on_this_host)
{
    // A browser reads "//x" and "/\x" alike as another host.
    const struct {
        const char* target;
        const char* location;
    } cases[] = {
        {"/docs", "/docs/"},           {"//docs", "/docs/"},
        {"///docs?x=1", "/docs/?x=1"}, {"/a//b?q=//c", "/a/b/?q=//c"},
        {"/\\host", "/%5Chost/"},      {"/\\\\host?a=b", "/%5C%5Chost/?a=b"},
        {"/a\\b", "/a%5Cb/"},          {"/%5Chost", "/%5Chost/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.location, engine::directory_location(c.target)) << c.target;
}

} // namespace
