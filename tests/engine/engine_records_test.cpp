// What the engine keeps on disk for a site: its logs (bounded, never
// forged, never losing rows to a busy database, with each request's
// columns), its sessions (private, made only when used, renewable), and
// what the documentation's upload example stores.

#include "tests/engine/engine_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

using namespace tools_test;

namespace {

// The text logs in `dir`, one after another.
std::string text_log(const std::string& dir)
{
    // Files are joined in the order the filesystem lists them. The tests here only search the text
    // or check each line on its own, so that order does not matter.
    std::string all;
    // Only names starting with "site-", as log/name produces, are read; log.db and its side files
    // are left out.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("site-", 0) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
    return all;
}

// One value of one row of log.db, as text ("" for NULL).
std::string query_one(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    // Opens read-only with a 2000 ms busy timeout, like log_rows. A failed open or prepare, no
    // row, or a NULL value all give the empty string.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(velquin_engine, text_log_lines_cannot_be_forged_by_what_they_carry)
{
    // The log message carries a newline, a fake stamped line, a CR and a terminal escape. The
    // error carries another newline, and the query adds an encoded newline.
    write_file("www/forge.lua",
               "log('one\\n2099-01-01 00:00:00 [SUCC ] forged line\\r\\x1b[2J')\n"
               "error('two\\n2099-01-01 00:00:00 [INFO ] forged error')\n");
    start_and_wait_until_serving();
    raw_exchange(port, "GET /forge.lua?%0a2099 HTTP/1.1\r\nHost: demo.test");
    // Stopping first means no further lines are added while the text log is read.
    ASSERT_TRUE(stops_within(5s));
    const std::string text = text_log(path(".velquin/site/1/log"));
    // The forged text must still be there, carried inside a real line rather than dropped.
    ASSERT_NE(std::string::npos, text.find("forged line")) << text;
    std::istringstream lines(text);
    std::string line;
    // Each line must start with a date, a time and a five-character level in brackets, as in
    // "[SUCC ]". A forged line starting with 2099 would fail both this check and the next.
    const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[[A-Z ]{5}\] .*)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        EXPECT_NE(0u, line.rfind("2099", 0)) << line;
        EXPECT_EQ(std::string::npos, line.find('\x1b')) << line;
    }
}

TEST_F(velquin_engine, logs_stay_under_their_size_limit)
{
    // The size limit is in MB. The assertions below allow log.db up to 3 MB and each file up to 2
    // MB.
    config["log/max_size_mb"] = "1";
    start_and_wait_until_serving();
    // Long targets, as a scanner would send them: far more than 1 MB of rows.
    const std::string long_query = "/nothing.html?" + std::string(8000, 'q');
    auto http = client();
    // 600 targets of over 8000 bytes each make about 4.8 MB of logged text, far beyond the 1 MB
    // limit.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(http.Get(long_query + std::to_string(i))) << i;
    ASSERT_TRUE(stops_within(5s));
    const fs::path dir = path(".velquin/site/1/log");
    const auto db_size = fs::file_size(dir / "log.db");
    EXPECT_LT(db_size, 3u * 1024 * 1024);
    // The newest rows are kept, the oldest went.
    EXPECT_TRUE(logged(4, "q599 404"));
    // The q's run right up to the request number, so "q0 404" matches request 0 alone; request 10,
    // for example, ends in "q10 404".
    EXPECT_FALSE(logged(4, "q0 404"));
    // Every file in the directory is checked, the database's side files included.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_LT(fs::file_size(entry.path()), 2u * 1024 * 1024) << entry.path();
}

