// The publish step's download tree and the local download server that
// serves it, with its fault switches.

#include "app/download_server.h"
#include "tarn/download_check.h"
#include "tarn/http_client.h"
#include "tarn/json.h"
#include "tarn/strings.h"
#include "tests/support/temp_home.h"
#include "tests/tools/child_process.h"
#include "tests/tools/loopback.h"

#include <cjson/cJSON.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <zip.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools_test::child_process;

namespace {

// Placeholder that starts each URL in the catalogue on disk; the served catalogue must carry the
// server's address instead, and tree_file_of and the manager test strip either form.
const char* const base_url_mark = "{{base_url}}";

// Lets unique_ptr free a parsed cJSON document with cJSON_Delete.
struct json_deleter {
    void operator()(cJSON* document) const { cJSON_Delete(document); }
};
using json_ptr = std::unique_ptr<cJSON, json_deleter>;

std::string text_of(const cJSON* parent, const char* name)
{
    const cJSON* member = cJSON_GetObjectItemCaseSensitive(parent, name);
    // A missing or non-string member gives an empty string, so a bad field shows up as a failed
    // comparison instead of a null dereference.
    return cJSON_IsString(member) ? member->valuestring : "";
}

std::string sha256_of(const std::string& bytes)
{
    // Lowercase hex of the SHA-256 digest, two characters per byte, 64 in all; the EXPECT records
    // a digest failure without ending the test.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(1, EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr));
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // pair holds two hex digits plus the terminating null.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The package's published digest and size describe the file beside it.
void expect_published_checks(const cJSON* entry, const std::string& package_bytes, const std::string& name)
{
    EXPECT_EQ(sha256_of(package_bytes), text_of(entry, "sha256")) << name;
    const cJSON* size = cJSON_GetObjectItemCaseSensitive(entry, "size");
    ASSERT_TRUE(cJSON_IsNumber(size)) << name;
    // cJSON keeps numbers as double, so the byte count is compared as one.
    EXPECT_EQ(static_cast<double>(package_bytes.size()), size->valuedouble) << name;
}

std::string archive_url(const cJSON* entry)
{
    // Empty when the entry has no download object or no string win64 member in it.
    return text_of(cJSON_GetObjectItemCaseSensitive(entry, "download"), "win64");
}

// The permission bits of a zip entry made on Unix; -1 when there is none.
int unix_mode(zip_t* archive, const char* name)
{
    // The result is also -1 when the name is absent or the entry was not recorded as made on Unix.
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (index < 0
        || zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, &system, &attributes) != 0
        || system != ZIP_OPSYS_UNIX)
        return -1;
    // Unix zips keep st_mode in the high 16 bits of the external attributes; masking with 0777
    // keeps the permission bits, so 0100755 gives 0755.
    return static_cast<int>((attributes >> 16) & 0777);
}

// Each test gets a fresh temporary HOME with the download tree published into it; the server
// starts only when a test calls start, so switches can differ per test and per case.
class local_download_server : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        // The publish program gets the engine binary, the output directory and the version that
        // the first test reads back from info.json.
        child_process publish(VELQUIN_MAKE_DOWNLOAD_TREE, {VELQUIN_ENGINE, path("tree"), "9.8.7"});
        // wait_exit returns empty after 60 s, which also fails this assertion, so a hung publish
        // stops the test.
        ASSERT_EQ(0, publish.wait_exit(60s));
    }

    // Starts the server on the tree with `switches` and reads its port.
    void start(const std::vector<std::string>& switches = {})
    {
        std::vector<std::string> args = {"--root", path("tree")};
        args.insert(args.end(), switches.begin(), switches.end());
        // Replacing server destroys the previous child_process, which kills and reaps the earlier
        // server first; the fault test relies on this to restart once per case.
        server = std::make_unique<child_process>(VELQUIN_DOWNLOAD_SERVER, args);
        // The server's first line on stdout must be its port number, within 10 s.
        const auto line = server->read_line(10s);
        ASSERT_TRUE(line) << "the server printed no port";
        port = std::stoi(*line);
        ASSERT_GT(port, 0);
    }

    httplib::Client client() const
    {
        // Bounded timeouts keep a stalled or faulty server from hanging the test.
        httplib::Client http("127.0.0.1", port);
        http.set_connection_timeout(5s);
        http.set_read_timeout(10s);
        return http;
    }

    // The tree file behind a catalogue URL, as published or as served,
    // relative to HOME.
    std::string tree_file_of(const std::string& url) const
    {
        const std::string served = "http://127.0.0.1:" + std::to_string(port);
        for (const std::string& prefix : {std::string(base_url_mark), served})
            if (url.rfind(prefix, 0) == 0)
                return "tree" + url.substr(prefix.size());
        // Any other URL fails the test and yields an empty path, which the following reads then
        // report.
        ADD_FAILURE() << "not a URL of this tree: " << url;
        return {};
    }

    std::unique_ptr<child_process> server;
    int port = 0;
};

