// Every key of config.ini the editor writes, each with its edge: domains on
// several ports routed by Host, https per domain, sessions, uploads, the
// 404 page, default index pages, modules installed while the site runs, and
// the file read exactly as the manager reads it.

#include "tests/engine/engine_fixture.h"
#include "tests/engine/tls_client.h"
#include "tests/support/loopback_tls.h"

#include "app/ini_file.h"

#include <QString>
#include <QTextCodec>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <fstream>
#include <thread>

using namespace tools_test;

namespace {

// Leaves the request head open, with no closing blank line, so more headers can follow.
// tls_exchange appends "Connection: close" and the blank line itself. Example:
// request_to("demo.test", "/who.lua") gives "GET /who.lua HTTP/1.1\r\nHost: demo.test".
std::string request_to(const std::string& host, const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host;
}

// The result of one TLS round trip. peer_der and answer stay empty when the handshake fails, so
// callers check connected before reading them.
struct tls_answer {
    bool connected = false;
    std::string peer_der; // the server's certificate
    std::string answer;
};

// One request over TLS to 127.0.0.1:port naming `server_name` (SNI); with
// `max_version` the client offers nothing newer.
tls_answer tls_exchange(int port, const std::string& server_name, const std::string& request, int max_version = 0)
{
    tls_answer result;
    // The request is sent only after a completed handshake. A refused handshake leaves connected
    // false, and the TLS 1.1 check further down relies on that.
    tools_test::tls_client client(port, server_name, max_version);
    result.connected = client.connected();
    if (result.connected) {
        result.peer_der = client.peer_der();
        // Asks the server to close after its answer, so the connection carries exactly this one
        // exchange.
        client.send(request + "\r\nConnection: close\r\n\r\n");
        result.answer = client.read_all();
    }
    return result;
}

// Reads the first certificate of a PEM file and re-encodes it as DER, so it can be compared byte
// for byte with the certificate the server presented. A missing or unreadable file gives an empty
// string.
std::string der_of(const std::string& pem_file)
{
    FILE* file = std::fopen(pem_file.c_str(), "r");
    X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    std::string der;
    if (certificate) {
        unsigned char* bytes = nullptr;
        // With *bytes null, i2d_X509 allocates the output buffer itself; OPENSSL_free releases it
        // once it has been copied into der.
        const int length = i2d_X509(certificate, &bytes);
        der.assign(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
        OPENSSL_free(bytes);
        X509_free(certificate);
    }
    return der;
}

// Three domains: demo.test and Other.test share the fixture's port, and third.test listens on a
// second one. Host is matched without regard to case and with a trailing colon ignored. A Host
// naming no domain falls to the port's first listed domain, and a domain bound to the other port
// is not served here.
TEST_F(velquin_engine, every_domain_is_served_on_its_port_and_host_picks_the_domain)
{
    const int second_port = test_support::free_port("the engine's second domain");
    write_file("www/who.lua", "print(request.domain, request.scheme)\n");
    // demo.test gets no port key here, so it keeps the fixture's port, as the first case below
    // expects.
    config["website/domain"] = "demo.test,Other.test,third.test";
    config["Other.test/port"] = std::to_string(port);
    config["Other.test/https"] = "0";
    config["third.test/port"] = std::to_string(second_port);
    config["third.test/https"] = "0";
    start_and_wait_until_serving();

    struct host_case {
        int port;
        const char* host;
        const char* domain;
    };
    // The expected domain keeps its configured spelling, Other.test, whatever case the Host header
    // used.
    const host_case cases[] = {
        {port, "demo.test", "demo.test"},
        {port, "other.test:", "Other.test"},
        {port, "OTHER.TEST", "Other.test"},
        {port, "127.0.0.1", "demo.test"}, // none named: the port's first domain
        {second_port, "third.test", "third.test"},
        {second_port, "other.test", "third.test"}, // listed, but on the other port
    };
    for (const auto& c : cases) {
        // Lua's print separates its values with a tab and ends with a newline, hence bodies like
        // "third.test\thttp\n".
        const std::string answer = raw_exchange(c.port, request_to(c.host, "/who.lua"));
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << c.host << "\n" << answer;
        EXPECT_EQ(std::string(c.domain) + "\thttp\n", body_of(answer)) << c.host << " on " << c.port;
    }
    // Rows reach the log database within a second.
    EXPECT_TRUE(wait_until([&] { return logged(1, "http://third.test:" + std::to_string(second_port) + "/"); }));
}

// Two https domains on one port are told apart by SNI, and each must present its own certificate.
// A plain domain answers over http on its own port, and a client capped at TLS 1.1 cannot connect.
TEST_F(velquin_engine, https_per_domain_with_its_own_certificate_and_tls_1_2_at_least)
{
    fs::create_directories(path("certs/first"));
    fs::create_directories(path("certs/second"));
    const auto first = test_support::make_test_certificates(path("certs/first"), {"demo.test"});
    const auto second = test_support::make_test_certificates(path("certs/second"), {"other.test"});
    const int plain_port = test_support::free_port("the engine's plain domain");
    write_file("www/who.lua", "print(request.domain, request.scheme)\n");
    config["website/domain"] = "demo.test,other.test,plain.test";
    config["demo.test/https"] = "1";
    config["demo.test/ssl_key"] = first.key_file;
    config["demo.test/ssl_pem"] = first.cert_file;
    config["other.test/port"] = std::to_string(port);
    config["other.test/https"] = "1";
    config["other.test/ssl_key"] = second.key_file;
    config["other.test/ssl_pem"] = second.cert_file;
    config["plain.test/port"] = std::to_string(plain_port);
    config["plain.test/https"] = "0";
    start_and_wait_until_serving();

    // SNI and Host both name demo.test, so the certificate presented must be first's, not
    // second's.
    const auto demo = tls_exchange(port, "demo.test", request_to("demo.test", "/who.lua"));
    ASSERT_TRUE(demo.connected);
    EXPECT_EQ(der_of(first.cert_file), demo.peer_der);
    EXPECT_EQ("demo.test\thttps\n", body_of(demo.answer)) << demo.answer;

    const auto other = tls_exchange(port, "other.test", request_to("other.test", "/who.lua"));
    ASSERT_TRUE(other.connected);
    EXPECT_EQ(der_of(second.cert_file), other.peer_der);
    EXPECT_EQ("other.test\thttps\n", body_of(other.answer)) << other.answer;

    // Static files over TLS come whole too.
    std::string big(300 * 1024, 'q');
    // 300 KiB spans many TLS records, each holding at most 16 KiB. The comparison therefore shows
    // the server keeps writing until the file is complete.
    write_file("www/big.txt", big);
    const auto file = tls_exchange(port, "demo.test", request_to("demo.test", "/big.txt"));
    EXPECT_TRUE(body_of(file.answer) == big) << file.answer.size();

    // With max_version at TLS1_1_VERSION the client offers nothing newer than 1.1, so the
    // handshake must fail.
    EXPECT_FALSE(tls_exchange(port, "demo.test", request_to("demo.test", "/"), TLS1_1_VERSION).connected);
    EXPECT_EQ("plain.test\thttp\n", body_of(raw_exchange(plain_port, request_to("plain.test", "/who.lua"))));
}

// Each case breaks demo.test's https settings in a different way. The engine must exit with a
// nonzero status, leave started false and log a type 3 row naming demo.test.
TEST_F(velquin_engine, a_certificate_that_cannot_be_loaded_keeps_the_site_from_starting)
{
    fs::create_directories(path("certs/first"));
    fs::create_directories(path("certs/second"));
    const auto first = test_support::make_test_certificates(path("certs/first"), {"demo.test"});
    // second also covers demo.test, so the mismatched-key case differs only in the key, not in the
    // name.
    const auto second = test_support::make_test_certificates(path("certs/second"), {"demo.test"});
    write_file("certs/garbage.pem", "not a certificate\n");
    struct certificate_case {
        std::string label;
        std::string key;
        std::string pem;
    };
    const certificate_case cases[] = {
        {"missing file", first.key_file, path("certs/none.pem")},
        {"not a certificate", first.key_file, path("certs/garbage.pem")},
        {"key of another certificate", second.key_file, first.cert_file},
        {"no paths at all", "", ""},
    };
    for (const auto& c : cases) {
        // Clearing the log directory first keeps the logged check from matching a row left by an
        // earlier case.
        fs::remove_all(path(".velquin/site/1/log"));
        config["demo.test/https"] = "1";
        config["demo.test/ssl_key"] = c.key;
        config["demo.test/ssl_pem"] = c.pem;
        // Plain start(), because the engine is expected to quit rather than serve.
        start();
        const auto status = engine->wait_exit(10s);
        ASSERT_TRUE(status) << c.label;
        EXPECT_NE(0, *status) << c.label;
        EXPECT_EQ(false, started()) << c.label;
        EXPECT_TRUE(logged(3, "demo.test")) << c.label;
    }
}

TEST_F(velquin_engine, a_session_is_kept_by_its_cookie_until_it_expires)
{
    // n counts visits. math.type shows the number comes back from the session as an integer, and
    // flag shows a boolean survives being stored.
    write_file("www/count.lua",
               "local n = (session.get('n') or 0) + 1\n"
               "session.set('n', n)\n"
               "session.set('flag', true)\n"
               "print(n, math.type(session.get('n')), session.get('flag'))\n");
    write_file("www/logout.lua", "session.destroy()\nprint('bye')\n");
    // Two seconds, which the 2500 ms sleep below outlasts.
    config["website/session_timeout_sec"] = "2";
    start_and_wait_until_serving();
    auto http = client();

    const auto first = http.Get("/count.lua");
    ASSERT_TRUE(first);
    EXPECT_EQ("1\tinteger\ttrue\n", first->body);
    const std::string cookie = first->get_header_value("Set-Cookie");
    ASSERT_EQ(0u, cookie.rfind("VQSESSID=", 0)) << cookie;
    EXPECT_NE(std::string::npos, cookie.find("HttpOnly"));
    // 9 is the length of "VQSESSID=", and the id runs up to the first ';'. Example: "VQSESSID=abc;
    // HttpOnly" gives "abc".
    const std::string id = cookie.substr(9, cookie.find(';') - 9);
    EXPECT_TRUE(fs::exists(path(".velquin/site/1/session/" + id + ".session")));

    // An unrelated cookie placed first checks that VQSESSID is found among several.
    const httplib::Headers with_cookie{{"Cookie", "theme=dark; VQSESSID=" + id}};
    const auto second = http.Get("/count.lua", with_cookie);
    ASSERT_TRUE(second);
    EXPECT_EQ("2\tinteger\ttrue\n", second->body);
    EXPECT_EQ("", second->get_header_value("Set-Cookie")); // the same session

    // No cookie means a fresh session, so the count starts again at 1.
    const auto stranger = http.Get("/count.lua");
    ASSERT_TRUE(stranger);
    EXPECT_EQ("1\tinteger\ttrue\n", stranger->body);

    // Not used for longer than its lifetime: gone, a new one starts.
    std::this_thread::sleep_for(2500ms);
    const auto expired = http.Get("/count.lua", with_cookie);
    ASSERT_TRUE(expired);
    EXPECT_EQ("1\tinteger\ttrue\n", expired->body);
    EXPECT_FALSE(fs::exists(path(".velquin/site/1/session/" + id + ".session")));
    // The expired id must not reappear; the renewed cookie carries a new one.
    const std::string renewed = expired->get_header_value("Set-Cookie");
    EXPECT_EQ(std::string::npos, renewed.find(id));

    // Parsed the same way as above, relying on the "VQSESSID=" prefix.
    const std::string new_id = renewed.substr(9, renewed.find(';') - 9);
    const auto logout = http.Get("/logout.lua", {{"Cookie", "VQSESSID=" + new_id}});
    ASSERT_TRUE(logout);
    // session.destroy() answers with a Max-Age=0 cookie and removes the session file.
    EXPECT_NE(std::string::npos, logout->get_header_value("Set-Cookie").find("Max-Age=0"));
    EXPECT_FALSE(fs::exists(path(".velquin/site/1/session/" + new_id + ".session")));
}

// Builds a complete chunked POST of size bytes, in chunks of at most 64 KiB with their sizes in
// hex. Example: 1048576 bytes give 16 chunks each headed "10000\r\n"; one byte more adds a final
// chunk headed "1\r\n". The zero chunk ends the body.
std::string chunked(const std::string& target, std::size_t size)
{
    std::string request = "POST " + target
        + " HTTP/1.1\r\nHost: demo.test\r\nTransfer-Encoding: chunked\r\n"
          "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    // 32 bytes hold any size_t in hex (at most 16 digits) plus CRLF and the terminator.
    char line[32];
    for (std::size_t sent = 0; sent < size;) {
        const std::size_t piece = std::min<std::size_t>(64 * 1024, size - sent);
        std::snprintf(line, sizeof line, "%zx\r\n", piece);
        request += line + std::string(piece, 'c') + "\r\n";
        sent += piece;
    }
    return request + "0\r\n\r\n";
}

TEST_F(velquin_engine, uploads_up_to_max_upload_size_reach_lua_and_larger_ones_get_413)
{
    write_file("www/upload.lua",
               "for _, f in ipairs(request.files) do print(f.field, f.filename, f.type, f.size, f.data:sub(1, 3)) end\n"
               "print(request.form.note, #request.body)\n");
    // The value counts in MiB, as the 1024 * 1024 limit below shows.
    config["website/max_upload_size"] = "1";
    start_and_wait_until_serving();
    const std::size_t limit = 1024 * 1024;
    auto http = client();

    const auto upload = [&](std::size_t size) {
        std::string data(size, 'u');
        // The data starts with "abc", so the script's f.data:sub(1, 3) proves the content arrives
        // intact.
        data.replace(0, 3, "abc");
        return http.Post("/upload.lua",
                         httplib::MultipartFormDataItems{
                             {"file", data, "a.bin", "application/octet-stream"},
                             {"note", "hi", "", ""},
                         });
    };
    const auto at_limit = upload(limit);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(200, at_limit->status);
    // Only the prefix is checked, because #request.body includes the multipart framing.
    EXPECT_EQ(0u, at_limit->body.rfind("file\ta.bin\tapplication/octet-stream\t1048576\tabc\nhi\t", 0))
        << at_limit->body.substr(0, 200);

    // One byte over the limit.
    const auto above = upload(limit + 1);
    ASSERT_TRUE(above);
    EXPECT_EQ(413, above->status);

    // Chunked bodies count too, whatever their framing.
    EXPECT_EQ("nil\t1048576\n", body_of(raw_request(port, chunked("/upload.lua", limit))));
    EXPECT_EQ(0u, raw_request(port, chunked("/upload.lua", limit + 1)).rfind("HTTP/1.1 413 ", 0));
    // And a declared length above the limit is refused before it is sent.
    EXPECT_EQ(0u,
              raw_exchange(port, "POST /upload.lua HTTP/1.1\r\nHost: demo.test\r\nContent-Length: 5000000")
                  .rfind("HTTP/1.1 413 ", 0));
    // Refused uploads are logged as type 4 rows.
    EXPECT_TRUE(wait_until([&] { return logged(4, "POST /upload.lua 413"); }));

    // Small forms pass even when uploads are off.
    const auto form = http.Post("/upload.lua", "note=small+form", "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ("small form\t15\n", form->body);
}

TEST_F(velquin_engine, a_lua_404_page_and_lua_index_pages_run_without_direct_url_mapping)
{
    write_file("www/missing.lua", "print('no page at ' .. request.path, response.status)\n");
    write_file("www/app/index.lua", "print('app index')\n");
    // Both the 404 page and the index pages are Lua scripts, which still run even though
    // direct_url_mapping is 0 below.
    config["website/default_404"] = "missing.lua";
    // Tried in order: /app/ has index.lua, while / has only the fixture's index.html and so falls
    // to the second entry.
    config["website/default_index"] = "index.lua,index.html";
    config["website/direct_url_mapping"] = "0";
    start_and_wait_until_serving();
    auto http = client();

    struct page_case {
        const char* target;
        int status;
        const char* body;
    };
    const page_case cases[] = {
        {"/nothing", 404, "no page at /nothing\t404\n"},
        {"/app/", 200, "app index\n"},
        {"/app/index.lua", 404, "no page at /app/index.lua\t404\n"}, // not by URL
        {"/", 200, "<h1>home</h1>"},                                 // second in the order
    };
    for (const auto& c : cases) {
        const auto result = http.Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(c.status, result->status) << c.target;
        EXPECT_EQ(c.body, result->body) << c.target;
    }
}

TEST_F(velquin_engine, a_module_installed_while_the_site_runs_is_found_without_a_restart)
{
    write_file("www/uses.lua", "print(require('late')())\n");
    start_and_wait_until_serving();
    auto http = client();
    const auto before = http.Get("/uses.lua");
    ASSERT_TRUE(before);
    // require of a module not yet installed fails the page with a 500.
    EXPECT_EQ(500, before->status);

    // Written under the module install directory only after the engine is already serving.
    write_file(".velquin/core/module/.install/9/late.lua", "return function() return 'late here' end\n");
    // Every worker finds it, whichever gets the request.
    for (int i = 0; i < 20; ++i) {
        const auto after = http.Get("/uses.lua");
        ASSERT_TRUE(after);
        EXPECT_EQ("late here\n", after->body);
    }
}

TEST_F(velquin_engine, the_sample_greet_module_remembers_the_visitor_in_the_session)
{
    fs::create_directories(path(".velquin/core/module/.install/101"));
    // The sample module is copied in before start, under its own numbered install directory.
    fs::copy_file(VELQUIN_SAMPLES "/modules/vq_greet/files/greet.lua",
                  path(".velquin/core/module/.install/101/greet.lua"));
    write_file("www/visitor.lua",
               "local greet = require('greet')\nprint(greet.hello(greet.remember(request.query.name), 'fr'))\n");
    start_and_wait_until_serving();
    auto http = client();
    const auto named = http.Get("/visitor.lua?name=Ann");
    ASSERT_TRUE(named);
    EXPECT_EQ("Bonjour, Ann!\n", named->body);
    const std::string cookie = named->get_header_value("Set-Cookie");
    // Sends back only the name=value part of Set-Cookie. The name then comes from the session,
    // since this request has no query.
    const auto again = http.Get("/visitor.lua", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(again);
    EXPECT_EQ("Bonjour, Ann!\n", again->body);
    const auto stranger = http.Get("/visitor.lua");
    ASSERT_TRUE(stranger);
    // A visitor without the cookie gets the default greeting.
    EXPECT_EQ("Bonjour, world!\n", stranger->body);
}

TEST_F(velquin_engine, debug_off_leaves_out_debug_rows_and_lua_details)
{
    config["website/debug"] = "0";
    start_and_wait_until_serving();
    const auto broken = client().Get("/broken.lua");
    ASSERT_TRUE(broken);
    EXPECT_EQ(500, broken->status);
    // With debug off, the Lua error text stays out of the 500 body, yet it is still logged as a
    // type 3 row.
    EXPECT_EQ(std::string::npos, broken->body.find("boom"));
    EXPECT_TRUE(wait_until([&] { return logged(3, "boom"); }));
    // An empty pattern matches any row, so this asserts that no type 5 row exists at all.
    EXPECT_FALSE(logged(5, ""));
}

// The config.ini of the fixture in one of the forms a file may take.
struct encoding_case {
    const char* label;
    const char* codec; // how the text is encoded
    QByteArray bom;    // put before it
    QString spaces;    // around every value
    QString line_end;
};

TEST_F(velquin_engine, reads_config_ini_exactly_as_the_manager_does)
{
    // No-break and ideographic spaces are Unicode whitespace, used as padding that a reader must
    // trim the same way as ASCII spaces.
    const QString nbsp(QChar(0x00A0));
    const QString ideographic(QChar(0x3000));
    const encoding_case cases[] = {
        {"utf-8", "UTF-8", "", "", "\n"},
        {"utf-8 with mark", "UTF-8", "\xEF\xBB\xBF", "", "\n"},
        {"two utf-8 marks", "UTF-8", "\xEF\xBB\xBF\xEF\xBB\xBF", "", "\n"},
        {"utf-16le", "UTF-16LE", QByteArray("\xFF\xFE", 2), "", "\n"},
        {"utf-16be", "UTF-16BE", QByteArray("\xFE\xFF", 2), "", "\r\n"},
        {"utf-32le", "UTF-32LE", QByteArray("\xFF\xFE\x00\x00", 4), "", "\n"},
        {"utf-32be", "UTF-32BE", QByteArray("\x00\x00\xFE\xFF", 4), "", "\n"},
        {"no-break spaces", "UTF-8", "", nbsp, "\n"},
        {"ideographic spaces", "UTF-8", "", ideographic + " ", "\r\n"},
        {"utf-16 without mark", "UTF-16LE", "", "", "\n"},
    };
    for (const auto& c : cases) {
        // A non-ASCII comment line, so every encoding carries a multi-byte character ahead of the
        // settings.
        QString text = "; comment \xC3\xA9";
        text += c.line_end;
        std::string section;
        // Keys are "section/name". A new [section] header is written whenever the part before the
        // slash changes, so keys of one section share a header only when they come one after
        // another.
        for (const auto& [key, value] : config) {
            const auto slash = key.find('/');
            if (key.substr(0, slash) != section) {
                section = key.substr(0, slash);
                text += c.spaces + "[" + QString::fromStdString(section) + "]" + c.line_end;
            }
            text += QString::fromStdString(key.substr(slash + 1)) + c.spaces + "=" + c.spaces
                + QString::fromStdString(value) + c.spaces + c.line_end;
        }
        // The marks are prepended raw, so "two utf-8 marks" really leaves a second mark at the
        // start of the decoded text.
        QByteArray bytes = c.bom + QTextCodec::codecForName(c.codec)->fromUnicode(text);
        // An invalid UTF-8 byte in a line of its own.
        if (QByteArray(c.codec) == "UTF-8")
            bytes += "\xFF\xFE junk=\xC0\n";
        fs::create_directories(path(".velquin/site/1"));
        const std::string file = path(".velquin/site/1/config.ini");
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.constData(), bytes.size());
        }

        // What the manager reads from the same bytes.
        const config_map manager = ini_load(QString::fromStdString(file));
        const bool manager_serves = manager.value("demo.test/port").toInt() == port
            && manager.value("website/dir") == QString::fromStdString(path("www"));

        // Launched directly with "start2" and the written file, replacing the fixture's engine for
        // this case.
        engine = std::make_unique<tools_test::child_process>(path(".velquin/core/velquin_1.exe"),
                                                             std::vector<std::string>{"start2", file}, path("www"));
        ASSERT_TRUE(wait_until([&] { return started().has_value(); })) << c.label;
        EXPECT_EQ(manager_serves, *started()) << c.label;
        if (manager_serves && *started()) {
            const auto result = client().Get("/");
            ASSERT_TRUE(result) << c.label;
            EXPECT_EQ(200, result->status) << c.label;
        }
        engine->send_signal(SIGTERM);
        engine->wait_exit(10s);
        // Removing the runtime file means the next case's wait sees only the new engine's state.
        fs::remove(path(".velquin/site/1/.velquin_runtime"));
    }
}

} // namespace
