#pragma once
// Replacing a file whole: the new content goes to a file made beside it
// (mode `mode` from its creation, so a key is never readable by others),
// is flushed to disk and renamed over the old name, so that a reader sees
// the old file or the new one, never a part.
//
// Without Qt: the privileged helper (privileged/) links it. Any thread.

#include <functional>
#include <string>

#include <sys/types.h>

enum class atomic_write { written, refused, failed };

// `before_rename`, when given, is asked last; false leaves the old file and
// answers `refused`. When run as root, `owner` (uid, gid) is given to the
// new file if set. `error` says why on `failed`.
atomic_write write_atomically(const std::string& path, const std::string& text, mode_t mode, std::string& error,
                              const std::function<bool()>& before_rename = {}, const uid_t* owner_uid = nullptr,
                              const gid_t* owner_gid = nullptr);

// Reads the whole file into `text`; false with `error` saying why when it
// cannot.
bool read_whole_file(const std::string& path, std::string& text, std::string& error);