TEST_F(local_download_server, tree_holds_the_engine_package_and_a_catalogue_of_three_groups)
{
    const json_ptr info(cJSON_Parse(read_file("tree/velquin/info.json").c_str()));
    const cJSON* windows = cJSON_GetObjectItemCaseSensitive(info.get(), "windows");
    EXPECT_EQ("9.8.7", text_of(windows, "version"));
    const std::string package = path("tree/velquin/" + text_of(windows, "url"));
    ASSERT_TRUE(fs::is_regular_file(package)) << package;
    // Over 1023 bytes means at least 1 KiB, so an empty or stub package fails.
    EXPECT_GT(fs::file_size(package), 1023u);
    expect_published_checks(windows, read_file("tree/velquin/" + text_of(windows, "url")), "engine");

    zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(nullptr, archive);
    // Exactly one entry, the executable, recorded with Unix mode 0755.
    EXPECT_EQ(1, zip_get_num_entries(archive, 0));
    EXPECT_EQ(0755, unix_mode(archive, "velquin.exe"));
    zip_close(archive);

    const json_ptr catalogue(cJSON_Parse(read_file("tree/module/module.json").c_str()));
    ASSERT_TRUE(cJSON_IsObject(catalogue.get()));
    // Each group needs at least one entry, and each entry a name, description, id, doc file, PNG
    // icon and a zip with at least one .lua file.
    for (const char* group : {"velquin", "lua", "other"}) {
        const cJSON* entries = cJSON_GetObjectItemCaseSensitive(catalogue.get(), group);
        ASSERT_GE(cJSON_GetArraySize(entries), 1) << group;
        const cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, entries)
        {
            const std::string name = text_of(entry, "name");
            EXPECT_FALSE(name.empty()) << group;
            EXPECT_FALSE(text_of(entry, "desc").empty()) << name;
            EXPECT_TRUE(cJSON_GetObjectItemCaseSensitive(entry, "id")) << name;
            EXPECT_TRUE(fs::is_regular_file(path(tree_file_of(text_of(entry, "doc"))))) << name;

            const std::string icon = read_file(tree_file_of(text_of(entry, "icon")));
            EXPECT_GT(icon.size(), 63u) << name;
            // The icon must begin with the PNG file signature.
            EXPECT_EQ(0u, icon.rfind("\x89PNG\r\n\x1a\n", 0)) << name;

            const std::string module = path(tree_file_of(archive_url(entry)));
            ASSERT_TRUE(fs::is_regular_file(module)) << name;
            EXPECT_GT(fs::file_size(module), 1023u) << name;
            expect_published_checks(entry, read_file(tree_file_of(archive_url(entry))), name);
            zip_t* module_archive = zip_open(module.c_str(), ZIP_RDONLY, nullptr);
            ASSERT_NE(nullptr, module_archive) << name;
            bool has_lua = false;
            // Every zip entry is checked by extension; one .lua file anywhere in the archive is
            // enough.
            for (zip_int64_t i = 0; i < zip_get_num_entries(module_archive, 0); ++i) {
                const char* entry_name = zip_get_name(module_archive, static_cast<zip_uint64_t>(i), 0);
                has_lua = has_lua || fs::path(entry_name).extension() == ".lua";
            }
            EXPECT_TRUE(has_lua) << name;
            zip_close(module_archive);
        }
    }
}

