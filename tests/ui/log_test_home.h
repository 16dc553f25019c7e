#pragma once
// Shared by the log viewer and dashboard tests: a temporary HOME laid out as
// start-up leaves the data root, with sites in the program's own registry
// whose log databases the tests write themselves.

#include "app/website_manager.h"
#include "tarn/sqlite.h"
#include "tests/support/free_port.h"
#include "tests/support/gui_test.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace log_test {

// One entry of table `log`.
struct entry {
    std::string type; // text, so that a non-numeric type can be written
    std::string create_at;
    std::string content;
    int flag = 0;
};

// A log database "log.db" in a directory, with the engine's table `log`.
class log_writer {
public:
    explicit log_writer(const std::string& dir);

    void add(const entry& e);
    // `count` entries of one type and time, contents "<prefix><n>" for n
    // from 1, in one transaction.
    void add_many(int count, int type, const std::string& create_at, const std::string& prefix);
    // Rows matching `condition` (an SQL expression).
    int count(const std::string& condition);
    // Any statement; what a query returns.
    bool exec(const std::string& sql);
    std::vector<tarn::sqlite::row> rows(const std::string& query);

private:
    tarn::sqlite db_;
};

class log_home : public test_support::gui_test {
protected:
    void SetUp() override;
    // Removes every site of the registry, so the next test starts empty.
    void TearDown() override;

    website_manager& registry() { return *website_manager::instance(); }
    // HOME + "/" + relative, created.
    std::string make_dir(const std::string& relative) const;
    // A registered site with a web root; logging into HOME/logs/<name> with
    // the SQLite log when `logging`, else logging off.
    std::shared_ptr<entity::website> make_site(const QString& name, bool logging = true);
    // The log directory make_site gave the site.
    std::string log_dir(const QString& name) const;

private:
    test_support::fixture_port site_port_{"the sites' demo.test"};
};

} // namespace log_test
