#include "tests/app/app_home.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace app_test {

void app_home::SetUp()
{
    temp_home::SetUp();
    prepare_data_root();
}

void app_home::TearDown()
{
    // Stopping the manager and waiting for it first means nothing it runs is still active while
    // processes are ended and the database is closed.
    manager.request_stop();
    manager.wait();
    // Ends every process started from under HOME, engines included, so none outlives the test.
    test_support::terminate_processes_under(home());
    registry_database().close();
    temp_home::TearDown();
}

void app_home::prepare_data_root()
{
    tarn::create_dirs(data_root() + "/core");
    tarn::create_dirs(data_root() + "/site");
    // On failure, the database's last error is printed with the assertion.
    ASSERT_TRUE(open_registry_database()) << registry_database().last_error();
}

void app_home::install_engine()
{
    ASSERT_TRUE(test_support::install_stand_in_engine(engine_path()));
}

std::string app_home::engine_path() const
{
    return data_root() + "/core/velquin.exe";
}

void app_home::update_engine() const
{
    // As the installer does: the new engine is renamed over the old one,
    // which the sites' copies may share (a clone or a hard link).
    const QString engine = QString::fromStdString(engine_path());
    const QString next = engine + QStringLiteral(".next");
    // Copying to a .next file and writing there leaves the original file's contents untouched, so
    // site copies that share it keep their old bytes.
    ASSERT_TRUE(QFile::copy(engine, next));
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The appended bytes make the new file differ from every earlier copy.
    file.write("update");
    file.close();
    // rename swaps the file in one step; 0 means it succeeded.
    ASSERT_EQ(0, std::rename(next.toLocal8Bit().constData(), engine.toLocal8Bit().constData()));
}

void app_home::kill_engine(std::uint32_t pid) const
{
    ASSERT_TRUE(tarn::terminate(pid));
    ASSERT_TRUE(wait_until([&] { return !tarn::is_alive(pid); }));
}

std::shared_ptr<entity::website> app_home::make_site(const QString& name, const QString& watch_dog)
{
    auto site = manager.add(name);
    // A null site from manager.add is returned as is, with no web root or config.
    if (!site)
        return site;
    const QString web_root = QString::fromStdString(home()) + "/web/" + name;
    QDir().mkpath(web_root);
    config_map config{{"website/dir", web_root},
                      {"website/domain", "demo.test"},
                      {"demo.test/port", site_port()},
                      {"log/enable", "0"},
                      {"log/name", "%Y%m%d.log"}};
    // An empty watch_dog leaves the key out entirely rather than writing an empty value.
    if (!watch_dog.isEmpty())
        config.insert("mgr/watch_dog", watch_dog);
    site->save_config(config);
    return site;
}

QString app_home::site_port()
{
    return QString::number(site_port_.get());
}

std::vector<test_support::stand_in_launch> app_home::launches(entity::website& site) const
{
    return test_support::stand_in_launches(site.config_dir());
}

std::uint32_t app_home::start_and_wait(entity::website& site)
{
    // The number of launches recorded before this start; a new launch shows up as one more than
    // this.
    const std::size_t before = launches(site).size();
    // The runtime file of an earlier start must not count for this one.
    QFile::remove(QString::fromStdString(site.runtime_path()));
    last_start = site.start();
    if (!last_start)
        return 0;
    const bool started =
        wait_until([&] { return launches(site).size() > before && site.runtime_info()["started"].as_bool(); });
    // The newest launch belongs to this start.
    return started ? launches(site).back().pid : 0;
}

} // namespace app_test
