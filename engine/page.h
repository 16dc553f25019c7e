#pragma once
// A Lua page to run: the request as the page sees it, the answer it gives,
// and the job that carries both between an I/O thread and a Lua worker.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

using field_list = std::vector<std::pair<std::string, std::string>>;

// A file's modification time and size as one look saw them; size -1 when
// nobody looked.
struct file_stamp {
    long long mtime_sec = 0;
    long long mtime_nsec = 0;
    long long size = -1;

    bool operator==(const file_stamp& other) const
    {
        return mtime_sec == other.mtime_sec && mtime_nsec == other.mtime_nsec && size == other.size;
    }
};

struct uploaded_file {
    std::string field;
    std::string filename;
    std::string type;
    std::string data;
};

struct page_request {
    std::string method;
    std::string target; // as sent
    std::string path;   // decoded
    std::string query_string;
    std::string body;
    std::string remote_addr;
    std::string domain; // the listed domain the request was routed to
    std::string scheme; // "http" or "https"
    field_list headers; // names in lower case
    field_list query;
    field_list form; // url-encoded or multipart fields
    std::vector<uploaded_file> files;
    std::string session_id; // from the cookie, not yet checked
};

struct page_response {
    int status = 200;
    field_list headers; // Content-Type included
    std::string body;
    std::string error; // why the page failed (status is then 500)
};

// How long a page may take to answer (504 beyond); the initialization
// script is stopped after as long.
constexpr auto page_timeout = std::chrono::seconds(30);

struct page_job {
    std::filesystem::path script;
    file_stamp script_stamp; // as the route saw it, so the page's cache needs no second look
    page_request request;
    int status = 200; // what response.status starts as (404 for the 404 page)
    // Past this the page is stopped and answers 504.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + page_timeout;
    // Set by the I/O side when the client went away or the request timed
    // out: a queued page is dropped, a running one stopped.
    std::atomic<bool> cancelled{false};
    // Called once on a worker thread with the answer, unless cancelled.
    std::function<void(page_response)> done;
};

} // namespace engine
