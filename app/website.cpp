/*
 * Implements a site's configuration cache and the paths, log access and runtime data built on it.
 * load_config and save_config replace the cache under config_mutex_. cached_config serves every
 * reader and reloads a short file whenever its look has changed. log_dir feeds log_db_path, which
 * log_db uses to open the database on first use. runtime_info parses the engine's runtime file.
 */
#include "app/website.h"

#include "app/config_keys.h"
#include "app/data_root.h"
#include "engine/contract.h"
#include "tarn/buffer.h"
#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/strings.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace entity {

website::website(std::int32_t id, const QString& name) : id(id), name(name) {}

config_map website::load_config()
{
    // The file is read outside the lock. The cache then takes it whole, and marking the look
    // unrested makes the next short-file read look at the file again.
    const config_map map = ini_load(config_path());
    std::lock_guard<std::mutex> lock(config_mutex_);
    config_ = map;
    config_look_rested_ = false;
    return map;
}

bool website::save_config(const config_map& map)
{
    // Created first so that a new site's file has a directory to be written into.
    tarn::create_dirs(config_dir());
    // The cache takes only what is on disk: the list, the guard and the
    // next start must not use values the user was told were not saved.
    if (!ini_save(config_path(), map))
        return false;
    std::lock_guard<std::mutex> lock(config_mutex_);
    config_ = map;
    config_look_rested_ = false;
    return true;
}

config_map website::cached_config()
{
    std::lock_guard<std::mutex> lock(config_mutex_);
    // A cache of 5 or more entries is returned as it is. The file is read again only by
    // load_config or save_config.
    if (config_.size() >= 5)
        return config_;
    // A short file is read on every access, by the monitor every second;
    // unchanged, it gives what it gave.
    const long long now_ms = QDateTime::currentMSecsSinceEpoch();
    const file_look look = look_at(config_path());
    // Reloads when the last read happened before the file had rested, or when its look has
    // changed. Example: a 3-entry file written just now is read again on the next call; once it
    // had rested at a read and looks the same, the cache is reused.
    if (!config_look_rested_ || look != config_look_) {
        config_ = ini_load(config_path());
        config_look_ = look;
        // Rest is judged against the time taken before the look and the read.
        config_look_rested_ = look.rested(now_ms);
    }
    return config_;
}

QString website::config_value(const QString& key)
{
    return cached_config().value(key);
}

QString website::config_path() const
{
    return data_root_path() + "/site/" + QString::number(id) + "/config.ini";
}

std::string website::config_dir() const
{
    return data_root() + "/site/" + std::to_string(id);
}

std::string website::exe_path() const
{
    return data_root() + "/core/velquin_" + std::to_string(id) + ".exe";
}

std::string website::runtime_path() const
{
    return config_dir() + "/" + engine::runtime_file_name;
}

QString website::site_dir()
{
    return config_value(config_key::site_dir);
}

QStringList website::domains()
{
    // Example: "a.com,,b.com" gives a.com and b.com.
    return config_value(config_key::domains).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::vector<std::uint16_t> website::ports()
{
    const config_map config = cached_config();
    std::vector<std::uint16_t> found;
    // Example: domains "a,b,c" with ports 80, 80 and 0 give {80}. Duplicates, non-numbers and
    // values outside 1 to 65535 are dropped, and the order of first appearance is kept.
    for (const QString& domain : config.value(config_key::domains).split(',', Qt::SkipEmptyParts)) {
        bool valid = false;
        const uint port = config.value(config_key::domain_port(domain)).toUInt(&valid);
        if (!valid || port == 0 || port > 65535)
            continue;
        const auto number = static_cast<std::uint16_t>(port);
        if (std::find(found.begin(), found.end(), number) == found.end())
            found.push_back(number);
    }
    return found;
}

QString website::access_address()
{
    const config_map config = cached_config();
    // This split keeps empty parts, so ",a.com" gives an empty first entry and an empty address.
    // For "a.com" with port 8080 the result is "a.com:8080".
    const QString first = config.value(config_key::domains).split(',').first();
    if (first.isEmpty())
        return {};
    return first + ":" + config.value(config_key::domain_port(first));
}

QString website::log_dir()
{
    const config_map config = cached_config();
    // Logging counts as on only when log/enable equals config_key::on exactly.
    return config.value(config_key::log_enable) == config_key::on ? config.value(config_key::log_dir) : QString();
}

QString website::text_log_path(std::time_t when)
{
    const config_map config = cached_config();
    if (config.value(config_key::log_enable) != config_key::on)
        return {};
    // The log/name pattern is expanded for `when` to a UTF-8 file name, which is turned back into
    // a QString for the path.
    const std::string file_name = tarn::format_time(config.value(config_key::log_name).toUtf8().toStdString(), when);
    return config.value(config_key::log_dir) + "/" + QString::fromUtf8(file_name.c_str());
}

std::string website::log_db_path()
{
    // With logging off the directory is empty and "/log.db" would be a file
    // at the file system's root.
    const QString dir = log_dir();
    // The directory is converted to the system code page before engine::log_database_name is
    // appended.
    return dir.isEmpty() ? std::string()
                         : tarn::utf8_to_local(dir.toUtf8().toStdString()) + "/" + engine::log_database_name;
}

website::log_connection website::log_db()
{
    // Read before the connection's lock: the two mutexes never nest.
    const std::string path = log_db_path();
    // log_mutex_ is locked here for the whole life of the returned object, so the open also
    // happens under it. A failed open leaves the connection closed, and the next call tries again.
    log_connection connection(log_mutex_, log_db_);
    if (!log_db_.is_open() && !path.empty())
        log_db_.open(path);
    return connection;
}

tarn::json website::runtime_info() const
{
    tarn::json info;
    const tarn::buffer bytes = tarn::read_all(runtime_path());
    // A missing or empty file leaves info default-constructed, which callers see as empty.
    if (bytes.length() > 0)
        info.parse(bytes.data(), bytes.length());
    return info;
}

} // namespace entity
