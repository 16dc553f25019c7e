// What a developer's own page can do wrong while the site runs: loop
// forever (in a coroutine of its own, behind pcall), wait inside a C
// function, eat memory, or simply still run when the manager stops the
// site. The site keeps serving, the page is stopped (or its state given up
// and replaced), and SIGTERM always ends the engine.

#include "tests/engine/engine_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace tools_test;

namespace {

// Pages that never end by themselves; each first leaves a mark, so the test
// knows it runs.
struct runaway_case {
    const char* label;
    const char* code;
};

const runaway_case runaway_pages[] = {
    {"a plain loop", "while true do end"},
    {"a loop in a coroutine of its own", "coroutine.wrap(function() while true do end end)()"},
    {"a loop that catches its stop", "while true do pcall(function() while true do end end) end"},
    {"nested catches in coroutines",
     "local function spin() while true do pcall(function() while true do end end) end end\n"
     "while true do pcall(coroutine.wrap(spin)) end"},
    {"a loop in a message handler", "xpcall(error, function() while true do end end)"},
    {"a long sleep", "sleep(120)"},
    {"a C function that waits", "os.execute('sleep 20')"},
};

std::string marked(const std::string& marks, const std::string& code)
{
    return "io.open('" + marks + "' .. request.query.n, 'w'):close()\n" + code + "\nprint('ended')\n";
}

TEST_F(velquin_engine, sigterm_ends_the_engine_within_five_seconds_whatever_a_page_does)
{
    const std::string marks = path("marks") + "/";
    fs::create_directories(marks);
    int n = 0;
    for (const auto& c : runaway_pages) {
        SCOPED_TRACE(c.label);
        write_file("www/runaway.lua", marked(marks, c.code));
        start_and_wait_until_serving();
        const std::string mark = std::to_string(++n);
        std::thread waiting(
            [&] { raw_request(port, "GET /runaway.lua?n=" + mark + " HTTP/1.1\r\nHost: demo.test\r\n\r\n", 15s); });
        EXPECT_TRUE(wait_until([&] { return fs::exists(marks + mark); }));
        EXPECT_TRUE(stops_within(5s));
        waiting.join();
    }
}

TEST_F(velquin_engine, a_runaway_page_never_stops_the_site_and_is_stopped_at_its_time_out)
{
    // Each runaway page begins on the thread that read its request; the
    // site answers others meanwhile, and each page is stopped after 30 s
    // with a 504, after which it takes no more processor time.
    const std::string marks = path("marks") + "/";
    fs::create_directories(marks);
    for (std::size_t i = 0; i < std::size(runaway_pages) - 1; ++i)
        write_file("www/runaway" + std::to_string(i) + ".lua", marked(marks, runaway_pages[i].code));
    write_file("www/echo.lua", "response.write(request.body)\n");
    start_and_wait_until_serving();

    // A body that stops coming is answered 408, on its connection.
    std::string late_body;
    std::thread slow_body([&] {
        late_body =
            raw_request(port, "POST /echo.lua HTTP/1.1\r\nHost: demo.test\r\nContent-Length: 10\r\n\r\nab", 45s);
    });
    // Not the sleep (a test of its own) nor the C function, which holds its thread.
    const std::size_t spinners = std::size(runaway_pages) - 2;
    std::vector<std::string> answers(spinners);
    std::vector<std::thread> waiting;
    for (std::size_t i = 0; i < spinners; ++i) {
        waiting.emplace_back([&, i] {
            answers[i] = raw_request(port,
                                     "GET /runaway" + std::to_string(i) + ".lua?n=" + std::to_string(i)
                                         + " HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n",
                                     45s);
        });
        EXPECT_TRUE(wait_until([&] { return fs::exists(marks + std::to_string(i)); })) << runaway_pages[i].label;
        for (int request = 0; request < 4; ++request) {
            auto http = client();
            http.set_read_timeout(5s);
            const auto result = http.Get("/");
            EXPECT_TRUE(result && result->status == 200)
                << "while " << runaway_pages[i].label << " runs, request " << request;
        }
    }
    for (auto& thread : waiting)
        thread.join();
    slow_body.join();
    for (std::size_t i = 0; i < spinners; ++i) {
        EXPECT_EQ(0u, answers[i].rfind("HTTP/1.1 504 ", 0)) << runaway_pages[i].label << "\n" << answers[i];
        EXPECT_EQ(std::string::npos, answers[i].find("ended")) << runaway_pages[i].label;
    }
    EXPECT_EQ(0u, late_body.rfind("HTTP/1.1 408 ", 0)) << late_body;
    // Stopped pages hold no processor: the engine is soon idle again.
    EXPECT_TRUE(wait_until([&] { return cpu_over(500ms) < 0.1; }, 5s)) << "the stopped pages still run";
    EXPECT_TRUE(wait_until([&] { return logged(3, "GET /runaway2.lua?n=2 504"); }));
}

TEST_F(velquin_engine, pages_stuck_in_a_c_function_have_their_states_replaced_and_the_site_keeps_answering)
{
    // A page that reads a named pipe nobody writes waits in the C library,
    // where no hook reaches it. As many as the engine has threads for pages
    // (its I/O threads, then 4 workers per core) hold them all; the clients
    // of those on workers are cut off, so that their pages are cancelled.
    const std::string marks = path("marks") + "/";
    fs::create_directories(marks);
    const std::string pipe = path("never_written");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    write_file("www/stuck.lua", marked(marks, "io.open('" + pipe + "'):read('a')"));
    write_file("www/fast.lua", "print('fast')\n");
    start_and_wait_until_serving();

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = 4 * cores;
    std::vector<int> stuck_clients;
    for (int i = 0; i < cores + workers; ++i) {
        const int sock = tools_test::connect_loopback(port);
        ASSERT_NE(-1, sock);
        const std::string request = "GET /stuck.lua?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: demo.test\r\n\r\n";
        ASSERT_EQ(static_cast<ssize_t>(request.size()), send(sock, request.data(), request.size(), MSG_NOSIGNAL));
        // One at a time, so that each I/O thread takes one before the workers do.
        ASSERT_TRUE(wait_until([&] { return fs::exists(marks + std::to_string(i)); })) << "stuck page " << i;
        stuck_clients.push_back(sock);
    }
    for (const int sock : stuck_clients) {
        tools_test::reset_on_close(sock);
        close(sock);
    }

    // Every worker could be stuck still: new pages answer all the same, on
    // workers that took the stuck ones' places.
    std::vector<std::string> answers(static_cast<std::size_t>(workers));
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < answers.size(); ++i)
        clients.emplace_back([&, i] {
            answers[i] = tools_test::raw_request(
                port, "GET /fast.lua HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n", 15s);
        });
    for (auto& thread : clients)
        thread.join();
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ("fast\n", tools_test::body_of(answers[i])) << "request " << i << "\n" << answers[i];
    EXPECT_TRUE(wait_until([&] { return logged(3, "/stuck.lua (GET /stuck.lua?n=" + std::to_string(cores)); }))
        << "no ERROR row names the page given up";
    // The threads still stuck do not hold the engine up.
    EXPECT_TRUE(stops_within(5s));
}

