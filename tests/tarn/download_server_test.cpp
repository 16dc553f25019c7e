/*
 * Tests of the download and documentation base URLs: the built-in https defaults, overrides
 * through the two environment variables the header names, and the paths other URLs append to the
 * base. The fixture saves and unsets both variables before each case and restores them afterwards.
 * Cases therefore neither see the caller's settings nor leak their own.
 */
#include "tarn/download_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace server = tarn::download_server;

// Clears both settings for a case and restores them after.
class download_server : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {server::download_url_variable, server::doc_url_variable}) {
            const char* value = std::getenv(name);
            // Records whether the variable existed at all, so TearDown can tell an unset variable
            // from one set to an empty string.
            saved_.push_back({name, value ? value : "", value != nullptr});
            unsetenv(name);
        }
    }

    void TearDown() override
    {
        for (const auto& s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

private:
    struct saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<saved> saved_;
};

TEST_F(download_server, defaults_are_https)
{
    // rfind starting at 0 can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(server::base_url().rfind("https://", 0), 0u);
    EXPECT_EQ(server::doc_base_url().rfind("https://", 0), 0u);
    EXPECT_EQ(server::engine_info_url(), server::base_url() + "/velquin/info.json");
}

TEST_F(download_server, environment_overrides_base_urls)
{
    setenv(server::download_url_variable, "http://127.0.0.1:8123/", 1);
    setenv(server::doc_url_variable, "http://127.0.0.1:9000//", 1);
    // Trailing slashes are dropped before paths are joined: one from the download setting, both
    // from the documentation setting.
    EXPECT_EQ(server::base_url(), "http://127.0.0.1:8123");
    EXPECT_EQ(server::engine_info_url(), "http://127.0.0.1:8123/velquin/info.json");
    EXPECT_EQ(server::engine_package_url("velquin-1.2.zip"), "http://127.0.0.1:8123/velquin/velquin-1.2.zip");
    EXPECT_EQ(server::module_catalogue_url(), "http://127.0.0.1:8123/module/module.json");
    EXPECT_EQ(server::module_guide_url(), "http://127.0.0.1:9000/module/make/");
}

TEST_F(download_server, empty_setting_keeps_default)
{
    const std::string built_in = server::base_url();
    setenv(server::download_url_variable, "", 1);
    EXPECT_EQ(server::base_url(), built_in);
}

} // namespace
