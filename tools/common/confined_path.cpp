/*
 * Maps a URL path onto a file under `root` and refuses anything that could leave it. The path must
 * start with '/' and hold no NUL. Segments are split on '/', with empty ones and "." skipped and
 * ".." rejected. The result is resolved with weakly_canonical, which follows existing symlinks,
 * and kept only if it still lies under root.
 */
#include "tools/common/confined_path.h"

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;

namespace tools {
namespace {

bool is_within(const fs::path& root, const fs::path& candidate)
{
    // Compares whole path components, so root /srv/www does not contain /srv/www2.
    return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first
        == root.end();
}

} // namespace

std::optional<fs::path> confined_path(const fs::path& root, const std::string& url_path)
{
    if (url_path.empty() || url_path.front() != '/' || url_path.find('\0') != std::string::npos)
        return std::nullopt;

    fs::path joined = root;
    std::istringstream segments(url_path);
    std::string segment;
    while (std::getline(segments, segment, '/')) {
        if (segment.empty() || segment == ".")
            continue;
        // Refused outright rather than resolved: a request that climbs is
        // never a legitimate one.
        if (segment == "..")
            return std::nullopt;
        joined /= segment;
    }

    std::error_code error;
    const fs::path real = fs::weakly_canonical(joined, error);
    if (error || !is_within(root, real))
        return std::nullopt;
    return real;
}

} // namespace tools
