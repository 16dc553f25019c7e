// How the engine serves: validators and ranges of static files, path edges,
// pages side by side with a slow one, the request timeout, and a client
// that goes away (over HTTP or HTTPS) while its page runs or waits.

#include "tests/engine/engine_fixture.h"
#include "tests/engine/tls_client.h"
#include "tests/support/loopback_tls.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace tools_test;

namespace {

// The site on two ports: demo.test over HTTP, secure.test over HTTPS.
class velquin_engine_two_ports : public velquin_engine {
protected:
    // secure.test's port.
    int add_secure_domain()
    {
        fs::create_directories(path("certs"));
        const auto certificates = test_support::make_test_certificates(path("certs"), {"secure.test"});
        const int tls_port = test_support::free_port("the engine's secure.test");
        config["website/domain"] = "demo.test,secure.test";
        config["secure.test/port"] = std::to_string(tls_port);
        config["secure.test/https"] = "1";
        config["secure.test/ssl_key"] = certificates.key_file;
        config["secure.test/ssl_pem"] = certificates.cert_file;
        return tls_port;
    }
};

TEST_F(velquin_engine, static_files_carry_validators_and_answer_ranges_and_conditions)
{
    write_file("www/digits.txt", "0123456789");
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i * 7 % 26);
    write_file("www/big.bin", big);
    start_and_wait_until_serving();
    auto http = client();

    const auto full = http.Get("/digits.txt");
    ASSERT_TRUE(full);
    ASSERT_EQ(200, full->status);
    const std::string etag = full->get_header_value("ETag");
    const std::string modified = full->get_header_value("Last-Modified");
    EXPECT_FALSE(etag.empty());
    EXPECT_FALSE(modified.empty());
    EXPECT_EQ("bytes", full->get_header_value("Accept-Ranges"));

