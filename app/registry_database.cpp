#include "app/registry_database.h"

#include "app/data_root.h"

tarn::sqlite& registry_database()
{
    static tarn::sqlite database;
    return database;
}

bool open_registry_database()
{
    tarn::sqlite& database = registry_database();
    if (!database.open(data_root() + "/data.db"))
        return false;
    // The window and the command line write the table from two processes;
    // a write waits for the other's rather than failing at once.
    database.exec("PRAGMA busy_timeout = 5000");
    database.exec("CREATE TABLE websites (id INTEGER NOT NULL, name TEXT, PRIMARY KEY (id))");
    return true;
}
