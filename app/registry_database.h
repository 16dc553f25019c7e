#pragma once
// The one connection to the registry database data.db, made on first use and
// closed when the process ends. The window and the command line each hold
// one; a write waits up to 5 s for the other's to end. The registry's operations use it under the
// registry's mutex; start-up opens it, on whichever thread loads the
// registry, before any other thread uses it.

#include "tarn/sqlite.h"

tarn::sqlite& registry_database();

// Start-up's database step: opens data.db under the data root (SQLite creates
// a missing file) and creates the table `websites`. The creation runs on every
// start and its failure, the table existing already, is ignored. False when
// the file cannot be opened.
bool open_registry_database();
