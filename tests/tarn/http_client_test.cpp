/*
 * Tests for tarn::http_client against loopback servers, driven only through its public calls. Each
 * test builds a server (a routed one, a recorder with a canned answer, or a raw TCP listener whose
 * handler writes bytes by hand), calls get on a fresh or reused client, and then checks status,
 * body, headers and last_error. The checks cover the three ways a body can be framed, answers that
 * are broken or cut short, timeouts, abandoning transfers, and the body, completion, cancel and
 * parse-error callbacks. The listener's exchange state is also driven directly. A failed get often
 * leaves last_error empty; it is set only for connection, timeout and abandon faults.
 */
#include "tarn/http_client.h"

#include "tarn/strings.h"

#include "tests/support/loopback_recorder.h"
#include "tests/support/loopback_server.h"
#include "tests/support/loopback_tcp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using test_support::loopback_recorder;
using test_support::loopback_server;
using test_support::loopback_tcp_server;

// "hello world" is 11 bytes, so the Content-Length header reads back as "11". A get that succeeds
// leaves last_error empty.
TEST(http_client, reads_body_with_content_length)
{
    loopback_server server;
    server.routes().Get(
        "/doc", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    ASSERT_TRUE(client.get(server.url("/doc")));
    EXPECT_EQ(client.status(), 200);
    EXPECT_EQ(client.body().to_string(), "hello world");
    EXPECT_EQ(client.response_headers()["Content-Length"].to_string(), "11");
    EXPECT_EQ(client.last_error(), "");
}

// The three pieces arrive as separate chunks and are joined in order. The Transfer-Encoding header
// is still there in response_headers after the body has been decoded.
TEST(http_client, reads_chunked_body)
{
    loopback_server server;
    server.routes().Get("/chunks", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            for (const char* piece : {"first,", "second,", "third"})
                sink.write(piece, std::strlen(piece));
            sink.done();
            return true;
        });
    });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    ASSERT_TRUE(client.get(server.url("/chunks")));
    EXPECT_EQ(client.body().to_string(), "first,second,third");
    EXPECT_EQ(client.response_headers()["Transfer-Encoding"].to_string(), "chunked");
}

// Large bodies of every framing arrive byte for byte: those with a length
// or ended by the close are received straight into the body's storage,
// which grows while a body of unknown length arrives.
TEST(http_client, large_bodies_arrive_whole)
{
    // The size is 20 MiB plus 12345 bytes. Each byte is i*7 mod 251, and 251 is prime and does not
    // divide 7, so the pattern repeats only every 251 bytes and a piece placed at the wrong offset
    // changes the memcmp result.
    std::string content(20 * 1024 * 1024 + 12345, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 251);
    loopback_server server;
    server.routes().Get("/length", [&content](const httplib::Request&, httplib::Response& res) {
        res.set_content(content, "application/octet-stream");
    });
    server.routes().Get("/chunked", [&content](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&content](std::size_t, httplib::DataSink& sink) {
            // 3 MiB plus 17 does not divide the content size, so the last chunk is shorter than
            // the rest and chunk boundaries never line up with round buffer sizes.
            constexpr std::size_t piece = 3 * 1024 * 1024 + 17;
            for (std::size_t at = 0; at < content.size(); at += piece)
                sink.write(content.data() + at, std::min(piece, content.size() - at));
            sink.done();
            return true;
        });
    });
    ASSERT_TRUE(server.start());
    // This raw listener sends no length and no chunking, so the body can only end when the
    // connection closes.
    loopback_tcp_server closing([&content](int fd, loopback_tcp_server&) {
        test_support::read_head(fd);
        test_support::send_text(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + content);
    });
    ASSERT_TRUE(closing.start());

    for (const std::string& url : {server.url("/length"), server.url("/chunked"), closing.url("/")}) {
        tarn::http_client client;
        ASSERT_TRUE(client.get(url)) << url;
        ASSERT_EQ(client.body().length(), content.size()) << url;
        EXPECT_TRUE(std::memcmp(client.body().data(), content.data(), content.size()) == 0) << url;
    }
}

