#include "tarn/http_client.h"

#include "tests/support/loopback_server.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

using test_support::loopback_server;

// Each case gets its own certificates; VELQUIN_CA_FILE is restored after.
class http_tls : public test_support::temp_home {
protected:
    // An HTTPS server whose certificate names the hosts, answering /doc.
    std::unique_ptr<loopback_server> serve(const std::vector<std::string>& hosts)
    {
        return serve_with(test_support::make_test_certificates(home(), hosts));
    }

    std::unique_ptr<loopback_server> serve_with(const test_support::test_certificates& files)
    {
        certificates = files;
        auto server = std::make_unique<loopback_server>(certificates.cert_file, certificates.key_file);
        server->routes().Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content("secret", "text/plain");
        });
        return server;
    }

    void trust_test_authority() { setenv(tarn::http_client::ca_file_variable, certificates.ca_file.c_str(), 1); }

    test_support::test_certificates certificates;
    std::atomic<int> requests{0};

private:
    test_support::scoped_env ca_file_{tarn::http_client::ca_file_variable, std::nullopt};
};

TEST_F(http_tls, unknown_authority_is_refused)
{
    auto server = serve({"127.0.0.1"});
    ASSERT_TRUE(server->start());
    tarn::http_client client;
    EXPECT_FALSE(client.get(server->url("/doc")));
    EXPECT_EQ(client.last_error(), "");
    EXPECT_EQ(requests, 0);
}

TEST_F(http_tls, authority_from_ca_file_setting_is_trusted)
{
    auto server = serve({"127.0.0.1"});
    ASSERT_TRUE(server->start());
    trust_test_authority();
    tarn::http_client client;
    ASSERT_TRUE(client.get(server->url("/doc")));
    EXPECT_EQ(client.status(), 200);
    EXPECT_EQ(client.body().to_string(), "secret");
}

TEST_F(http_tls, self_signed_certificate_is_trusted_only_when_named_by_ca_file)
{
    auto server = serve_with(test_support::make_self_signed_certificate(home(), {"127.0.0.1"}));
    ASSERT_TRUE(server->start());
    tarn::http_client refusing;
    EXPECT_FALSE(refusing.get(server->url("/doc")));
    EXPECT_EQ(requests, 0);

    trust_test_authority();
    tarn::http_client trusting;
    ASSERT_TRUE(trusting.get(server->url("/doc"))) << trusting.last_error();
    EXPECT_EQ(trusting.body().to_string(), "secret");
    EXPECT_EQ(requests, 1);
}

TEST_F(http_tls, certificate_for_another_host_is_refused)
{
    // Naming the authority makes the chain good, never the name.
    for (const bool trusted : {false, true}) {
        auto server = serve({"other.test", "10.1.2.3"});
        ASSERT_TRUE(server->start());
        if (trusted)
            trust_test_authority();
        tarn::http_client client;
        EXPECT_FALSE(client.get(server->url("/doc"))) << "trusted " << trusted;
    }
    EXPECT_EQ(requests, 0);
}

TEST_F(http_tls, self_signed_certificate_for_another_host_is_refused_even_when_trusted)
{
    auto server = serve_with(test_support::make_self_signed_certificate(home(), {"other.test"}));
    ASSERT_TRUE(server->start());
    trust_test_authority();
    tarn::http_client client;
    EXPECT_FALSE(client.get(server->url("/doc")));
    EXPECT_EQ(requests, 0);
}

TEST_F(http_tls, host_name_goes_out_as_server_name_and_is_checked)
{
    auto server = serve({"localhost"});
    static std::mutex mutex;
    static std::string server_name;
    SSL_CTX_set_tlsext_servername_callback(
        static_cast<httplib::SSLServer&>(server->routes()).ssl_context(), +[](SSL* ssl, int*, void*) {
            const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
            std::lock_guard<std::mutex> lock(mutex);
            server_name = name ? name : "";
            return SSL_TLSEXT_ERR_OK;
        });
    ASSERT_TRUE(server->start());
    trust_test_authority();
    tarn::http_client client;
    ASSERT_TRUE(client.get("https://localhost:" + std::to_string(server->port()) + "/doc"));
    EXPECT_EQ(client.body().to_string(), "secret");
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(server_name, "localhost");
}

TEST_F(http_tls, unreadable_ca_file_fails_context_set_up)
{
    setenv(tarn::http_client::ca_file_variable, path("missing.pem").c_str(), 1);
    tarn::http_client client;
    EXPECT_FALSE(client.get("https://127.0.0.1:1/doc"));
    EXPECT_EQ(client.last_error().rfind("SetupSSLContext failed,", 0), 0u) << client.last_error();
}

} // namespace
