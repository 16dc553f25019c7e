/*
 * Writes zip archives for tests in two ways. build_zip has libzip add each entry through add_entry
 * and commits on zip_close, discarding the archive on any failure. build_declaring_zip lays down
 * the bytes of a one-entry zip64 archive itself with put, the little-endian writer: a local
 * header, its data, one central directory record and the end record. The two headers share the
 * sizes and zip64 extra-field lambdas, so they agree.
 */
#include "tests/support/zip_builder.h"

#include <zip.h>

#include <fstream>

namespace test_support {

namespace {

bool add_entry(zip_t* zip, const zip_entry& entry)
{
    // With freep 0, libzip borrows entry.data, so the buffer must stay alive until zip_close;
    // build_zip's caller holds the entries that long.
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        // A source that zip_file_add rejected still belongs to the caller; on success the archive
        // owns it.
        zip_source_free(source);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const bool directory = !entry.name.empty() && entry.name.back() == '/';
    // Unix entries carry st_mode in the high 16 bits of the external attributes, for example
    // 0120777 << 16 for a symbolic link; DOS entries get 0x10, the directory bit, when the name
    // ends in '/'.
    const bool attributes_set = entry.unix_mode != 0
        ? zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, entry.unix_mode << 16) == 0
        : zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_DOS, directory ? 0x10 : 0) == 0;
    // Compression and time change only when asked; otherwise libzip deflates the entry and stamps
    // it with the time of building.
    return attributes_set && (!entry.stored || zip_set_file_compression(zip, i, ZIP_CM_STORE, 0) == 0)
        && (entry.mtime == 0 || zip_file_set_mtime(zip, i, entry.mtime, 0) == 0);
}

template <typename Number>
void put(std::string& out, Number value)
{
    // Appends the value least significant byte first, as zip fields are stored:
    // put<std::uint16_t>(out, 20) adds 0x14, then 0x00.
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

} // namespace

bool build_declaring_zip(const std::string& path, const std::string& name, std::uint64_t declared_size)
{
    const std::string data("\x03\x00", 2); // an empty deflate stream
    const auto sizes = [&](std::string& out) {
        // The CRC-32 of zero bytes is 0, which matches what the empty deflate stream unpacks to.
        put<std::uint32_t>(out, 0);          // CRC-32
        put<std::uint32_t>(out, 0xFFFFFFFF); // compressed size: see zip64
        put<std::uint32_t>(out, 0xFFFFFFFF); // uncompressed size: see zip64
        put<std::uint16_t>(out, static_cast<std::uint16_t>(name.size()));
        // 20 is the zip64 field's 4-byte header plus two 8-byte sizes.
        put<std::uint16_t>(out, 20); // extra field length
    };
    const auto zip64_extra = [&](std::string& out) {
        // Header ID 0x0001 marks the zip64 extended information field; it holds the uncompressed
        // size, then the compressed size, which replace the 0xFFFFFFFF markers.
        put<std::uint16_t>(out, 0x0001);
        put<std::uint16_t>(out, 16);
        put<std::uint64_t>(out, declared_size);
        put<std::uint64_t>(out, data.size());
    };
    // Version 45 is what the zip format requires for zip64, and method 8 is deflate; the time and
    // date are fixed, so every build gives the same bytes.
    const std::uint16_t version = 45, method = 8, time = 0, date = (2020 - 1980) << 9 | 1 << 5 | 1;

    std::string zip;
    // Local file header signature.
    put<std::uint32_t>(zip, 0x04034b50);
    for (std::uint16_t field : {version, std::uint16_t(0), method, time, date})
        put(zip, field);
    sizes(zip);
    zip += name;
    zip64_extra(zip);
    zip += data;

    // The central directory starts here; its offset and length go into the end record.
    const std::size_t directory_at = zip.size();
    put<std::uint32_t>(zip, 0x02014b50);
    for (std::uint16_t field : {version, version, std::uint16_t(0), method, time, date})
        put(zip, field);
    sizes(zip);
    for (std::uint16_t field : {0, 0, 0}) // comment length, disk, internal attributes
        put<std::uint16_t>(zip, field);
    put<std::uint32_t>(zip, 0); // external attributes
    // The local header sits at offset 0 because it opens the file.
    put<std::uint32_t>(zip, 0); // offset of the local header
    zip += name;
    zip64_extra(zip);
    const std::size_t directory_size = zip.size() - directory_at;

    // End of central directory record: disks 0 and 0, one entry on this disk and one in all, then
    // the directory's size and offset, and no comment.
    put<std::uint32_t>(zip, 0x06054b50);
    for (std::uint16_t field : {0, 0, 1, 1})
        put<std::uint16_t>(zip, field);
    put<std::uint32_t>(zip, static_cast<std::uint32_t>(directory_size));
    put<std::uint32_t>(zip, static_cast<std::uint32_t>(directory_at));
    put<std::uint16_t>(zip, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(zip.data(), static_cast<std::streamsize>(zip.size()));
    return static_cast<bool>(out);
}

bool build_zip(const std::string& path, const std::vector<zip_entry>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any existing file at path.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const zip_entry& entry : entries) {
        if (!add_entry(zip, entry)) {
            zip_discard(zip);
            return false;
        }
    }
    // Nothing reaches the disk before zip_close; when it fails, the handle stays open and
    // zip_discard frees it.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace test_support
