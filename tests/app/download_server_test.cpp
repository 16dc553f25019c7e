/*
 * Checks the download and documentation URL helpers. Built-in defaults use https, each derived URL
 * is built on its base, and the two environment variables replace the bases with trailing slashes
 * dropped. The fixture clears both variables for each case and restores them afterwards, so no
 * case depends on the caller's environment.
 */
#include "app/download_server.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace server = download_server;

// Clears both settings for a case and restores them after.
class download_server : public ::testing::Test {
private:
    test_support::scoped_env download_url_{server::download_url_variable, std::nullopt};
    test_support::scoped_env doc_url_{server::doc_url_variable, std::nullopt};
};

TEST_F(download_server, defaults_are_https)
{
    EXPECT_EQ(server::base_url().rfind("https://", 0), 0u);
    EXPECT_EQ(server::doc_base_url().rfind("https://", 0), 0u);
    EXPECT_EQ(server::engine_info_url(), server::base_url() + "/velquin/info.json");
}

TEST_F(download_server, environment_overrides_base_urls)
{
    setenv(server::download_url_variable, "http://127.0.0.1:8123/", 1);
    setenv(server::doc_url_variable, "http://127.0.0.1:9000//", 1);
    // The single trailing slash of 8123/ is trimmed.
    EXPECT_EQ(server::base_url(), "http://127.0.0.1:8123");
    EXPECT_EQ(server::engine_info_url(), "http://127.0.0.1:8123/velquin/info.json");
    // The package file name is appended under /velquin/ as given.
    EXPECT_EQ(server::engine_package_url("velquin-1.2.zip"), "http://127.0.0.1:8123/velquin/velquin-1.2.zip");
    EXPECT_EQ(server::module_catalogue_url(), "http://127.0.0.1:8123/module/module.json");
    // Both slashes of 9000// are trimmed before /module/make/ is appended.
    EXPECT_EQ(server::module_guide_url(), "http://127.0.0.1:9000/module/make/");
}

TEST_F(download_server, empty_setting_keeps_default)
{
    const std::string built_in = server::base_url();
    // An empty value counts as unset, so the built-in base is kept.
    setenv(server::download_url_variable, "", 1);
    EXPECT_EQ(server::base_url(), built_in);
}

} // namespace