TEST_F(local_download_server, serves_the_tree_with_its_own_address_in_the_catalogue)
{
    start();
    auto http = client();

    const auto info = http.Get("/velquin/info.json");
    ASSERT_TRUE(info);
    EXPECT_EQ(200, info->status);
    EXPECT_EQ("application/json", info->get_header_value("Content-Type"));
    // Served byte for byte as the file on disk, while the catalogue below is rewritten.
    EXPECT_EQ(read_file("tree/velquin/info.json"), info->body);
    const json_ptr info_json(cJSON_Parse(info->body.c_str()));
    const std::string package_url = text_of(cJSON_GetObjectItemCaseSensitive(info_json.get(), "windows"), "url");
    const auto package = http.Get("/velquin/" + package_url);
    ASSERT_TRUE(package);
    EXPECT_EQ(200, package->status);
    EXPECT_EQ(read_file("tree/velquin/" + package_url), package->body);

    const auto catalogue = http.Get("/module/module.json");
    ASSERT_TRUE(catalogue);
    // No placeholder may remain in the served catalogue.
    EXPECT_EQ(std::string::npos, catalogue->body.find(base_url_mark));
    const json_ptr modules(cJSON_Parse(catalogue->body.c_str()));
    int fetched = 0;
    for (const char* group : {"velquin", "lua", "other"}) {
        const cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, cJSON_GetObjectItemCaseSensitive(modules.get(), group))
        {
            for (const std::string& url : {text_of(entry, "icon"), archive_url(entry)}) {
                const std::string expected = read_file(tree_file_of(url));
                const auto answer = http.Get(url.substr(url.find('/', std::strlen("http://"))));
                ASSERT_TRUE(answer) << url;
                EXPECT_EQ(200, answer->status) << url;
                EXPECT_EQ(expected, answer->body) << url;
                ++fetched;
            }
        }
    }
    // Three groups with at least one entry each and two URLs per entry give at least 6 fetches.
    EXPECT_GE(fetched, 6);

    const auto missing = http.Get("/velquin/nothing.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(404, missing->status);
    // A raw request, so the dot segment reaches the server as written; a path that climbs out of
    // the root must be refused with 403.
    const std::string outside = tools_test::raw_exchange(port, "GET /../tree/velquin/info.json HTTP/1.1\r\nHost: x");
    EXPECT_EQ(0u, outside.rfind("HTTP/1.1 403 ", 0)) << outside;
}