// Answers written by hand: what the server sends and what get makes of it.
TEST(http_client, hand_made_answers)
{
    // Each case gives the raw bytes the recorder sends and what get must return, the status it
    // must report and the body it must keep. last_error stays empty in every case, including the
    // failures.
    const struct {
        const char* name;
        const char* answer;
        bool result;
        std::uint16_t status;
        const char* body;
    } cases[] = {
        {"body ended by close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", true, 200,
         "until the end"},
        {"complete then closed", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone", true, 200,
         "done"},
        {"404 with complete body", "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing", true, 404, "missing"},
        {"no body for 304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", true, 304, ""},
        {"malformed status line", "HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\nok", false, 0, ""},
        {"not http at all", "hello there\r\n\r\n", false, 0, ""},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", false, 200, "short"},
        {"closed without answer", "", false, 0, ""},
    };
    // In "no body for 304" the Content-Length of 9 is ignored and no body bytes are waited for. In
    // "body cut short" get fails but keeps the status 200 and the five bytes that did arrive.
    for (const auto& c : cases) {
        loopback_recorder server;
        server.set_answer(c.answer);
        ASSERT_TRUE(server.start());
        tarn::http_client client;
        EXPECT_EQ(client.get(server.url("/")), c.result) << c.name;
        EXPECT_EQ(client.status(), c.status) << c.name;
        EXPECT_EQ(client.body().to_string(), c.body) << c.name;
        EXPECT_EQ(client.last_error(), "") << c.name;
    }
}

// The listener is driven by hand here, with no socket. A close that comes after
// on_message_complete only marks the connection disconnected. A close while the exchange is still
// pending turns it into failed.
TEST(http_client_listener, close_after_complete_response_keeps_it_complete)
{
    tarn::http_client client;
    tarn::http_client_listener listener;
    listener.client = &client;
    listener.on_message_complete();
    listener.on_close(0);
    EXPECT_EQ(listener.exchange, tarn::http_client_listener::complete);
    EXPECT_EQ(listener.connection, tarn::http_client_listener::disconnected);

    listener.exchange = tarn::http_client_listener::pending;
    listener.on_close(0);
    EXPECT_EQ(listener.exchange, tarn::http_client_listener::failed);
}

// A refused connection fails without setting last_error. A URL with the ftp scheme does set it,
// and a later refused get leaves that text in place, so last_error is not cleared at the start of
// each get.
TEST(http_client, refused_connection_fails_and_keeps_last_error)
{
    test_support::refusing_port port;
    tarn::http_client client;
    EXPECT_FALSE(client.get("http://127.0.0.1:" + std::to_string(port.port()) + "/"));
    EXPECT_EQ(client.last_error(), "");

    EXPECT_FALSE(client.get("ftp://127.0.0.1/"));
    EXPECT_FALSE(client.get("http://127.0.0.1:" + std::to_string(port.port()) + "/"));
    EXPECT_EQ(client.last_error(), "Only https and http protocols are supported,Bad address:ftp://127.0.0.1");
}

// The listener accepts the connection but never answers the TLS handshake. The connect timeout
// ends the get between 3 and 7 seconds later, and accepted() being 1 shows that no second attempt
// was made.
TEST(http_client, connect_times_out_when_handshake_never_answered)
{
    loopback_tcp_server silent(
        [](int, loopback_tcp_server& server) { server.wait_for_stop(std::chrono::seconds(20)); });
    ASSERT_TRUE(silent.start());
    tarn::http_client client;
    const std::uint64_t since = tarn::steady_ms();
    EXPECT_FALSE(client.get(silent.url("/", "https")));
    const std::uint64_t elapsed = tarn::steady_ms() - since;
    EXPECT_EQ(client.last_error(), "connection timed out");
    EXPECT_GE(elapsed, 3000u);
    EXPECT_LT(elapsed, 7000u);
    EXPECT_EQ(silent.accepted(), 1);
}