    struct range_case {
        httplib::Headers headers;
        int status;
        const char* body;
        const char* content_range;
    };
    const range_case cases[] = {
        {{{"Range", "bytes=2-5"}}, 206, "2345", "bytes 2-5/10"},
        {{{"Range", "bytes=7-"}}, 206, "789", "bytes 7-9/10"},
        {{{"Range", "bytes=-3"}}, 206, "789", "bytes 7-9/10"},
        {{{"Range", "bytes=8-100"}}, 206, "89", "bytes 8-9/10"},
        {{{"Range", "bytes=20-"}}, 416, "", "bytes */10"},
        {{{"Range", "bytes=2-5"}, {"If-Range", "\"another\""}}, 200, "0123456789", ""},
        {{{"Range", "bytes=2-5"}, {"If-Range", etag}}, 206, "2345", "bytes 2-5/10"},
        {{{"If-None-Match", etag}}, 304, "", ""},
        {{{"If-None-Match", "\"x\", " + etag}}, 304, "", ""},
        {{{"If-None-Match", "\"x\""}}, 200, "0123456789", ""},
        {{{"If-Modified-Since", modified}}, 304, "", ""},
        {{{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:01 GMT"}}, 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        const std::string label = c.headers.begin()->first + ": " + c.headers.begin()->second;
        const auto result = http.Get("/digits.txt", c.headers);
        ASSERT_TRUE(result) << label;
        EXPECT_EQ(c.status, result->status) << label;
        EXPECT_EQ(c.body, result->body) << label;
        EXPECT_EQ(c.content_range, result->get_header_value("Content-Range")) << label;
    }

    // HEAD: the headers of a GET, no body.
    const std::string head = raw_exchange(port, "HEAD /digits.txt HTTP/1.1\r\nHost: demo.test");
    EXPECT_EQ(0u, head.rfind("HTTP/1.1 200 ", 0)) << head;
    EXPECT_NE(std::string::npos, head.find("Content-Length: 10\r\n")) << head;
    EXPECT_EQ("", body_of(head));

    // A large file arrives whole, and a range from its middle too.
    const auto large = http.Get("/big.bin");
    ASSERT_TRUE(large);
    EXPECT_EQ(big.size(), large->body.size());
    EXPECT_TRUE(large->body == big);
    const auto middle = http.Get("/big.bin", {{"Range", "bytes=1000000-2500000"}});
    ASSERT_TRUE(middle);
    EXPECT_EQ(206, middle->status);
    EXPECT_TRUE(middle->body == big.substr(1000000, 1500001));
}

TEST_F(velquin_engine, path_edges_are_refused_or_redirected_safely)
{
    // Dangling links: one pointing outside is refused like any outside
    // link; one pointing to a missing file inside is only missing.
    fs::create_symlink(path("gone/secret.txt"), path("www/dangling_out"));
    fs::create_symlink(path("www/not_there.txt"), path("www/dangling_in"));
    fs::create_symlink("../secret.txt", path("www/relative_out"));
    fs::create_directories(path("www/\\evil.test"));
    start_and_wait_until_serving();

    struct path_case {
        const char* target;
        const char* status_line;
        const char* location;
    };
    const path_case cases[] = {
        {"/dangling_out", "HTTP/1.1 403 ", nullptr},
        {"/relative_out", "HTTP/1.1 403 ", nullptr},
        {"/dangling_in", "HTTP/1.1 404 ", nullptr},
        // A directory redirect never names another host.
        {"//docs", "HTTP/1.1 301 ", "Location: /docs/\r\n"},
        {"///docs?x=1", "HTTP/1.1 301 ", "Location: /docs/?x=1\r\n"},
        {"/docs//?x=1", "HTTP/1.1 200 ", nullptr},
        // A browser reads "/\" as "//": the backslash goes escaped.
        {"/\\evil.test?x=1", "HTTP/1.1 301 ", "Location: /%5Cevil.test/?x=1\r\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = raw_exchange(port, std::string("GET ") + c.target + " HTTP/1.1\r\nHost: demo.test");
        EXPECT_EQ(0u, answer.rfind(c.status_line, 0)) << c.target << "\n" << answer;
        if (c.location) {
            EXPECT_NE(std::string::npos, answer.find(c.location)) << c.target << "\n" << answer;
        }
        EXPECT_EQ(std::string::npos, answer.find("top secret")) << c.target;
    }
}

TEST_F(velquin_engine, slow_pages_hold_neither_the_server_nor_each_other)
{
    // Each slow page marks that it runs, then waits for the gate: 10 that
    // sleep and 2 that keep their worker busy. None can end before the
    // test opens the gate, so all 12 marks prove they run side by side.
    const std::string marks = path("marks") + "/";
    const std::string gate = path("gate");
    fs::create_directories(marks);
    const std::string mark = "io.open('" + marks + "' .. request.query.n, 'w'):close()\n";
    write_file("www/slow.lua", mark + "while not io.open('" + gate + "') do sleep(0.05) end\nprint('slow')\n");
    write_file("www/spin.lua", mark + "while not io.open('" + gate + "') do end\nprint('spun')\n");
    write_file("www/fast.lua", "print('fast')\n");
    start_and_wait_until_serving();

    std::atomic<int> slow_ok{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 12; ++i)
        clients.emplace_back([&, i] {
            auto http = client();
            http.set_read_timeout(30s);
            const auto result = http.Get((i < 10 ? "/slow.lua?n=" : "/spin.lua?n=") + std::to_string(i));
            if (result && result->status == 200 && (result->body == "slow\n" || result->body == "spun\n"))
                ++slow_ok;
        });
    const auto running = [&] { return std::distance(fs::directory_iterator(marks), fs::directory_iterator()); };
    const bool all_running = wait_until([&] { return running() == 12; }, 20s);
    const auto file = client().Get("/");
    const auto page = client().Get("/fast.lua");
    write_file("gate", "open");
    for (auto& thread : clients)
        thread.join();

    EXPECT_TRUE(all_running) << running() << " slow pages ran at once";
    ASSERT_TRUE(file);
    EXPECT_EQ(200, file->status);
    ASSERT_TRUE(page);
    EXPECT_EQ("fast\n", page->body);
    EXPECT_EQ(12, slow_ok);
}

TEST_F(velquin_engine, a_page_keeps_its_answer_when_it_sleeps_or_runs_long)
{
    // A page past a few milliseconds of work, or asleep, carries on on
    // another thread than the one that started it: nothing it set before
    // may be lost on the way.
    const std::string spin = "local function spin(s) local t = os.clock() while os.clock() - t < s do end end\n";
    write_file("www/spin_sleep.lua",
               spin
                   + "response.status = 202\nresponse.headers['X-Kept'] = 'yes'\nsession.set('k', 'v')\n"
                     "response.write('a')\nspin(0.05)\nprint('b')\nsleep(0.01)\nspin(0.05)\n"
                     "response.write(session.get('k'))\n");
    write_file("www/sleep_spin.lua", spin + "response.write('x')\nsleep(0.01)\nspin(0.05)\nresponse.write('y')\n");
    write_file("www/spin_fail.lua", spin + "spin(0.05)\nerror('late failure')\n");
    start_and_wait_until_serving();

    struct page_case {
        const char* target;
        int status;
        const char* body;
    };
    const page_case cases[] = {
        {"/spin_sleep.lua", 202, "ab\nv"},
        {"/sleep_spin.lua", 200, "xy"},
        {"/spin_fail.lua", 500, "late failure"},
    };
    auto http = client(); // one connection: each answer leaves it ready for the next
    for (const auto& c : cases) {
        const auto result = http.Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(c.status, result->status) << c.target;
        EXPECT_NE(std::string::npos, result->body.find(c.body)) << c.target << "\n" << result->body;
    }
    const auto kept = http.Get("/spin_sleep.lua");
    ASSERT_TRUE(kept);
    EXPECT_EQ("yes", kept->get_header_value("X-Kept"));
    EXPECT_NE(std::string::npos, kept->get_header_value("Set-Cookie").find("VQSESSID="));
    EXPECT_TRUE(wait_until([&] { return logged(3, "GET /spin_fail.lua 500: lua error"); }));
}

TEST_F(velquin_engine, pages_that_never_yield_leave_the_io_threads_free_and_stop_when_their_client_leaves)
{
    // More spinning pages than the engine has I/O threads (one per core):
    // each starts on an I/O thread and must move off it, or the server stops
    // answering.
    const std::string marks = path("marks") + "/";
    const std::string gate = path("gate");
    const std::string done = path("done") + "/";
    fs::create_directories(marks);
    fs::create_directories(done);
    // Mostly Lua between the looks at the gate, so that a stopped page is
    // stopped long before its 499 row can be read.
    write_file("www/spin.lua",
               "io.open('" + marks + "' .. request.query.n, 'w'):close()\nwhile not io.open('" + gate
                   + "') do for i = 1, 20000 do end end\nio.open('" + done
                   + "' .. request.query.n, 'w'):close()\nprint('spun')\n");
    write_file("www/fast.lua", "print('fast')\n");
    start_and_wait_until_serving();

    const int spinners = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<int> spun{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < spinners; ++i)
        clients.emplace_back([&, i] {
            auto http = client();
            http.set_read_timeout(30s);
            const auto result = http.Get("/spin.lua?n=" + std::to_string(i));
            if (result && result->body == "spun\n")
                ++spun;
        });
    const auto running = [&] { return std::distance(fs::directory_iterator(marks), fs::directory_iterator()); };
    EXPECT_TRUE(wait_until([&] { return running() == spinners; }, 20s)) << running() << " pages spin";
    auto http = client();
    http.set_read_timeout(5s);
    const auto file = http.Get("/");
    const auto page = http.Get("/fast.lua");
    ASSERT_TRUE(file);
    EXPECT_EQ(200, file->status);
    ASSERT_TRUE(page);
    EXPECT_EQ("fast\n", page->body);

    // One more spins, and its client is cut off: the page is stopped where
    // it spins, before the gate lets it finish.
    const int sock = tools_test::connect_loopback(port);
    ASSERT_NE(-1, sock);
    const std::string request = "GET /spin.lua?n=left HTTP/1.1\r\nHost: demo.test\r\n\r\n";
    EXPECT_EQ(static_cast<ssize_t>(request.size()), send(sock, request.data(), request.size(), MSG_NOSIGNAL));
    EXPECT_TRUE(wait_until([&] { return fs::exists(marks + "left"); }));
    tools_test::reset_on_close(sock);
    close(sock);
    EXPECT_TRUE(wait_until([&] { return logged(2, "GET /spin.lua?n=left 499"); }));

    write_file("gate", "open");
    for (auto& thread : clients)
        thread.join();
    EXPECT_EQ(spinners, spun);
    EXPECT_FALSE(wait_until([&] { return fs::exists(done + "left"); }, 2s)) << "the page ran on after its client left";
}

TEST_F(velquin_engine, a_page_past_the_request_timeout_answers_504_and_logs_an_error)
{
    write_file("www/forever.lua", "sleep(40)\nprint('late')\n");
    write_file("www/busy.lua", "while true do end\n");
    start_and_wait_until_serving();
    // Both at once: a page asleep and a page that never yields.
    std::vector<std::thread> waiting;
    for (const char* target : {"/forever.lua", "/busy.lua"})
        waiting.emplace_back([&, target] {
            auto http = client();
            http.set_read_timeout(45s);
            const auto result = http.Get(target);
            ASSERT_TRUE(result) << target;
            EXPECT_EQ(504, result->status) << target;
        });
    for (auto& thread : waiting)
        thread.join();
    for (const char* target : {"/forever.lua", "/busy.lua"})
        EXPECT_TRUE(wait_until([&] { return logged(3, std::string("GET ") + target + " 504"); })) << target;
    // The stopped busy page freed its worker: the site still answers pages.
    write_file("www/after.lua", "print('after')\n");
    const auto after = client().Get("/after.lua");
    ASSERT_TRUE(after);
    EXPECT_EQ("after\n", after->body);
}

TEST_F(velquin_engine_two_ports, a_client_that_goes_away_cancels_its_page)
{
    // A client may leave either port.
    const int tls_port = add_secure_domain();
    const std::string marks = path("marks") + "/";
    fs::create_directories(marks);
    write_file("www/mark.lua", "sleep(1)\nio.open('" + marks + "' .. request.query.n, 'w'):close()\nprint('ran')\n");

    const std::string gate = path("gate");
    const std::string spinning = path("spinning") + "/";
    fs::create_directories(spinning);
    write_file("www/spin.lua",
               "io.open('" + spinning + "' .. request.query.n, 'w'):close()\nwhile not io.open('" + gate
                   + "') do end\nprint('spun')\n");
    start_and_wait_until_serving();

    // A client that has only finished sending may still read (a test of its
    // own); these are gone.
    enum class transport { plain_reset, tls_reset, tls_cut };
    struct leaving_case {
        const char* name;
        transport way;
    };
    const leaving_case cases[] = {
        {"plain-reset", transport::plain_reset},
        {"tls-reset", transport::tls_reset},
        {"tls-cut", transport::tls_cut},
    };
    // Sent, then the connection is cut off before the page could answer;
    // the engine notices (a 499 row).
    const auto send_then_leave = [&](const leaving_case& c, const std::string& n) {
        const std::string target = "/mark.lua?n=" + n;
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: demo.test\r\n\r\n";
        if (c.way == transport::plain_reset) {
            const int sock = tools_test::connect_loopback(port);
            EXPECT_NE(-1, sock) << n;
            EXPECT_EQ(static_cast<ssize_t>(request.size()), send(sock, request.data(), request.size(), MSG_NOSIGNAL))
                << n;
            EXPECT_TRUE(wait_until([&] { return logged(5, "GET " + target + " ->"); })) << n;
            tools_test::reset_on_close(sock);
            close(sock);
        } else {
            tools_test::tls_client secure(tls_port, "secure.test");
            EXPECT_TRUE(secure.connected()) << n;
            EXPECT_TRUE(secure.send(request)) << n;
            EXPECT_TRUE(wait_until([&] { return logged(5, "GET " + target + " ->"); })) << n;
            if (c.way == transport::tls_reset)
                secure.reset();
            else
                secure.cut();
        }
        EXPECT_TRUE(wait_until([&] { return logged(2, "GET " + target + " 499"); })) << n;
    };

    // A page that runs (asleep) is stopped.
    for (const auto& c : cases)
        send_then_leave(c, std::string(c.name) + "-running");

    // A page queued behind busy workers is dropped. The engine has 4 Lua
    // workers per core: as many pages that never yield hold them all.
    const int workers = 4 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> spinners;
    for (int i = 0; i < workers; ++i)
        spinners.emplace_back([&, i] {
            auto http = client();
            http.set_read_timeout(30s);
            const auto result = http.Get("/spin.lua?n=" + std::to_string(i));
            EXPECT_TRUE(result && result->body == "spun\n") << "spin page " << i;
        });
    const auto busy = [&] { return std::distance(fs::directory_iterator(spinning), fs::directory_iterator()); };
    EXPECT_TRUE(wait_until([&] { return busy() == workers; }, 20s)) << busy() << " of " << workers << " workers busy";
    for (const auto& c : cases)
        send_then_leave(c, std::string(c.name) + "-queued");
    write_file("gate", "open");
    for (auto& thread : spinners)
        thread.join();

    // Past the moment the pages would have written their marks.
    std::this_thread::sleep_for(2s);
    for (const auto& c : cases)
        for (const char* state : {"-running", "-queued"})
            EXPECT_FALSE(fs::exists(marks + c.name + state)) << c.name << state << " ran after its client left";

    // Whereas a client that stays gets the page run, on either port.
    const auto result = client().Get("/mark.lua?n=stayed");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
    EXPECT_TRUE(fs::exists(marks + "stayed"));
    tools_test::tls_client secure(tls_port, "secure.test");
    ASSERT_TRUE(secure.send("GET /mark.lua?n=stayed-tls HTTP/1.1\r\nHost: secure.test\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ("ran\n", body_of(secure.read_all()));
    EXPECT_TRUE(fs::exists(marks + "stayed-tls"));
}

TEST_F(velquin_engine_two_ports, a_client_that_only_finished_sending_gets_its_answer_then_the_connection_closes)
{
    const int tls_port = add_secure_domain();
    // Past the I/O thread's budget, on a worker, when the client's end comes.
    write_file("www/slow.lua", "sleep(1)\nprint('slow ' .. request.query.n)\n");
    start_and_wait_until_serving();

    // The request, then the end of the client's sending side (TCP's FIN, or
    // TLS's close_notify and FIN), as `curl -T - < request` or a script
    // piping into `openssl s_client` does; everything read until the engine
    // closes. Kept-alive HTTP/1.1: the engine closes only because the client
    // can send no more.
    const auto half_closed = [&](bool tls, const std::string& n) {
        const std::string request =
            "GET /slow.lua?n=" + n + " HTTP/1.1\r\nHost: " + (tls ? "secure" : "demo") + ".test\r\n\r\n";
        if (tls) {
            tools_test::tls_client secure(tls_port, "secure.test");
            EXPECT_TRUE(secure.send(request)) << n;
            secure.finish_sending();
            return secure.read_all();
        }
        const int sock = tools_test::connect_loopback(port);
        EXPECT_NE(-1, sock) << n;
        const timeval limit{10, 0};
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        EXPECT_EQ(static_cast<ssize_t>(request.size()), send(sock, request.data(), request.size(), MSG_NOSIGNAL));
        shutdown(sock, SHUT_WR);
        std::string answer;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(sock, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
        EXPECT_EQ(0, got) << n << ": the engine did not close the connection after its answer";
        close(sock);
        return answer;
    };
    for (const bool tls : {false, true}) {
        const std::string n = tls ? "tls" : "plain";
        const std::string answer = half_closed(tls, n);
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << n << "\n" << answer;
        EXPECT_NE(std::string::npos, answer.find("Connection: close\r\n")) << n << "\n" << answer;
        EXPECT_EQ("slow " + n + "\n", body_of(answer)) << n;
        EXPECT_TRUE(wait_until([&] { return logged(2, "GET /slow.lua?n=" + n + " 200"); })) << n;
        EXPECT_FALSE(logged(2, "GET /slow.lua?n=" + n + " 499")) << n;
    }
}

} // namespace
