#include "bench/site_home.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tests/support/stand_in_engine.h"

#include <cstdlib>

namespace bench {

bool prepare_data_root(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    // The last argument 0 keeps a QT_QPA_PLATFORM the caller already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    const std::string root = data_root();
    return tarn::create_dirs(root + "/core") && tarn::create_dirs(root + "/site");
}

bool prepare_site_home(const QTemporaryDir& home)
{
    // Each step runs only if the one before it succeeded.
    return prepare_data_root(home) && open_registry_database()
        && test_support::install_stand_in_engine(data_root() + "/core/velquin.exe");
}

bool make_log_database(const std::string& path, int entries)
{
    const std::string count = std::to_string(entries);
    tarn::sqlite db;
    // The recursive CTE numbers rows 1..entries. Row x=20 gets type 3 and flag 0, and row x=7 (7 %
    // 5 = 2) gets type 4 and flag 1. Row x is dated entries − x seconds before now, so the last
    // row is now. The seed row always exists, so entries of 0 still gives one row.
    return db.open(path) && db.exec(engine::log_table_schema)
        && db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + count
                   + ") INSERT INTO log (type, flag, content, create_at) SELECT "
                     "CASE WHEN x % 20 = 0 THEN 3 ELSE CASE x % 5 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 4 "
                     "WHEN 3 THEN 5 ELSE 6 END END, "
                     "CASE WHEN x % 20 = 0 THEN 0 ELSE 1 END, "
                     "'GET /index.lua 200 handled in ' || (x % 97) || ' ms', "
                     "datetime('now', 'localtime', '-' || ("
                   + count
                   + " - x) || ' seconds') "
                     "FROM n");
}

} // namespace bench
