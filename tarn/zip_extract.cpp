#include "tarn/zip_extract.h"

#include "tarn/transfer_module.h"

namespace tarn {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

std::string normalise_entry_name(const std::string& name)
{
    std::string out;
    std::size_t begin = 0;
    while (begin < name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !is_separator(name[end]))
            ++end;
        const std::string segment = name.substr(begin, end - begin);
        if (!segment.empty() && segment != "." && segment != "..") {
            out += segment;
            if (end < name.size())
                out += name[end];
        }
        begin = end + 1;
    }
    return out;
}

int zip_extract(const std::string& archive, const std::string& destination, std::uint64_t unpacked_limit)
{
    const transfer_api* module = transfer_module();
    return module ? module->zip_extract(archive, destination, unpacked_limit) : -30;
}

} // namespace tarn
