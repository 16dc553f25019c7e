// The engine's contract with the manager and the basics of serving a site:
// static files, the 404 page, confinement to the web root, Lua pages, the
// runtime file and the logs.

#include "tests/engine/engine_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

using namespace tools_test;

namespace {

// Each file comes with its content type, and text types carry charset=utf-8. /docs/ serves its
// index page.
TEST_F(velquin_engine, serves_static_files_with_their_content_types)
{
    start_and_wait_until_serving();
    struct file_case {
        const char* target;
        const char* content_type;
        const char* body;
    };
    const file_case cases[] = {
        {"/", "text/html; charset=utf-8", "<h1>home</h1>"},
        {"/index.html", "text/html; charset=utf-8", "<h1>home</h1>"},
        {"/style.css", "text/css; charset=utf-8", "h1 { color: red }"},
        {"/data.json", "application/json", "{\"a\": 1}"},
        {"/docs/", "text/html; charset=utf-8", "<p>docs</p>"},
        {"/empty/readme.txt", "text/plain; charset=utf-8", "no index here"},
    };
    auto http = client();
    for (const auto& c : cases) {
        const auto result = http.Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(200, result->status) << c.target;
        EXPECT_EQ(c.content_type, result->get_header_value("Content-Type")) << c.target;
        EXPECT_EQ(c.body, result->body) << c.target;
    }

    // A directory named without a trailing slash gets a 301 to the slashed path, keeping the query
    // string.
    const auto directory = http.Get("/docs?x=1");
    ASSERT_TRUE(directory);
    EXPECT_EQ(301, directory->status);
    EXPECT_EQ("/docs/?x=1", directory->get_header_value("Location"));
}

TEST_F(velquin_engine, answers_what_is_missing_with_the_404_page)
{
    start_and_wait_until_serving();
    auto http = client();
    // /empty/ has a file but no index page, so it counts as missing, like the other two targets.
    for (const char* target : {"/nothing.html", "/empty/", "/docs/nothing/"}) {
        const auto result = http.Get(target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(404, result->status) << target;
        EXPECT_EQ("<p>custom missing page</p>", result->body) << target;
    }
    // A missing file (a browser's favicon) is a warning, not a site error.
    EXPECT_TRUE(wait_until([this] { return logged(4, "GET /nothing.html 404"); }));
    EXPECT_FALSE(logged(3, "/nothing.html"));
}

TEST_F(velquin_engine, refuses_paths_outside_the_web_root)
{
    start_and_wait_until_serving();
    // Each target climbs out of the web root after percent-decoding or through a link. All must
    // get 403 without the outside file's content.
    const char* const outside[] = {
        "/../secret.txt",         "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",   "/docs/..%2f..%2fsecret.txt",
        "/docs/../../secret.txt", "/escape/secret.txt", // a symbolic link
        "/.%2e/secret.txt",       "/docs/%2e%2e/%2E%2e/secret.txt",
        "/./../secret.txt",
    };
    for (const char* target : outside) {
        const std::string answer =
            tools_test::raw_exchange(port, std::string("GET ") + target + " HTTP/1.1\r\nHost: demo.test");
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 403 ", 0)) << target << "\n" << answer;
        EXPECT_EQ(std::string::npos, answer.find("top secret")) << target;
    }
    // Refusals are logged as type 4 rows.
    EXPECT_TRUE(wait_until([this] { return logged(4, "/escape/secret.txt"); }));
}

TEST_F(velquin_engine, odd_encodings_of_a_climb_never_reach_files_outside_the_web_root)
{
    start_and_wait_until_serving();
    // Decoded once, these name no climbing segment (a literal "%2e%2e", a
    // backslash, an overlong dot), hold a NUL byte or lack the leading "/":
    // whatever the answer, it is not the file outside.
    const char* const odd[] = {
        "/%252e%252e/secret.txt",   "/..%5csecret.txt",      "/%2e%2e%5csecret.txt",
        "/%c0%ae%c0%ae/secret.txt", "/%2e%2e%00/secret.txt", "../secret.txt",
    };
    for (const char* target : odd) {
        const std::string answer =
            tools_test::raw_exchange(port, std::string("GET ") + target + " HTTP/1.1\r\nHost: demo.test");
        // rfind at position 0 is a prefix test, so any 2xx status fails the case.
        EXPECT_EQ(std::string::npos, answer.rfind("HTTP/1.1 2", 0)) << target << "\n" << answer;
        EXPECT_EQ(std::string::npos, answer.find("top secret")) << target;
    }

    // The site still serves afterwards.
    const auto result = client().Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
}

TEST_F(velquin_engine, runs_lua_pages_with_the_request_modules_and_initialization_script)
{
    start_and_wait_until_serving();
    auto http = client();
    // A POST with a query, a custom header and a body, so one page exercises every part of the
    // request.
    const auto result = http.Post("/hello.lua?name=Ann", httplib::Headers{{"X-Test", "yes"}}, "quiet", "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(201, result->status);
    EXPECT_EQ("hello", result->get_header_value("X-Page"));
    EXPECT_EQ("text/html; charset=utf-8", result->get_header_value("Content-Type"));
    EXPECT_EQ("POST\tAnn\tyes\tDemo\nQUIET!", result->body);
    // The page's own log entry arrives as a type 6 row.
    EXPECT_TRUE(wait_until([this] { return logged(6, "hello ran"); }));
}

TEST_F(velquin_engine, lua_error_answers_500_and_logs_an_error)
{
    start_and_wait_until_serving();
    const auto result = client().Get("/broken.lua");
    ASSERT_TRUE(result);
    EXPECT_EQ(500, result->status);
    EXPECT_TRUE(wait_until([this] { return logged(3, "boom"); }));

    // The site goes on serving after the error.
    const auto next = client().Get("/");
    ASSERT_TRUE(next);
    EXPECT_EQ(200, next->status);
}

TEST_F(velquin_engine, lua_pages_are_neither_run_nor_shown_without_direct_url_mapping)
{
    config["website/direct_url_mapping"] = "0";
    start_and_wait_until_serving();
    const auto result = client().Get("/hello.lua");
    ASSERT_TRUE(result);
    EXPECT_EQ(404, result->status);
    // Absence of "shout" shows the page's source is not sent either.
    EXPECT_EQ(std::string::npos, result->body.find("shout"));
}

TEST_F(velquin_engine, runtime_file_says_started_then_stopped_after_sigterm)
{
    start_and_wait_until_serving();
    ASSERT_TRUE(engine->send_signal(SIGTERM));
    // SIGTERM ends the engine with status 0, a runtime file saying stopped and a type 2 "site
    // stopped" row.
    EXPECT_EQ(0, engine->wait_exit(10s));
    EXPECT_EQ(false, started());
    EXPECT_TRUE(logged(2, "site stopped"));
}

// Formats the current local time with a strftime pattern. strftime returns the count of characters
// written (0 if they do not fit), so the string holds exactly those.
std::string local_name(const char* pattern)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[128];
    return std::string(text, std::strftime(text, sizeof text, pattern, &parts));
}

TEST_F(velquin_engine, logs_each_kind_of_entry_with_its_type)
{
    // Taken before start and again while waiting, so a run that crosses midnight still finds the
    // text log under either date.
    const std::string text_log_before = local_name("site-%Y%m%d.log");
    start_and_wait_until_serving();
    auto http = client();
    http.Get("/");
    http.Get("/nothing.html");
    http.Get("/hello.lua");
    http.Get("/broken.lua");
    tools_test::raw_exchange(port, "GET /../secret.txt HTTP/1.1\r\nHost: demo.test");

    std::set<int> types;
    // Every row is gathered again on each poll until all six types 1 to 6 have appeared.
    ASSERT_TRUE(wait_until([&] {
        types.clear();
        for (const auto& row : log_rows())
            types.insert(row.type);
        return types.size() == 6;
    })) << "types seen: "
        << types.size();
    EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5, 6}), types);
    EXPECT_TRUE(wait_until([&] { return logged(1, "started"); }));
    EXPECT_TRUE(wait_until([&] { return logged(2, "GET / 200"); }));
    EXPECT_TRUE(wait_until([&] { return logged(4, "GET /nothing.html 404"); }));
    EXPECT_TRUE(wait_until([&] { return logged(3, "GET /broken.lua 500"); }));

    const std::regex local_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (const auto& row : log_rows()) {
        // Every row has flag 0 and a local time of the form 2024-01-31 12:00:00.
        EXPECT_EQ(0, row.flag) << row.content;
        EXPECT_TRUE(std::regex_match(row.create_at, local_time)) << row.create_at;
    }

    // Named by the pattern with the local date (either side of midnight);
    // held back for at most a second while the site runs.
    std::string text_log;
    EXPECT_TRUE(wait_until(
        [&] {
            text_log = read_file(".velquin/site/1/log/" + text_log_before);
            if (text_log.empty())
                text_log = read_file(".velquin/site/1/log/" + local_name("site-%Y%m%d.log"));
            return text_log.find("[WARN ] GET /nothing.html 404") != std::string::npos;
        },
        3s))
        << text_log;
    EXPECT_NE(std::string::npos, text_log.find("[SUCC ] site started"));
}