TEST_F(local_download_server, answers_an_unchanged_file_with_304)
{
    start();
    auto http = client();
    const auto first = http.Get("/velquin/info.json");
    ASSERT_TRUE(first);
    const std::string stamp = first->get_header_value("Last-Modified");
    ASSERT_FALSE(stamp.empty());

    // Echoing the server's own stamp means nothing changed since, so the answer is 304 with the
    // same stamp and no body.
    const auto unchanged = http.Get("/velquin/info.json", httplib::Headers{{"If-Modified-Since", stamp}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(304, unchanged->status);
    EXPECT_EQ(stamp, unchanged->get_header_value("Last-Modified"));
    EXPECT_TRUE(unchanged->body.empty());

    // A date long before the file was written: the full file comes back with 200.
    const auto older =
        http.Get("/velquin/info.json", httplib::Headers{{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}});
    ASSERT_TRUE(older);
    EXPECT_EQ(200, older->status);
    EXPECT_EQ(read_file("tree/velquin/info.json"), older->body);
}

TEST_F(local_download_server, fault_switches_change_the_answer)
{
    const std::string target = "/velquin/info.json";
    const std::string file = read_file("tree" + target);
    struct fault_case {
        std::vector<std::string> switches;
        std::function<void(const httplib::Result&)> check;
    };
    // Each case starts its own server with its switches and checks one GET of target: a status
    // override keeps the file as body, * matches every path, corruption keeps the length and the
    // first half but alters the rest, two --header switches (one for the path, one for *) both
    // apply, and an override for another path leaves target untouched.
    const fault_case cases[] = {
        {{"--status", target + "=503"},
         [&](const httplib::Result& r) {
             EXPECT_EQ(503, r->status);
             EXPECT_EQ(file, r->body);
         }},
        {{"--status", "*=404"}, [&](const httplib::Result& r) { EXPECT_EQ(404, r->status); }},
        {{"--corrupt", target},
         [&](const httplib::Result& r) {
             EXPECT_EQ(200, r->status);
             ASSERT_EQ(file.size(), r->body.size());
             EXPECT_NE(file, r->body);
             EXPECT_EQ(file.substr(0, file.size() / 2), r->body.substr(0, file.size() / 2));
         }},
        {{"--chunked", target},
         [&](const httplib::Result& r) {
             EXPECT_EQ("chunked", r->get_header_value("Transfer-Encoding"));
             EXPECT_EQ(file, r->body);
         }},
        {{"--header", target + "=Set-Cookie: sid=abc; Path=/", "--header", "*=Cache-Control: no-cache"},
         [&](const httplib::Result& r) {
             EXPECT_EQ("sid=abc; Path=/", r->get_header_value("Set-Cookie"));
             EXPECT_EQ("no-cache", r->get_header_value("Cache-Control"));
             EXPECT_EQ(file, r->body);
         }},
        {{"--status", "/other.json=500"},
         [&](const httplib::Result& r) {
             EXPECT_EQ(200, r->status);
             EXPECT_EQ(file, r->body);
         }},
    };
    for (const auto& c : cases) {
        // The first two switches label any failure in this case.
        SCOPED_TRACE(c.switches[0] + " " + c.switches[1]);
        // start replaces the previous case's server, which is killed and reaped.
        start(c.switches);
        const auto result = client().Get(target);
        ASSERT_TRUE(result);
        c.check(result);
    }
}

TEST_F(local_download_server, truncate_sends_fewer_bytes_than_announced)
{
    const std::string target = "/module/json_lite/json_lite.zip";
    const std::string file = read_file("tree" + target);
    // The file's full length is announced but only its first 100 bytes are sent.
    start({"--truncate", target + "=100"});
    // A raw exchange returns the whole reply as text, headers and body, even when the body falls
    // short of Content-Length.
    const std::string answer = tools_test::raw_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: x");
    const auto body = answer.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body) << answer;
    EXPECT_NE(std::string::npos, answer.find("Content-Length: " + std::to_string(file.size()) + "\r\n"));
    // The body begins after the blank line that ends the headers, 4 bytes past its start.
    EXPECT_EQ(file.substr(0, 100), answer.substr(body + 4));
}

TEST_F(local_download_server, announce_claims_a_length_it_never_sends)
{
    const std::string target = "/module/json_lite/json_lite.zip";
    const std::string file = read_file("tree" + target);
    // The header claims 10737418240 bytes, yet only the file itself follows.
    start({"--announce", target + "=10737418240"});
    const std::string answer = tools_test::raw_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: x");
    const auto body = answer.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body) << answer;
    EXPECT_NE(std::string::npos, answer.find("Content-Length: 10737418240\r\n"));
    EXPECT_EQ(file, answer.substr(body + 4));
}

