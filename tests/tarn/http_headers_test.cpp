/*
 * Tests for header_value parsing and printing, for the cookie jar, and for the header sets the
 * client sends and receives. header_value::parse splits text at semicolons that are not inside
 * quotes. A part with a non-empty name before its first '=' becomes an attribute, where a later
 * duplicate wins, and any other part becomes a flag. to_string prints the flags first in order,
 * then the attributes in name order, joined with "; ". The jar reads name=value parts out of
 * printed text, and the client sends the jar back as its Cookie header.
 */
#include "tarn/http_client.h"
#include "tarn/http_cookie_jar.h"
#include "tarn/http_header_value.h"

#include "tests/support/loopback_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test_support::loopback_recorder;

TEST(http_header_value, parses_attributes_and_flags)
{
    // HttpOnly has no '=', so it becomes a flag. a and b become attributes.
    const tarn::header_value value = tarn::header_value::parse("a=1; b=2; HttpOnly");
    EXPECT_EQ(value.attributes, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(value.flags, std::vector<std::string>{"HttpOnly"});
}

TEST(http_header_value, splits_at_unquoted_semicolons_and_first_equals)
{
    using attributes = std::map<std::string, std::string>;
    using flags = std::vector<std::string>;
    // sent is the text that to_string must print. It can differ from the input: a repeated name
    // keeps only its last value, flags are printed first, and empty parts and whitespace around
    // parts are dropped.
    const struct {
        const char* text;
        attributes attrs;
        flags flag_list;
        const char* sent;
    } cases[] = {
        {"a=1; b=2; HttpOnly", {{"a", "1"}, {"b", "2"}}, {"HttpOnly"}, "a=1; b=2; HttpOnly"},
        {"filename=YWI=", {{"filename", "YWI="}}, {}, "filename=YWI="},
        {"a==1", {{"a", "=1"}}, {}, "a==1"},
        {"a=", {{"a", ""}}, {}, "a="},
        {"=x", {}, {"=x"}, "=x"},
        {"attachment; filename=\"a;b.txt\"",
         {{"filename", "\"a;b.txt\""}},
         {"attachment"},
         "attachment; filename=\"a;b.txt\""},
        {"k=\"x\\\";y\"; z", {{"k", "\"x\\\";y\""}}, {"z"}, "k=\"x\\\";y\"; z"},
        {"k=\"open; b=2", {{"k", "\"open; b=2"}}, {}, "k=\"open; b=2"},
        {"k=\"x\"; \"a", {{"k", "\"x\""}}, {"\"a"}, "k=\"x\"; \"a"},
        {"q=1;q=2", {{"q", "2"}}, {}, "q=2"},
        {"q=1; x; q=2", {{"q", "2"}}, {"x"}, "x; q=2"},
        {"zh-CN,zh;q=0.8,zh-TW;q=0.7,zh-HK;q=0.5,en-US;q=0.3,en;q=0.2",
         {{"q", "0.2"}},
         {"zh-CN,zh"},
         "zh-CN,zh; q=0.2"},
        {"text/html; charset=utf-8", {{"charset", "utf-8"}}, {"text/html"}, "text/html; charset=utf-8"},
        {"Wed, 21 Oct 2015 07:28:00 GMT", {}, {"Wed, 21 Oct 2015 07:28:00 GMT"}, "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"z; y; x", {}, {"z", "y", "x"}, "z; y; x"},
        {"b=1;a=2", {{"a", "2"}, {"b", "1"}}, {}, "b=1; a=2"},
        {"\t a=1 ;\tb ", {{"a", "1"}}, {"b"}, "a=1; b"},
        {"  ;; ; ", {}, {}, ""},
        {"", {}, {}, ""},
    };
    for (const auto& c : cases) {
        const tarn::header_value value = tarn::header_value::parse(c.text);
        EXPECT_EQ(value.attributes, c.attrs) << c.text;
        EXPECT_EQ(value.flags, c.flag_list) << c.text;
        EXPECT_EQ(value.to_string(), c.sent) << c.text;
        // What is printed reads back as the same record.
        const tarn::header_value again = tarn::header_value::parse(value.to_string());
        EXPECT_EQ(again.attributes, value.attributes) << c.text;
        EXPECT_EQ(again.flags, value.flags) << c.text;
        EXPECT_EQ(again.to_string(), value.to_string()) << c.text;
    }
}

// Each input goes through parse and to_string first, so flags such as HttpOnly are printed ahead
// of the name=value parts. The jar keeps only the name=value parts, split at their first '=',
// including ones with empty values, and text() lists them in name order.
TEST(http_cookie_jar, splits_each_cookie_at_its_first_equals_and_keeps_empty_values)
{
    using entries = std::map<std::string, std::string>;
    const struct {
        const char* set_cookie;
        entries stored;
        const char* text;
    } cases[] = {
        {"sid=YWJjZA==", {{"sid", "YWJjZA=="}}, "sid=YWJjZA=="},
        {"pref=a=b", {{"pref", "a=b"}}, "pref=a=b"},
        {"empty=", {{"empty", ""}}, "empty="},
        {"sid=YWJjZA==; Path=/; HttpOnly", {{"Path", "/"}, {"sid", "YWJjZA=="}}, "Path=/; sid=YWJjZA=="},
        {" a = 1 ; b=", {{"a", "1"}, {"b", ""}}, "a=1; b="},
        {"HttpOnly; Secure", {}, ""},
    };
    for (const auto& c : cases) {
        tarn::http_cookie_jar jar;
        jar.update(tarn::header_value::parse(c.set_cookie).to_string());
        EXPECT_EQ(jar.entries(), c.stored) << c.set_cookie;
        EXPECT_EQ(jar.text(), c.text) << c.set_cookie;
    }
}

TEST(http_cookie_jar, takes_every_name_value_part)
{
    tarn::http_cookie_jar jar;
    jar.update(tarn::header_value::parse("sid=abc; Path=/; HttpOnly").to_string());
    EXPECT_EQ(jar.entries(), (std::map<std::string, std::string>{{"Path", "/"}, {"sid", "abc"}}));
    EXPECT_EQ(jar.text(), "Path=/; sid=abc");
    // Spaces around the name and the value are trimmed, and the new value replaces the stored
    // "abc".
    jar.update(" sid = new ");
    EXPECT_EQ(jar.entries().at("sid"), "new");
}

TEST(http_cookie_jar, text_of_one_empty_and_unnamed_entries)
{
    // " =x" adds an entry with an empty name, so the jar holds 2 entries, but text() leaves that
    // entry out.
    tarn::http_cookie_jar jar;
    EXPECT_EQ(jar.text(), "");
    jar.update("a=1");
    EXPECT_EQ(jar.text(), "a=1");
    jar.update(" =x");
    EXPECT_EQ(jar.entries().size(), 2u);
    EXPECT_EQ(jar.text(), "a=1");
}

TEST(http_request_headers, arrive_serialised_in_name_order)
{
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    // Each request header is stored as a parsed header_value and sent in printed form. So
    // "q=1;q=2" goes out as "q=2".
    client.request_headers()["X-Flags"] = tarn::header_value::parse("a=1; b=2; HttpOnly");
    client.request_headers()["X-Repeat"] = tarn::header_value::parse("q=1;q=2");
    client.request_headers()["X-Disposition"] = tarn::header_value::parse("attachment; filename=\"a;b.txt\"; sum=YWI=");
    ASSERT_TRUE(client.get(server.url("/h")));

    const std::string head = server.last_head();
    EXPECT_EQ(loopback_recorder::header(head, "X-Flags"), "a=1; b=2; HttpOnly");
    EXPECT_EQ(loopback_recorder::header(head, "X-Repeat"), "q=2");
    EXPECT_EQ(loopback_recorder::header(head, "X-Disposition"), "attachment; filename=\"a;b.txt\"; sum=YWI=");
    // This matches the printed form of the language list in the header_value cases.
    EXPECT_EQ(loopback_recorder::header(head, "Accept-Language"), "zh-CN,zh; q=0.2");
    EXPECT_EQ(loopback_recorder::header(head, "Host"), "127.0.0.1");
    EXPECT_EQ(loopback_recorder::header(head, "Connection"), "keep-alive");
    EXPECT_EQ(loopback_recorder::header(head, "Accept"), "*/*");
    EXPECT_EQ(loopback_recorder::header(head, "User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:108.0) Gecko/20100101 Firefox/108.0");
    // No Cookie header is sent while the jar is empty.
    bool found = true;
    loopback_recorder::header(head, "Cookie", &found);
    EXPECT_FALSE(found);
    const std::vector<std::string> names = loopback_recorder::header_names(head);
    // The eight names are Accept, Accept-Language, Connection, Host, User-Agent and the three X-
    // headers. is_sorted uses byte order, so uppercase letters sort before lowercase ones.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(http_request_headers, set_cookie_comes_back_on_the_next_request)
{
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    server.set_answer(
        "HTTP/1.1 200 OK\r\nSet-Cookie: sid=YWJjZA==; empty=; pref=a=b; Path=/; HttpOnly\r\nContent-Length: 0\r\n\r\n");
    tarn::http_client client;
    ASSERT_TRUE(client.get(server.url("/login")));
    server.set_answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(client.get(server.url("/next")));

    const std::vector<std::string> heads = server.heads();
    ASSERT_EQ(heads.size(), 2u);
    bool found = true;
    loopback_recorder::header(heads[0], "Cookie", &found);
    EXPECT_FALSE(found);
    // HttpOnly is dropped and the other parts come back in byte order. Path sorts first because
    // 'P' comes before lowercase letters.
    EXPECT_EQ(loopback_recorder::header(heads[1], "Cookie"), "Path=/; empty=; pref=a=b; sid=YWJjZA==");
}

TEST(http_response_headers, repeated_name_keeps_its_last_line)
{
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    // When a header name repeats, the later line replaces the earlier one in response_headers.
    server.set_answer("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-A: 2; k=v\r\nContent-Length: 3\r\n\r\nabc");
    tarn::http_client client;
    ASSERT_TRUE(client.get(server.url("/")));
    EXPECT_EQ(client.response_headers()["X-A"].to_string(), "2; k=v");
    EXPECT_EQ(client.response_headers()["Content-Length"].to_string(), "3");
}

} // namespace
