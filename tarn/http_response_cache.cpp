/*
 * Stores response bodies on disk under the URL's MD5 hex digest, each beside a stamp file holding
 * the serialised Last-Modified value it was stored with. stamp() supplies the If-Modified-Since
 * value, revalidate() reloads the body for a response whose Last-Modified matches, and store()
 * writes bodies only for responses marked no-cache. Both files derive from body_path(), the stamp
 * adding a suffix.
 */
#include "tarn/http_response_cache.h"

#include "tarn/file.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>

namespace tarn {

namespace {

std::string serialised(const header_map& headers, const std::string& name)
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second.to_string();
}

// False when the path is not a regular file or cannot be read.
bool read_text(const std::string& path, std::string& out)
{
    buffer content;
    if (!file_exists(path) || !read_all(path, content))
        return false;
    out = content.to_string();
    return true;
}

} // namespace

http_response_cache::http_response_cache(std::string directory) : directory_(std::move(directory)) {}

std::string http_response_cache::key(const std::string& url)
{
    const QByteArray bytes = QByteArray::fromRawData(url.data(), static_cast<int>(url.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

std::string http_response_cache::body_path(const std::string& url) const
{
    return directory_ + "/" + key(url);
}

std::string http_response_cache::stamp_path(const std::string& url) const
{
    return body_path(url) + "_lastmodified.txt";
}

bool http_response_cache::stamp(const std::string& url, std::string& out) const
{
    // The body's presence is checked too, so a stamp left without its body is never offered.
    return file_exists(body_path(url)) && read_text(stamp_path(url), out);
}

bool http_response_cache::revalidate(const std::string& url, const header_map& response_headers, buffer& body) const
{
    std::string stored;
    // A response without Last-Modified serialises as empty, so it matches only an empty stamp.
    if (!stamp(url, stored) || stored != serialised(response_headers, "Last-Modified"))
        return false;
    return read_all(body_path(url), body);
}

void http_response_cache::store(const std::string& url, const header_map& response_headers, const buffer& body) const
{
    const auto control = response_headers.find("Cache-Control");
    if (control == response_headers.end())
        return;
    const header_value& value = control->second;
    // no-cache counts whether it arrives bare or with a value, as in no-cache=Set-Cookie.
    const bool no_cache = value.attributes.count("no-cache") != 0
        || std::find(value.flags.begin(), value.flags.end(), "no-cache") != value.flags.end();
    if (!no_cache)
        return;
    const std::string last_modified = serialised(response_headers, "Last-Modified");
    std::string stored;
    // When the stored stamp already equals this Last-Modified value, both files are left as they
    // are.
    if (read_text(stamp_path(url), stored) && stored == last_modified)
        return;
    // The stamp vouches for the body: it goes first and comes back last, so
    // a body that failed to write is never revalidated.
    std::remove(stamp_path(url).c_str());
    if (write_all(body_path(url), body))
        write_all(stamp_path(url), last_modified.data(), last_modified.size());
}

} // namespace tarn
