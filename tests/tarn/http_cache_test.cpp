/*
 * Tests of http_client's on-disk response cache against a local recording server. They check which
 * answers get stored, how stored ones are revalidated with If-Modified-Since, and what happens
 * when stored and answered Last-Modified stamps disagree. The fixture creates a cache directory in
 * the scratch home, starts the server, points the client at the directory and derives the cache
 * key of one URL. A stored response is two files: the body under the key, and the stamp under the
 * key plus _lastmodified.txt.
 */
#include "tarn/http_client.h"
#include "tarn/http_response_cache.h"

#include "tests/support/loopback_recorder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using test_support::loopback_recorder;

const char* const stamp = "Wed, 21 Oct 2015 07:28:00 GMT";

// Builds a raw HTTP/1.1 response with a matching Content-Length, so the client reads exactly the
// given body.
std::string answer(const std::string& status_line, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status_line + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + body;
}

class http_cache : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("cache"))));
        ASSERT_TRUE(server.start());
        client.set_cache_dir(path("cache"));
        url = server.url("/doc.json");
        key = tarn::http_response_cache::key(url);
    }

    std::size_t cached_files() const
    {
        return QDir(QString::fromStdString(path("cache"))).entryList(QDir::Files).size();
    }

    loopback_recorder server;
    tarn::http_client client;
    std::string url;
    std::string key;
};

TEST(http_cache_key, is_lower_case_md5_of_the_url)
{
    EXPECT_EQ(tarn::http_response_cache::key(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(tarn::http_response_cache::key("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(http_cache, response_without_no_cache_writes_nothing)
{
    server.set_answer(
        answer("200 OK", std::string("Last-Modified: ") + stamp + "\r\nCache-Control: max-age=60\r\n", "fresh"));
    ASSERT_TRUE(client.get(url));
    EXPECT_EQ(client.body().to_string(), "fresh");
    // A max-age answer writes no files; the following case stores only under Cache-Control:
    // no-cache.
    EXPECT_EQ(cached_files(), 0u);
}

TEST_F(http_cache, no_cache_response_stores_body_and_stamp_under_md5_of_url)
{
    server.set_answer(
        answer("200 OK", std::string("Last-Modified: ") + stamp + "\r\nCache-Control: no-cache\r\n", "stored body"));
    // The query parameter does not change the file names, which come from the key of the bare URL.
    ASSERT_TRUE(client.get(url, {{"v", "1"}}));
    EXPECT_EQ(read_file("cache/" + key), "stored body");
    EXPECT_EQ(read_file("cache/" + key + "_lastmodified.txt"), stamp);
    EXPECT_EQ(cached_files(), 2u);
}

TEST_F(http_cache, stored_response_is_revalidated_by_304)
{
    server.set_answer(
        answer("200 OK", std::string("Last-Modified: ") + stamp + "\r\nCache-Control: no-cache\r\n", "stored body"));
    ASSERT_TRUE(client.get(url));
    server.set_answer(answer("304 Not Modified", std::string("Last-Modified: ") + stamp + "\r\n", ""));
    ASSERT_TRUE(client.get(url));

    const std::vector<std::string> heads = server.heads();
    ASSERT_EQ(heads.size(), 2u);
    // Starts true so the check shows header() cleared it: the first request carried no
    // If-Modified-Since.
    bool found = true;
    loopback_recorder::header(heads[0], "If-Modified-Since", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(loopback_recorder::header(heads[1], "If-Modified-Since"), stamp);
    EXPECT_EQ(client.status(), 304);
    // The 304's empty body is replaced by the stored body, while status() still reports 304.
    EXPECT_EQ(client.body().to_string(), "stored body");
}

TEST_F(http_cache, fresh_client_sends_stamp_of_stored_files)
{
    write_file("cache/" + key, "earlier body");
    write_file("cache/" + key + "_lastmodified.txt", stamp);
    server.set_answer(answer("304 Not Modified", std::string("Last-Modified: ") + stamp + "\r\n", ""));
    ASSERT_TRUE(client.get(url));
    // Files already on disk are enough; no earlier request is needed for the client to send their
    // stamp.
    EXPECT_EQ(loopback_recorder::header(server.last_head(), "If-Modified-Since"), stamp);
    EXPECT_EQ(client.body().to_string(), "earlier body");
}

TEST_F(http_cache, revalidation_fails_when_stamp_differs)
{
    write_file("cache/" + key, "earlier body");
    write_file("cache/" + key + "_lastmodified.txt", "Thu, 01 Jan 2015 00:00:00 GMT");
    server.set_answer(answer("304 Not Modified", std::string("Last-Modified: ") + stamp + "\r\n", ""));
    ASSERT_TRUE(client.get(url));
    EXPECT_EQ(client.status(), 304);
    // The stored stamp differs from the 304's Last-Modified, so the stored body is not used: the
    // body is empty and the stamp file stays unchanged.
    EXPECT_EQ(client.body().to_string(), "");
    EXPECT_EQ(read_file("cache/" + key + "_lastmodified.txt"), "Thu, 01 Jan 2015 00:00:00 GMT");
}

TEST_F(http_cache, stamp_alone_sends_no_if_modified_since)
{
    // A stamp file without its body file is ignored.
    write_file("cache/" + key + "_lastmodified.txt", stamp);
    ASSERT_TRUE(client.get(url));
    bool found = true;
    loopback_recorder::header(server.last_head(), "If-Modified-Since", &found);
    EXPECT_FALSE(found);
}

TEST_F(http_cache, changed_last_modified_replaces_stored_body)
{
    write_file("cache/" + key, "old body");
    write_file("cache/" + key + "_lastmodified.txt", "Thu, 01 Jan 2015 00:00:00 GMT");
    server.set_answer(
        answer("200 OK", std::string("Last-Modified: ") + stamp + "\r\nCache-Control: no-cache\r\n", "new body"));
    ASSERT_TRUE(client.get(url));
    // A 200 with a new stamp overwrites both the body and the stamp file.
    EXPECT_EQ(read_file("cache/" + key), "new body");
    EXPECT_EQ(read_file("cache/" + key + "_lastmodified.txt"), stamp);
}

} // namespace
