#include "app/editor_workspace.h"

#include "tarn/buffer.h"
#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/json.h"
#include "tarn/strings.h"

#include <map>
#include <memory>
#include <vector>

namespace {

const char* const library_key = "Lua.workspace.library";

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The settings file's bytes as settings: an empty object for a missing or
// empty file. False for a file that holds anything but a JSON object.
bool parse_settings(const tarn::buffer& bytes, tarn::json& settings)
{
    const std::string text = bytes.to_string();
    if (tarn::trim(text, " \t\r\n").empty())
        return true;
    return settings.parse(text.data(), text.size()) && settings.is_object();
}

// The user's own entries first, in their order; then every installed module,
// the site and the engine's modules. Entries this action wrote before are
// dropped from the user's part, so a second run gives the same list. All
// texts are UTF-8, as in the file.
std::vector<std::string> library_entries(const tarn::json& old_library, const std::string& site_dir,
                                         const std::string& install_dir, const std::string& module_dir,
                                         const std::string& local_install_dir)
{
    std::vector<std::string> entries;
    for (const auto& element : old_library.elements()) {
        const std::string entry = element->as_string();
        if (!starts_with(entry, install_dir) && entry != site_dir && entry != module_dir)
            entries.push_back(entry);
    }
    // A missing install directory simply lists no module.
    std::map<std::string, bool> installed;
    if (tarn::list_dir(local_install_dir, installed)) {
        for (const auto& [name, is_dir] : installed) {
            if (is_dir && name != "." && name != "..")
                entries.push_back(install_dir + "/" + tarn::local_to_utf8(name));
        }
    }
    entries.push_back(site_dir);
    entries.push_back(module_dir);
    return entries;
}

} // namespace

std::string workspace_settings_path(const std::string& site_dir)
{
    return site_dir + "/.vscode/settings.json";
}

workspace_update update_workspace_library(const std::string& site_dir, const std::string& data_root)
{
    tarn::create_dirs(site_dir + "/.vscode");
    const std::string path = workspace_settings_path(site_dir);
    // A file that exists but cannot be read would be lost by a rewrite.
    tarn::buffer bytes;
    if (tarn::file_exists(path) && !tarn::read_all(path, bytes))
        return workspace_update::not_written;
    tarn::json settings;
    // A file that does not parse (comments, say) would lose its contents if
    // rewritten: it stays untouched.
    if (!parse_settings(bytes, settings))
        return workspace_update::not_json;

    const std::string local_install_dir = data_root + "/core/module/.install";
    tarn::json& library = settings[library_key];
    library.set_string_array(library_entries(library, tarn::local_to_utf8(site_dir),
                                             tarn::local_to_utf8(local_install_dir),
                                             tarn::local_to_utf8(data_root + "/core/module"), local_install_dir));
    return tarn::write_all_atomic(path, settings.to_text(true)) ? workspace_update::written
                                                                : workspace_update::not_written;
}
