/*
 * Serves the download tree installed beside the executable over a loopback port, unless the
 * download URL variable already names a server. start registers url() with download_server at once
 * and loads the transfer module and starts serving on a thread, so it does not wait for the
 * module. url() waits for that thread under the mutex before reading the port. stop unregisters
 * first, then joins and drops the server.
 */
#include "app/local_download_server.h"

#include "app/download_server.h"
#include "tarn/transfer_module.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

local_download_server::local_download_server() = default;

local_download_server::~local_download_server()
{
    stop();
}

std::string local_download_server::tree_beside(const std::string& executable_dir)
{
    // An executable_dir of "/opt/x/bin" gives "/opt/x/share/velquin/download".
    return (fs::path(executable_dir) / ".." / "share" / "velquin" / "download").lexically_normal().string();
}

bool local_download_server::start(const std::string& executable_dir)
{
    const char* given = std::getenv(download_server::download_url_variable);
    // A non-empty variable takes precedence, and a second start while serving is refused.
    if (serving_ || (given && *given))
        return false;
    const std::string tree = tree_beside(executable_dir);
    std::error_code error;
    if (!fs::is_directory(tree, error)) {
        set_last_error("no download tree at " + tree);
        return false;
    }

    serving_ = true;
    starting_ = std::thread([this, tree] {
        const tarn::transfer_api* module = tarn::transfer_module();
        if (!module) {
            set_last_error("cannot serve the download tree: " + tarn::transfer_module_error());
            return;
        }
        served_ = module->serve_tree(tree);
        if (!served_)
            set_last_error("no free loopback port for the download tree");
    });
    // Registered before the thread ends; a caller of the callback waits in url() until serving has
    // started or failed.
    download_server::set_local_tree([this] { return url(); });
    return true;
}

void local_download_server::stop()
{
    if (!serving_)
        return;
    // Unregistered first, so that no download_server call reaches this object while it is being
    // torn down.
    download_server::set_local_tree(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (starting_.joinable())
        starting_.join();
    served_.reset();
    serving_ = false;
}

std::string local_download_server::url() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first caller joins; later callers find the thread no longer joinable and go straight on.
    if (starting_.joinable())
        starting_.join();
    // An empty URL when the module could not be loaded or no port was free.
    return served_ ? "http://127.0.0.1:" + std::to_string(served_->port()) : std::string();
}
