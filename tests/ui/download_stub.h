#pragma once
// The download server of the installer and module tests: a loopback HTTP
// server that answers each path with what the test put there (404 for the
// rest) and that VELQUIN_DOWNLOAD_URL names while it lives. Answers can be
// held back, so that a test can look at the program while a download runs.

#include "tests/support/loopback_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/zip_builder.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ui_test {

class download_stub {
public:
    download_stub();
    ~download_stub();
    download_stub(const download_stub&) = delete;
    download_stub& operator=(const download_stub&) = delete;

    void put(const std::string& path, const std::string& body, int status = 200);
    // Requests for the path wait until release() (at most 10 s).
    void hold(const std::string& path);
    // The answer for the path stops after its first `bytes` bytes until
    // release() (at most 10 s); chunked, it announces no length.
    void stall_after(const std::string& path, std::size_t bytes, bool chunked = false);
    void release();
    // Requests that arrived for the path, and those answered.
    int requested(const std::string& path);
    int answered(const std::string& path);
    // Stops the server; its address refuses connections from then on.
    void stop();

    std::string url(const std::string& path) const;

private:
    struct answer {
        int status = 404;
        std::string body = "not found";
    };
    struct stall {
        std::size_t after = 0;
        bool chunked = false;
    };
    // Sends the body in two parts with a wait for release() between them.
    void send_stalled(httplib::Response& response, const std::string& body, stall at);

    void serve(const httplib::Request& request, httplib::Response& response);

    std::string base_;
    std::unique_ptr<test_support::loopback_server> server_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, answer> answers_;
    std::map<std::string, bool> held_;
    std::map<std::string, stall> stalled_;
    bool stalls_released_ = false;
    std::map<std::string, int> requested_;
    std::map<std::string, int> answered_;
    std::optional<test_support::scoped_env> download_url_;
};

// The bytes of a zip archive with these entries.
std::string zip_archive(const std::vector<test_support::zip_entry>& entries);
// A zip archive of exactly `size` bytes (at least about 150) with one
// stored entry, "init.lua", padded to fit.
std::string zip_archive_of_size(std::size_t size);

} // namespace ui_test
