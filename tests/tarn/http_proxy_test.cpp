/*
 * Tests for getting through an HTTP proxy set with set_proxy. The client opens a CONNECT tunnel to
 * the target for both plain and secure URLs. For secure URLs it makes the TLS handshake with the
 * target inside that tunnel. The loopback proxy records each head it receives, so the tests can
 * compare the CONNECT request with the request that reached the target. A proxy that refuses the
 * tunnel, or cannot be reached, makes get fail before the target sees anything.
 */
#include "tarn/http_client.h"

#include "tests/support/loopback_proxy.h"
#include "tests/support/loopback_recorder.h"
#include "tests/support/loopback_server.h"
#include "tests/support/loopback_tcp.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test_support::loopback_proxy;
using test_support::loopback_recorder;

TEST(http_proxy, carries_plain_get_through_connect_tunnel)
{
    loopback_recorder target;
    ASSERT_TRUE(target.start());
    loopback_proxy proxy;
    ASSERT_TRUE(proxy.start());
    tarn::http_client client;
    // Even a plain http URL goes through a CONNECT tunnel rather than as a request with an
    // absolute URL.
    client.set_proxy("127.0.0.1", static_cast<std::uint16_t>(proxy.port()));
    ASSERT_TRUE(client.get(target.url("/x")));
    EXPECT_EQ(client.status(), 200);
    EXPECT_EQ(client.body().to_string(), "ok");

    const std::string authority = "127.0.0.1:" + std::to_string(target.port());
    const std::vector<std::string> heads = proxy.request_heads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(loopback_recorder::request_line(heads[0]), "CONNECT " + authority + " HTTP/1.1");
    // The CONNECT head carries exactly these two headers, in this order. Host includes the port,
    // while the tunnelled GET's Host does not.
    EXPECT_EQ(loopback_recorder::header_names(heads[0]), (std::vector<std::string>{"Host", "Proxy-Connection"}));
    EXPECT_EQ(loopback_recorder::header(heads[0], "Host"), authority);
    EXPECT_EQ(loopback_recorder::header(heads[0], "Proxy-Connection"), "keep-alive");

    const std::string request = target.last_head();
    EXPECT_EQ(loopback_recorder::request_line(request), "GET /x HTTP/1.1");
    // Inside the tunnel the request asks for Connection: close, where a direct request sends
    // keep-alive.
    EXPECT_EQ(loopback_recorder::header(request, "Connection"), "close");
    EXPECT_EQ(loopback_recorder::header(request, "Host"), "127.0.0.1");
}

class http_proxy_tls : public test_support::temp_home {
private:
    // The CA-file variable is held in scoped_env for the length of each test, so the setenv in the
    // test body does not leak into later tests.
    test_support::scoped_env ca_file_{tarn::http_client::ca_file_variable, std::nullopt};
};

TEST_F(http_proxy_tls, carries_secure_get_with_handshake_to_the_target)
{
    const auto certificates = test_support::make_test_certificates(home(), {"127.0.0.1"});
    setenv(tarn::http_client::ca_file_variable, certificates.ca_file.c_str(), 1);
    test_support::loopback_server target(certificates.cert_file, certificates.key_file);
    target.routes().Get("/secure", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("through the tunnel " + req.get_header_value("Connection"), "text/plain");
    });
    ASSERT_TRUE(target.start());
    loopback_proxy proxy;
    ASSERT_TRUE(proxy.start());
    tarn::http_client client;
    client.set_proxy("127.0.0.1", static_cast<std::uint16_t>(proxy.port()));
    ASSERT_TRUE(client.get(target.url("/secure")));
    EXPECT_EQ(client.status(), 200);
    // The server echoes the request's Connection header, which shows that close was also sent over
    // TLS.
    EXPECT_EQ(client.body().to_string(), "through the tunnel close");
    ASSERT_EQ(proxy.request_heads().size(), 1u);
}

TEST(http_proxy, refusing_proxy_fails_get)
{
    loopback_recorder target;
    ASSERT_TRUE(target.start());
    // The proxy answers the CONNECT with 403. get fails with that status, leaves last_error empty,
    // and never reaches the target.
    loopback_proxy proxy("HTTP/1.1 403 Forbidden\r\nContent-Length: 6\r\n\r\ndenied");
    ASSERT_TRUE(proxy.start());
    tarn::http_client client;
    client.set_proxy("127.0.0.1", static_cast<std::uint16_t>(proxy.port()));
    EXPECT_FALSE(client.get(target.url("/x")));
    EXPECT_EQ(client.status(), 403);
    EXPECT_EQ(client.last_error(), "");
    EXPECT_EQ(proxy.request_heads().size(), 1u);
    EXPECT_TRUE(target.heads().empty());
}

TEST(http_proxy, unreachable_proxy_fails_get)
{
    loopback_recorder target;
    ASSERT_TRUE(target.start());
    // The proxy port refuses connections, so get fails with last_error still empty and the target
    // records no request.
    test_support::refusing_port proxy;
    tarn::http_client client;
    client.set_proxy("127.0.0.1", static_cast<std::uint16_t>(proxy.port()));
    EXPECT_FALSE(client.get(target.url("/x")));
    EXPECT_EQ(client.last_error(), "");
    EXPECT_TRUE(target.heads().empty());
}

} // namespace
