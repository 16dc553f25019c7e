#include "tarn/transfer_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tarn {

namespace {

constexpr const char* module_file = "libvelquin_transfer.so";
constexpr const char* entry_name = "velquin_transfer_api";

struct loaded_module {
    const transfer_api* api = nullptr;
    std::string error;
};

// The directories the loader searches for the program's own libraries
// (LD_LIBRARY_PATH, the program's run path, the system's), in its order.
// The module is opened by its full path: a dlopen made on the program's
// behalf by an interposer (the address sanitizer's) would search the
// interposer's run path instead of the program's.
std::vector<std::string> search_path()
{
    std::vector<std::string> directories;
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return directories;
    auto* info = static_cast<Dl_serinfo*>(std::malloc(size.dls_size));
    if (info && dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned int i = 0; i < info->dls_cnt; ++i)
            directories.emplace_back(info->dls_serpath[i].dls_name);
    }
    std::free(info);
    return directories;
}

loaded_module load()
{
    loaded_module loaded;
    std::string file;
    for (const std::string& directory : search_path()) {
        const std::string candidate = directory + "/" + module_file;
        if (::access(candidate.c_str(), R_OK) == 0) {
            file = candidate;
            break;
        }
    }
    if (file.empty()) {
        loaded.error = std::string(module_file) + ": not found where the program's libraries are looked for";
        return loaded;
    }
    // Never closed: its code runs on network threads until the process ends.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loaded.error = why ? why : file;
        return loaded;
    }
    using entry_type = const transfer_api* (*)();
    const auto entry = reinterpret_cast<entry_type>(dlsym(handle, entry_name));
    const transfer_api* api = entry ? entry() : nullptr;
    if (!api || api->version != transfer_api_version)
        loaded.error = std::string(module_file) + ": not the module this program was built with";
    else
        loaded.api = api;
    return loaded;
}

const loaded_module& module()
{
    static const loaded_module loaded = load();
    return loaded;
}

} // namespace

const transfer_api* transfer_module()
{
    return module().api;
}

std::string transfer_module_error()
{
    return module().error;
}

} // namespace tarn