// Only 10 of the announced 100 bytes are sent. The receive timeout ends the get after 8 to 14
// seconds, and the partial body is kept as it was.
TEST(http_client, receive_times_out_when_body_stalls)
{
    loopback_tcp_server stalling([](int fd, loopback_tcp_server& server) {
        test_support::read_head(fd);
        test_support::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nten bytes.");
        server.wait_for_stop(std::chrono::seconds(30));
    });
    ASSERT_TRUE(stalling.start());
    tarn::http_client client;
    const std::uint64_t since = tarn::steady_ms();
    EXPECT_FALSE(client.get(stalling.url("/")));
    const std::uint64_t elapsed = tarn::steady_ms() - since;
    EXPECT_EQ(client.last_error(), "recv timed out");
    EXPECT_GE(elapsed, 8000u);
    EXPECT_LT(elapsed, 14000u);
    // The part that arrived stays; nothing is written after get returned.
    EXPECT_EQ(client.body().to_string(), "ten bytes.");
}

// The bound on the status line and headers stays whole: a server that
// trickles header lines forever, each well within the timeout, is given up
// 8 s after the request.
TEST(http_client, receive_times_out_when_the_headers_never_end)
{
    // One header line arrives every 500 ms, so no single read waits long. Thirty lines would take
    // 15 s, yet the get ends after 8 to 11 s, which shows the limit covers the whole head rather
    // than each read.
    loopback_tcp_server trickling([](int fd, loopback_tcp_server& server) {
        test_support::read_head(fd);
        test_support::send_text(fd, "HTTP/1.1 200 OK\r\n");
        for (int line = 0; !server.stopping() && line < 30; ++line) {
            server.wait_for_stop(std::chrono::milliseconds(500));
            test_support::send_text(fd, "X-Line: " + std::to_string(line) + "\r\n");
        }
    });
    ASSERT_TRUE(trickling.start());
    tarn::http_client client;
    const std::uint64_t since = tarn::steady_ms();
    EXPECT_FALSE(client.get(trickling.url("/")));
    const std::uint64_t elapsed = tarn::steady_ms() - since;
    EXPECT_EQ(client.last_error(), "recv timed out");
    EXPECT_GE(elapsed, 8000u);
    EXPECT_LT(elapsed, 11000u);
}

// For the end of the program: a transfer waiting on a silent server ends
// at once, as does every new one, until it is turned off again.
TEST(http_client, abandon_all_ends_waiting_transfers_and_refuses_new_ones_while_on)
{
    // This listener reads the request and then says nothing, so the transfer thread blocks waiting
    // for an answer.
    loopback_tcp_server silent([](int fd, loopback_tcp_server& server) {
        test_support::read_head(fd);
        server.wait_for_stop(std::chrono::seconds(20));
    });
    ASSERT_TRUE(silent.start());
    tarn::http_client waiting;
    bool answered = true;
    std::uint64_t ended_at = 0;
    std::thread transfer([&] {
        answered = waiting.get(silent.url("/"));
        ended_at = tarn::steady_ms();
    });
    // The loop waits until the connection is accepted, and the 200 ms after that let the request
    // reach its wait. That way abandon_all interrupts a transfer already in progress rather than
    // one not yet started.
    while (silent.accepted() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint64_t abandoned_at = tarn::steady_ms();
    // abandon_all is called on the type, not on the waiting client, and it affects every client.
    // It has to be turned off again before the test ends, or later tests that fetch would be
    // refused as well.
    tarn::http_client::abandon_all(true);
    transfer.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(waiting.last_error(), "transfer abandoned");
    EXPECT_LT(ended_at - abandoned_at, 1000u);

    tarn::http_client later;
    // While abandon is on, a new get fails before it connects, which is why accepted() stays at 1.
    EXPECT_FALSE(later.get(silent.url("/")));
    EXPECT_EQ(later.last_error(), "transfer abandoned");
    EXPECT_EQ(silent.accepted(), 1) << "no connection while transfers are abandoned";

    tarn::http_client::abandon_all(false);
    loopback_server server;
    server.routes().Get("/doc",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    ASSERT_TRUE(server.start());
    tarn::http_client after;
    EXPECT_TRUE(after.get(server.url("/doc"))) << after.last_error();
}

TEST(http_client, body_callback_takes_the_body_instead_of_the_buffer)
{
    loopback_server server;
    server.routes().Get("/data", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(300000, 'x'), "application/octet-stream");
    });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    std::uint64_t bytes = 0;
    std::uint64_t last_received = 0;
    std::uint64_t length = 0;
    int completions = 0;
    // received is the running total, and content_length comes from the header. When a body
    // callback is set, the bytes go to it and not to body(), which stays empty.
    client.set_body_callback([&](const char*, std::uint64_t count, std::uint64_t received, std::uint64_t content_length,
                                 tarn::http_client& from) {
        EXPECT_EQ(&from, &client);
        bytes += count;
        last_received = received;
        length = content_length;
        return true;
    });
    client.set_completion_callback([&](tarn::http_client&) { ++completions; });
    ASSERT_TRUE(client.get(server.url("/data")));
    EXPECT_EQ(bytes, 300000u);
    EXPECT_EQ(last_received, 300000u);
    EXPECT_EQ(length, 300000u);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(client.body().length(), 0u);
}

