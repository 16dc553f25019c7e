#pragma once
// An HTTP or HTTPS server on 127.0.0.1 for tests, on cpp-httplib. Routes
// (and a directory to serve) are added before start(); it listens on a free
// port and stops with the object.

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace test_support {

class loopback_server {
public:
    loopback_server();
    // HTTPS with a certificate and its key, both PEM files.
    loopback_server(const std::string& cert_file, const std::string& key_file);
    ~loopback_server();
    loopback_server(const loopback_server&) = delete;
    loopback_server& operator=(const loopback_server&) = delete;

    httplib::Server& routes() { return *server_; }
    // Serves the files below a directory under "/".
    bool serve_directory(const std::string& directory);
    // False when the server did not come up within 5 s.
    bool start();

    int port() const { return port_; }
    // scheme://127.0.0.1:port followed by the path.
    std::string url(const std::string& path = "") const;

private:
    std::unique_ptr<httplib::Server> server_;
    bool secure_ = false;
    int port_ = -1;
    std::thread thread_;
};

} // namespace test_support
