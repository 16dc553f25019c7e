/*
 * Sets up what the benchmarks of the manager's parts share: a temporary HOME holding the data
 * root's core and site directories, and log databases filled with generated entries.
 */
#include "bench/bench_home.h"

#include "app/data_root.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tools/common/log_schema.h"

#include <cstdlib>

namespace bench {

temp_home::temp_home()
{
    // The overwrite flag of 0 keeps any QT_QPA_PLATFORM already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // When the temporary directory could not be made, HOME is left unchanged and valid() reports
    // false.
    if (!dir_.isValid())
        return;
    setenv("HOME", dir_.path().toUtf8().constData(), 1);
    tarn::create_dirs(data_root() + "/core");
    tarn::create_dirs(data_root() + "/site");
}

bool make_log_database(const std::string& path, int entries)
{
    const std::string count = std::to_string(entries);
    tarn::sqlite db;
    // The recursive CTE numbers entries from 1 to the count. Each x divisible by 20 gets type 3
    // with flag 0, and the others a type chosen by x % 5 with flag 1. create_at lies count minus x
    // seconds in the past, so with 40 entries rows 20 and 40 are the errors and row 40 is stamped
    // now.
    return db.open(path) && db.exec(tools::log_table_schema)
        && db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + count +
                   ") INSERT INTO log (type, flag, content, create_at) SELECT "
                   "CASE WHEN x % 20 = 0 THEN 3 ELSE CASE x % 5 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 4 "
                   "WHEN 3 THEN 5 ELSE 6 END END, "
                   "CASE WHEN x % 20 = 0 THEN 0 ELSE 1 END, "
                   "'GET /index.lua 200 handled in ' || (x % 97) || ' ms', "
                   "datetime('now', 'localtime', '-' || (" + count + " - x) || ' seconds') "
                   "FROM n");
}

} // namespace bench
