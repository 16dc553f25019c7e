#pragma once
// The system's store of trusted authorities, as each family of Linux
// distributions keeps it: the directory where an administrator adds an
// authority's certificate and the command that rebuilds the store from it.
// The privileged helper (privileged/) writes there; the manager only reads
// whether the local authority is there.
//
// Without Qt. Pure look-ups of the file system; any thread.

#include <string>
#include <vector>

struct system_anchor_store {
    std::string family;               // "Debian", "Fedora", "Arch", "openSUSE"
    std::string dir;                  // where certificates are added
    std::string extension;            // of the files the command reads there
    std::vector<std::string> rebuild; // the command, by absolute path
};

// The first store of this machine whose directory and command exist; null
// when none does.
const system_anchor_store* find_system_anchor_store();

// The file the local authority of user `uid` is added as in `store`.
std::string system_anchor_file(const system_anchor_store& store, unsigned int uid);
