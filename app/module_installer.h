#pragma once
// Installing and removing an extension module of the catalogue: its zip
// archive is unpacked into core/module/.install/<id>; removal moves that
// directory to the trash. Only files: the archive is fetched by the caller
// (download_bytes, on a worker).
//
// Threads: any one thread at a time per module; the module page calls them
// on the user-interface thread.

#include <QByteArray>

#include <string>

// data root + "/core/module/.install/" + id, in the system code page.
std::string module_install_dir(const std::string& id);
bool module_installed(const std::string& id);

enum class module_install { installed, not_downloaded, not_unpacked };
// Empty bytes are a download that failed and touch nothing; an archive that
// cannot be unpacked leaves no install directory behind, so that a
// half-unpacked module never counts as installed.
module_install install_module(const std::string& id, const QByteArray& archive);

// Moves the install directory to the trash; false when it is still there
// (a file in it is held open, for one).
bool remove_module(const std::string& id);