TEST_F(local_download_server, endless_repeats_the_body_until_the_client_leaves)
{
    const std::string target = "/velquin/info.json";
    const std::string file = read_file("tree" + target);
    start({"--endless", target});
    std::string received;
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(10s);
    // Returning false once 200 copies of the file have arrived cancels the transfer.
    const auto result = http.Get(target, [&](const char* data, std::size_t length) {
        received.append(data, length);
        return received.size() < 200 * file.size(); // then hang up
    });
    EXPECT_FALSE(result); // cancelled by the receiver, never finished
    ASSERT_GE(received.size(), 200 * file.size());
    // The body is the file repeated back to back, checked at the start and at the 150th copy.
    EXPECT_EQ(file + file, received.substr(0, 2 * file.size()));
    EXPECT_EQ(file, received.substr(150 * file.size(), file.size()));

    // The server is still there for the next client.
    const auto info = client().Get("/velquin/nothing");
    ASSERT_TRUE(info);
    EXPECT_EQ(404, info->status);
}

// The manager's client against the server's faults, with the limits and
// checks the installers use.
TEST_F(local_download_server, the_manager_refuses_oversized_endless_and_altered_packages)
{
    const json_ptr info(cJSON_Parse(read_file("tree/velquin/info.json").c_str()));
    const std::string package = "/velquin/" + text_of(cJSON_GetObjectItemCaseSensitive(info.get(), "windows"), "url");
    // Three faults on one server: the package announced as 2147483648 bytes, the catalogue sent
    // endlessly and one module archive corrupted.
    start({"--announce", package + "=2147483648", "--endless", "/module/module.json", "--corrupt",
           "/module/vq_greet/vq_greet.zip"});
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    namespace server = ::download_server;

    tarn::http_client oversized;
    // The announced 2147483648 bytes exceed the archive limit of 1073741824 named in the message;
    // the body stays empty, so nothing of the refused package is kept.
    oversized.set_body_limit(server::max_archive_bytes);
    EXPECT_FALSE(oversized.get(base + package));
    EXPECT_EQ("response body over the limit of 1073741824 bytes", oversized.last_error());
    EXPECT_EQ(0u, oversized.body().length());

    tarn::http_client endless;
    // The endless catalogue is cut once it passes the document limit of 16777216 bytes, and what
    // was kept stays within that limit.
    endless.set_body_limit(server::max_document_bytes);
    EXPECT_FALSE(endless.get(base + "/module/module.json"));
    EXPECT_EQ("response body over the limit of 16777216 bytes", endless.last_error());
    EXPECT_LE(endless.body().length(), server::max_document_bytes);

    // Each module's published values against what the server sent.
    const json_ptr catalogue(cJSON_Parse(read_file("tree/module/module.json").c_str()));
    // Only the first entry of two groups is fetched; the test expects the velquin group's first
    // entry to be the corrupted archive, so its check reports a mismatch while the lua entry
    // matches.
    for (const char* group : {"velquin", "lua"}) {
        const cJSON* entry = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(catalogue.get(), group), 0);
        // The entry is printed and parsed again because download_expectation::of takes a
        // tarn::json; cJSON_free releases the printed text.
        char* printed = cJSON_PrintUnformatted(entry);
        tarn::json expected_entry(printed);
        cJSON_free(printed);
        const std::string url = archive_url(entry);
        tarn::http_client client;
        std::vector<std::uint64_t> progress;
        client.set_progress_callback([&](std::uint64_t received, std::uint64_t) { progress.push_back(received); });
        // URLs read from the catalogue on disk start with the placeholder, so the server's base
        // replaces it.
        ASSERT_TRUE(client.get(base + url.substr(std::strlen(base_url_mark)))) << url;
        const std::string mismatch = tarn::download_mismatch(client.body().data(), client.body().length(),
                                                             tarn::download_expectation::of(expected_entry));
        ASSERT_FALSE(progress.empty());
        // The last progress report must equal the full body length.
        EXPECT_EQ(client.body().length(), progress.back()) << url;
        if (std::string(group) == "velquin")
            EXPECT_NE(std::string::npos, mismatch.find("校验和")) << mismatch;
        else
            EXPECT_EQ("", mismatch);
    }
}

