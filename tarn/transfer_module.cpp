#include "tarn/transfer_module.h"

#include <dlfcn.h>

namespace tarn {

namespace {

constexpr const char* module_file = "libvelquin_transfer.so";
constexpr const char* entry_name = "velquin_transfer_api";

struct loaded_module {
    const transfer_api* api = nullptr;
    std::string error;
};

loaded_module load()
{
    loaded_module loaded;
    // Never closed: its code runs on network threads until the process ends.
    void* handle = dlopen(module_file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loaded.error = why ? why : module_file;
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
