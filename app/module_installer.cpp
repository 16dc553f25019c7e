/*
 * Places each module in a directory under the data root named by its id; installing unpacks
 * archive bytes there, and removing takes the directory away and checks that it is gone.
 */
#include "app/module_installer.h"

#include "app/data_root.h"
#include "app/unzip_bytes.h"
#include "tarn/file.h"
#include "tarn/trash.h"

std::string module_install_dir(const std::string& id)
{
    return data_root() + "/core/module/.install/" + id;
}

bool module_installed(const std::string& id)
{
    return tarn::dir_exists(module_install_dir(id));
}

module_install install_module(const std::string& id, const QByteArray& archive)
{
    // Returns before any directory is created, so a failed download leaves nothing on disk.
    if (archive.isEmpty())
        return module_install::not_downloaded;
    const std::string dir = module_install_dir(id);
    tarn::create_dirs(dir);
    if (unzip_bytes(archive, dir) != 0) {
        // A half-unpacked module is worth nothing in the trash.
        tarn::delete_tree(dir);
        return module_install::not_unpacked;
    }
    return module_install::installed;
}

bool remove_module(const std::string& id)
{
    const std::string dir = module_install_dir(id);
    tarn::remove_dir(dir);
    // Success is judged only by whether the directory still exists afterwards.
    return !tarn::dir_exists(dir);
}
