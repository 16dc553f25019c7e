// What a hostile client or a careless page can make of HTTP: the engine
// frames every answer itself, reads requests by RFC 9112, keeps dot files
// and backups to itself, reads ranges and multipart forms exactly, and
// speaks only modern TLS (and plain HTTP on a TLS port gets told so).

#include "tests/engine/engine_fixture.h"
#include "tests/engine/tls_client.h"
#include "tests/support/loopback_tls.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <regex>
#include <vector>

using namespace tools_test;

namespace {

// Overlapping matches count, because each search resumes one character after the last hit. For
// example, "aa" occurs twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// With no blank line, find returns npos and the whole text is returned.
std::string head_of(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n\r\n"));
}

std::string lower(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which tolower does not accept.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct answer {
    std::string head;
    std::string body;
};

// The answers on one connection, one after another, read as a client reads
// them: by the first Content-Length, none after a 204 or 304.
std::vector<answer> answers_in(std::string stream)
{
    std::vector<answer> list;
    while (!stream.empty()) {
        const auto end = stream.find("\r\n\r\n");
        answer a;
        a.head = stream.substr(0, end);
        // When no blank line is left, the whole remainder becomes the head and nothing is left for
        // a body, which ends the loop.
        stream = end == std::string::npos ? std::string() : stream.substr(end + 4);
        std::smatch length;
        const std::string head = lower(a.head);
        std::size_t size = stream.size();
        // Only the first Content-Length in the lowercased head counts. A head with none that is
        // not a 204 or 304 takes the rest of the stream as its body, as reading until close would.
        if (std::regex_search(head, length, std::regex("content-length: *([0-9]+)")))
            size = std::stoul(length[1]);
        else if (head.rfind("http/1.1 204 ", 0) == 0 || head.rfind("http/1.1 304 ", 0) == 0)
            size = 0;
        a.body = stream.substr(0, size);
        // min keeps a declared length larger than what arrived from running past the end. For
        // example, Content-Length: 2 over "abHTTP/1.1 ..." takes "ab" and leaves the next answer
        // starting at H.
        stream = stream.substr(std::min(size, stream.size()));
        list.push_back(a);
    }
    return list;
}

TEST_F(velquin_engine, the_engine_alone_frames_answers_so_a_page_cannot_forge_the_next_one)
{
    // forge.lua tries to set the framing headers itself and writes a whole response as its body.
    // The Lua escapes \\r\\n become CR LF in the page's output.
    write_file("www/forge.lua",
               "response.headers['Content-Length'] = '0'\n"
               "response.headers['Transfer-Encoding'] = 'chunked'\n"
               "response.headers['Connection'] = 'keep-alive'\n"
               "response.write('HTTP/1.1 200 OK\\r\\nContent-Length: 6\\r\\n\\r\\nforged')\n");
    write_file("www/empty.lua", "response.status = 204\nprint('a body a 204 may not carry')\n");
    write_file("www/interim.lua", "response.status = tonumber(request.query.s)\nprint('x')\n");
    start_and_wait_until_serving();

    // Two requests on one connection: each answer is exactly one answer.
    const std::string next = "GET /style.css HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n";
    // next follows the page on the same connection. If the page's headers or body were taken as
    // framing, the reader would see a third answer or the wrong body for the second.
    const std::string forged = raw_request(port, "GET /forge.lua HTTP/1.1\r\nHost: demo.test\r\n\r\n" + next);
    const auto two = answers_in(forged);
    ASSERT_EQ(2u, two.size()) << forged;
    EXPECT_EQ(1u, count_of(lower(two[0].head), "content-length:")) << forged;
    EXPECT_EQ(std::string::npos, lower(two[0].head).find("transfer-encoding")) << forged;
    // The fake response is 44 bytes, and answers_in can only read it as this body if the engine's
    // one Content-Length says 44.
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged", two[0].body) << forged;
    EXPECT_EQ(0u, two[1].head.rfind("HTTP/1.1 200 ", 0)) << forged;
    EXPECT_EQ("h1 { color: red }", two[1].body) << forged;
    // wait_until polls because the type 4 row naming the refused header may be written after the
    // answer is sent.
    EXPECT_TRUE(wait_until([&] { return logged(4, "Transfer-Encoding"); }));

    // A 204 page that prints text: the printed bytes must not be sent, or they would be read as
    // the start of the second answer.
    const std::string empty = raw_request(port, "GET /empty.lua HTTP/1.1\r\nHost: demo.test\r\n\r\n" + next);
    const auto after_204 = answers_in(empty);
    ASSERT_EQ(2u, after_204.size()) << empty;
    EXPECT_EQ(0u, after_204[0].head.rfind("HTTP/1.1 204 ", 0)) << empty;
    EXPECT_EQ("", after_204[0].body) << empty;
    EXPECT_EQ("h1 { color: red }", after_204[1].body) << empty;

    // Only final statuses: an interim one from a page is the page's error.
    for (const char* status : {"101", "103", "199", "600"}) {
        const std::string answer =
            raw_exchange(port, std::string("GET /interim.lua?s=") + status + " HTTP/1.1\r\nHost: demo.test");
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 500 ", 0)) << status << "\n" << answer;
    }
}

TEST_F(velquin_engine, header_names_and_values_a_page_sets_must_be_valid_or_they_are_dropped)
{
    struct header_case {
        const char* lua_name;
        const char* lua_value;
        const char* seen; // what must not appear in the answer's head
    };
    // Each case breaks the header grammar once: a space in the name, an empty name, a control byte
    // (Lua's \\1, \\0 and \\127 are decimal escapes), a colon in the name, leading whitespace, or
    // a CR LF that would start a new header. seen is text that could only appear if the header
    // went through.
    const header_case cases[] = {
        {"'X Spaced'", "'v'", "X Spaced"},   {"''", "'empty name'", "empty name"},
        {"'X-Ctl'", "'a\\1b'", "X-Ctl"},     {"'X-Nul'", "'cut\\0here'", "X-Nul"},
        {"'X-Del'", "'a\\127b'", "X-Del"},   {"'X-Colon:'", "'v'", "X-Colon"},
        {"'X-Lead'", "' padded'", "X-Lead"}, {"'X-Break'", "'a\\r\\nSet-Cookie: evil=1'", "evil"},
    };
    std::string code;
    for (const auto& c : cases)
        code += std::string("response.headers[") + c.lua_name + "] = " + c.lua_value + "\n";
    // X-Good carries bytes above 127 but no control bytes, so it must pass unchanged. The check
    // below writes the same bytes as C hex escapes.
    code += "response.headers['X-Good'] = 'caf\\195\\169 ok'\nprint('body')\n";
    write_file("www/headers.lua", code);
    start_and_wait_until_serving();

    const std::string answer = raw_exchange(port, "GET /headers.lua HTTP/1.1\r\nHost: demo.test");
    const std::string head = head_of(answer);
    EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << answer;
    for (const auto& c : cases)
        EXPECT_EQ(std::string::npos, head.find(c.seen)) << c.lua_name << "\n" << head;
    EXPECT_NE(std::string::npos, head.find("X-Good: caf\xc3\xa9 ok")) << head;
    // A type 4 row naming X-Nul shows that a dropped header is logged, not dropped silently.
    EXPECT_TRUE(wait_until([&] { return logged(4, "X-Nul"); }));
}

TEST_F(velquin_engine, requests_are_framed_by_rfc_9112)
{
    write_file("www/echo.lua", "response.write('[' .. request.body .. ']')\n");
    start_and_wait_until_serving();
    struct framing_case {
        const char* label;
        std::string request;
        const char* status_line;
        // After the error the pipelined after request gets no answer, so exactly one status line
        // comes back.
        bool closes; // nothing more is read on the connection
    };
    // Each case is followed on the same connection by after, a GET with Connection: close. A case
    // that keeps the connection open therefore yields exactly two status lines.
    const std::string post = "POST /echo.lua HTTP/1.1\r\nHost: demo.test\r\n";
    const std::string after = "GET /style.css HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\n\r\n";
    // A Transfer-Encoding whose last coding is not chunked gives 400. An unknown coding before
    // chunked gives 501. Chunked together with Content-Length may get any status but must close
    // the connection. A missing or doubled Host gives 400, while HTTP/1.0 needs no Host and is
    // still answered with an HTTP/1.1 status line.
    const framing_case cases[] = {
        {"chunked not last", post + "Transfer-Encoding: chunked, gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + after,
         "HTTP/1.1 400 ", true},
        {"an unknown coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + after,
         "HTTP/1.1 501 ", true},
        {"no chunked with a length", post + "Transfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc" + after,
         "HTTP/1.1 400 ", true},
        {"a bad chunk size", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n" + after, "HTTP/1.1 400 ",
         true},
        {"chunked and a length",
         post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + after, "HTTP/1.1 ",
         true},
        {"no Host", "GET /style.css HTTP/1.1\r\n\r\n" + after, "HTTP/1.1 400 ", true},
        {"two Hosts", "GET /style.css HTTP/1.1\r\nHost: demo.test\r\nHost: other.test\r\n\r\n" + after, "HTTP/1.1 400 ",
         true},
        {"HTTP/1.0 needs none", "GET /style.css HTTP/1.0\r\n\r\n", "HTTP/1.1 200 ", true},
        {"plain chunked", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + after, "HTTP/1.1 200 ",
         false},
    };
    for (const auto& c : cases) {
        const std::string answer = raw_request(port, c.request);
        EXPECT_EQ(0u, answer.rfind(c.status_line, 0)) << c.label << "\n" << answer;
        // count_of counts status lines anywhere in the received bytes, bodies included. The
        // bracketed echo bodies and the stylesheet contain none.
        EXPECT_EQ(c.closes ? 1u : 2u, count_of(answer, "HTTP/1.1 ")) << c.label << "\n" << answer;
    }
    // cases[8] is the plain chunked case. Sent again, the page must see the decoded body abc
    // rather than the chunk framing.
    EXPECT_NE(std::string::npos, raw_request(port, cases[8].request).find("[abc]"));
}

TEST_F(velquin_engine, dot_files_and_editor_backups_answer_404_unless_the_site_allows_them)
{
    // The list includes a percent-encoded dot (%2e), so the check must hold after decoding. It
    // also includes a hidden directory nested under docs/.
    const char* const hidden[] = {"/.git/config",        "/.env",         "/page.lua~", "/.page.lua.swp", "/notes.bak",
                                  "/docs/.hidden/a.txt", "/%2egit/config"};
    write_file("www/.git/config", "[core] secret");
    write_file("www/.env", "PASSWORD=secret");
    write_file("www/page.lua~", "-- secret source");
    write_file("www/.page.lua.swp", "secret swap");
    write_file("www/notes.bak", "secret backup");
    write_file("www/docs/.hidden/a.txt", "secret");
    start_and_wait_until_serving();
    for (const char* target : hidden) {
        const std::string answer = raw_exchange(port, std::string("GET ") + target + " HTTP/1.1\r\nHost: demo.test");
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 404 ", 0)) << target << "\n" << answer;
        // Every file written above contains "secret", so no answer may contain it.
        EXPECT_EQ(std::string::npos, answer.find("secret")) << target;
    }
    // The engine stops before the restart, so the port is free and start() rewrites config.ini
    // with the new key.
    ASSERT_TRUE(stops_within(5s));

    config["website/serve_hidden_files"] = "1";
    start_and_wait_until_serving();
    const std::string allowed = raw_exchange(port, "GET /.env HTTP/1.1\r\nHost: demo.test");
    EXPECT_EQ(0u, allowed.rfind("HTTP/1.1 200 ", 0)) << allowed;
}

TEST_F(velquin_engine, a_range_is_read_by_rfc_9110_or_ignored)
{
    // The file has ten bytes at offsets 0 to 9, so each expected body can be traced by hand.
    write_file("www/digits.txt", "0123456789");
    start_and_wait_until_serving();
    struct range_case {
        const char* range;
        const char* status_line;
        const char* body;
    };
    // Accepted forms are whitespace after "=", the unit in any case, a suffix range (-3 of 10
    // bytes is offsets 7 to 9, "789") and an open end (8- is 8 to 9). Whitespace inside the range,
    // non-digits or more than one range make the engine ignore the header and send the whole file
    // with 200. A start past the end (20 of 10) gives 416 with no body.
    const range_case cases[] = {
        {"bytes=0-1", "HTTP/1.1 206 ", "01"},         {"bytes= 0-1", "HTTP/1.1 206 ", "01"},
        {"Bytes=2-3", "HTTP/1.1 206 ", "23"},         {"bytes=-3", "HTTP/1.1 206 ", "789"},
        {"bytes=8-", "HTTP/1.1 206 ", "89"},          {"bytes=0 -1", "HTTP/1.1 200 ", "0123456789"},
        {"bytes=x-1", "HTTP/1.1 200 ", "0123456789"}, {"bytes=0-1,4-5", "HTTP/1.1 200 ", "0123456789"},
        {"bytes=1-x", "HTTP/1.1 200 ", "0123456789"}, {"bytes=20-", "HTTP/1.1 416 ", ""},
    };
    for (const auto& c : cases) {
        const std::string answer =
            raw_exchange(port, std::string("GET /digits.txt HTTP/1.1\r\nHost: demo.test\r\nRange: ") + c.range);
        EXPECT_EQ(0u, answer.rfind(c.status_line, 0)) << c.range << "\n" << answer;
        EXPECT_EQ(c.body, body_of(answer)) << c.range;
    }
}

TEST_F(velquin_engine, a_multipart_part_is_a_file_only_with_a_filename_parameter)
{
    // Lua's print separates its arguments with tabs and ends with a newline, and the expected
    // lines below rely on that. Each file prints its field, its filename in brackets and its data.
    write_file("www/parts.lua",
               "for k, v in pairs(request.form) do print('field', k, v) end\n"
               "for _, f in ipairs(request.files) do print('file', f.field, '[' .. f.filename .. ']', f.data) end\n");
    start_and_wait_until_serving();
    // There are four parts: one named filename, one with a parameter whose value is filename, one
    // with an empty filename parameter, and one real upload. Only the last two are files, and the
    // empty name prints as [].
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"filename\"\r\n\r\nplain text\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"note\"; x=\"filename\"\r\n\r\nnote text\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"none\"; filename=\"\"\r\n\r\n\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"up\"; filename=\"a.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nfile text\r\n--XyZ--\r\n";
    const std::string answer = raw_request(
        port,
        "POST /parts.lua HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\nContent-Type: multipart/form-data; "
        "boundary=XyZ\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string printed = body_of(answer);
    EXPECT_NE(std::string::npos, printed.find("field\tfilename\tplain text\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("field\tnote\tnote text\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("file\tnone\t[]\t\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("file\tup\t[a.txt]\tfile text\n")) << printed;
    // "filename\t" in the first field line does not match "file\t", because n follows file there,
    // so exactly two lines count.
    EXPECT_EQ(2u, count_of(printed, "file\t")) << printed;
}

TEST_F(velquin_engine, tls_offers_only_forward_secret_aead_suites_and_plain_http_is_told_to_use_https)
{
    fs::create_directories(path("certs"));
    // The certificates are made in certs/ for demo.test, and the three keys below switch the port
    // to TLS.
    const auto certificates = test_support::make_test_certificates(path("certs"), {"demo.test"});
    config["demo.test/https"] = "1";
    config["demo.test/ssl_key"] = certificates.key_file;
    config["demo.test/ssl_pem"] = certificates.cert_file;
    start_and_wait_until_serving();
    struct suite_case {
        const char* ciphers;
        bool accepted;
    };
    // In OpenSSL's words, so that they hold whatever the certificate's key.
    const suite_case cases[] = {
        {"kRSA", false},                                      // key exchange without forward secrecy
        {"ECDHE+SHA1", false},                                // CBC with SHA-1
        {"ECDHE+AES+SHA256:ECDHE+AES+SHA384:!AESGCM", false}, // CBC with SHA-2
        {"DHE+AESGCM:!ECDHE", false},                         // finite-field Diffie-Hellman
        {"ECDHE+AESGCM", true},
        {"ECDHE+CHACHA20", true},
    };
    // Each client gets TLS1_2_VERSION and one OpenSSL cipher string. Only ECDHE key exchange with
    // AES-GCM or ChaCha20 may complete a handshake.
    for (const auto& c : cases) {
        tools_test::tls_client tls(port, "demo.test", TLS1_2_VERSION, c.ciphers);
        EXPECT_EQ(c.accepted, tls.connected()) << c.ciphers;
    }
    // With no version or cipher list the client uses its defaults, and the engine must accept
    // them.
    tools_test::tls_client modern(port, "demo.test");
    EXPECT_TRUE(modern.connected());

    // Plain HTTP sent to the TLS port must get a readable 400 whose body mentions https.
    const std::string plain = raw_exchange(port, "GET / HTTP/1.1\r\nHost: demo.test");
    EXPECT_EQ(0u, plain.rfind("HTTP/1.1 400 ", 0)) << plain;
    EXPECT_NE(std::string::npos, body_of(plain).find("https")) << plain;
    // The port still speaks TLS afterwards.
    tools_test::tls_client after(port, "demo.test");
    EXPECT_TRUE(after.connected());
}

} // namespace
