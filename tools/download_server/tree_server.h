#pragma once
// Serves a download tree (velquin/info.json, the engine package,
// module/module.json, module archives and icons) over HTTP on 127.0.0.1.
//
// Every file carries Last-Modified and is answered with 304 when the
// request's If-Modified-Since is not older. In .json files the text
// "{{base_url}}" becomes "http://127.0.0.1:<port>", so the catalogue's
// absolute URLs point back at this server whatever port it got.

#include "tools/download_server/fault_rules.h"

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace download_server {

class tree_server {
public:
    tree_server(std::filesystem::path root, fault_rules faults);

    // Takes `port` on 127.0.0.1, or a free one when it is 0; false when the
    // port cannot be had.
    bool bind(int port);
    int port() const { return port_; }
    httplib::Server& http() { return http_; }

    // Ends every delay now, so that stopping never waits for a stall.
    void end_delays();

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    // False when the delay was cut short by end_delays.
    bool delay(int milliseconds);
    std::string base_url() const;

    std::filesystem::path root_; // canonical
    fault_rules faults_;
    httplib::Server http_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
};

} // namespace download_server
