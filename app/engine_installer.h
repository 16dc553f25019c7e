#pragma once
// Installing the engine from the download server into the data root's core/:
// core/ emptied first, the published package fetched, unpacked, checked for
// the engine and its version recorded. A failed installation leaves core/
// empty, so that neither the settings page nor a site sees half an engine.
//
// Threads: fetch_engine_package blocks on the network for as long as the
// download takes and belongs on a worker; the rest touch only files under
// core/ and run on the user-interface thread.

#include <QByteArray>
#include <QString>

#include <string>

class website_manager;

// data root + "/core", in the system code page.
std::string engine_core_dir();
// core/velquin.exe exists.
bool engine_installed();
// The text of core/version.txt; empty when there is none.
QString installed_engine_version();

enum class engine_install_start { ready, sites_running, core_not_removable };
// Refused while a site runs, as its engine copy is taken from core/;
// otherwise core/ is emptied (core_not_removable when it cannot be).
engine_install_start start_engine_install(website_manager& registry);

// The published version and package; an empty version when the information
// or the package could not be fetched (the information's status is not
// looked at: an answer that is not the document gives an empty version).
struct engine_package {
    QString version;
    QByteArray bytes;
};
engine_package fetch_engine_package();

// Unpacks the package into core/, checks that it holds the engine, records
// the version, makes the engine executable and core/module. False when any
// of that fails, with core/ emptied again.
bool install_engine_package(const engine_package& package);
