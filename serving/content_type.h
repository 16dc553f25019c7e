#pragma once
// The Content-Type a file is served with, chosen by its extension.

#include <filesystem>
#include <string>

namespace serving {

// Text types carry "; charset=utf-8"; unknown extensions give
// "application/octet-stream".
std::string content_type(const std::filesystem::path& file);

} // namespace serving
