// The installed download tree served in process: found beside the program,
// answered over 127.0.0.1 at the address downloads then use, left alone when
// an address is given, and gone once stopped.

#include "app/download_server.h"
#include "app/local_download_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_home.h"

#include <httplib.h>

#include <future>
#include <string>
#include <vector>

namespace {

// temp_home supplies path and write_file; the fixture adds an installed download tree and the
// address seen before any server runs.
class local_download : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        // VELQUIN_DOWNLOAD_URL stays unset for the whole fixture, because a given address makes
        // start refuse to serve.
        unset_url.emplace("VELQUIN_DOWNLOAD_URL", std::nullopt);
        // This default is read before any server starts; after a stop, base_url must return to it.
        built_in = download_server::base_url();
    }

    // The tree goes under prefix/share/velquin/download, which the server finds from prefix/bin.
    void install_tree() { write_file("prefix/share/velquin/download/velquin/info.json", info); }
    std::string bin() const { return path("prefix/bin"); }

    const std::string info = R"({"windows": {"version": "1.0.0", "url": "velquin-1.0.0.zip"}})";
    std::optional<test_support::scoped_env> unset_url;
    std::string built_in; // the address with nothing given and nothing served
};

TEST_F(local_download, serves_the_tree_beside_the_program_until_stopped)
{
    install_tree();
    local_download_server server;
    ASSERT_TRUE(server.start(bin())) << server.last_error();
    const std::string url = server.url();
    // rfind with position 0 only matches at the start, so this is a prefix test.
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    EXPECT_EQ(download_server::base_url(), url);
    // While the server runs, downloads use its address, and the module catalogue is the base
    // address plus /module/module.json.
    EXPECT_EQ(download_server::module_catalogue_url(), url + "/module/module.json");

    httplib::Client client(url);
    const auto answer = client.Get("/velquin/info.json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, info);
    // A path that climbs out of the tree must not be answered with 200.
    const auto outside = client.Get("/../../bin/x");
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200);

    // Only one server may run at a time, so a second start fails.
    EXPECT_FALSE(server.start(bin())) << "one server at a time";
    server.stop();
    EXPECT_EQ(server.url(), "");
    // A stop clears the server's url and gives downloads back the default address.
    EXPECT_EQ(download_server::base_url(), built_in);
    httplib::Client after(url);
    // The two-second connect timeout keeps the closed-port check short; Get returns an empty
    // result when it cannot connect.
    after.set_connection_timeout(2);
    EXPECT_FALSE(after.Get("/velquin/info.json")) << "the port is closed";
}

TEST_F(local_download, given_address_or_missing_tree_serves_nothing)
{
    {
        install_tree();
        // When an address is given through the environment, start serves nothing and downloads
        // keep using the given address.
        test_support::scoped_env given("VELQUIN_DOWNLOAD_URL", "http://127.0.0.1:9");
        local_download_server server;
        EXPECT_FALSE(server.start(bin()));
        EXPECT_EQ(server.url(), "");
        EXPECT_EQ(download_server::base_url(), "http://127.0.0.1:9");
    }
    {
        local_download_server server;
        // The error names the path that was looked for, <bin>/../share/velquin/download.
        EXPECT_FALSE(server.start(path("elsewhere/bin")));
        EXPECT_NE(server.last_error().find("elsewhere/share/velquin/download"), std::string::npos)
            << server.last_error();
        EXPECT_EQ(download_server::base_url(), built_in);
    }
}

TEST_F(local_download, ends_with_its_owner)
{
    install_tree();
    std::string url;
    {
        local_download_server server;
        ASSERT_TRUE(server.start(bin()));
        // Once the server is destroyed, its port is closed and the default address is back.
        url = server.url();
    }
    EXPECT_EQ(download_server::base_url(), built_in);
    httplib::Client after(url);
    after.set_connection_timeout(2);
    EXPECT_FALSE(after.Get("/velquin/info.json"));
}

// The server comes up on a thread of its own; every download that asks
// meanwhile waits for it and gets the same address.
TEST_F(local_download, askers_during_the_start_all_wait_for_the_address)
{
    install_tree();
    local_download_server server;
    ASSERT_TRUE(server.start(bin()));
    std::vector<std::future<std::string>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [] { return download_server::base_url(); }));
    const std::string url = server.url();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url << " " << server.last_error();
    // Every asker must get exactly the address the server reports.
    for (auto& asker : askers)
        EXPECT_EQ(asker.get(), url);
}

} // namespace
