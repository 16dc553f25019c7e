#include "tests/support/zip_builder.h"

#include <zip.h>

namespace test_support {

namespace {

bool add_entry(zip_t* zip, const zip_entry& entry)
{
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const bool directory = !entry.name.empty() && entry.name.back() == '/';
    const bool attributes_set = entry.unix_mode != 0
        ? zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, entry.unix_mode << 16) == 0
        : zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_DOS, directory ? 0x10 : 0) == 0;
    return attributes_set
        && (!entry.stored || zip_set_file_compression(zip, i, ZIP_CM_STORE, 0) == 0)
        && (entry.mtime == 0 || zip_file_set_mtime(zip, i, entry.mtime, 0) == 0);
}

} // namespace

bool build_zip(const std::string& path, const std::vector<zip_entry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const zip_entry& entry : entries) {
        if (!add_entry(zip, entry)) {
            zip_discard(zip);
            return false;
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace test_support
