#pragma once
// Sessions kept as one file each under "website/session_dir", named by the
// session's id, readable by the site's user alone; a session not used for
// its lifetime expires. Safe from any thread: every call works on the files
// alone, each save under a temporary name of its own (two pages of one
// session at once: the last save wins).

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace engine {

struct session_data {
    std::map<std::string, std::string> values; // type letter + text, see session_api
    long timeout_sec = 0;
};

class session_store {
public:
    session_store(std::filesystem::path dir, long default_timeout_sec);

    long default_timeout() const { return default_timeout_; }

    // The session's data; empty when there is none, its id is malformed or
    // it has expired (its file is then removed).
    std::optional<session_data> load(const std::string& id) const;
    // Stores the data and starts the session's lifetime anew (a lifetime of
    // 0 never ends); false when the file cannot be written.
    bool save(const std::string& id, const session_data& data) const;
    void remove(const std::string& id) const;
    // Removes the files of expired sessions.
    void sweep() const;

    // 32 random hex digits; empty when no randomness could be had.
    static std::string new_id();
    static bool valid_id(const std::string& id);

private:
    std::filesystem::path file_of(const std::string& id) const;
    const std::filesystem::path dir_;
    const long default_timeout_;
};

} // namespace engine