// A slow link: the receive timeout bounds the silence within a body, not the
// whole body. A package that keeps coming for longer than the timeout, in
// gaps shorter than it, arrives whole; one that falls silent for longer
// fails once the timeout has passed since its last bytes.
TEST_F(local_download_server, a_slow_body_arrives_while_it_keeps_coming_and_a_silent_one_fails)
{
    const std::string steady = "/module/json_lite/json_lite.zip";
    const std::string stalling = "/module/vq_greet/vq_greet.zip";
    // Each --drip value is path=pieces:gap in milliseconds, as the case comment below traces.
    start({"--drip", steady + "=6:1800", "--drip", stalling + "=2:9500"});
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    struct transfer {
        std::string path;
        bool completes;
    };
    // 5 gaps of 1.8 s: 9 s in all, longer than the 8 s timeout. One gap of
    // 9.5 s: given up 8 s after the first half, before the second came.
    // Only lower bounds: a busy machine may only make a transfer slower.
    const transfer cases[] = {{steady, true}, {stalling, false}};
    for (const transfer& c : cases) {
        const std::string file = read_file("tree" + c.path);
        tarn::http_client client;
        // Every piece reported (no interval): the time of the last bytes.
        std::atomic<std::uint64_t> last_bytes{0};
        client.set_progress_callback([&](std::uint64_t, std::uint64_t) { last_bytes = tarn::steady_ms(); }, 0);
        const std::uint64_t since = tarn::steady_ms();
        EXPECT_EQ(c.completes, client.get(base + c.path)) << c.path << ": " << client.last_error();
        const std::uint64_t ended = tarn::steady_ms();
        if (c.completes) {
            // A lower bound under the 9 s that the five gaps take.
            EXPECT_GE(ended - since, 8500u) << c.path;
            EXPECT_EQ(file, client.body().to_string()) << c.path;
        } else {
            ASSERT_NE(0u, last_bytes.load()) << c.path;
            // Slightly under the 8 s timeout, measured from the last bytes reported.
            EXPECT_GE(ended - last_bytes.load(), 7900u) << c.path;
            EXPECT_EQ("recv timed out", client.last_error()) << c.path;
            // Only the first of the two pieces arrived: half the file rounded up, so a 1001-byte
            // file keeps 501 bytes.
            EXPECT_EQ(file.substr(0, (file.size() + 1) / 2), client.body().to_string()) << c.path;
        }
    }
}

TEST_F(local_download_server, delay_stalls_the_answer_until_the_server_is_stopped)
{
    // Every path waits 600000 ms, ten minutes, before answering.
    start({"--delay", "*=600000"});
    auto http = client();
    // A 200 ms read timeout makes the stalled request fail quickly.
    http.set_read_timeout(200ms);
    EXPECT_FALSE(http.Get("/velquin/info.json"));

    // SIGTERM while a request is still stalled; the server must still end with status 0 within 10
    // s.
    ASSERT_TRUE(server->send_signal(SIGTERM));
    EXPECT_EQ(0, server->wait_exit(10s));
}

TEST_F(local_download_server, refuses_malformed_switches)
{
    // Malformed switches: a missing value, status 99, a non-number, a header without a colon, a
    // path without its slash, an unknown switch, port 70000, a negative or missing length, and
    // drips with 0 pieces, no gap or a non-numeric gap.
    const std::vector<std::vector<std::string>> cases = {
        {"--status", "/a"},   {"--status", "/a=99"},  {"--truncate", "/a=x"}, {"--header", "/a=NoColon"},
        {"--delay", "a=5"},   {"--bogus", "/a"},      {"--port", "70000"},    {"--announce", "/a=-1"},
        {"--announce", "/a"}, {"--drip", "/a=0:100"}, {"--drip", "/a=3"},     {"--drip", "/a=3:x"},
    };
    for (const auto& switches : cases) {
        std::vector<std::string> args = {"--root", path("tree")};
        args.insert(args.end(), switches.begin(), switches.end());
        child_process refused(VELQUIN_DOWNLOAD_SERVER, args);
        // Every refusal must end with exit status 2 within 10 s.
        EXPECT_EQ(2, refused.wait_exit(10s)) << switches[0] << " " << switches[1];
    }
}

} // namespace
