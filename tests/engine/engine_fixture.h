/*
 * Sets up a test fixture that lays out a site as the manager does, runs the engine on it as a
 * child process, and gives tests ways to look at what the engine leaves behind. SetUp only fills
 * the config map and writes the site's files. Nothing reaches config.ini until start(), so a test
 * may change config after SetUp or between two starts. The readers for the runtime file, log.db
 * and /proc read their source again on every call, which lets wait_until poll them. stops_within
 * stops the engine as the manager does and checks both how long it took and what the runtime file
 * says afterwards.
 */
#pragma once
// The engine as the manager runs it: a copy in the data root's core/ started
// with "start2" and the site's config.ini, in the web root; with the site's
// files, its settings as a map, and readers for its runtime file and logs.

#include "tests/support/free_port.h"
#include "tests/support/temp_home.h"
#include "tests/tools/child_process.h"
#include "tests/tools/loopback.h"

#include <cjson/cJSON.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tools_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One row of log.db's log table as log_rows reads it. Every row read fills all four fields, so the
// defaults of type 0 and flag -1 only appear in a row built by hand.
struct log_row {
    int type = 0;
    int flag = -1;
    std::string content;
    std::string create_at;
};

class velquin_engine : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        // The assertion stops SetUp when free_port gives no positive port.
        port = test_support::free_port("the engine's demo.test");
        ASSERT_GT(port, 0);

        const fs::path core = path(".velquin/core");
        fs::create_directories(core);
        // start() runs this copy, named velquin_1.exe inside core/, not the VELQUIN_ENGINE file
        // itself.
        fs::copy_file(VELQUIN_ENGINE, core / "velquin_1.exe");
        // This module sits under core/module, the directory that scripts/module_dir names below,
        // and hello.lua loads it with require('shout').
        write_file(".velquin/core/module/.install/7/shout.lua",
                   "return function(text) return string.upper(text) .. '!' end\n");

        write_file("www/index.html", "<h1>home</h1>");
        write_file("www/style.css", "h1 { color: red }");
        write_file("www/data.json", "{\"a\": 1}");
        write_file("www/docs/index.htm", "<p>docs</p>");
        // empty/ holds a file but none of the default_index names. missing.html is the page that
        // website/default_404 names.
        write_file("www/empty/readme.txt", "no index here");
        write_file("www/missing.html", "<p>custom missing page</p>");
        // init.lua sets the global site_title that hello.lua prints. website/Initialization_script
        // names it as /init.lua.
        write_file("www/init.lua", "site_title = 'Demo'\n");
        write_file("www/hello.lua",
                   "local shout = require('shout')\n"
                   "response.status = 201\n"
                   "response.headers['X-Page'] = 'hello'\n"
                   "print(request.method, request.query.name, request.headers['x-test'], site_title)\n"
                   "response.write(shout(request.body))\n"
                   "log('hello ran')\n");
        write_file("www/broken.lua", "error('boom')\n");
        // secret.txt lies in the home, one level above the web root. The symlink below points from
        // www/escape back to the home, so the web tree holds a link that leads outside it.
        write_file("secret.txt", "top secret");
        fs::create_directory_symlink(home(), path("www/escape"));

        // Keys have the form "section/key". write_config splits each key at its first slash.
        config = {
            {"demo.test/port", std::to_string(port)},
            {"demo.test/https", "0"},
            {"website/dir", path("www")},
            {"website/domain", "demo.test"},
            {"website/default_index", "index.html,index.htm,index.lua"},
            {"website/default_404", "missing.html"},
            {"website/Initialization_script", "/init.lua"},
            {"website/debug", "1"},
            {"website/session_dir", path(".velquin/site/1/session")},
            {"website/session_timeout_sec", "86400"},
            {"website/max_upload_size", "2"},
            {"website/direct_url_mapping", "1"},
            {"scripts/module_dir", path(".velquin/core/module")},
            {"log/enable", "1"},
            {"log/dir", path(".velquin/site/1/log")},
            {"log/name", "site-%Y%m%d.log"},
            {"log/sqlite", "1"},
            {"mgr/watch_dog", "1"},
        };
    }

    // Written in the manager's layout: sections in key order.
    void write_config()
    {
        std::string text;
        std::string section;
        for (const auto& [key, value] : config) {
            const auto slash = key.find('/');
            // std::map keeps keys sorted, so all keys of one section sit next to each other and
            // each header is written once. For example, demo.test/https and demo.test/port give
            // "[demo.test]" followed by "https=0" and "port=<port>". Every header is preceded by a
            // blank line, so the text starts with one.
            if (key.substr(0, slash) != section) {
                section = key.substr(0, slash);
                text += "\n[" + section + "]\n";
            }
            text += key.substr(slash + 1) + "=" + value + "\n";
        }
        write_file(".velquin/site/1/config.ini", text);
    }

    void start()
    {
        // Writing the config here rather than in SetUp lets a change to config made after SetUp,
        // or between two starts, reach the engine.
        write_config();
        engine = std::make_unique<child_process>(path(".velquin/core/velquin_1.exe"),
                                                 std::vector<std::string>{"start2", path(".velquin/site/1/config.ini")},
                                                 path("www"));
        // This is child_process's own started(), not the fixture's runtime-file reader of the same
        // name.
        ASSERT_TRUE(engine->started());
    }

    void start_and_wait_until_serving()
    {
        start();
        // Comparing the optional with true is false while the runtime file is missing, can't be
        // parsed, or says false. The wait therefore ends only once the file says true.
        ASSERT_TRUE(wait_until([this] { return started() == true; })) << "the site never started";
    }

    // The "started" member of the runtime file; empty while there is none.
    std::optional<bool> started() const
    {
        // cJSON_Parse gives null for empty or malformed text. The lookup, the IsBool test and
        // cJSON_Delete all accept null, so a missing runtime file ends as nullopt with no special
        // case.
        cJSON* document = cJSON_Parse(read_file(".velquin/site/1/.velquin_runtime").c_str());
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(document, "started");
        const std::optional<bool> value =
            cJSON_IsBool(member) ? std::optional<bool>(cJSON_IsTrue(member)) : std::nullopt;
        cJSON_Delete(document);
        return value;
    }

    std::vector<log_row> log_rows() const
    {
        std::vector<log_row> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path(".velquin/site/1/log/log.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            // The engine writes log.db while tests read it. The busy timeout makes a step wait up
            // to 2000 ms for a lock; without it, SQLITE_BUSY would end the loop early with fewer
            // rows.
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, "SELECT type, flag, content, create_at FROM log ORDER BY id", -1, &select, nullptr);
            // If prepare fails, for example because there is no log table yet, select stays null.
            // The loop is then skipped and finalize on null does nothing, so the result is an
            // empty vector.
            while (select && sqlite3_step(select) == SQLITE_ROW)
                rows.push_back({sqlite3_column_int(select, 0), sqlite3_column_int(select, 1),
                                reinterpret_cast<const char*>(sqlite3_column_text(select, 2)),
                                reinterpret_cast<const char*>(sqlite3_column_text(select, 3))});
            sqlite3_finalize(select);
        }
        // sqlite3_close runs even when the open failed, because sqlite3_open_v2 may still return a
        // handle that has to be released. Closing null does nothing.
        sqlite3_close(db);
        return rows;
    }

    // Reads the whole table again on every call, so it can serve as a wait_until condition. part
    // may match anywhere in content.
    bool logged(int type, const std::string& part) const
    {
        for (const auto& row : log_rows())
            if (row.type == type && row.content.find(part) != std::string::npos)
                return true;
        return false;
    }

    // A file of the engine's /proc directory.
    std::string proc_file(const std::string& name) const
    {
        // Works on Linux only, reading /proc/<pid>/<name> of the child. If the file can't be
        // opened, the stream fails and the result is empty.
        std::ifstream in("/proc/" + std::to_string(engine->pid()) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The engine's processor time so far (user and system), in seconds.
    double cpu_seconds() const
    {
        const std::string stat = proc_file("stat");
        // Field 2, the command name, is in parentheses and may itself contain spaces or ')'.
        // Parsing therefore starts after the last ')'.
        const auto end_of_name = stat.rfind(')');
        // Returns -1 when the text has no ')', as when the stat file could not be read.
        if (end_of_name == std::string::npos)
            return -1;
        std::istringstream fields(stat.substr(end_of_name + 2));
        std::string field;
        long long user = 0, system = 0;
        // Skipping two characters past ')' drops ") ", so counting starts at field 3. Fields 14
        // and 15 are user and system time in clock ticks. For example, 150 and 100 ticks at 100
        // ticks per second give 2.5 seconds. A short stat leaves both at 0.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stoll(field);
            if (i == 15)
                system = std::stoll(field);
        }
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // The processor time the engine takes over `span` while the test waits.
    double cpu_over(std::chrono::milliseconds span) const
    {
        const double before = cpu_seconds();
        std::this_thread::sleep_for(span);
        // Both readings come from the same process, so the difference is the processor time the
        // engine used while this thread slept. A result near zero means the engine sat idle.
        return cpu_seconds() - before;
    }

    // The engine's peak resident memory, in MB.
    long peak_memory_mb() const
    {
        std::istringstream status(proc_file("status"));
        std::string line;
        // VmHWM is the resident high-water mark in kB. stol skips the spaces after the colon and
        // stops at " kB", and the division rounds down: "VmHWM:   12345 kB" gives 12.
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6)) / 1024;
        // Returns -1 when no VmHWM line is found, including when the status file could not be
        // read.
        return -1;
    }

    // Stops the engine as the manager does and says whether it ended within
    // `limit` with the runtime file saying it stopped.
    ::testing::AssertionResult stops_within(std::chrono::milliseconds limit)
    {
        const auto began = std::chrono::steady_clock::now();
        if (!engine->send_signal(SIGTERM))
            return ::testing::AssertionFailure() << "no engine to signal";
        // Waiting five seconds past the limit separates an engine that ended late, reported with
        // its time, from one that never ended.
        const auto status = engine->wait_exit(limit + 5s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        if (!status)
            return ::testing::AssertionFailure() << "still running " << took.count() << " ms after SIGTERM";
        if (took > limit)
            return ::testing::AssertionFailure() << "ended only " << took.count() << " ms after SIGTERM";
        // nullopt fails here too: a runtime file that is gone or unreadable does not count as
        // saying the engine stopped.
        if (started() != false)
            return ::testing::AssertionFailure() << "the runtime file does not say it stopped";
        return ::testing::AssertionSuccess();
    }

    httplib::Client client(int on_port = 0) const
    {
        // An on_port of 0 means the fixture's own port.
        httplib::Client http("127.0.0.1", on_port ? on_port : port);
        http.set_connection_timeout(5s);
        http.set_read_timeout(10s);
        return http;
    }

    int port = 0;
    // Must stay ordered by key, because write_config relies on that to group sections.
    std::map<std::string, std::string> config; // "section/key" -> value
    // Empty until start(). Each start() replaces it with a new process.
    std::unique_ptr<child_process> engine;
};

} // namespace tools_test
