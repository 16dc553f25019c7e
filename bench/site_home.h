#pragma once
// For the benchmarks that start sites: `home` as HOME, laid out the way
// start-up leaves the data root (core/, site/, data.db open with its table),
// with the stand-in engine as core/velquin.exe. False when a step fails.

#include <QTemporaryDir>

namespace bench {

bool prepare_site_home(const QTemporaryDir& home);

} // namespace bench
