/*
 * Walks the loaded objects with dl_iterate_phdr and asks the kernel to populate the executable
 * load segments of every object whose path contains a requested name. It adds up the lengths that
 * the kernel accepted. request carries the names, the page size and the running total through the
 * callback's void pointer.
 */
#include "tarn/map_ahead.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace tarn {

namespace {

struct request {
    std::initializer_list<const char*> libraries;
    std::uintptr_t page = 0;
    std::size_t mapped = 0;
};

bool wanted(const char* file, const request& asked)
{
    for (const char* library : asked.libraries) {
        if (std::strstr(file, library))
            return true;
    }
    return false;
}

int map_object(dl_phdr_info* object, std::size_t, void* data)
{
    auto& asked = *static_cast<request*>(data);
    if (!object->dlpi_name || !wanted(object->dlpi_name, asked))
        return 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
        // With 4096-byte pages, a start of 0x7f001234 rounds down to 0x7f001000 and the length
        // grows by 0x234.
        const std::uintptr_t first_page = start & ~(asked.page - 1);
        const std::size_t length = start + segment.p_memsz - first_page;
        // Maps the pages as a read would fault them in, all in one call.
        if (::madvise(reinterpret_cast<void*>(first_page), length, MADV_POPULATE_READ) == 0)
            asked.mapped += length;
    }
    // Returning 0 keeps dl_iterate_phdr going through every object.
    return 0;
}

} // namespace

std::size_t map_ahead(std::initializer_list<const char*> libraries)
{
    request asked{libraries, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE))};
    ::dl_iterate_phdr(map_object, &asked);
    return asked.mapped;
}

} // namespace tarn
