#pragma once
// The site over HTTP and HTTPS on 127.0.0.1: one listener per port of the
// listed domains, requests routed to a domain by Host (the port's first
// domain when none matches), static files of the web root, default index
// pages, the 404 page, and Lua pages (begun on the I/O thread that read the
// request, carried on by a pool of workers when they sleep or run long).
//
// Threads: open() and start() on the main thread; then I/O threads (one per
// core, each with its own event loop and connections, given out in turn)
// serve until stop(). Each request is logged once, off the request path.

#include "engine/site_config.h"
#include "engine/site_log.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class http_server {
public:
    http_server(const site_settings& site, site_log& log, std::filesystem::path core_dir);
    ~http_server();
    http_server(const http_server&) = delete;
    http_server& operator=(const http_server&) = delete;

    // Loads the certificates of the https domains and binds every port;
    // false with `error` set when one fails (nothing is served then).
    bool open(std::string& error);
    // Runs the initialization script, then serves on I/O and Lua threads.
    void start();
    // Stops serving within `grace`: no new connections; requests in
    // progress may finish within most of it, then their pages are stopped
    // (answered 503) and queued ones dropped. False when a thread could not
    // be stopped (a page inside a C function that does not return): the
    // server is then left as it is, and the process must end without
    // destroying it.
    bool stop(std::chrono::milliseconds grace);
    // "http://demo.test:8080/" for every listed domain.
    std::vector<std::string> addresses() const;

    struct impl;

private:
    std::unique_ptr<impl> impl_;
};

} // namespace engine
