/*
 * Forwards extraction to the transfer module, loaded on first use; -30 when it cannot be loaded.
 */
#include "tarn/zip_extract.h"

#include "tarn/transfer_module.h"

namespace tarn {

int zip_extract(const std::string& archive, const std::string& destination, std::uint64_t unpacked_limit)
{
    const transfer_api* module = transfer_module();
    return module ? module->zip_extract(archive, destination, unpacked_limit) : -30;
}

} // namespace tarn
