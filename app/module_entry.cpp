/*
 * Builds a module_entry from one catalogue JSON item, copying its texts and URLs, with the archive
 * address taken from the nested "download" then "win64" member.
 */
#include "app/module_entry.h"

#include "tarn/json.h"

module_entry read_module_entry(const std::string& group, tarn::json& item)
{
    module_entry entry;
    entry.group = group;
    // Passing through as_int keeps the id to decimal digits.
    entry.id = std::to_string(item["id"].as_int());
    entry.name = QString::fromStdString(item["name"].as_string());
    entry.desc = QString::fromStdString(item["desc"].as_string());
    entry.extra = QString::fromStdString(item["extra"].as_string());
    entry.icon = item["icon"].as_string();
    entry.doc = item["doc"].as_string();
    entry.download = item["download"]["win64"].as_string();
    return entry;
}
