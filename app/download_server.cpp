/*
 * Builds download and documentation URLs from a base chosen at each call. The environment variable
 * comes first, then, for downloads only, the locally served tree's address, then the built-in
 * default. Each base has its trailing slashes stripped. The local tree callback is guarded by a
 * mutex and copied out before it is called.
 */
#include "app/download_server.h"

#include <cstdlib>
#include <mutex>

namespace download_server {

namespace {

// Chosen when the program is built (VELQUIN_DOWNLOAD_URL_DEFAULT and
// VELQUIN_DOC_URL_DEFAULT in CMake).
const char* const default_download_url = VELQUIN_DOWNLOAD_URL_DEFAULT;
const char* const default_doc_url = VELQUIN_DOC_URL_DEFAULT;

std::mutex local_tree_mutex;
std::function<std::string()> local_tree;

std::string without_slashes(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

std::string setting(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // An empty variable counts as unset.
    return without_slashes(value && *value ? value : fallback);
}

} // namespace

void set_local_tree(std::function<std::string()> address)
{
    std::lock_guard<std::mutex> lock(local_tree_mutex);
    local_tree = std::move(address);
}

std::string base_url()
{
    const char* value = std::getenv(download_url_variable);
    if (value && *value)
        return without_slashes(value);
    std::function<std::string()> served;
    {
        std::lock_guard<std::mutex> lock(local_tree_mutex);
        // Copied under the lock and called outside it, so a slow address lookup does not hold the
        // mutex.
        served = local_tree;
    }
    const std::string address = served ? served() : std::string();
    return without_slashes(address.empty() ? default_download_url : address);
}

std::string doc_base_url()
{
    return setting(doc_url_variable, default_doc_url);
}

std::string engine_info_url()
{
    return base_url() + "/velquin/info.json";
}

std::string engine_package_url(const std::string& package)
{
    return base_url() + "/velquin/" + package;
}

std::string module_catalogue_url()
{
    return base_url() + "/module/module.json";
}

std::string module_guide_url()
{
    return doc_base_url() + "/module/make/";
}

} // namespace download_server
