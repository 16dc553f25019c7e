#include "tarn/http_client.h"
#include "tarn/http_url.h"

#include "tests/support/loopback_recorder.h"
#include "tests/support/loopback_tcp.h"

#include <gtest/gtest.h>

namespace {

using test_support::loopback_recorder;

TEST(http_url, splits_scheme_host_port_and_path)
{
    const struct {
        const char* url;
        bool secure;
        const char* host;
        std::uint16_t port;
        const char* path;
    } cases[] = {
        {"https://example.test", true, "example.test", 443, "/"},
        {"http://example.test", false, "example.test", 80, "/"},
        {"http://host:8080/a/b/", false, "host", 8080, "/a/b"},
        {"https://host/a/b//\\", true, "host", 443, "/a/b"},
        {"http://host/p?b=2&a=1", false, "host", 80, "/p?b=2&a=1"},
        {"http://host?a=1", false, "host", 80, "/?a=1"},
        {"http://h?q=/x", false, "h", 80, "/?q=/x"},
        {"http://host#top", false, "host", 80, "/"},
        {"http://host/p?a=1#x/y", false, "host", 80, "/p?a=1"},
        {"http://[::1]:8080/x", false, "::1", 8080, "/x"},
        {"https://[2001:db8::7]", true, "2001:db8::7", 443, "/"},
        {"http://host:1/", false, "host", 1, "/"},
        {"http://host:65535", false, "host", 65535, "/"},
        {"http://host:00080/x", false, "host", 80, "/x"},
    };
    for (const auto& c : cases) {
        tarn::http_url url;
        std::string error;
        ASSERT_TRUE(tarn::parse_http_url(c.url, url, error)) << c.url << ": " << error;
        EXPECT_EQ(url.secure, c.secure) << c.url;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.path, c.path) << c.url;
    }
}

TEST(http_url, rejects_with_the_client_error_texts)
{
    const struct {
        const char* url;
        const char* error;
    } cases[] = {
        {"HTTP://host/x", "Only https and http protocols are supported,Bad address:HTTP://host/x"},
        {"Https://host", "Only https and http protocols are supported,Bad address:Https://host"},
        {"ftp://host/", "Only https and http protocols are supported,Bad address:ftp://host"},
        {"http://host:/x", "parseurl failed 0x02"},
        {"http://a:1:2", "parseurl failed 0x02"},
        {"http://host:99999/x", "parseurl failed 0x02"},
        {"http://host:65536", "parseurl failed 0x02"},
        {"http://host:0/x", "parseurl failed 0x02"},
        {"http://host:80x/", "parseurl failed 0x02"},
        {"http://host:+80/", "parseurl failed 0x02"},
        {"http://host: 80/", "parseurl failed 0x02"},
        {"http://[::1]:/x", "parseurl failed 0x02"},
        {"http:///x", "parseurl failed 0x01"},
        {"http:///evil.com/x", "parseurl failed 0x01"},
        {"http://:80/x", "parseurl failed 0x01"},
        {"http://?q=1", "parseurl failed 0x01"},
        {"http://[::1/x", "parseurl failed 0x01"},
        {"http://[evil.com]/x", "parseurl failed 0x01"},
        {"http://[::1]x/", "parseurl failed 0x01"},
        {"http://ho st/", "parseurl failed 0x01"},
        {"http://host\r\nX-Injected: 1/", "parseurl failed 0x01"},
        {"http://evil.example:80@good.example/", "parseurl failed 0x03"},
        {"http://user:pass@host/x", "parseurl failed 0x03"},
        {"http://@host/x", "parseurl failed 0x03"},
    };
    for (const auto& c : cases) {
        tarn::http_url url;
        std::string error;
        EXPECT_FALSE(tarn::parse_http_url(c.url, url, error)) << c.url;
        EXPECT_EQ(error, c.error) << c.url;
    }
}

TEST(http_url, failure_leaves_the_result_untouched)
{
    tarn::http_url url;
    url.host = "kept";
    std::string error;
    EXPECT_FALSE(tarn::parse_http_url("http://evil.example:80@good.example/", url, error));
    EXPECT_EQ(url.host, "kept");
}

TEST(http_url, ipv6_hosts_go_into_headers_in_brackets)
{
    EXPECT_EQ(tarn::host_in_header("::1"), "[::1]");
    EXPECT_EQ(tarn::host_in_header("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(tarn::host_in_header("example.test"), "example.test");
}

TEST(http_url, get_reports_parse_failures_with_the_query_string)
{
    tarn::http_client client;
    EXPECT_FALSE(client.get("HTTP://127.0.0.1/x", {{"a", "1"}}));
    EXPECT_EQ(client.last_error(), "Only https and http protocols are supported,Bad address:HTTP://127.0.0.1/x?a=1");
    EXPECT_FALSE(client.get("http://127.0.0.1:/x"));
    EXPECT_EQ(client.last_error(), "parseurl failed 0x02");
    EXPECT_FALSE(client.get("http:///x"));
    EXPECT_EQ(client.last_error(), "parseurl failed 0x01");
}

TEST(http_url, secure_host_alone_goes_to_port_443_with_root_path)
{
    tarn::http_client client;
    client.get("https://127.0.0.1");
    EXPECT_TRUE(client.secure());
    EXPECT_EQ(client.host(), "127.0.0.1");
    EXPECT_EQ(client.port(), 443);
    EXPECT_EQ(client.path(), "/");
    EXPECT_EQ(client.url(), "https://127.0.0.1");
}

TEST(http_url, server_receives_path_without_trailing_slash_and_sorted_query)
{
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    ASSERT_TRUE(client.get(server.url("/a/b/")));
    EXPECT_EQ(client.port(), server.port());
    EXPECT_EQ(loopback_recorder::request_line(server.last_head()), "GET /a/b HTTP/1.1");

    ASSERT_TRUE(client.get(server.url("/p"), {{"b", "2"}, {"a", "1"}}));
    EXPECT_EQ(loopback_recorder::request_line(server.last_head()), "GET /p?a=1&b=2 HTTP/1.1");
    EXPECT_EQ(client.url(), server.url("/p"));
}

} // namespace
