#include "app/download_server.h"

#include <cstdlib>

namespace download_server {

namespace {

// Chosen when the program is built (VELQUIN_DOWNLOAD_URL_DEFAULT and
// VELQUIN_DOC_URL_DEFAULT in CMake).
const char* const default_download_url = VELQUIN_DOWNLOAD_URL_DEFAULT;
const char* const default_doc_url = VELQUIN_DOC_URL_DEFAULT;

std::string setting(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string url = value && *value ? value : fallback;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

std::string base_url()
{
    return setting(download_url_variable, default_download_url);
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
