#pragma once
// The download tree installed with the program (<prefix>/share/velquin/download
// beside <prefix>/bin), served in process on a free loopback port while the
// manager runs, so that an installed manager installs the engine and the
// sample modules with no network. A download address given in
// VELQUIN_DOWNLOAD_URL always wins: then nothing is served.
//
// The server runs in the transfer module (tarn/transfer_module.h). Loading
// it takes as long as a good part of the manager's start, so start hands it
// to a thread of its own and returns; the first to ask for the address (the
// first download, on its worker) waits for it.
//
// start and stop on one thread, before and after every download; url from
// any thread; the answers come from a thread of the server's own.

#include "tarn/error.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
    // present, starts serving it and makes it the download server's address
    // (download_server::base_url). False when nothing is served: the
    // variable is set, or there is no tree (last error set).
    bool start(const std::string& executable_dir);
    // Stops serving and takes back the address; nothing when not serving.
    void stop();

    // "http://127.0.0.1:<port>" while serving, waiting for the start to
    // finish; empty when not serving, or when the module or a port could
    // not be had (last error set).
    std::string url() const;

private:
    mutable std::mutex mutex_;
    mutable std::thread starting_; // joined by the first url() or stop()
    bool serving_ = false;         // from start to stop
    std::unique_ptr<tarn::tree_service> served_;
};
