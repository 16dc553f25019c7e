#pragma once
// One module of the download server's catalogue, as handed to its row.

#include "tarn/download_check.h"

#include <QString>

#include <string>

namespace tarn {
class json;
}

struct module_entry {
    std::string group; // the catalogue member it was listed under
    std::string id;    // decimal; names the install directory
    QString name;
    QString desc;
    QString extra;
    std::string icon;                   // absolute URL of the icon image
    std::string doc;                    // absolute URL of the documentation
    std::string download;               // absolute URL of the zip archive ("download" -> "win64")
    tarn::download_expectation package; // the archive's published "sha256" and "size"
};

// Reads one element of a group's array. Missing members give empty texts;
// "id" may be a number or a string of digits, and gives "0" when missing.
module_entry read_module_entry(const std::string& group, tarn::json& item);