TEST_F(velquin_engine, a_page_past_the_memory_limit_fails_alone_with_a_500)
{
    config["website/lua_memory_mb"] = "32";
    write_file("www/table.lua",
               "local t = {}\nfor i = 1, 200 do t[i] = string.rep('x', 1024 * 1024) .. i end\n"
               "print(#t)\n");
    write_file("www/string.lua", "local s = string.rep('x', 64 * 1024 * 1024)\nprint(#s)\n");
    write_file("www/body.lua",
               "local piece = string.rep('y', 1024 * 1024)\n"
               "for i = 1, 200 do response.write(piece) end\n");
    write_file("www/caught.lua", "local ok = pcall(string.rep, 'x', 64 * 1024 * 1024)\nprint(ok)\n");
    write_file("www/small.lua", "print('small')\n");
    start_and_wait_until_serving();

    struct memory_case {
        const char* target;
        int status;
        const char* body;
    };
    const memory_case cases[] = {
        {"/table.lua", 500, "not enough memory"}, {"/string.lua", 500, "not enough memory"},
        {"/body.lua", 500, "not enough memory"},  {"/caught.lua", 200, "false\n"},
        {"/small.lua", 200, "small\n"},
    };
    auto http = client();
    http.set_read_timeout(20s);
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            const auto result = http.Get(c.target);
            ASSERT_TRUE(result) << c.target;
            EXPECT_EQ(c.status, result->status) << c.target;
            EXPECT_NE(std::string::npos, result->body.find(c.body)) << c.target << "\n" << result->body.substr(0, 200);
        }
    EXPECT_TRUE(wait_until([&] { return logged(3, "GET /table.lua 500"); }));
    // Each state and each answer stays within its limit.
    EXPECT_LT(peak_memory_mb(), 400);
    EXPECT_TRUE(stops_within(5s));
}

TEST_F(velquin_engine, sigterm_lets_requests_in_progress_finish_and_stops_the_rest_with_503)
{
    write_file("www/second.lua", "sleep(1)\nprint('done')\n");
    write_file("www/forever.lua", "sleep(120)\nprint('late')\n");
    start_and_wait_until_serving();
    std::string finished, stopped;
    std::thread first([&] {
        finished = raw_request(port, "GET /second.lua HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n", 10s);
    });
    std::thread second([&] {
        stopped = raw_request(port, "GET /forever.lua HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n", 10s);
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(stops_within(5s));
    first.join();
    second.join();
    EXPECT_EQ(0u, finished.rfind("HTTP/1.1 200 ", 0)) << finished;
    EXPECT_EQ("done\n", tools_test::body_of(finished));
    EXPECT_EQ(0u, stopped.rfind("HTTP/1.1 503 ", 0)) << stopped;
    EXPECT_TRUE(logged(3, "GET /forever.lua 503"));
    EXPECT_FALSE(logged(2, "GET /forever.lua 200"));
}

TEST_F(velquin_engine, running_out_of_descriptors_pauses_accepting_without_spinning)
{
    // The engine under a hard limit of 256 descriptors, held by more
    // connections than that.
    write_config();
    engine = std::make_unique<tools_test::child_process>(
        "/bin/sh",
        std::vector<std::string>{"-c", "ulimit -n 256 && exec \"$0\" start2 \"$1\"",
                                 path(".velquin/core/velquin_1.exe"), path(".velquin/site/1/config.ini")},
        path("www"));
    ASSERT_TRUE(wait_until([this] { return started() == true; }));
    std::vector<int> held;
    for (int i = 0; i < 300; ++i) {
        const int sock = tools_test::connect_loopback(port);
        if (sock >= 0)
            held.push_back(sock);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(cpu_over(1s), 0.3) << "the engine spins while its descriptors are used up";
    EXPECT_TRUE(wait_until([&] { return logged(4, "open connections") || logged(4, "cannot accept connections"); }));
    for (const int sock : held)
        close(sock);
    const auto result = client().Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
    EXPECT_TRUE(stops_within(5s));
}

} // namespace
