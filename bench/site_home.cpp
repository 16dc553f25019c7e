#include "bench/site_home.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "tarn/file.h"
#include "tests/support/stand_in_engine.h"

#include <cstdlib>
#include <string>

namespace bench {

bool prepare_site_home(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    const std::string root = data_root();
    tarn::create_dirs(root + "/core");
    tarn::create_dirs(root + "/site");
    return open_registry_database() && test_support::install_stand_in_engine(root + "/core/velquin.exe");
}

} // namespace bench
