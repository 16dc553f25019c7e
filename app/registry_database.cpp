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
    database.exec("CREATE TABLE websites (id INTEGER NOT NULL, name TEXT, PRIMARY KEY (id))");
    return true;
}