TEST(http_client, cancel_during_transfer_fails_get_until_next_connect)
{
    loopback_server server;
    server.routes().Get("/data", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4 * 1024 * 1024, 'y'), "application/octet-stream");
    });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    // The cancel is set from inside the first body callback. get then fails and cancelled() stays
    // true after it returns.
    client.set_body_callback([](const char*, std::uint64_t, std::uint64_t, std::uint64_t, tarn::http_client& c) {
        c.set_cancel(true);
        return true;
    });
    EXPECT_FALSE(client.get(server.url("/data")));
    EXPECT_TRUE(client.cancelled());

    client.set_body_callback(nullptr);
    // The next get clears the cancel flag and fetches the whole 4 MiB into the buffer, because the
    // body callback was removed.
    EXPECT_TRUE(client.get(server.url("/data")));
    EXPECT_FALSE(client.cancelled());
    EXPECT_EQ(client.body().length(), 4u * 1024 * 1024);
}

TEST(http_client, body_callback_refusal_is_a_parse_error)
{
    loopback_server server;
    server.routes().Get(
        "/data", [](const httplib::Request&, httplib::Response& res) { res.set_content("payload", "text/plain"); });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    // A body callback that returns false is counted as a parse error. The parse-error callback
    // runs once, and last_error stays empty.
    client.set_body_callback(
        [](const char*, std::uint64_t, std::uint64_t, std::uint64_t, tarn::http_client&) { return false; });
    int parse_errors = 0;
    client.set_parse_error_callback([&](tarn::http_client&) { ++parse_errors; });
    EXPECT_FALSE(client.get(server.url("/data")));
    EXPECT_EQ(client.last_error(), "");
    EXPECT_EQ(parse_errors, 1);
}

TEST(http_client, same_client_fetches_again_over_a_new_connection)
{
    // The recorder's default answer has the body "ok". Three heads recorded for three gets on one
    // client means each get sent its own request.
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client.get(server.url("/again")));
    EXPECT_EQ(server.heads().size(), 3u);
    EXPECT_EQ(client.body().to_string(), "ok");
}

TEST(http_client, control_characters_in_the_path_are_refused)
{
    loopback_recorder server;
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    // The CR LF in the path would add a header line to the request. The request is refused before
    // any exchange, and last_error takes the exact text shown.
    EXPECT_FALSE(client.get(server.url("/a\r\nX-Injected: 1")));
    EXPECT_EQ(client.last_error(), "request failed,22");
}

} // namespace
