#include "serving/confined_path.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace serving {
namespace {

bool is_within(const fs::path& root, const fs::path& candidate)
{
    return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first == root.end();
}

// Symbolic links followed in one resolution before giving up, as the kernel does.
constexpr int max_links = 40;

// `base` (canonical) with `parts` appended, every symbolic link on the way
// replaced by its target, dangling ones included: the result says where a
// file there would really be. Parts past a missing one are joined as text.
std::optional<fs::path> resolve(fs::path base, const std::vector<fs::path>& parts, int& links)
{
    bool missing = false;
    for (const auto& part : parts) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            base = base.parent_path();
            continue;
        }
        fs::path next = base / part;
        std::error_code ec;
        const fs::file_status status =
            missing ? fs::file_status(fs::file_type::not_found) : fs::symlink_status(next, ec);
        if (status.type() == fs::file_type::not_found) {
            missing = true;
            base = std::move(next);
        } else if (ec) {
            return std::nullopt;
        } else if (status.type() == fs::file_type::symlink) {
            if (++links > max_links)
                return std::nullopt;
            const fs::path target = fs::read_symlink(next, ec);
            if (ec)
                return std::nullopt;
            const fs::path start = target.is_absolute() ? target.root_path() : base;
            const fs::path rest = target.is_absolute() ? target.relative_path() : target;
            auto resolved = resolve(start, std::vector<fs::path>(rest.begin(), rest.end()), links);
            if (!resolved)
                return std::nullopt;
            base = std::move(*resolved);
        } else {
            base = std::move(next);
        }
    }
    return base;
}

} // namespace

std::optional<fs::path> confined_path(const fs::path& root, const std::string& url_path)
{
    if (url_path.empty() || url_path.front() != '/' || url_path.find('\0') != std::string::npos)
        return std::nullopt;

    std::vector<fs::path> parts;
    for (std::size_t start = 1; start <= url_path.size();) {
        const std::size_t end = std::min(url_path.find('/', start), url_path.size());
        const std::string_view segment(url_path.data() + start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        // Refused outright rather than resolved: a request that climbs is
        // never a legitimate one.
        if (segment == "..")
            return std::nullopt;
        parts.emplace_back(segment);
    }

    int links = 0;
    const auto real = resolve(root, parts, links);
    if (!real || !is_within(root, *real))
        return std::nullopt;
    return real;
}

} // namespace serving
