/*
 * Manages the engine under the data root's core/. Installation is judged by velquin.exe, and the
 * version is read from version.txt. start_engine_install refuses while any site runs and empties
 * core/. fetch_engine_package reads the engine information document and downloads the package it
 * names under that document's expectation. install_engine_package unzips into core/, writes
 * version.txt only once the engine file exists, and marks the engine executable.
 */
#include "app/engine_installer.h"

#include "app/data_root.h"
#include "app/download_bytes.h"
#include "app/download_server.h"
#include "app/unzip_bytes.h"
#include "app/website_manager.h"
#include "tarn/file.h"
#include "tarn/http_client.h"
#include "tarn/json.h"
#include "tarn/trash.h"

#include <QFile>

namespace {

const char* const engine_file = "/velquin.exe";
const char* const version_file = "/version.txt";

// Packages made on Windows carry no permission bits, and the engine is
// started as a program.
void make_executable(const std::string& path)
{
    QFile engine(QFile::decodeName(path.c_str()));
    QFileDevice::Permissions permissions = engine.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    // Execute is added for group or others only where they can already read, e.g. rw-r-----
    // becomes rwxr-x---.
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    engine.setPermissions(permissions);
}

// Whatever core/ holds goes; true when it is an empty directory again.
bool empty_core(const std::string& core)
{
    tarn::remove_dir(core);
    // Anything still at the path after removal, directory or file, means core/ could not be
    // emptied.
    if (tarn::dir_exists(core) || tarn::file_exists(core))
        return false;
    tarn::create_dirs(core);
    return true;
}

} // namespace

std::string engine_core_dir()
{
    return data_root() + "/core";
}

bool engine_installed()
{
    return tarn::file_exists(engine_core_dir() + engine_file);
}

QString installed_engine_version()
{
    const tarn::buffer bytes = tarn::read_all(engine_core_dir() + version_file);
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.length()));
}

engine_install_start start_engine_install(website_manager& registry)
{
    if (registry.running_count() > 0)
        return engine_install_start::sites_running;
    return empty_core(engine_core_dir()) ? engine_install_start::ready : engine_install_start::core_not_removable;
}

engine_package fetch_engine_package(const download_progress& progress)
{
    engine_package fetched;
    tarn::http_client client;
    client.set_body_limit(download_server::max_document_bytes);
    if (!client.get(download_server::engine_info_url()))
        return fetched;
    tarn::json info;
    info.parse(client.body().data(), client.body().length());
    const std::string url = info["windows"]["url"].as_string();
    const package_download package = download_package(client, download_server::engine_package_url(url),
                                                      tarn::download_expectation::of(info["windows"]), progress);
    fetched.bytes = package.bytes;
    fetched.refusal = package.refusal;
    // The version is set only together with bytes, and install_engine_package refuses an empty
    // version, so a failed download is never installed.
    if (!fetched.bytes.isEmpty())
        fetched.version = QString::fromStdString(info["windows"]["version"].as_string());
    return fetched;
}

bool install_engine_package(const engine_package& package)
{
    if (package.version.isEmpty())
        return false;
    const std::string core = engine_core_dir();
    // version.txt is written last, only after unzip returned 0 and the engine file exists, so a
    // partial unpack never records a version.
    const bool installed = unzip_bytes(package.bytes, core) == 0 && tarn::file_exists(core + engine_file)
        && tarn::write_all_atomic(core + version_file, package.version.toStdString());
    if (!installed) {
        // What was unpacked is worth nothing in the trash.
        tarn::delete_tree(core);
        // core/ is left empty again, the same state start_engine_install produces, ready for
        // another attempt.
        tarn::create_dirs(core);
        return false;
    }
    make_executable(core + engine_file);
    // core/module is made ready for later module installs.
    tarn::create_dirs(core + "/module");
    return true;
}
