// Built without the run path that leads to the transfer module, as a program
// whose module was not installed: every call that needs the module fails as
// its contract says, names what is missing, and writes nothing.

#include "tarn/http_client.h"
#include "tarn/http_transport.h"
#include "tarn/transfer_module.h"
#include "tarn/zip_extract.h"

#include "tests/support/loopback_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/zip_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

class transfer_module_missing : public test_support::temp_home {};

TEST_F(transfer_module_missing, is_reported_with_the_file_it_looked_for)
{
    // Every other call in this file fails on this null module. The error text must name the module
    // file that was looked for.
    EXPECT_EQ(tarn::transfer_module(), nullptr);
    EXPECT_NE(tarn::transfer_module_error().find("libvelquin_transfer.so"), std::string::npos)
        << tarn::transfer_module_error();
}

TEST_F(transfer_module_missing, unpacking_fails_with_its_own_code_and_writes_nothing)
{
    ASSERT_TRUE(test_support::build_zip(path("archive.zip"), {{"page.lua", "return 1"}}));
    // The archive is valid; -30 is the code zip_extract gives without the module, and out is never
    // created.
    EXPECT_EQ(tarn::zip_extract(path("archive.zip"), path("out")), -30);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(transfer_module_missing, a_request_to_a_live_server_fails_without_a_response)
{
    test_support::loopback_server server;
    // A live server answering /doc shows that the failure comes from the missing module, not from
    // the network.
    server.routes().Get(
        "/doc", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    ASSERT_TRUE(server.start());

    tarn::http_client client;
    EXPECT_FALSE(client.get(server.url("/doc")));
    EXPECT_EQ(client.status(), 0);
    // Status 0 means no response was read. The error text ends in ELIBACC, the errno for a shared
    // library that cannot be accessed.
    EXPECT_EQ(client.last_error(), "start failed," + std::to_string(ELIBACC));
}

// A listener that accepts every event. None is expected here, since no transport call gets as far
// as the network.
class no_listener : public tarn::http_transport_listener {
    int on_message_begin() override { return 0; }
    int on_status_line(std::uint16_t, const std::string&) override { return 0; }
    int on_header(const std::string&, const std::string&) override { return 0; }
    int on_headers_complete() override { return 0; }
    int on_body(const char*, std::size_t) override { return 0; }
    int on_chunk_header(std::uint64_t) override { return 0; }
    int on_chunk_complete() override { return 0; }
    int on_message_complete() override { return 0; }
    int on_parse_error(const std::string&) override { return 0; }
    int on_connect() override { return 0; }
    int on_handshake() override { return 0; }
    int on_send(std::size_t) override { return 0; }
    int on_receive(std::size_t) override { return 0; }
    int on_close(int) override { return 0; }
};

TEST_F(transfer_module_missing, every_transport_call_fails_with_elibacc)
{
    no_listener listener;
    tarn::http_transport transport(listener, true);
    EXPECT_FALSE(transport.setup_tls_context(true, ""));
    EXPECT_FALSE(transport.start("127.0.0.1", 80));
    EXPECT_FALSE(transport.start_handshake("localhost"));
    EXPECT_FALSE(transport.send_request("GET", "/", {}, nullptr, 0));
    // After the four failed calls, the last error code is ELIBACC.
    EXPECT_EQ(transport.last_error_code(), ELIBACC);
    // stop and wait must still be callable on a transport that never started.
    transport.stop();
    transport.wait();
}

} // namespace
