/*
 * Keeps an in-memory map of shared site records in step with the websites table. load drops
 * nameless rows, forgets the seen data_version, syncs and starts the monitor thread. sync rebuilds
 * the map only when SQLite's data_version has moved. add, rename and remove change the table and
 * the map together and bump generation_. Because the mutex is not recursive, operations that need
 * name_exists or find call them before locking.
 */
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
    // Only rows with an empty name go, before the first read, so these unnamed creations never
    // become records.
    registry_database().exec("DELETE FROM websites WHERE name = ''");
    {
        // SQLite counts data_version per connection: the one seen on an
        // earlier connection says nothing of this one.
        std::lock_guard<std::mutex> lock(mutex);
        seen_data_version.clear();
    }
    if (!sync())
        return false;
    start();
    return true;
}

bool website_manager::sync()
{
    std::lock_guard<std::mutex> lock(mutex);
    tarn::sqlite& database = registry_database();
    std::vector<tarn::sqlite::row> version;
    std::vector<tarn::sqlite::row> rows;
    if (!database.query("PRAGMA data_version", version) || version.empty()) {
        set_last_error(database.last_error());
        return false;
    }
    // An equal version means no other connection has committed since the last read, so the map
    // stays as it is. An empty seen value always forces a read.
    if (!seen_data_version.empty() && version.front()["data_version"] == seen_data_version)
        return true;
    if (!database.query("SELECT id, name FROM websites", rows)) {
        set_last_error(database.last_error());
        return false;
    }
    // The version is stored only after the select succeeded, so a failed read is tried again on
    // the next call.
    seen_data_version = version.front()["data_version"];
    // taken starts empty, so ids no longer in the table are left behind, while known ids keep
    // their existing shared record.
    site_map_type taken;
    bool changed = false;
    for (auto& row : rows) {
        const std::int32_t id = tarn::to_int(row["id"]);
        const QString name = QString::fromStdString(row["name"]);
        const auto known = site_map.find(id);
        // A known record keeps its name: only this process renames its
        // sites, and the name is read without the lock.
        if (known != site_map.end()) {
            taken.emplace(id, known->second);
        } else if (!name.isEmpty()) {
            taken.emplace(id, std::make_shared<entity::website>(id, name));
            changed = true;
        }
    }
    // A drop shows only as a size difference. For example, map {1,2,3} against table {1,3} gives
    // taken a size of 2, so the swap and bump happen with nothing added.
    if (changed || taken.size() != site_map.size()) {
        site_map.swap(taken);
        ++generation_;
    }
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
    // The row id SQLite assigned becomes the key. When a later sync reads this row, the id is
    // already known and this record is kept.
    const auto id = static_cast<std::int32_t>(database.last_insert_rowid());
    auto site = std::make_shared<entity::website>(id, name);
    site_map.emplace(id, site);
    ++generation_;
    return site;
}

bool website_manager::rename(std::int32_t id, const QString& name)
{
    if (name_exists(name, 0)) {
        set_last_error(name_taken);
        return false;
    }
    // find takes the mutex itself, so it has to run before the lock below.
    const auto site = find(id);
    std::lock_guard<std::mutex> lock(mutex);
    if (!site) {
        set_last_error("未找到该网站,请重启网站管理器后重试。");
        return false;
    }
    registry_database().exec_bound("UPDATE websites SET name = ? WHERE id = " + std::to_string(id), {utf8(name)});
    site->name = name;
    ++generation_;
    return true;
}

entity::site_outcome website_manager::remove(std::int32_t id)
{
    const auto site = find(id);
    if (!site)
        return entity::site_outcome::done();
    // retire ends the engine first. If that fails, the outcome goes back and no file, map entry or
    // row is removed.
    if (entity::site_outcome ended = site->retire(); !ended)
        return ended;
    tarn::remove_dir(site->config_dir());
    std::remove(site->exe_path().c_str());
    // The map entry and the row go only after the files, under the mutex that also guards the
    // registry database.
    std::lock_guard<std::mutex> lock(mutex);
    site_map.erase(id);
    ++generation_;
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
    // The map is copied so that the process checks below run without holding the mutex.
    const site_map_type counted = sites();
    const process_scan_pass scan;
    int count = 0;
    for (const auto& entry : counted) {
        entity::website::clock::time_point as_of;
        if (entry.second->is_running(&as_of)) {
            // Each site found running is adopted with the time its state was observed.
            entry.second->adopt(as_of);
            ++count;
        }
    }
    return count;
}
