#pragma once
// The manager's own block in a hosts file: the lines "127.0.0.1 <name>" and
// "::1 <name>" for each site name the user agreed to, between a begin and an
// end line that name the program. Nothing outside the block is touched; a
// block left empty is removed.
//
// The file is replaced by an atomic rename of a file written beside it, with
// the old file's mode and owner, after a copy of the old content went to
// <path>.velquin-backup. A file that changed between the read and the
// rename is read again and the edit made on what it now holds; it is never
// overwritten with what was read before.
//
// Without Qt: the privileged helper (privileged/) links it. Any thread; the
// file is the only shared state, and a concurrent writer is detected as
// above, not locked out.

#include <string>
#include <vector>

namespace hosts_block {

extern const char* const begin_line;
extern const char* const end_line;

// The names the block of `text` lists, in order, each once.
std::vector<std::string> names_in(const std::string& text);

// `text` with each name listed in the block (a name already there stays
// once), or with each name's lines gone from it.
std::string with_names(const std::string& text, const std::vector<std::string>& names);
std::string without_names(const std::string& text, const std::vector<std::string>& names);

enum class replace_outcome { replaced, changed_meanwhile, failed };

// Replaces the file at `path` by `new_text` when it still holds `old_text`;
// `error` says why on failure.
replace_outcome replace_file(const std::string& path, const std::string& old_text, const std::string& new_text,
                             std::string& error);

enum class edit { add, remove };

// Reads the file, edits its block and replaces it (above); tries again when
// the file changed meanwhile, a few times. Empty on success, else why not.
std::string edit_file(const std::string& path, edit what, const std::vector<std::string>& names);

} // namespace hosts_block
