#include "app/log_table.h"

#include "engine/contract.h"

#include <algorithm>
#include <vector>

bool has_request_columns(tarn::sqlite& db)
{
    std::vector<tarn::sqlite::row> columns;
    if (!db.query("PRAGMA table_info(log)", columns))
        return false;
    // The engine adds them all at once; each is asked for all the same.
    return std::all_of(std::begin(engine::log_request_columns), std::end(engine::log_request_columns),
                       [&columns](const engine::log_column& wanted) {
                           return std::any_of(columns.begin(), columns.end(), [&wanted](tarn::sqlite::row& column) {
                               return column["name"] == wanted.name;
                           });
                       });
}