TEST_F(velquin_engine, keeps_only_the_logs_the_settings_ask_for)
{
    struct log_case {
        const char* enable;
        const char* sqlite;
        const char* debug;
        bool database;
        bool text;
        bool debug_rows;
    };
    // Each row gives log/enable, log/sqlite and website/debug, then whether log.db, the dated text
    // log and type 5 rows should exist. The second row shows debug rows stay out when the database
    // is off.
    const log_case cases[] = {
        {"1", "1", "0", true, true, false},
        {"1", "0", "1", false, true, false},
        {"0", "1", "1", false, false, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(path(".velquin/site/1/log"));
        config["log/enable"] = c.enable;
        config["log/sqlite"] = c.sqlite;
        config["website/debug"] = c.debug;
        start_and_wait_until_serving();
        ASSERT_TRUE(client().Get("/"));
        ASSERT_TRUE(engine->send_signal(SIGTERM));
        // Stopped before checking, so the logs are complete on disk.
        ASSERT_EQ(0, engine->wait_exit(10s));

        const std::string label = std::string("enable=") + c.enable + " sqlite=" + c.sqlite + " debug=" + c.debug;
        EXPECT_EQ(c.database, fs::exists(path(".velquin/site/1/log/log.db"))) << label;
        EXPECT_EQ(c.text, fs::exists(path(".velquin/site/1/log/" + local_name("site-%Y%m%d.log")))) << label;
        if (c.database) {
            EXPECT_TRUE(logged(2, "GET / 200")) << label;
            EXPECT_EQ(c.debug_rows, logged(5, "")) << label;
        }
    }
}

TEST_F(velquin_engine, port_in_use_ends_with_an_error_and_started_false)
{
    // Taken the way any other program would, without SO_REUSEPORT.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = tools_test::loopback_address(port);
    ASSERT_EQ(0, bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(holder, 4));

    start();
    const auto status = engine->wait_exit(10s);
    // Closed only after the engine exits, so the port stays taken for the whole startup.
    close(holder);
    ASSERT_TRUE(status);
    EXPECT_NE(0, *status);
    EXPECT_EQ(false, started());
    EXPECT_TRUE(logged(3, "cannot listen on 127.0.0.1:" + std::to_string(port)));
}

TEST_F(velquin_engine, a_second_engine_on_the_same_port_does_not_start)
{
    start_and_wait_until_serving();
    // Same executable and same config.ini as the running engine, so it tries the same port.
    child_process second(path(".velquin/core/velquin_1.exe"), {"start2", path(".velquin/site/1/config.ini")},
                         path("www"));
    const auto status = second.wait_exit(10s);
    ASSERT_TRUE(status);
    EXPECT_NE(0, *status);

    // The first one still serves.
    const auto result = client().Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
}

} // namespace
