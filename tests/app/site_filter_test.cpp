// Which sites the site list shows for a search text and the trouble switch,
// and which sites count as in trouble: a failed start and the guard's
// give-up, until the next start.

#include "app/config_keys.h"
#include "app/site_filter.h"
#include "tests/app/app_home.h"

#include <QFile>

namespace {

// Checks site_filter::matches against two fixed site_facts, and the trouble state that
// site_facts_of reports for a real site. In the table test the search text is trimmed and matched,
// ignoring case, against the name, any listed domain or the web root. With the trouble switch on,
// only a site whose failed flag is set can be shown, and the text must still match. The fixture
// tests start a site with no engine, so the start is refused. start_failed and the failed fact
// stay set until start_and_wait succeeds, and a refusal for a removed site does not count as
// trouble.
TEST(site_filter, matches_name_domains_or_web_root_in_any_case_and_the_trouble_switch)
{
    // The shop site lists two comma-separated domains and is not failed, so every row with the
    // trouble switch on hides it.
    const site_facts shop{"Shop 商城", "shop.test,www.Shop.test", "/srv/web/shop", false};
    // Only blog has failed set, which is what lets it survive the trouble rows when the text also
    // matches.
    const site_facts blog{"blog", "blog.test", "/home/ann/Blog", true};
    struct row {
        const char* what;
        site_filter filter;
        bool shop_shown;
        bool blog_shown;
    };
    const row cases[] = {
        {"empty text shows all", {"", false}, true, true},
        {"blanks alone count as empty", {"   ", false}, true, true},
        {"name, other case", {"SHOP", false}, true, false},
        {"name in Chinese", {"商城", false}, true, false},
        {"second domain", {"www.shop", false}, true, false},
        {"web root only", {"/home/ann", false}, false, true},
        {"web root, other case", {"BLOG", false}, false, true},
        {"surrounding blanks trimmed", {"  blog.test ", false}, false, true},
        {"in none of the three", {"nothing", false}, false, false},
        {"part common to both", {".test", false}, true, true},
        {"trouble only", {"", true}, false, true},
        {"trouble and a text the failed site lacks", {"shop", true}, false, false},
        {"trouble and a text it has", {"blog", true}, false, true},
    };
    for (const row& c : cases) {
        EXPECT_EQ(c.shop_shown, c.filter.matches(shop)) << c.what;
        EXPECT_EQ(c.blog_shown, c.filter.matches(blog)) << c.what;
    }
}

class site_trouble : public app_test::app_home {};

TEST_F(site_trouble, a_failed_start_puts_the_site_in_trouble_until_a_start_succeeds)
{
    const auto site = make_site("alpha");
    const site_facts fresh = site_facts_of(*site);
    EXPECT_EQ("alpha", fresh.name);
    EXPECT_EQ(site->config_value(config_key::domains), fresh.domains);
    EXPECT_EQ(QString::fromStdString(home() + "/web/alpha"), fresh.web_root);
    EXPECT_FALSE(fresh.failed);

    // No engine installed: the start fails, and says why.
    const auto refused = site->start();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(start_failed(*site));
    EXPECT_EQ(refused.reason, site->failure());
    EXPECT_TRUE(site_facts_of(*site).failed);
    EXPECT_FALSE(site->keep_running);

    install_engine();
    ASSERT_NE(0u, start_and_wait(*site)) << last_start.reason;
    EXPECT_FALSE(start_failed(*site));
}

TEST_F(site_trouble, a_removed_site_refused_a_start_is_not_in_trouble)
{
    install_engine();
    const auto site = make_site("alpha");
    ASSERT_TRUE(manager.remove(site->id));
    EXPECT_FALSE(site->start());
    EXPECT_FALSE(start_failed(*site));
}

} // namespace
