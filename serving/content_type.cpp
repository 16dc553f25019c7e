/*
 * Maps a file's extension, compared without regard to case, to the Content-Type it is served with;
 * one lookup table holds every known pair, and any other extension falls back to a generic binary
 * type.
 */
#include "serving/content_type.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace serving {

std::string content_type(const std::filesystem::path& file)
{
    // A function-local static, so the table is built only once, on the first call, even when
    // several threads make that call together.
    static const std::map<std::string, std::string> by_extension = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".lua", "text/plain; charset=utf-8"},
        {".csv", "text/csv; charset=utf-8"},
        {".xml", "application/xml"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".bmp", "image/bmp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},
        {".zip", "application/zip"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
    };
    // extension() keeps the dot and takes only the last one, so keys carry a dot and "site.tar.gz"
    // gives ".gz"; a name without a dot gives "", which no key matches.
    std::string extension = file.extension().string();
    // Each char passes through unsigned char because tolower of a negative value is undefined;
    // "LOGO.PNG" becomes ".png" and so image/png.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = by_extension.find(extension);
    return found == by_extension.end() ? "application/octet-stream" : found->second;
}

} // namespace serving
