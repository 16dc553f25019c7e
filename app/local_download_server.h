#pragma once
// The download tree installed with the program (<prefix>/share/velquin/download
// beside <prefix>/bin), served in process on a free loopback port while the
// manager runs, so that an installed manager installs the engine and the
// sample modules with no network. A download address given in
// VELQUIN_DOWNLOAD_URL always wins: then nothing is served.
//
// start and stop on one thread (start-up, before other threads read the
// environment); the answers come from a thread of the server's own, in the
// transfer module (tarn/transfer_module.h), which start loads.

#include "tarn/error.h"

#include <memory>
#include <string>

namespace tarn {
class tree_service;
}

class local_download_server : public tarn::error_base {
public:
    local_download_server();
    ~local_download_server(); // stops
    local_download_server(const local_download_server&) = delete;
    local_download_server& operator=(const local_download_server&) = delete;

    // The installed tree for a program in `executable_dir`.
    static std::string tree_beside(const std::string& executable_dir);

    // With VELQUIN_DOWNLOAD_URL unset and the tree beside `executable_dir`
    // present, serves it and sets VELQUIN_DOWNLOAD_URL to the server's
    // address. False when nothing is served: the variable is set, there is
    // no tree, or no port (last error set for the last two).
    bool start(const std::string& executable_dir);
    // Stops serving and takes back the address it set; nothing when not
    // serving.
    void stop();

    // "http://127.0.0.1:<port>" while serving, else empty.
    std::string url() const;

private:
    std::unique_ptr<tarn::tree_service> served_; // in the transfer module
};
