#include "app/website_manager.h"

#include "app/process_index.h"
#include "app/registry_database.h"
#include "tarn/file.h"
#include "tarn/strings.h"
#include "tarn/trash.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const name_taken = "已存在同名网站";

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

bool website_manager::load()
{
    tarn::sqlite& database = registry_database();
    database.exec("DELETE FROM websites WHERE name = ''");
    std::vector<tarn::sqlite::row> rows;
    if (!database.query("SELECT * FROM websites", rows)) {
        set_last_error(database.last_error());
        return false;
    }
    for (auto& row : rows) {
        const std::int32_t id = tarn::to_int(row["id"]);
        site_map.emplace(id, std::make_shared<entity::website>(id, QString::fromStdString(row["name"])));
    }
    start();
    return true;
}

std::shared_ptr<entity::website> website_manager::add(const QString& name)
{
    if (name_exists(name, 0)) {
        set_last_error(name_taken);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    tarn::sqlite& database = registry_database();
    if (!database.exec_bound("INSERT INTO websites (name) VALUES (?)", {utf8(name)})) {
        set_last_error(database.last_error());
        return nullptr;
    }
    const auto id = static_cast<std::int32_t>(database.last_insert_rowid());
    auto site = std::make_shared<entity::website>(id, name);
    site_map.emplace(id, site);
    return site;
}

bool website_manager::rename(std::int32_t id, const QString& name)
{
    if (name_exists(name, 0)) {
        set_last_error(name_taken);
        return false;
    }
    const auto site = find(id);
    std::lock_guard<std::mutex> lock(mutex);
    if (!site) {
        set_last_error("未找到该网站,请重启网站管理器后重试。");
        return false;
    }
    registry_database().exec_bound("UPDATE websites SET name = ? WHERE id = " + std::to_string(id), {utf8(name)});
    site->name = name;
    return true;
}

entity::site_outcome website_manager::remove(std::int32_t id)
{
    const auto site = find(id);
    if (!site)
        return entity::site_outcome::done();
    if (entity::site_outcome ended = site->retire(); !ended)
        return ended;
    tarn::remove_dir(site->config_dir());
    std::remove(site->exe_path().c_str());
    std::lock_guard<std::mutex> lock(mutex);
    site_map.erase(id);
    registry_database().exec("DELETE FROM websites WHERE id=" + std::to_string(id));
    return entity::site_outcome::done();
}

std::shared_ptr<entity::website> website_manager::find(std::int32_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = site_map.find(id);
    return found == site_map.end() ? nullptr : found->second;
}

website_manager::site_map_type website_manager::sites()
{
    std::lock_guard<std::mutex> lock(mutex);
    return site_map;
}

bool website_manager::name_exists(const QString& name, std::int32_t except_id)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [id, site] : site_map) {
        if (id != except_id && site->name == name)
            return true;
    }
    return false;
}

int website_manager::running_count()
{
    const site_map_type counted = sites();
    const process_scan_pass scan;
    int count = 0;
    for (const auto& entry : counted) {
        entity::website::clock::time_point as_of;
        if (entry.second->is_running(&as_of)) {
            entry.second->adopt(as_of);
            ++count;
        }
    }
    return count;
}
