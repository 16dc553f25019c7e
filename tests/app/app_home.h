#pragma once
// A temporary HOME laid out the way start-up leaves the data root: core/ and
// site/ exist and data.db is open with its table. `manager` is a registry of
// the test's own; its monitor thread, if started, and every process started
// from under HOME are ended after each test.

#include "app/website_manager.h"
#include "tests/app/qt_print.h"
#include "tests/support/free_port.h"
#include "tests/support/stand_in_engine.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app_test {

using test_support::wait_until;

class app_home : public test_support::temp_home {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up's steps for the current HOME: core/, site/, data.db.
    void prepare_data_root();
    // The stand-in engine as data root + "/core/velquin.exe".
    void install_engine();
    std::string engine_path() const;
    // Makes the installed engine differ from every copy made so far; the
    // stand-in still runs, as trailing bytes do not matter to the loader.
    void update_engine() const;
    // Kills an engine from outside and waits until it is gone.
    void kill_engine(std::uint32_t pid) const;
    // A registered site with five keys: web root HOME/web/<name> (created),
    // one domain with site_port(), logging off, the log name pattern; plus
    // "mgr/watch_dog" unless `watch_dog` is empty.
    std::shared_ptr<entity::website> make_site(const QString& name, const QString& watch_dog = "1");
    // The port of every site make_site makes in the test, free when first
    // asked.
    QString site_port();
    // What the stand-in recorded for the site's starts, oldest first.
    std::vector<test_support::stand_in_launch> launches(entity::website& site) const;
    // Starts the site and waits until its engine has written the runtime file;
    // the process id, 0 on failure (the start's outcome in `last_start`).
    std::uint32_t start_and_wait(entity::website& site);
    entity::site_outcome last_start;

    website_manager manager;

private:
    test_support::fixture_port site_port_{"the sites' demo.test"};
};

} // namespace app_test
