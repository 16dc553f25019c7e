#pragma once
// The code editor's workspace settings of a site's web root: the member
// "Lua.workspace.library" of ".vscode/settings.json", which makes the
// engine's Lua modules, every installed extension module and the site's own
// code known to the editor's Lua support. Every other member of the file is
// kept.

#include <string>

enum class workspace_update {
    written,
    // The file holds something other than a JSON object; it is left as it is.
    not_json,
    // ".vscode" or the file could not be created or written, or the file
    // exists but cannot be read; it is left as it is.
    not_written,
};

// Paths in the system code page: the site's web root and the data root.
workspace_update update_workspace_library(const std::string& site_dir, const std::string& data_root);

// site_dir + "/.vscode/settings.json"
std::string workspace_settings_path(const std::string& site_dir);