TEST_F(velquin_engine, rows_wait_while_log_db_is_locked_and_none_is_lost)
{
    start_and_wait_until_serving();
    // Waiting for the type 1 start row makes sure the engine has created and written log.db before
    // the test locks it.
    ASSERT_TRUE(wait_until([this] { return logged(1, "site started"); }));
    // Another writer holds the database for longer than one busy wait.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path(".velquin/site/1/log/log.db").c_str(), &db));
    // BEGIN IMMEDIATE takes the write lock at once, so the engine's inserts meet a busy database
    // for the whole 7 seconds.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    auto http = client();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(http.Get("/index.html?locked=" + std::to_string(i)));
    std::this_thread::sleep_for(7s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The trailing " 200" keeps locked=1 from matching the row for locked=10.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(wait_until([&] { return logged(2, "GET /index.html?locked=" + std::to_string(i) + " 200"); })) << i;
    ASSERT_TRUE(stops_within(5s));
    const std::string text = text_log(path(".velquin/site/1/log"));
    // The text log sits outside the locked database, so the engine can record its failed writes
    // there.
    EXPECT_NE(std::string::npos, text.find("cannot write the log database")) << text;
}

TEST_F(velquin_engine, request_rows_carry_their_columns_and_an_older_log_db_gets_them)
{
    // A log.db from before the columns, with a row the manager marked.
    fs::create_directories(path(".velquin/site/1/log"));
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path(".velquin/site/1/log/log.db").c_str(), &db));
    // The old schema has no request columns and no index. The flag of 1 must survive the engine's
    // change to the table.
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(db,
                           "CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                           "flag INTEGER DEFAULT 0, content TEXT, create_at TEXT);"
                           "INSERT INTO log (type, flag, content, create_at) "
                           "VALUES (2, 1, 'an old row', '2020-01-01 00:00:00')",
                           nullptr, nullptr, nullptr));
    sqlite3_close(db);
    start_and_wait_until_serving();
    ASSERT_EQ(200, client().Get("/style.css")->status);
    ASSERT_TRUE(stops_within(5s));

    const std::string file = path(".velquin/site/1/log/log.db");
    EXPECT_EQ("1", query_one(file, "SELECT flag FROM log WHERE content = 'an old row'"));
    // client_addr, status, bytes_sent and duration_ms are the added columns. The LIKE picks the
    // request row by the start of its content.
    EXPECT_EQ("127.0.0.1", query_one(file, "SELECT client_addr FROM log WHERE content LIKE 'GET /style.css 200%'"));
    EXPECT_EQ("200", query_one(file, "SELECT status FROM log WHERE content LIKE 'GET /style.css 200%'"));
    // Prefixing "0" turns an empty result into 0 instead of letting stoi throw; "250" becomes
    // "0250", which is still 250.
    EXPECT_LT(100,
              std::stoi("0" + query_one(file, "SELECT bytes_sent FROM log WHERE content LIKE 'GET /style.css 200%'")));
    EXPECT_NE("", query_one(file, "SELECT duration_ms FROM log WHERE content LIKE 'GET /style.css 200%'"));
    // A row that is not a request, such as the start row, leaves status NULL, which query_one
    // returns as an empty string.
    EXPECT_EQ("", query_one(file, "SELECT status FROM log WHERE content LIKE 'site started%'"));
    // AUTOINCREMENT and INTEGER PRIMARY KEY add no index to sqlite_master, so the first index
    // found on log must be the one the engine added.
    EXPECT_EQ("log_create_at",
              query_one(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'log'"));
}

TEST_F(velquin_engine, sessions_are_private_made_when_set_and_renewable)
{
    write_file("www/look.lua", "print(session.get('user'), #session.id())\n");
    write_file("www/login.lua", "session.set('user', request.query.name)\nprint(session.id())\n");
    write_file("www/renew.lua", "local old = session.id()\nprint(old ~= session.regenerate(), session.get('user'))\n");
    start_and_wait_until_serving();
    const fs::path dir = path(".velquin/site/1/session");
    // The error_code overload makes a missing session directory give an empty set instead of
    // throwing.
    const auto files = [&] {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            names.insert(entry.path().filename().string());
        return names;
    };

    // Looking without a cookie leaves nothing behind.
    for (int i = 0; i < 30; ++i) {
        const std::string answer = raw_exchange(port, "GET /look.lua HTTP/1.1\r\nHost: demo.test");
        // A 32-character id exists during the page even without a cookie. No cookie and no file
        // follow, because nothing was set.
        EXPECT_EQ("nil\t32\n", body_of(answer));
        EXPECT_EQ(std::string::npos, answer.find("Set-Cookie")) << answer;
    }
    EXPECT_TRUE(files().empty());

    const std::string login = raw_exchange(port, "GET /login.lua?name=ann HTTP/1.1\r\nHost: demo.test");
    // login.lua prints the id first, so the first 32 characters of its body are the id the cookie
    // must carry.
    const std::string id = body_of(login).substr(0, 32);
    ASSERT_NE(std::string::npos, login.find("VQSESSID=" + id)) << login;
    ASSERT_EQ(std::set<std::string>{id + ".session"}, files());
    struct stat info {};
    ASSERT_EQ(0, ::stat((dir / (id + ".session")).c_str(), &info));
    // Masking with 0777 keeps only the permission bits, which must be owner read and write alone.
    EXPECT_EQ(0600u, info.st_mode & 0777);

    // Saves at once from many pages of one session leave one whole file.
    std::vector<std::thread> saving;
    // Twenty saves run at once on the same session. Afterwards exactly one id.session may remain,
    // with no second or leftover file.
    for (int i = 0; i < 20; ++i)
        saving.emplace_back([&, i] {
            raw_exchange(port,
                         "GET /login.lua?name=ann" + std::to_string(i)
                             + " HTTP/1.1\r\nHost: demo.test\r\n"
                               "Cookie: VQSESSID="
                             + id);
        });
    for (auto& thread : saving)
        thread.join();
    EXPECT_EQ(std::set<std::string>{id + ".session"}, files());

    const std::string renewed =
        raw_exchange(port, "GET /renew.lua HTTP/1.1\r\nHost: demo.test\r\nCookie: VQSESSID=" + id);
    EXPECT_NE(std::string::npos, body_of(renewed).find("true\tann")) << renewed;
    std::smatch cookie;
    // The new cookie must carry 32 lowercase hex characters.
    ASSERT_TRUE(std::regex_search(renewed, cookie, std::regex("VQSESSID=([0-9a-f]{32})"))) << renewed;
    const std::string new_id = cookie[1];
    EXPECT_NE(id, new_id);
    // Only the new id's file remains; the old one is gone after regenerate.
    EXPECT_EQ(std::set<std::string>{new_id + ".session"}, files());
    const std::string after =
        raw_exchange(port, "GET /look.lua HTTP/1.1\r\nHost: demo.test\r\nCookie: VQSESSID=" + new_id);
    // Which of the twenty saves came last is unknown, so only the ann prefix of the stored name is
    // checked.
    EXPECT_EQ(0u, body_of(after).rfind("ann", 0)) << after;
}

TEST_F(velquin_engine, the_documented_upload_example_never_stores_a_page_the_site_would_run)
{
    // The example as ENGINE.md gives it, fed a Lua file.
    std::ifstream doc(VELQUIN_ENGINE_DOC);
    const std::string text(std::istreambuf_iterator<char>(doc), {});
    const auto begin = text.find("-- upload.lua");
    ASSERT_NE(std::string::npos, begin);
    // The example runs from the "-- upload.lua" marker to the next code fence, with the fence
    // itself left out.
    const std::string example = text.substr(begin, text.find("```", begin) - begin);
    write_file("www/upload.lua", example);
    start_and_wait_until_serving();
    // The upload is named pwn.lua and holds one line of Lua, so a copy stored as given under the
    // web root would be runnable.
    const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"pwn.lua\"\r\n\r\n"
                             "print('ran')\r\n--XyZ--\r\n";
    const std::string answer = raw_request(
        port,
        "POST /upload.lua HTTP/1.1\r\nHost: demo.test\r\nConnection: close\r\nContent-Type: multipart/form-data; "
        "boundary=XyZ\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200 ", 0)) << answer;
    // Stored somewhere, but nothing under the web root ends in .lua but the example itself.
    bool stored = false;
    // The whole home is searched for a file holding exactly the uploaded bytes. The CR LF before
    // the closing boundary belongs to the delimiter, not to the file.
    for (const auto& entry : fs::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content(std::istreambuf_iterator<char>(in), {});
        if (content != "print('ran')")
            continue;
        stored = true;
        const std::string where = entry.path().string();
        // A stored copy must lie outside www/ and must not end in .lua.
        EXPECT_NE(0u, where.rfind(path("www") + "/", 0)) << "stored under the web root: " << where;
        EXPECT_NE(".lua", entry.path().extension().string()) << where;
    }
    // At least one copy must exist, which shows the example did store the upload rather than
    // refuse it.
    EXPECT_TRUE(stored);
}

} // namespace
