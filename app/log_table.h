#pragma once
// What an open log database's table `log` holds: whether the engine has
// added the columns of a request's facts (engine/contract.h), which a log
// made by an older engine lacks until a newer one opens it. Any thread, on
// the caller's connection; a table that cannot be read has none.

#include "tarn/sqlite.h"

bool has_request_columns(tarn::sqlite& db);
