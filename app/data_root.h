#pragma once
// The per-user data root: home + "/.velquin", holding data.db, core/ and
// site/. Built anew from the home directory on every call; nothing is cached
// and nothing is created here.

#include <QString>

#include <string>

// In the system code page, for the file, process and SQLite layers.
std::string data_root();
// The same directory as Qt takes it, with "/" separators.
QString data_root_path();
