#pragma once
// Where the engine and its modules come from: the download server, and the
// documentation site that is only ever opened in the browser. Both base URLs
// have a built-in default and are overridden by the environment variables
// VELQUIN_DOWNLOAD_URL and VELQUIN_DOC_URL; trailing '/' are dropped.
// Between the two for the download server: the tree the manager serves
// itself (app/local_download_server.h), when it serves one.
//
// Any thread; set_local_tree before other threads ask.

#include <cstdint>
#include <functional>
#include <string>

namespace download_server {

constexpr const char* download_url_variable = "VELQUIN_DOWNLOAD_URL";
constexpr const char* doc_url_variable = "VELQUIN_DOC_URL";

std::string base_url();
std::string doc_base_url();

// The served tree's address, asked for by base_url when the variable is
// unset; empty when it is not served. Null to forget it.
void set_local_tree(std::function<std::string()> address);

// Engine information: {"windows": {"version": ..., "url": ...}}.
std::string engine_info_url();
// The engine package named by the "url" of the engine information.
std::string engine_package_url(const std::string& package);
// The catalogue of extension modules.
std::string module_catalogue_url();
// The guide to writing modules, on the documentation site.
std::string module_guide_url();

// Shortest answers taken for a download: a zip archive longer than 1023
// bytes, an icon longer than 63.
constexpr std::uint64_t min_archive_bytes = 1024;
constexpr std::uint64_t min_icon_bytes = 64;
// Longest answers taken: an engine or module archive of 1 GiB, an
// information document or catalogue of 16 MiB, an icon of 1 MiB.
constexpr std::uint64_t max_archive_bytes = std::uint64_t(1) << 30;
constexpr std::uint64_t max_document_bytes = std::uint64_t(16) << 20;
constexpr std::uint64_t max_icon_bytes = std::uint64_t(1) << 20;

} // namespace download_server
