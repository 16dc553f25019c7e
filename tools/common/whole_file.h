#pragma once
// Reading and replacing whole files.

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

// The file's bytes; empty when it cannot be opened.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Writes `content` under a temporary name beside `file` and renames it into
// place, so that a reader polling the file never sees half of it. False when
// either step fails.
bool replace_file(const std::filesystem::path& file, const std::string& content);

} // namespace tools
