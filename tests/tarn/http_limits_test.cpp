// What the client does for a download a user watches and a server that
// cannot be trusted: progress in order up to the total, bodies over the
// limit refused before or while they arrive, and a body that cannot be
// stored failing the request instead of the program.

#include "tarn/http_client.h"

#include "tarn/strings.h"

#include "tests/support/loopback_server.h"
#include "tests/support/loopback_tcp.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using test_support::loopback_server;
using test_support::loopback_tcp_server;

struct progress_report {
    std::uint64_t received;
    std::uint64_t total;
};

// Sends `pieces` chunks of `piece` bytes, pausing between them, so that a
// transfer lasts long enough for the interval to matter.
void send_slowly(httplib::Response& res, int pieces, std::size_t piece, int pause_ms)
{
    res.set_chunked_content_provider("application/octet-stream",
                                     [pieces, piece, pause_ms](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= pieces * piece) {
                                             sink.done();
                                             return true;
                                         }
                                         std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                                         const std::string bytes(piece, 'p');
                                         return sink.write(bytes.data(), bytes.size());
                                     });
}

TEST(http_progress, reaches_the_total_in_order_at_most_once_per_interval)
{
    const std::size_t length = 6 * 1024 * 1024 + 3;
    loopback_server server;
    server.routes().Get("/length", [length](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(length, 'l'), "application/octet-stream");
    });
    server.routes().Get("/slow",
                        [](const httplib::Request&, httplib::Response& res) { send_slowly(res, 40, 1000, 15); });
    ASSERT_TRUE(server.start());

    const struct {
        const char* path;
        std::uint64_t size;
        std::uint64_t total; // announced
    } cases[] = {{"/length", length, length}, {"/slow", 40000, 0}};
    // One client for both: the second transfer reports nothing of the first.
    tarn::http_client client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::mutex mutex;
        std::vector<progress_report> reports;
        client.set_progress_callback([&](std::uint64_t received, std::uint64_t total) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back({received, total});
        });
        const std::uint64_t started_ms = tarn::now_ms();
        ASSERT_TRUE(client.get(server.url(c.path)));
        const std::uint64_t transfer_ms = tarn::now_ms() - started_ms;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().received, c.size);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].total, c.total);
            if (i > 0) {
                EXPECT_GT(reports[i].received, reports[i - 1].received);
            }
        }
        // Reports are 100 ms apart but the last, and all fall within the
        // transfer. (Their arrival times alone can come closer, when a
        // report waits for the processor: the count is what a busy machine
        // cannot change.)
        EXPECT_LE(reports.size(), transfer_ms / 100 + 2) << transfer_ms << " ms";
        if (c.total == 0) {
            EXPECT_GE(reports.size(), 2u) << "pieces 15 ms apart: a first report, then the last";
        }
    }
}

// Bytes that came before a stall are shown while it lasts, not only when
// the next bytes arrive.
TEST(http_progress, a_stalled_body_still_shows_all_that_came)
{
    loopback_tcp_server server([](int fd, loopback_tcp_server& self) {
        test_support::read_head(fd);
        test_support::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n");
        for (int i = 0; i < 10; ++i) {
            test_support::send_text(fd, std::string(1000, 'a'));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        self.wait_for_stop(std::chrono::milliseconds(700));
        test_support::send_text(fd, std::string(10000, 'b'));
    });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    std::mutex mutex;
    std::vector<std::uint64_t> reports;
    client.set_progress_callback([&](std::uint64_t received, std::uint64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(received);
    });
    ASSERT_TRUE(client.get(server.url("/")));
    EXPECT_NE(std::find(reports.begin(), reports.end(), 10000u), reports.end());
    EXPECT_EQ(reports.back(), 20000u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

// A listener that answers with `head`, then sends `body` over and over
// until the client goes; `sent` counts the body bytes that left.
class endless_server {
public:
    endless_server(std::string head, std::string body)
        : server_([this, head, body](int fd, loopback_tcp_server& server) {
              test_support::read_head(fd);
              test_support::send_text(fd, head);
              while (!server.stopping() && !body.empty()) {
                  const ssize_t n = ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
                  if (n <= 0)
                      break;
                  sent_ += static_cast<std::uint64_t>(n);
              }
              // A head alone: wait for the client to hang up.
              char byte;
              while (body.empty() && !server.stopping() && ::recv(fd, &byte, 1, 0) > 0) {}
          })
    {}

    bool start() { return server_.start(); }
    std::string url() const { return server_.url("/"); }
    std::uint64_t sent() const { return sent_; }

private:
    std::atomic<std::uint64_t> sent_{0};
    loopback_tcp_server server_;
};

TEST(http_limits, bodies_over_the_limit_are_refused_and_the_rest_arrive)
{
    constexpr std::uint64_t limit = 1000000;
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
    const struct {
        const char* name;
        std::string head;
        std::string body;
        bool refused;
    } cases[] = {
        {"announced over the limit, refused before the body",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n", "", true},
        {"announced as ten gigabytes", "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n", "", true},
        {"endless chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, true},
        {"endless body until the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(65536, 'e'), true},
        {"exactly the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(limit) + "\r\n\r\n" + std::string(limit, 'x'), "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endless_server server(c.head, c.body);
        ASSERT_TRUE(server.start());
        tarn::http_client client;
        client.set_body_limit(limit);
        const std::uint64_t since = tarn::now_ms();
        EXPECT_EQ(client.get(server.url()), !c.refused);
        // Refused at once, not when the receive timeout ends it.
        EXPECT_LT(tarn::now_ms() - since, 4000u);
        if (!c.refused) {
            EXPECT_EQ(client.body().length(), limit);
            continue;
        }
        EXPECT_EQ(client.last_error(), "response body over the limit of 1000000 bytes");
        EXPECT_LE(client.body().length(), limit);
        if (c.body.empty()) {
            EXPECT_EQ(client.body().length(), 0u);
        }
    }
}

TEST(http_limits, a_body_that_cannot_be_stored_fails_the_request_not_the_program)
{
    loopback_server server;
    server.routes().Get("/data", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(200000, 'd'), "application/octet-stream");
    });
    ASSERT_TRUE(server.start());
    tarn::http_client client;
    client.set_body_callback(
        [](const char*, std::uint64_t, std::uint64_t received, std::uint64_t, tarn::http_client&) -> bool {
            if (received > 100000)
                throw std::bad_alloc();
            return true;
        });
    EXPECT_FALSE(client.get(server.url("/data")));
    EXPECT_EQ(client.last_error(), "out of memory for the response body");

    // The same client goes on with the next transfer.
    client.set_body_callback(nullptr);
    ASSERT_TRUE(client.get(server.url("/data")));
    EXPECT_EQ(client.body().length(), 200000u);
}

} // namespace
