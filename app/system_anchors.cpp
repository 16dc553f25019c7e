/*
 * Finds where this system keeps locally added CA certificates, and names a per-user file to put
 * there.
 */
#include "app/system_anchors.h"

#include <unistd.h>

namespace {

// Each family's directory for local additions and its rebuild command.
const system_anchor_store stores[] = {
    {"Debian", "/usr/local/share/ca-certificates", ".crt", {"/usr/sbin/update-ca-certificates"}},
    {"Fedora", "/etc/pki/ca-trust/source/anchors", ".pem", {"/usr/bin/update-ca-trust", "extract"}},
    {"Arch", "/etc/ca-certificates/trust-source/anchors", ".crt", {"/usr/bin/trust", "extract-compat"}},
    {"openSUSE", "/etc/pki/trust/anchors", ".pem", {"/usr/sbin/update-ca-certificates"}},
};

} // namespace

const system_anchor_store* find_system_anchor_store()
{
    // Entries are tried in order, and the first one whose directory exists and whose rebuild
    // program is executable wins.
    for (const system_anchor_store& store : stores) {
        if (::access(store.dir.c_str(), F_OK) == 0 && ::access(store.rebuild.front().c_str(), X_OK) == 0)
            return &store;
    }
    return nullptr;
}

std::string system_anchor_file(const system_anchor_store& store, unsigned int uid)
{
    // For the first entry and uid 1000, the name ends in "-1000.crt" inside its directory.
    return store.dir + "/velquin-local-ca-" + std::to_string(uid) + store.extension;
}
