// How a site is reached: the label a name gives, the host name rule with
// *.localhost, the first free port, the address "访问" opens, the resolver
// look-up and which domains need a hosts line.

#include "app/host_names.h"
#include "app/port_holder.h"
#include "app/site_address.h"
#include "tests/app/app_home.h"

#include <chrono>
#include <set>

namespace {

// No members of its own: app_home supplies `manager`, `make_site` and `site_port`.
class site_address : public app_test::app_home {};

TEST(site_label, keeps_ascii_letters_digits_and_one_hyphen_per_gap)
{
    const struct {
        QString name;
        QString label;
    } cases[] = {
        {"demo", "demo"},
        {"Demo", "demo"},
        {"My Site", "my-site"},
        {"my_site", "my-site"},
        {"blog.v2", "blog-v2"},
        {"--a--b--", "a-b"},
        {QStringLiteral("我的Blog"), "blog"},
        {QStringLiteral("Café 2"), "caf-2"},
        {QStringLiteral("网站"), "site7"},
        {"", "site7"},
        {"  ", "site7"},
        {QString(70, 'a'), QString(63, 'a')},
        // Cut at 63 characters, then no hyphen is left at the end.
        {QString(62, 'a') + " b", QString(62, 'a')},
    };
    for (const auto& c : cases) {
        // The second argument is the id used when nothing of the name survives, as "site7". For
        // "Café 2", "caf" is kept, é and the space fold into one hyphen, then "2" follows, giving
        // "caf-2".
        const QString label = site_label(c.name, 7);
        EXPECT_EQ(label, c.label) << c.name.toStdString();
        // Every label, fallback or cut, must make a valid host name under .localhost.
        EXPECT_TRUE(is_host_name((label + ".localhost").toStdString())) << label.toStdString();
    }
}

TEST(host_names, localhost_is_a_top_label_and_such_names_resolve_themselves)
{
    const struct {
        const char* text;
        bool host_name;
        bool self_resolving;
    } cases[] = {
        {"demo.localhost", true, true},     {"a.b.LOCALHOST", true, true}, {"localhost", false, false},
        {"demo.localhosts", false, false},  {"demo.test", true, false},    {"127.0.0.1", false, true},
        {"-a.localhost", false, true},      {"a..localhost", false, true}, {"demo.t", false, false},
        {"d\xc3\xa9mo.test", false, false},
    };
    for (const auto& c : cases) {
        // "localhost" alone has no label above it, and "demo.t" has a one-letter top label;
        // neither is a host name. Names under .localhost and IP literals resolve themselves even
        // when malformed, as "-a.localhost" shows.
        EXPECT_EQ(is_host_name(c.text), c.host_name) << c.text;
        EXPECT_EQ(is_self_resolving(c.text), c.self_resolving) << c.text;
    }
    // A domain address needs a host and a non-empty port. A trailing newline is refused.
    EXPECT_TRUE(is_domain_address("demo.localhost:8080"));
    EXPECT_FALSE(is_domain_address("demo.localhost:"));
    EXPECT_FALSE(is_domain_address("demo.test\n"));
}

TEST_F(site_address, the_first_free_port_skips_the_ports_of_other_sites_and_held_ports)
{
    // Other sites take 8080, 8081 and 8082.
    auto alpha = make_site("alpha");
    // Ports 8080 to 8082 go to other sites' domains. `first_free_port` then skips them, and any
    // port the system shows busy, for the site `own`.
    alpha->save_config({{"website/domain", "a.test"}, {"a.test/port", "8080"}});
    auto beta = make_site("beta");
    beta->save_config({{"website/domain", "b.test,c.test"}, {"b.test/port", "8081"}, {"c.test/port", "8082"}});
    auto own = make_site("own");

    const std::uint16_t port = first_free_port(manager, own->id);
    EXPECT_GE(port, 8083);
    EXPECT_FALSE(find_port_holder(port).busy);
    // Every port between 8083 and the answer must have been busy, or the search skipped a free
    // one.
    for (std::uint16_t below = 8083; below < port; ++below)
        EXPECT_TRUE(find_port_holder(below).busy) << below << " was free and skipped";

    // The site's own ports do not count against it.
    alpha->save_config({{"website/domain", "a.test"}, {"a.test/port", "9999"}});
    beta->save_config({{"website/domain", "b.test"}, {"b.test/port", "9998"}});
    const std::uint16_t alone = first_free_port(manager, own->id);
    EXPECT_GE(alone, 8080);
    EXPECT_FALSE(find_port_holder(alone).busy);
}

TEST_F(site_address, access_opens_https_only_when_the_first_domain_has_it)
{
    auto site = make_site("alpha");
    // A new site's default config gives demo.test on `site_port()`.
    EXPECT_EQ(access_url(*site), "http://demo.test:" + site_port());
    site->save_config({{"website/domain", "a.localhost,b.localhost"},
                       {"a.localhost/port", "8443"},
                       {"a.localhost/https", "1"},
                       {"b.localhost/port", "8080"}});
    // Only the first domain's https flag and port count. When https sits on the second domain, the
    // address stays http.
    EXPECT_EQ(access_url(*site), QStringLiteral("https://a.localhost:8443"));
    site->save_config({{"website/domain", "a.localhost,b.localhost"},
                       {"a.localhost/port", "8080"},
                       {"b.localhost/port", "8443"},
                       {"b.localhost/https", "1"}});
    EXPECT_EQ(access_url(*site), QStringLiteral("http://a.localhost:8080"));
    site->save_config({{"website/dir", "/tmp"}});
    // With no domain the scheme alone is left.
    EXPECT_EQ(access_url(*site), QStringLiteral("http://"));
}

TEST(site_ports, a_port_below_the_lowest_user_port_is_named_with_the_bound)
{
    const int lowest = lowest_user_port();
    // A bound of zero means no port is privileged, so no message is given.
    if (lowest == 0) {
        // Root may open any port.
        EXPECT_EQ(privileged_port_message({80, 443}), QString());
        return;
    }
    // The first port in the list below the bound is named: 80, ahead of 22. The bound itself is
    // allowed.
    EXPECT_EQ(privileged_port_message({8080, 80, 22}),
              QStringLiteral("端口 80 需要管理员权限，请使用 %1 以上的端口").arg(lowest));
    EXPECT_EQ(privileged_port_message({static_cast<std::uint16_t>(lowest), 8080}), QString());
}

TEST(site_names, loopback_names_need_no_hosts_line_and_the_look_up_is_bounded)
{
    using namespace std::chrono;
    EXPECT_TRUE(resolves_to_loopback("localhost"));
    EXPECT_TRUE(resolves_to_loopback("127.0.0.1"));
    EXPECT_TRUE(resolves_to_loopback("::1"));
    const auto before = steady_clock::now();
    // .invalid never resolves (RFC 6761).
    EXPECT_FALSE(resolves_to_loopback("demo.invalid", milliseconds(500)));
    // The look-up must honour its 500 ms limit. The hosts list below drops self-resolving, empty
    // and invalid names and duplicates, keeping only a name that does not resolve to loopback.
    EXPECT_LT(steady_clock::now() - before, seconds(2));

    // .test names are never delegated (RFC 6761) and nothing here lists it.
    EXPECT_EQ(hosts_needing_lines({"demo.localhost", "127.0.0.1", "localhost", "", "bad_name.test",
                                   "velquin-nowhere.test", "velquin-nowhere.test"}),
              QStringList{"velquin-nowhere.test"});
}

} // namespace
