/*
 * Reads a whole file into a string, and replaces a file by writing a sibling ".tmp" file and
 * renaming it over the original.
 */
#include "tools/common/whole_file.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tools {

std::optional<std::string> read_whole_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool replace_file(const fs::path& file, const std::string& content)
{
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // Checked after the write, so a failed open and a failed write both return false; the
        // stream closes at the brace, before the rename.
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    return !ec;
}

} // namespace tools
