#pragma once
// Maps the decoded path of a request onto a file below a root directory
// without ever leaving it.

#include <filesystem>
#include <optional>
#include <string>

namespace serving {

// The file that `url_path` names below `root` (which must be canonical), made
// canonical itself; it need not exist. Empty when the path would leave the
// root: a ".." segment, a NUL byte, a path not starting with "/", or a
// symbolic link that points outside (even one whose target does not exist).
// Pure but for looking at the file system; safe from any thread.
std::optional<std::filesystem::path> confined_path(const std::filesystem::path& root, const std::string& url_path);

} // namespace serving
